/*
 * Keeps a bounded pool of connections and picks the kind of database from its address. Acquire
 * lends a connection as a Lease, whose destructor hands it to Release. `_open` counts slots,
 * whether their connection is idle, lent or still being opened. Callers that find nothing free
 * queue up, and a returned connection or freed slot goes straight to the first of them.
 * `_poolMutex` guards this state and is not held while connecting.
 */
#include "server/storage/Storage.h"

#include <algorithm>

#include "server/storage/PostgresDatabase.h"
#include "server/storage/SqliteDatabase.h"

namespace Kestrix::Server {

Database::Lease::Lease(Database& owner, std::unique_ptr<Connection> connection)
    : _owner(&owner), _connection(std::move(connection)) {}

Database::Lease::~Lease() {
    if (_connection) _owner->Release(std::move(_connection));
}

Database::Database(PoolOptions pool) : _pool(pool) {
    // With no slots, Acquire could only wait out its time and fail.
    if (_pool.size == 0) throw StorageError("the connection pool needs at least one connection");
}

Database::Lease Database::Acquire() {
    std::unique_lock lock(_poolMutex);
    if (_waiters.empty()) {
        if (!_idle.empty()) {
            auto connection = std::move(_idle.back());
            _idle.pop_back();
            return Lease(*this, std::move(connection));
        }
        if (_open < _pool.size) {
            // The slot is taken before the lock is dropped, so callers connecting at the same time
            // cannot pass the limit.
            ++_open;
            lock.unlock();
            return Lease(*this, OpenInSlot());
        }
    }
    // Lives on this stack: whoever serves it, or the timeout below, takes it out of `_waiters`
    // under the lock before this frame ends.
    Waiter waiter;
    _waiters.push_back(&waiter);
    bool served =
        waiter.wake.wait_for(lock, _pool.wait, [&] { return waiter.handed || waiter.mayOpen; });
    if (!served) {
        _waiters.erase(std::find(_waiters.begin(), _waiters.end(), &waiter));
        throw StorageBusy("no database connection came free within " +
                          std::to_string(_pool.wait.count()) + " ms (all " +
                          std::to_string(_pool.size) + " in use)");
    }
    // A served waiter inherits its slot, so `_open` stays the same on either path.
    if (waiter.handed) return Lease(*this, std::move(waiter.handed));
    lock.unlock();
    return Lease(*this, OpenInSlot());
}

void Database::WarmUp() {
    for (;;) {
        {
            std::lock_guard lock(_poolMutex);
            if (_open >= _pool.size) return;
            ++_open;
        }
        Release(OpenInSlot());
    }
}

// The caller has already counted the slot and must not hold the mutex; a failed connect gives the
// slot up before rethrowing.
std::unique_ptr<Connection> Database::OpenInSlot() {
    try {
        return Connect();
    } catch (...) {
        std::lock_guard lock(_poolMutex);
        FreeSlot();
        throw;
    }
}

// Needs `_poolMutex` held by the caller.
void Database::FreeSlot() {
    if (_waiters.empty()) {
        --_open;
        return;
    }
    Waiter* first = _waiters.front();
    _waiters.pop_front();
    first->mayOpen = true;
    first->wake.notify_one();
}

void Database::Release(std::unique_ptr<Connection> connection) {
    connection->LeaseEnded();
    std::lock_guard lock(_poolMutex);
    if (!connection->Healthy()) {
        // Destroyed before its slot is freed, so that its successor is not opened while it still
        // exists.
        connection.reset();
        FreeSlot();
        return;
    }
    if (_waiters.empty()) {
        _idle.push_back(std::move(connection));
        return;
    }
    Waiter* first = _waiters.front();
    _waiters.pop_front();
    first->handed = std::move(connection);
    first->wake.notify_one();
}

namespace {

std::unique_ptr<Database> MakeDatabase(const std::string& url, Durability durability,
                                       PoolOptions pool) {
    const std::string sqlitePrefix = "sqlite:";
    if (url.rfind(sqlitePrefix, 0) == 0) {
        // "sqlite:data/game.db" opens the path "data/game.db".
        return std::make_unique<SqliteDatabase>(url.substr(sqlitePrefix.size()), durability, pool);
    }
    if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
        return std::make_unique<PostgresDatabase>(url, pool);
    }
    // The text is not echoed: a database address may carry a password.
    throw StorageError("unknown kind of database: expected sqlite:PATH or postgresql://...");
}

}  // namespace

std::unique_ptr<Database> OpenDatabase(const std::string& url, Durability durability,
                                       PoolOptions pool) {
    auto database = MakeDatabase(url, durability, pool);
    database->WarmUp();
    return database;
}

}  // namespace Kestrix::Server
