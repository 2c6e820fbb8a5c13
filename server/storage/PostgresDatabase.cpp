#include "server/storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <algorithm>
#include <optional>
#include <string_view>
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

// A statement and its parameters as libpq takes them: a prepared one, or plain text
// without parameters (BEGIN, COMMIT).
struct BoundStatement {
    const std::string* name = nullptr;  // the prepared statement; nullptr: `plain`
    const char* plain = nullptr;
    std::vector<std::string> texts;
    std::vector<bool> isNull;
    bool mustChange = false;  // a guarded write: changing no row is a conflict

    std::vector<const char*> Values() const {
        std::vector<const char*> values(texts.size(), nullptr);
        for (size_t i = 0; i < texts.size(); ++i) {
            if (!isNull[i]) values[i] = texts[i].c_str();
        }
        return values;
    }
};

BoundStatement Plain(const char* sql) {
    BoundStatement statement;
    statement.plain = sql;
    return statement;
}

// What one statement of a pipeline came to.
struct Outcome {
    bool failed = false;    // it failed, or was skipped after an earlier failure
    bool conflict = false;  // a key was taken, or a guarded write changed no row
    bool skipped = false;   // not run, for an earlier statement's failure
    std::string message;

    [[noreturn]] void Throw() const {
        if (conflict) throw StorageConflict("PostgreSQL: " + message);
        throw StorageError("PostgreSQL: " + message);
    }
};

// SQLSTATE unique_violation: a new row's key is taken.
constexpr const char* UNIQUE_VIOLATION = "23505";

Outcome OutcomeOf(PGresult* result, const BoundStatement& statement) {
    Outcome outcome;
    ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        if (statement.mustChange && std::string_view(PQcmdTuples(result)) == "0") {
            outcome.failed = outcome.conflict = true;
            outcome.message = "the row changed meanwhile";
        }
        return outcome;
    }
    outcome.failed = true;
    if (status == PGRES_PIPELINE_ABORTED) {
        outcome.skipped = true;
        outcome.message = "skipped after an earlier failure";
        return outcome;
    }
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    outcome.conflict = state && std::string_view(state) == UNIQUE_VIOLATION;
    outcome.message = PQresultErrorMessage(result);
    return outcome;
}

// Round trips are what a request waits for most (each wakes the database's process and
// then this one), so a transaction's BEGIN goes out with its first statement, the
// statements whose rows nobody reads (Execute) go out with the next statement or the
// COMMIT, and a read announced ahead (QueryAhead) with the next statement, in libpq's
// pipeline mode: one round trip each time. Concurrent commits share the database's log
// syncs (its own group commit), so a request commits on its own connection.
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

    void LeaseEnded() override { _ahead.reset(); }

    bool Healthy() const override { return PQstatus(_conn) == CONNECTION_OK && !_broken; }

    // Sends `statements` as one pipeline and reads every result: one outcome per statement.
    // Throws, and is not lent again, only when the link to the database fails.
    std::vector<Outcome> Pipeline(const std::vector<BoundStatement>& statements,
                                  std::vector<PGresult*>* results = nullptr) {
        if (PQenterPipelineMode(_conn) != 1) Fail("cannot enter pipeline mode");
        for (const auto& statement : statements) {
            if (!SendOne(statement)) Fail(PQerrorMessage(_conn));
        }
        if (PQpipelineSync(_conn) != 1) Fail(PQerrorMessage(_conn));
        return CollectPipeline(statements, results);
    }

  protected:
    std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) override {
        if (auto answered = AnsweredAhead(sql, params)) return std::move(*answered);
        BoundStatement statement = Bind(sql, params);
        PGresult* result = nullptr;
        if (_beginDue || !_waiting.empty()) {
            result = RunPipeline(std::move(statement), false);
        } else if (_ahead && !_ahead->rows) {
            result = RunWithAhead(std::move(statement));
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

    void QueryAhead(const char* sql, const std::vector<SqlValue>& params) override {
        _ahead = Ahead{sql, params, std::nullopt};
    }

    void Execute(const char* sql, const std::vector<SqlValue>& params) override {
        if (!InTransaction()) {
            Query(sql, params);
            return;
        }
        _waiting.push_back(Bind(sql, params));
        if (_waiting.size() >= MAX_WAITING) PQclear(RunPipeline(std::nullopt, false));
    }

    // Waits like Execute's statements. Outside a transaction, or alone in one, it goes out
    // alone (its own transaction).
    void ExecuteChanging(const char* sql, const std::vector<SqlValue>& params) override {
        BoundStatement statement = Bind(sql, params);
        statement.mustChange = true;
        if (!InTransaction()) {
            PQclear(Send({std::move(statement)}));
            return;
        }
        _waiting.push_back(std::move(statement));
    }

    void Begin() override { _beginDue = true; }

    // A transaction whose statements all wait still goes out in one round trip. Only a guarded
    // write among other statements costs one more: the COMMIT may go out only once it is
    // known to have changed its row.
    void Commit() override {
        bool begun = !std::exchange(_beginDue, false);
        if (!begun && _waiting.size() <= 1) {
            // Nothing ran: there is nothing to commit, or one statement that is its own.
            if (!_waiting.empty()) PQclear(Send(std::exchange(_waiting, {})));
            return;
        }
        _beginDue = !begun;
        bool guarded = std::any_of(_waiting.begin(), _waiting.end(),
                                   [](const BoundStatement& s) { return s.mustChange; });
        if (guarded) PQclear(RunPipeline(std::nullopt, false));
        PQclear(RunPipeline(std::nullopt, true));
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
    // A read announced by QueryAhead, and its rows once they came.
    struct Ahead {
        const char* sql;
        std::vector<SqlValue> params;
        std::optional<std::vector<SqlRow>> rows;
    };

    // The rows of the announced read, when this query is it and they came already. Rows
    // that came answer only the next query: any other drops them, as does a query of the
    // announced statement with other parameters.
    std::optional<std::vector<SqlRow>> AnsweredAhead(const char* sql,
                                                     const std::vector<SqlValue>& params) {
        if (!_ahead || (_ahead->sql != sql && !_ahead->rows)) return std::nullopt;
        Ahead ahead = std::move(*std::exchange(_ahead, std::nullopt));
        if (ahead.sql != sql || ahead.params != params) return std::nullopt;
        return std::move(ahead.rows);
    }

    // Sends the announced read, then `statement`, in one pipeline; keeps the read's rows.
    PGresult* RunWithAhead(BoundStatement statement) {
        std::vector<BoundStatement> statements;
        statements.push_back(Bind(_ahead->sql, _ahead->params));
        statements.push_back(std::move(statement));
        std::vector<PGresult*> results;
        auto outcomes = Pipeline(statements, &results);
        if (!outcomes[0].failed) _ahead->rows = Rows(results[0]);
        PQclear(results[0]);
        if (outcomes[1].failed) {
            PQclear(results[1]);
            outcomes[1].Throw();
        }
        return results[1];
    }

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
    PGresult* RunPipeline(std::optional<BoundStatement> last, bool commit) {
        std::vector<BoundStatement> statements;
        if (std::exchange(_beginDue, false)) statements.push_back(Plain("BEGIN"));
        for (auto& waiting : std::exchange(_waiting, {})) statements.push_back(std::move(waiting));
        if (last) statements.push_back(std::move(*last));
        if (commit) statements.push_back(Plain("COMMIT"));
        return Send(std::move(statements));
    }

    // Sends `statements` in one pipeline and returns the last one's result; throws the first
    // failure among them.
    PGresult* Send(std::vector<BoundStatement> statements) {
        std::vector<PGresult*> results;
        auto outcomes = Pipeline(statements, &results);
        for (size_t i = 0; i + 1 < results.size(); ++i) PQclear(results[i]);
        for (const Outcome& outcome : outcomes) {
            if (outcome.failed) {
                PQclear(results.back());
                outcome.Throw();
            }
        }
        return results.back();
    }

    int SendOne(const BoundStatement& statement) {
        if (!statement.name) {
            return PQsendQueryParams(_conn, statement.plain, 0, nullptr, nullptr, nullptr, nullptr,
                                     0);
        }
        auto values = statement.Values();
        return PQsendQueryPrepared(_conn, statement.name->c_str(), static_cast<int>(values.size()),
                                   values.data(), nullptr, nullptr, 0);
    }

    // Reads the results of `sent` and the sync that ends them: each statement's results end
    // with a null result. `results`, when given, receives each statement's result (nullptr
    // where it failed; the caller clears them).
    std::vector<Outcome> CollectPipeline(const std::vector<BoundStatement>& sent,
                                         std::vector<PGresult*>* results) {
        std::vector<Outcome> outcomes(sent.size());
        std::vector<PGresult*> kept(sent.size(), nullptr);
        size_t query = 0;
        bool synced = false;
        while (!synced) {
            PGresult* result = PQgetResult(_conn);
            if (!result) {
                if (++query > sent.size()) break;  // no sync came: the connection is gone
                continue;
            }
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                synced = true;
            } else if (query < sent.size()) {
                Outcome outcome = OutcomeOf(result, sent[query]);
                if (!outcomes[query].failed) outcomes[query] = outcome;
                if (results && !outcome.failed && !kept[query]) {
                    kept[query] = result;
                    continue;
                }
            }
            PQclear(result);
        }
        if (!synced || query != sent.size() || PQexitPipelineMode(_conn) != 1) {
            for (PGresult* result : kept) PQclear(result);
            std::string message = PQerrorMessage(_conn);
            for (const auto& outcome : outcomes) {
                if (outcome.failed && !outcome.message.empty()) {
                    message = outcome.message;
                    break;
                }
            }
            Fail(message);
        }
        if (results) *results = std::move(kept);
        return outcomes;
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

    // Each statement is prepared once per connection (a new connection prepares again),
    // and later sent by name with its parameters alone.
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
        if (!result) Fail(PQerrorMessage(_conn));
        Outcome outcome = OutcomeOf(result, BoundStatement{});
        PQclear(result);
        outcome.Throw();
    }

    PGconn* _conn = nullptr;
    std::unordered_map<const char*, std::string> _statements;
    // Statements waiting beyond this many go out at once (a copy of a whole table is written
    // by Execute).
    static constexpr size_t MAX_WAITING = 256;
    bool _beginDue = false;                // BEGIN goes out with the next statement
    std::vector<BoundStatement> _waiting;  // Execute's statements, not sent yet
    std::optional<Ahead> _ahead;           // a read announced by QueryAhead
    bool _broken = false;
};

}  // namespace

PostgresDatabase::PostgresDatabase(std::string url, PoolOptions pool)
    : Database(pool), _url(std::move(url)) {
    PostgresConnection(_url).Exec(SCHEMA);
}

std::unique_ptr<Connection> PostgresDatabase::Connect() {
    return std::make_unique<PostgresConnection>(_url);
}

}  // namespace Kestrix::Server
