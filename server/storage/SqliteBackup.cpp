/*
 * Makes a copy of a live SQLite database that gets its final name only once it is complete.
 * BackUpSqlite opens both files through SqliteFile, Copy moves the pages with SQLite's backup API,
 * and the copy is then taken out of WAL mode and checked. Both handles close before SyncPath
 * flushes the file, the rename follows, and the folder is flushed last. A failed step throws
 * StorageError or a filesystem error, after the partial file has been removed.
 */
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "server/storage/SqliteDatabase.h"

namespace Kestrix::Server {
namespace {

// A busy source (a checkpoint holding its lock, say) is tried again this often.
constexpr int BUSY_ATTEMPTS = 50;
// With 50 attempts the pauses add up to 5 seconds at most; waits inside SQLite come on top.
constexpr auto BUSY_PAUSE = std::chrono::milliseconds(100);

class SqliteFile {
  public:
    SqliteFile(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which must be closed here because the
            // destructor does not run when the constructor throws.
            std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
            sqlite3_close(_db);
            throw StorageError("cannot open " + path + ": " + message);
        }
        sqlite3_busy_timeout(_db, 5000);
    }
    ~SqliteFile() { sqlite3_close(_db); }
    sqlite3* Handle() const { return _db; }

    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : sqlite3_errmsg(_db);
            sqlite3_free(error);
            throw StorageError(std::string("SQLite: ") + message);
        }
    }

    // "ok" when the file's structure is sound.
    std::string QuickCheck() {
        sqlite3_stmt* statement = nullptr;
        std::string answer = "no answer";
        // A sound file gives the single row "ok", otherwise the first row names a problem, so one
        // step is enough.
        if (sqlite3_prepare_v2(_db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return answer;
    }

  private:
    sqlite3* _db = nullptr;
};

void Copy(SqliteFile& source, SqliteFile& target) {
    sqlite3_backup* backup = sqlite3_backup_init(target.Handle(), "main", source.Handle(), "main");
    if (!backup) throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(target.Handle()));
    int rc = SQLITE_OK;
    // All pages in one step: one read transaction, so the copy is of one moment.
    for (int attempt = 0; attempt < BUSY_ATTEMPTS; ++attempt) {
        // -1 asks for all remaining pages, so success is SQLITE_DONE; busy and locked are the two
        // results worth another attempt.
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
        std::this_thread::sleep_for(BUSY_PAUSE);
    }
    // Frees the backup before the result is judged, so the throw below leaks nothing.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        throw StorageError(std::string("SQLite backup: ") + sqlite3_errstr(rc));
    }
}

void SyncPath(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        throw StorageError("cannot sync " + path);
    }
    ::close(fd);
}

}  // namespace

void BackUpSqlite(const std::string& path, const std::string& destination) {
    namespace fs = std::filesystem;
    // A rename replaces an existing file silently, so the name has to be free.
    if (fs::exists(destination)) throw StorageError(destination + " exists already");
    if (!fs::exists(path)) throw StorageError("no database at " + path);
    std::string partial = destination + ".partial";
    fs::remove(partial);
    try {
        {
            SqliteFile source(path, SQLITE_OPEN_READWRITE);
            SqliteFile target(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            Copy(source, target);
            // The copied header still says WAL; this makes the copy usable as a single file.
            target.Exec("PRAGMA journal_mode = DELETE");
            std::string check = target.QuickCheck();
            if (check != "ok") throw StorageError("the copy fails its check: " + check);
        }
        SyncPath(partial, O_RDONLY);
        fs::rename(partial, destination);
        fs::path folder = fs::absolute(destination).parent_path();
        // The new name is an entry in the folder, which needs its own sync. fs::absolute gives a
        // bare name such as "copy.db" a parent to open.
        SyncPath(folder.string(), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw;
    }
}

}  // namespace Kestrix::Server
