/*
 * Runs the storage on one SQLite file, with the write transactions of all pooled connections
 * passed to a single writer connection. SqliteConnection::Transaction queues its work at the
 * GroupCommitter and sleeps; the committer's thread takes the whole queue, RunBatch executes it,
 * and each caller wakes to a plain return or to its own exception. After a commit the WAL hook
 * wakes the Checkpointer when the log has grown, and that works on a connection of its own. Reads
 * outside a transaction go straight to the caller's connection. Start order matters: the schema
 * comes first, then the checkpointer, then the hook, and the writer is handed to its thread last.
 */
#include "server/storage/SqliteDatabase.h"

#include <sqlite3.h>

#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "server/storage/SqlConnection.h"

namespace Kestrix::Server {
namespace {

// Runs at every start. IF NOT EXISTS leaves an existing table as it is, so a column added here
// must also be listed in ADDED_COLUMNS to reach older files.
constexpr const char* SCHEMA = R"sql(
-- seq: the object's id, 64 random bits (objects of the first versions hold small numbers).
CREATE TABLE IF NOT EXISTS objects (
    seq INTEGER PRIMARY KEY,
    class_name TEXT NOT NULL,
    data TEXT,
    internal TEXT NOT NULL,
    acl TEXT NOT NULL,
    version INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    last_save TEXT);
CREATE INDEX IF NOT EXISTS objects_by_class ON objects (class_name, seq);
CREATE INDEX IF NOT EXISTS objects_by_age ON objects (class_name, created_at, seq);
CREATE TABLE IF NOT EXISTS accounts (
    anon_hash TEXT PRIMARY KEY,
    app_user INTEGER NOT NULL,
    user_data INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    last_used_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS receipts (
    receipt_hash TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL,
    receipt TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    settled_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL);
)sql";

// Columns that databases made by earlier versions lack, with the statement that adds each.
struct AddedColumn {
    const char* table;
    const char* column;
    const char* addition;
};
// Existing rows take the default; SQLite refuses to add a NOT NULL column without one.
constexpr AddedColumn ADDED_COLUMNS[] = {
    {"objects", "last_save", "ALTER TABLE objects ADD COLUMN last_save TEXT"},
    {"sessions", "last_used_at",
     "ALTER TABLE sessions ADD COLUMN last_used_at INTEGER NOT NULL DEFAULT 0"},
    {"receipts", "settled_at",
     "ALTER TABLE receipts ADD COLUMN settled_at INTEGER NOT NULL DEFAULT 0"},
};
constexpr const char* HAS_COLUMN = "SELECT 1 FROM pragma_table_info($1) WHERE name = $2";
// After the columns it indexes exist.
constexpr const char* INDEXES = "CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions (user_id)";

// SQLite has no row locks: the process-wide write lock already keeps writers apart.
const SqlDialect SQLITE_DIALECT{
    "SELECT " KESTRIX_OBJECT_COLUMNS " FROM objects WHERE seq = $1",
    "SELECT " KESTRIX_OBJECT_COLUMNS
    " FROM objects WHERE class_name = $1 AND data -> $2 = $3 "
    "ORDER BY created_at, seq LIMIT $4",
};

// One SQLite handle with its cache of prepared statements. Pooled connections hold a committer and
// pass their transactions to it; the writer has none and runs them itself.
class SqliteConnection : public SqlConnection {
  public:
    // `committer`: where this connection's write transactions go; none for the writer's own.
    SqliteConnection(const std::string& path, Durability durability, GroupCommitter* committer)
        : SqlConnection(SQLITE_DIALECT), _committer(committer) {
        // NOMUTEX turns off SQLite's own lock on the handle, so two threads must never use one
        // connection at once. The pool's lease and the single writer thread see to that.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
            std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            throw StorageError("cannot open SQLite database: " + message);
        }
        sqlite3_busy_timeout(_db, 5000);  // other processes (content import) may write
        Exec("PRAGMA journal_mode = WAL");
        Exec(durability == Durability::Full ? "PRAGMA synchronous = FULL"
                                            : "PRAGMA synchronous = NORMAL");
    }

    ~SqliteConnection() override {
        // sqlite3_close refuses to close a handle that still has statements, so they go first.
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    void Transaction(const std::function<void(Connection&)>& work) override;

    // Runs a batch of transactions on the writer connection (see GroupCommitter).
    struct Job {
        // Borrowed from the caller, who stays blocked in GroupCommitter::Run until the job is
        // done.
        const std::function<void(Connection&)>* work;
        // Null after the batch means that the work was committed.
        std::exception_ptr error;
        bool done = false;
    };
    void RunBatch(const std::vector<Job*>& batch);

    // Called after every commit with the number of pages in the WAL; replaces SQLite's own
    // checkpoints in the committing thread (see Checkpointer).
    void OnCommit(int (*hook)(void*, sqlite3*, const char*, int), void* argument) {
        sqlite3_wal_hook(_db, hook, argument);
    }

    // Creates the schema, or brings one made by an earlier version up to date.
    void CreateSchema() {
        Exec(SCHEMA);
        for (const AddedColumn& added : ADDED_COLUMNS) {
            if (Query(HAS_COLUMN, {std::string(added.table), std::string(added.column)}).empty()) {
                Exec(added.addition);
            }
        }
        Exec(INDEXES);
    }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(_db);
            sqlite3_free(error);
            throw StorageError("SQLite: " + message);
        }
    }

  protected:
    std::vector<SqlRow> Query(const char* sql, const std::vector<SqlValue>& params) override {
        sqlite3_stmt* statement = Prepare(sql);
        struct ResetGuard {
            sqlite3_stmt* s;
            ~ResetGuard() {
                // Runs on exceptions too. A cached statement left in mid-step would keep its read
                // open and refuse the next bindings.
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } guard{statement};
        RequireNoNul(params);
        Bind(statement, params);
        std::vector<SqlRow> rows;
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) ThrowFailure();
            rows.push_back(ReadRow(statement));
        }
        return rows;
    }

    void ExecuteChanging(const char* sql, const std::vector<SqlValue>& params) override {
        Query(sql, params);
        // An UPDATE whose WHERE matches no row still succeeds, with 0 changes. The count belongs
        // to the latest write on this handle, so it is asked for at once.
        if (sqlite3_changes(_db) == 0) throw StorageConflict("the row changed meanwhile");
    }

    // Takes the write lock at the start. A transaction that began as a reader could be refused
    // when it first writes, after its reads were already used.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }

  private:
    // The failure of the statement that just ran; a key that is taken is a conflict.
    [[noreturn]] void ThrowFailure() {
        // The plain code is the same for every broken constraint, a NULL in a NOT NULL column
        // included; the extended code singles out a taken key.
        int code = sqlite3_extended_errcode(_db);
        std::string message = std::string("SQLite: ") + sqlite3_errmsg(_db);
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE) {
            throw StorageConflict(message);
        }
        throw StorageError(message);
    }

    sqlite3_stmt* Prepare(const char* sql) {
        // The key is the address, not the text. A buffer reused for different SQL would find the
        // old statement, so callers must pass string constants.
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(_db));
        }
        _statements.emplace(sql, statement);
        return statement;
    }

    void Bind(sqlite3_stmt* statement, const std::vector<SqlValue>& params) {
        for (size_t i = 0; i < params.size(); ++i) {
            std::string name = std::string("$").append(std::to_string(i + 1));
            // SQLite numbers $-names by first appearance, not by their digits: in "b = $2 AND a =
            // $1" the name $2 has index 1. Looking names up keeps params[0] at $1, and a parameter
            // that the statement does not mention gives 0 and is skipped.
            int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) continue;
            int rc = SQLITE_OK;
            if (auto* number = std::get_if<int64_t>(&params[i])) {
                rc = sqlite3_bind_int64(statement, index, *number);
            } else if (auto* text = std::get_if<std::string>(&params[i])) {
                rc = sqlite3_bind_text(statement, index, text->data(),
                                       static_cast<int>(text->size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_null(statement, index);
            }
            if (rc != SQLITE_OK) throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(_db));
        }
    }

    static SqlRow ReadRow(sqlite3_stmt* statement) {
        SqlRow row;
        int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            // The type is asked before the text is read, since the conversion to text may change
            // it.
            if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                row.emplace_back(std::nullopt);
                continue;
            }
            // Integers arrive as decimal text, 42 as "42". The text is fetched before its byte
            // count because the conversion settles that count.
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            row.emplace_back(std::string(text, sqlite3_column_bytes(statement, c)));
        }
        return row;
    }

    sqlite3* _db = nullptr;
    // Not owned; null on the writer connection.
    GroupCommitter* _committer;
    std::unordered_map<const char*, sqlite3_stmt*> _statements;
};

}  // namespace

// Copies the WAL back into the database file on a thread of its own, so that no write
// transaction waits for a checkpoint (and the file sync that comes with it). PASSIVE
// checkpoints never block readers or the writer.
class Checkpointer {
  public:
    static constexpr int WAL_PAGES = 1000;  // checkpoint once the WAL holds this many pages

    explicit Checkpointer(const std::string& path) {
        // Opened without the create flag, so the database file must exist by now.
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close(_db);
            throw StorageError("cannot open SQLite database for checkpoints");
        }
        sqlite3_busy_timeout(_db, 5000);
        // A connection learns that the database is in WAL mode, and opens the WAL, only when
        // it first reads: until then its checkpoints do nothing (and answer SQLITE_OK).
        if (sqlite3_exec(_db, "PRAGMA schema_version", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(_db);
            sqlite3_close(_db);
            throw StorageError("cannot read SQLite database for checkpoints: " + message);
        }
        // Started last: no throw above can leave a running thread behind, and Loop finds the
        // handle ready.
        _thread = std::thread([this] { Loop(); });
    }

    ~Checkpointer() {
        {
            std::lock_guard lock(_mutex);
            // Set under the mutex so that Loop cannot miss it between testing its condition and
            // falling asleep.
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
        sqlite3_close(_db);
    }

    // sqlite3_wal_hook callback of the writer connection.
    static int AfterCommit(void* self, sqlite3*, const char*, int pages) {
        // Runs in the committing thread, so it leaves the checkpoint itself to the other thread: a
        // WAL of 999 pages is left alone, one of 1000 raises a request. SQLite would pass a result
        // other than SQLITE_OK on as the commit's error.
        if (pages >= WAL_PAGES) static_cast<Checkpointer*>(self)->Request();
        return SQLITE_OK;
    }

  private:
    void Request() {
        {
            std::lock_guard lock(_mutex);
            _requested = true;
        }
        _wake.notify_one();
    }

    void Loop() {
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stopping || _requested; });
                if (_stopping) return;
                // Cleared before the checkpoint, so a commit that arrives during it brings another
                // round. Several such requests merge into one.
                _requested = false;
            }
            // Runs without the mutex, so Request does not wait for disk work. Pages that a reader
            // still holds back are left for a later round.
            sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
    }

    sqlite3* _db = nullptr;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _requested = false;
    bool _stopping = false;
    std::thread _thread;
};

// The writer thread and its queue of write transactions.
class GroupCommitter {
  public:
    explicit GroupCommitter(std::unique_ptr<SqliteConnection> writer)
        : _writer(std::move(writer)), _thread([this] { Loop(); }) {}

    ~GroupCommitter() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        _thread.join();
    }

    // Blocks until `work` is committed (or rolled back: then its exception is rethrown).
    void Run(const std::function<void(Connection&)>& work) {
        // Lives on this stack while the queue points to it, so Run must not return before `done`
        // is set.
        SqliteConnection::Job job{&work, nullptr, false};
        std::unique_lock lock(_mutex);
        _queue.push_back(&job);
        _wake.notify_one();
        // All callers share this condition, so each one wakes and looks at its own flag.
        _done.wait(lock, [&] { return job.done; });
        lock.unlock();
        if (job.error) std::rethrow_exception(job.error);
    }

  private:
    void Loop() {
        std::vector<SqliteConnection::Job*> batch;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stopping || !_queue.empty(); });
                if (_queue.empty()) return;  // stopping, and nothing is left to write
                // Takes everything that is waiting and leaves an empty queue. If five transactions
                // arrive during one commit, they share the next one.
                batch.swap(_queue);
            }
            // The mutex is free here, so callers can go on queuing while the batch runs.
            _writer->RunBatch(batch);
            {
                std::lock_guard lock(_mutex);
                // Once the lock is released a caller may return and its job is gone, so the
                // pointers in `batch` must not be followed after this block.
                for (auto* job : batch) job->done = true;
            }
            _done.notify_all();
            batch.clear();
        }
    }

    std::unique_ptr<SqliteConnection> _writer;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::vector<SqliteConnection::Job*> _queue;
    bool _stopping = false;
    // Declared last, so that the thread starts when the queue, the mutex and the writer already
    // exist.
    std::thread _thread;
};

namespace {

void SqliteConnection::Transaction(const std::function<void(Connection&)>& work) {
    // A nested call from inside `work` reaches the writer connection, which has no committer, and
    // so stays on its thread. Queued, it would wait for the very thread it is running on.
    if (_committer && !InTransaction()) {
        _committer->Run(work);
    } else {
        SqlConnection::Transaction(work);
    }
}

void SqliteConnection::RunBatch(const std::vector<Job*>& batch) {
    try {
        Begin();
    } catch (...) {
        // No work has run yet, so the whole batch gets this one failure.
        for (auto* job : batch) job->error = std::current_exception();
        return;
    }
    // Begin does not set the flag, and code inside the jobs relies on it to know that a
    // transaction is already open.
    SetInTransaction(true);
    for (auto* job : batch) {
        try {
            // Jobs run in queue order and see what earlier ones wrote. When the second of three
            // throws, its writes are undone and the first and third are still committed.
            Exec("SAVEPOINT job");
            (*job->work)(*this);
            Exec("RELEASE job");
        } catch (...) {
            job->error = std::current_exception();
            try {
                Exec("ROLLBACK TO job");
                // ROLLBACK TO undoes the writes but keeps the savepoint open; without the release
                // the next job's savepoint would nest inside it.
                Exec("RELEASE job");
            } catch (...) {
                // The commit below reports a transaction that could not be kept.
            }
        }
    }
    SetInTransaction(false);
    try {
        Commit();
    } catch (...) {
        auto failure = std::current_exception();
        try {
            // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
            // SQLite may also have rolled back already, in which case this throws and is ignored.
            Rollback();
        } catch (...) {
        }
        for (auto* job : batch) {
            // A job that failed by itself keeps its own exception; the others learn that the
            // commit failed.
            if (!job->error) job->error = failure;
        }
    }
}

}  // namespace

SqliteDatabase::SqliteDatabase(std::string path, Durability durability, PoolOptions pool)
    : Database(pool), _path(std::move(path)), _durability(durability) {
    // SQLite's memory statistics take one process-wide lock on every allocation, which
    // request threads would queue on. Only possible before SQLite starts: harmless if late.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    // Opened first because it creates the file and the schema that the later connections need.
    auto writer = std::make_unique<SqliteConnection>(_path, _durability, nullptr);
    writer->CreateSchema();
    _checkpointer = std::make_unique<Checkpointer>(_path);
    writer->OnCommit(&Checkpointer::AfterCommit, _checkpointer.get());
    _committer = std::make_unique<GroupCommitter>(std::move(writer));
}

// Defined here, where the types behind the unique_ptr members are complete. The committer goes
// first and finishes its queue, then the checkpointer it may still call. Idle connections in the
// base class go last, and their destructor does not touch the committer.
SqliteDatabase::~SqliteDatabase() = default;

std::unique_ptr<Connection> SqliteDatabase::Connect() {
    return std::make_unique<SqliteConnection>(_path, _durability, _committer.get());
}

}  // namespace Kestrix::Server
