#include "server/storage/PostgresDatabase.h"

#include <libpq-fe.h>

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/storage/GroupCommitter.h"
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
    created_at BIGINT NOT NULL,
    settled_at BIGINT NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL);
-- Columns that databases made by earlier versions lack.
ALTER TABLE objects ADD COLUMN IF NOT EXISTS last_save TEXT;
ALTER TABLE sessions ADD COLUMN IF NOT EXISTS last_used_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE receipts ADD COLUMN IF NOT EXISTS settled_at BIGINT NOT NULL DEFAULT 0;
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
// then this one), so a transaction's BEGIN goes out with its first statement, and the
// statements whose rows nobody reads (Execute) go out with the next statement or the
// COMMIT, in libpq's pipeline mode: one round trip each time. Grouped writes go to the
// database's GroupWriter.
class PostgresConnection : public SqlConnection {
  public:
    // `writer`: where this connection's grouped writes go; none for the writer's own.
    PostgresConnection(const std::string& url, GroupWriter* writer)
        : SqlConnection(POSTGRES_DIALECT), _writer(writer) {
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

    void GroupedWrite(const std::function<void(Connection&)>& work) override;

    void Exec(const char* sql) {
        PGresult* result = PQexec(_conn, sql);
        Check(result);
        PQclear(result);
    }

    bool Healthy() const override { return PQstatus(_conn) == CONNECTION_OK && !_broken; }

    // The grouped writes of a batch, each job's statements bound but not sent (see
    // GroupWriter). Reads are refused meanwhile.
    std::vector<BoundStatement> Collect(const std::function<void(Connection&)>& work) {
        std::vector<BoundStatement> statements;
        _collecting = &statements;
        SetInTransaction(true);  // a Transaction inside `work` just runs its work
        try {
            work(*this);
        } catch (...) {
            _collecting = nullptr;
            SetInTransaction(false);
            throw;
        }
        _collecting = nullptr;
        SetInTransaction(false);
        return statements;
    }

    // Sends `statements` as one pipeline and reads every result: one outcome per statement.
    // Throws, and is not lent again, only when the link to the database fails.
    std::vector<Outcome> Pipeline(const std::vector<BoundStatement>& statements,
                                  std::vector<PGresult*>* results = nullptr) {
        if (PQenterPipelineMode(_conn) != 1) Fail("cannot enter pipeline mode");
        for (const auto& statement : statements) {
            if (!Send(statement)) Fail(PQerrorMessage(_conn));
        }
        if (PQpipelineSync(_conn) != 1) Fail(PQerrorMessage(_conn));
        return CollectPipeline(statements, results);
    }

  protected:
    std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) override {
        if (_collecting) throw std::logic_error("a grouped write reads nothing");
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
        if (_collecting) {
            _collecting->push_back(Bind(sql, params));
            return;
        }
        if (!InTransaction()) {
            Query(sql, params);
            return;
        }
        _waiting.push_back(Bind(sql, params));
        if (_waiting.size() >= MAX_WAITING) PQclear(RunPipeline(std::nullopt, false));
    }

    // Goes out at once (with what waits): a later statement sent with the COMMIT could not
    // be undone when this one changed nothing.
    void ExecuteChanging(const char* sql, const std::vector<SqlValue>& params) override {
        BoundStatement statement = Bind(sql, params);
        statement.mustChange = true;
        if (_collecting) {
            _collecting->push_back(std::move(statement));
            return;
        }
        PQclear(RunPipeline(std::move(statement), false));
    }

    void Begin() override { _beginDue = true; }

    void Commit() override {
        if (_beginDue && _waiting.empty()) {
            _beginDue = false;  // nothing ran: there is nothing to commit
            return;
        }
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

    // The rows of the announced read, when this is it and they came already. Any other
    // query of the announced statement drops the announcement.
    std::optional<std::vector<SqlRow>> AnsweredAhead(const char* sql,
                                                     const std::vector<SqlValue>& params) {
        if (!_ahead || _ahead->sql != sql) return std::nullopt;
        Ahead ahead = std::move(*std::exchange(_ahead, std::nullopt));
        if (ahead.params != params) return std::nullopt;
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

    int Send(const BoundStatement& statement) {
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
    GroupWriter* _writer;
    std::unordered_map<const char*, std::string> _statements;
    // Statements waiting beyond this many go out at once (a copy of a whole table is written
    // by Execute).
    static constexpr size_t MAX_WAITING = 256;
    bool _beginDue = false;                              // BEGIN goes out with the next statement
    std::vector<BoundStatement> _waiting;                // Execute's statements, not sent yet
    std::vector<BoundStatement>* _collecting = nullptr;  // a grouped write's, while collected
    std::optional<Ahead> _ahead;                         // a read announced by QueryAhead
    bool _broken = false;
};

}  // namespace

// The database's group commit: one connection of its own, on the committer's thread. A
// batch costs two round trips whatever its size: BEGIN and every job's statements in one
// pipeline, then COMMIT. A job whose statement fails (or whose guarded write changes
// nothing) is taken out, the rest is rolled back and sent again without it, so one job's
// failure never undoes the others'.
class GroupWriter {
  public:
    explicit GroupWriter(std::string url)
        : _url(std::move(url)),
          _connection(std::make_unique<PostgresConnection>(_url, nullptr)),
          _committer([this](const auto& batch) { RunBatch(batch); }) {}

    void Run(const std::function<void(Connection&)>& work) { _committer.Run(work); }

  private:
    struct Pending {
        GroupCommitter::Job* job;
        std::vector<BoundStatement> statements;
    };

    void RunBatch(const std::vector<GroupCommitter::Job*>& batch) {
        // A link found broken before the commit was sent lost nothing: one new try.
        for (int attempt = 0;; ++attempt) {
            try {
                if (!_connection || !_connection->Healthy()) {
                    _connection.reset();
                    _connection = std::make_unique<PostgresConnection>(_url, nullptr);
                }
                WriteBatch(Collect(batch));
                return;
            } catch (const LinkLost& lost) {
                if (attempt > 0) throw lost.error;
            }
        }
    }

    // A broken link before the COMMIT went out.
    struct LinkLost {
        StorageError error;
    };

    std::vector<Pending> Collect(const std::vector<GroupCommitter::Job*>& batch) {
        std::vector<Pending> pending;
        for (auto* job : batch) {
            job->error = nullptr;
            try {
                pending.push_back({job, _connection->Collect(*job->work)});
            } catch (const StorageError& error) {
                if (!_connection->Healthy()) throw LinkLost{error};
                job->error = std::current_exception();
            } catch (...) {
                job->error = std::current_exception();
            }
        }
        return pending;
    }

    void WriteBatch(std::vector<Pending> pending) {
        while (!pending.empty()) {
            std::vector<BoundStatement> statements{Plain("BEGIN")};
            std::vector<size_t> owner{pending.size()};  // the job of each statement
            for (size_t j = 0; j < pending.size(); ++j) {
                for (const auto& statement : pending[j].statements) {
                    statements.push_back(statement);
                    owner.push_back(j);
                }
            }
            if (statements.size() == 1) return;  // no job writes anything
            std::vector<Outcome> outcomes;
            try {
                outcomes = _connection->Pipeline(statements);
            } catch (const StorageError& error) {
                throw LinkLost{error};
            }
            std::vector<bool> failed(pending.size(), false);
            bool anyFailed = false;
            for (size_t s = 1; s < statements.size(); ++s) {
                const Outcome& outcome = outcomes[s];
                // A statement skipped after another's failure says nothing of its own job.
                if (!outcome.failed || outcome.skipped) continue;
                Fail(*pending[owner[s]].job, outcome);
                failed[owner[s]] = anyFailed = true;
            }
            if (outcomes.front().failed) {
                _connection.reset();  // in no known state: the next batch opens a new one
                throw StorageError("PostgreSQL: cannot begin: " + outcomes.front().message);
            }
            if (!anyFailed) {
                Commit(pending);
                return;
            }
            _connection->Exec("ROLLBACK");
            std::vector<Pending> rest;
            for (size_t j = 0; j < pending.size(); ++j) {
                if (!failed[j]) rest.push_back(std::move(pending[j]));
            }
            pending = std::move(rest);
        }
    }

    // Once the COMMIT is sent, its outcome is every job's, whatever it is.
    void Commit(const std::vector<Pending>& pending) {
        try {
            _connection->Exec("COMMIT");
        } catch (...) {
            for (const auto& item : pending) item.job->error = std::current_exception();
        }
    }

    static void Fail(GroupCommitter::Job& job, const Outcome& outcome) {
        try {
            outcome.Throw();
        } catch (...) {
            job.error = std::current_exception();
        }
    }

    std::string _url;
    std::unique_ptr<PostgresConnection> _connection;  // used on the committer's thread only
    GroupCommitter _committer;                        // last: its thread uses the rest
};

namespace {

void PostgresConnection::GroupedWrite(const std::function<void(Connection&)>& work) {
    if (_writer && !InTransaction()) {
        _writer->Run(work);
    } else {
        SqlConnection::Transaction(work);
    }
}

}  // namespace

PostgresDatabase::PostgresDatabase(std::string url, PoolOptions pool)
    : Database(pool), _url(std::move(url)) {
    PostgresConnection(_url, nullptr).Exec(SCHEMA);
    _writer = std::make_unique<GroupWriter>(_url);
}

PostgresDatabase::~PostgresDatabase() = default;

std::unique_ptr<Connection> PostgresDatabase::Connect() {
    return std::make_unique<PostgresConnection>(_url, _writer.get());
}

}  // namespace Kestrix::Server
