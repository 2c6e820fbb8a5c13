#include "server/storage/Storage.h"

#include "server/storage/PostgresDatabase.h"
#include "server/storage/SqliteDatabase.h"

namespace Kestrix::Server {

Database::Lease::Lease(Database& owner, std::unique_ptr<Connection> connection)
    : _owner(&owner), _connection(std::move(connection)) {}

Database::Lease::~Lease() {
    if (_connection) _owner->Release(std::move(_connection));
}

Database::Lease Database::Acquire() {
    {
        std::lock_guard lock(_poolMutex);
        if (!_idle.empty()) {
            auto connection = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, Connect());
}

void Database::Release(std::unique_ptr<Connection> connection) {
    if (!connection->Healthy()) return;
    std::lock_guard lock(_poolMutex);
    _idle.push_back(std::move(connection));
}

std::unique_ptr<Database> OpenDatabase(const std::string& url, Durability durability) {
    const std::string sqlitePrefix = "sqlite:";
    if (url.rfind(sqlitePrefix, 0) == 0) {
        return std::make_unique<SqliteDatabase>(url.substr(sqlitePrefix.size()), durability);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresDatabase>(url);
    }
    // The text is not echoed: a database address may carry a password.
    throw StorageError("unknown kind of database: expected sqlite:PATH or postgresql://...");
}

}  // namespace Kestrix::Server
