#pragma once
// PostgreSQL storage through libpq. Server instances keep no state of their own, so several
// may share one database. Objects keep their JSON as text (member order matters to the
// game); queries read it as jsonb. Row locks (SELECT … FOR UPDATE) keep concurrent writes
// of one object apart.
#include <string>

#include "server/storage/Storage.h"

namespace Kestrix::Server {

class PostgresDatabase : public Database {
  public:
    // `url` is a libpq connection URI; it is never logged (it may carry a password).
    explicit PostgresDatabase(std::string url, PoolOptions pool = {});

  protected:
    std::unique_ptr<Connection> Connect() override;

  private:
    std::string _url;
};

}  // namespace Kestrix::Server
