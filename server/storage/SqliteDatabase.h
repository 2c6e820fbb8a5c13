#pragma once
// SQLite storage: one file in WAL mode. Writers are serialised inside the process by one
// lock (held for a whole write transaction), so request threads never spin on SQLite's
// busy handler; readers run beside the writer. synchronous=NORMAL keeps every committed
// transaction in the WAL before the commit returns, so a killed process loses nothing it
// acknowledged; Durability::Full syncs the WAL on every commit for power loss.
#include <mutex>
#include <string>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

class SqliteDatabase : public Database {
  public:
    SqliteDatabase(std::string path, Durability durability);

  protected:
    std::unique_ptr<Connection> Connect() override;

  private:
    std::string _path;
    Durability _durability;
    std::mutex _writeLock;
};

}  // namespace Kestrix::Server
