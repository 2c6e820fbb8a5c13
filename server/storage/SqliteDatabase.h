#pragma once
// SQLite storage: one file in WAL mode.
//
// Writes are group-committed: every write transaction of every request thread is handed to
// one writer thread, which runs the transactions waiting at that moment together, each in
// its own savepoint (one that fails is rolled back alone), under one commit, and only then
// answers their threads. Readers run beside it on their own connections. synchronous=NORMAL
// keeps every committed transaction in the WAL before the commit returns, so a killed
// process loses nothing it acknowledged; Durability::Full also syncs the WAL on every
// commit, for power loss. Checkpoints run on a thread of their own.
#include <memory>
#include <string>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

class Checkpointer;
class GroupCommitter;

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(std::string path, Durability durability, PoolOptions pool = {});
    ~SqliteDatabase() override;

  protected:
    std::unique_ptr<Connection> Connect() override;

  private:
    std::string _path;
    Durability _durability;
    std::unique_ptr<Checkpointer> _checkpointer;  // outlives the writer that calls it
    std::unique_ptr<GroupCommitter> _committer;
};

// Writes a consistent copy of the SQLite database at `path` to the new file `destination`
// with SQLite's online backup, while servers keep using the database: the copy is of one
// moment (a read transaction; writers go on beside it), checked, synced and renamed into
// place only when whole. The copy is a single file (no WAL beside it). Throws StorageError,
// also when `destination` exists.
void BackUpSqlite(const std::string& path, const std::string& destination);

}  // namespace Kestrix::Server
