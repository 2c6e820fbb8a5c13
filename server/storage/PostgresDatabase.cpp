#include "server/storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <unordered_map>

#include "server/storage/SqlConnection.h"

namespace Kestrix::Server {
namespace {

// The advisory lock keeps two instances starting at once from racing on the catalogue.
constexpr const char* SCHEMA = R"sql(
BEGIN;
SELECT pg_advisory_xact_lock(8787001);
-- seq: the object's id, 64 random bits (objects of the first versions hold small numbers).
CREATE TABLE IF NOT EXISTS objects (
    seq BIGSERIAL PRIMARY KEY,
    class_name TEXT NOT NULL,
    data TEXT,
    internal TEXT NOT NULL,
    acl TEXT NOT NULL,
    version INTEGER NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    last_save TEXT);
CREATE INDEX IF NOT EXISTS objects_by_class ON objects (class_name, seq);
CREATE INDEX IF NOT EXISTS objects_by_age ON objects (class_name, created_at, seq);
CREATE TABLE IF NOT EXISTS accounts (
    anon_hash TEXT PRIMARY KEY,
    app_user BIGINT NOT NULL,
    user_data BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    last_used_at BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS receipts (
    receipt_hash TEXT PRIMARY KEY,
    user_id BIGINT NOT NULL,
    receipt TEXT NOT NULL,
    created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL);
-- Columns that databases made by earlier versions lack.
ALTER TABLE objects ADD COLUMN IF NOT EXISTS last_save TEXT;
ALTER TABLE sessions ADD COLUMN IF NOT EXISTS last_used_at BIGINT NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions (user_id);
COMMIT;
)sql";

// jsonb refuses the JSON escape of U+0000, and one row holding it would fail the whole
// query: such data (a backslash, "u0000", after an even number of backslashes) is not cast
// and matches nothing. CASE keeps the cast from running first.
const SqlDialect POSTGRES_DIALECT{
    "SELECT " KESTRIX_OBJECT_COLUMNS " FROM objects WHERE seq = $1 FOR UPDATE",
    "SELECT " KESTRIX_OBJECT_COLUMNS
    " FROM objects WHERE class_name = $1 AND "
    R"sql((CASE WHEN data ~ '(^|[^\\])(\\\\)*\\u0000' THEN NULL ELSE data::jsonb END) )sql"
    "-> $2::text = $3::jsonb ORDER BY created_at, seq LIMIT $4::bigint",
};

class PostgresConnection : public SqlConnection {
  public:
    explicit PostgresConnection(const std::string& url) : SqlConnection(POSTGRES_DIALECT) {
        _conn = PQconnectdb(url.c_str());
        if (PQstatus(_conn) != CONNECTION_OK) {
            std::string message = PQerrorMessage(_conn);
            PQfinish(_conn);
            throw StorageError("cannot connect to PostgreSQL: " + message);
        }
        PQsetNoticeProcessor(
            _conn, [](void*, const char*) {}, nullptr);
    }

    ~PostgresConnection() override { PQfinish(_conn); }

    void Exec(const char* sql) {
        PGresult* result = PQexec(_conn, sql);
        Check(result);
        PQclear(result);
    }

    bool Healthy() const override { return PQstatus(_conn) == CONNECTION_OK; }

  protected:
    std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) override {
        RequireNoNul(params);
        const std::string& name = Prepare(sql, static_cast<int>(params.size()));
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (auto* text = std::get_if<std::string>(&params[i])) {
                values[i] = text->c_str();
            }
        }
        PGresult* result = PQexecPrepared(_conn, name.c_str(), static_cast<int>(params.size()),
                                          values.data(), nullptr, nullptr, 0);
        Check(result);
        std::vector<SqlRow> rows;
        for (int r = 0; r < PQntuples(result); ++r) {
            SqlRow row;
            for (int c = 0; c < PQnfields(result); ++c) {
                if (PQgetisnull(result, r, c)) {
                    row.emplace_back(std::nullopt);
                } else {
                    row.emplace_back(std::string(PQgetvalue(result, r, c),
                                                 static_cast<size_t>(PQgetlength(result, r, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    void Begin() override { Exec("BEGIN"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }

  private:
    const std::string& Prepare(const char* sql, int paramCount) {
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        std::string name = std::string("k").append(std::to_string(_statements.size()));
        PGresult* result = PQprepare(_conn, name.c_str(), sql, paramCount, nullptr);
        Check(result);
        PQclear(result);
        return _statements.emplace(sql, name).first->second;
    }

    void Check(PGresult* result) {
        ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(_conn);
        PQclear(result);
        throw StorageError("PostgreSQL: " + message);
    }

    PGconn* _conn = nullptr;
    std::unordered_map<const char*, std::string> _statements;
};

}  // namespace

PostgresDatabase::PostgresDatabase(std::string url) : _url(std::move(url)) {
    PostgresConnection connection(_url);
    connection.Exec(SCHEMA);
}

std::unique_ptr<Connection> PostgresDatabase::Connect() {
    return std::make_unique<PostgresConnection>(_url);
}

}  // namespace Kestrix::Server
