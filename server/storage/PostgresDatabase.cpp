#include "server/storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <unordered_map>
#include <utility>
#include <vector>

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
    created_at BIGINT NOT NULL,
    settled_at BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL);
-- Columns and indexes that databases made by earlier versions lack. Each is added only when
-- missing: ALTER TABLE and CREATE INDEX lock their table even when there is nothing to do,
-- and an instance starting beside running ones would stall (or deadlock with) their writes.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
                   AND table_name = 'objects' AND column_name = 'last_save') THEN
        ALTER TABLE objects ADD COLUMN last_save TEXT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
                   AND table_name = 'sessions' AND column_name = 'last_used_at') THEN
        ALTER TABLE sessions ADD COLUMN last_used_at BIGINT NOT NULL DEFAULT 0;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
                   AND table_name = 'receipts' AND column_name = 'settled_at') THEN
        ALTER TABLE receipts ADD COLUMN settled_at BIGINT NOT NULL DEFAULT 0;
    END IF;
    IF to_regclass('objects_by_class') IS NULL THEN
        CREATE INDEX objects_by_class ON objects (class_name, seq);
    END IF;
    IF to_regclass('objects_by_age') IS NULL THEN
        CREATE INDEX objects_by_age ON objects (class_name, created_at, seq);
    END IF;
    IF to_regclass('sessions_by_user') IS NULL THEN
        CREATE INDEX sessions_by_user ON sessions (user_id);
    END IF;
END
$$;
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

// A prepared statement and its parameters as libpq takes them.
struct BoundStatement {
    const std::string* name = nullptr;
    std::vector<std::string> texts;
    std::vector<bool> isNull;

    std::vector<const char*> Values() const {
        std::vector<const char*> values(texts.size(), nullptr);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!isNull[i]) values[i] = texts[i].c_str();
        }
        return values;
    }
};

// Round trips are what a request waits for most (each wakes the database's process and
// then this one), so a transaction's BEGIN goes out with its first statement, and the
// statements whose rows nobody reads (Execute) go out with the next statement or the
// COMMIT, in libpq's pipeline mode: one round trip each time.
class PostgresConnection : public SqlConnection {
  public:
    explicit PostgresConnection(const std::string& url) : SqlConnection(POSTGRES_DIALECT) {
        // Bounds for a database server that stops answering, unless the URL sets its own:
        // connecting gives up after 10 s, and a link whose sent data goes unacknowledged
        // for 30 s (or that keep-alives find dead) is broken instead of waited on.
        const char* keys[] = {"connect_timeout",
                              "tcp_user_timeout",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "dbname",
                              nullptr};
        const char* values[] = {"10", "30000", "30", "10", "3", url.c_str(), nullptr};
        _conn = PQconnectdbParams(keys, values, 1);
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

    bool Healthy() const override { return PQstatus(_conn) == CONNECTION_OK && !_broken; }

  protected:
    std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) override {
        BoundStatement statement = Bind(sql, params);
        PGresult* result = nullptr;
        if (_beginDue || !_waiting.empty()) {
            result = RunPipeline(&statement, false);
        } else {
            auto values = statement.Values();
            result = PQexecPrepared(_conn, statement.name->c_str(), static_cast<int>(values.size()),
                                    values.data(), nullptr, nullptr, 0);
            Check(result);
        }
        std::vector<SqlRow> rows = Rows(result);
        PQclear(result);
        return rows;
    }

    void Execute(const char* sql, const std::vector<SqlValue>& params) override {
        if (!InTransaction()) {
            Query(sql, params);
            return;
        }
        _waiting.push_back(Bind(sql, params));
        if (_waiting.size() >= MAX_WAITING) PQclear(RunPipeline(nullptr, false));
    }

    void Begin() override { _beginDue = true; }

    void Commit() override {
        if (_beginDue && _waiting.empty()) {
            _beginDue = false;  // nothing ran: there is nothing to commit
            return;
        }
        PQclear(RunPipeline(nullptr, true));
    }

    void Rollback() override {
        _waiting.clear();
        if (_beginDue) {
            _beginDue = false;
            return;
        }
        Exec("ROLLBACK");
    }

  private:
    BoundStatement Bind(const char* sql, const std::vector<SqlValue>& params) {
        RequireNoNul(params);
        BoundStatement statement;
        statement.name = &Prepare(sql, static_cast<int>(params.size()));
        statement.texts.resize(params.size());
        statement.isNull.resize(params.size(), true);
        for (size_t i = 0; i < params.size(); ++i) {
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                statement.texts[i] = std::to_string(*number);
                statement.isNull[i] = false;
            } else if (auto* text = std::get_if<std::string>(&params[i])) {
                statement.texts[i] = *text;
                statement.isNull[i] = false;
            }
        }
        return statement;
    }

    // Sends the BEGIN that is due, the waiting statements, then `last` (if any) and COMMIT
    // (if `commit`) in one pipeline, and returns the result of the last statement sent. The
    // first failure among them is thrown (the database skips everything after it).
    PGresult* RunPipeline(const BoundStatement* last, bool commit) {
        bool begin = std::exchange(_beginDue, false);
        std::vector<BoundStatement> waiting = std::exchange(_waiting, {});
        if (PQenterPipelineMode(_conn) != 1) Fail("cannot enter pipeline mode");
        int sent = 0;
        auto send = [&](bool ok) {
            if (!ok) Fail(PQerrorMessage(_conn));
            ++sent;
        };
        if (begin)
            send(PQsendQueryParams(_conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0));
        for (const auto& statement : waiting) send(SendPrepared(statement));
        if (last) send(SendPrepared(*last));
        if (commit) {
            send(PQsendQueryParams(_conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0));
        }
        if (PQpipelineSync(_conn) != 1) Fail(PQerrorMessage(_conn));
        return CollectPipeline(sent);
    }

    int SendPrepared(const BoundStatement& statement) {
        auto values = statement.Values();
        return PQsendQueryPrepared(_conn, statement.name->c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 0);
    }

    // Reads the results of `sent` queries and the sync that ends them: each query's results
    // end with a null result.
    PGresult* CollectPipeline(int sent) {
        PGresult* lastResult = nullptr;
        std::string failure;
        int query = 0;
        for (;;) {
            PGresult* result = PQgetResult(_conn);
            if (!result) {
                if (++query > sent) break;  // no sync came: the connection is gone
                continue;
            }
            ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(result);
                break;
            }
            if (status == PGRES_FATAL_ERROR && failure.empty()) {
                failure = PQresultErrorMessage(result);
            }
            if (query == sent - 1 && failure.empty()) {
                PQclear(lastResult);
                lastResult = result;
            } else {
                PQclear(result);
            }
        }
        if (query != sent || PQexitPipelineMode(_conn) != 1) {
            PQclear(lastResult);
            Fail(failure.empty() ? PQerrorMessage(_conn) : failure);
        }
        if (!failure.empty()) {
            PQclear(lastResult);
            throw StorageError("PostgreSQL: " + failure);
        }
        return lastResult;
    }

    // A failure that leaves the connection in an unknown state: it is not lent again.
    [[noreturn]] void Fail(const std::string& message) {
        _broken = true;
        throw StorageError("PostgreSQL: " + message);
    }

    static std::vector<SqlRow> Rows(PGresult* result) {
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
        return rows;
    }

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
    // Statements waiting beyond this many go out at once (a copy of a whole table is written
    // by Execute).
    static constexpr size_t MAX_WAITING = 256;
    bool _beginDue = false;                // BEGIN goes out with the next statement
    std::vector<BoundStatement> _waiting;  // Execute's statements, not sent yet
    bool _broken = false;
};

}  // namespace

PostgresDatabase::PostgresDatabase(std::string url, PoolOptions pool)
    : Database(pool), _url(std::move(url)) {
    PostgresConnection connection(_url);
    connection.Exec(SCHEMA);
}

std::unique_ptr<Connection> PostgresDatabase::Connect() {
    return std::make_unique<PostgresConnection>(_url);
}

}  // namespace Kestrix::Server
