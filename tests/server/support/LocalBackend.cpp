/*
 * Gives each server test a private database and a real server running on it inside the test
 * process. The fixture first creates the storage, a temporary directory for SQLite or a schema of
 * its own on a shared PostgreSQL server, then starts the server on the storage's URL, and clients
 * reach it over a local port. Teardown goes the other way, because the server must stop before its
 * database is removed. Tests can also go around the server and write to the storage directly, with
 * SQL or through the database layer.
 */
#include "support/LocalBackend.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <stdexcept>

#include "server/service/Objects.h"

namespace Kestrix::Server::Testing {
namespace {

// The result is digits only, so it can join a schema name that is put into SQL without quotes.
std::string RandomSuffix() {
    std::random_device device;
    return std::to_string(device()) + std::to_string(device());
}

// Opens a connection for this one call and runs `sql` on it. Only a command that returns no rows
// counts as success, so a SELECT would throw. The messages are copied into strings before the
// connection or the result that owns them is freed.
void PgExec(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("KESTRIX_TEST_PG: " + message);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string message = PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error(message);
}

}  // namespace

// GoogleTest allows only letters, digits and underscores in these names.
std::string StorageName(const ::testing::TestParamInfo<StorageKind>& info) {
    return info.param == StorageKind::Sqlite ? "Sqlite" : "Postgres";
}

void PrintTo(StorageKind kind, std::ostream* out) {
    *out << (kind == StorageKind::Sqlite ? "SQLite" : "PostgreSQL");
}

TempDir::TempDir() {
    // mkdtemp replaces the six X's in the buffer it is given, so the pattern must be a writable
    // string, and it holds the real path afterwards.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrix-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    // Passing an error code selects the form of remove_all that reports a failed removal through
    // it and does not throw, since an exception must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(_path, ignored);
}

std::unique_ptr<TestStorage> TestStorage::Create(StorageKind kind) {
    std::unique_ptr<TestStorage> storage(new TestStorage());
    if (kind == StorageKind::Sqlite) {
        storage->_dir = std::make_unique<TempDir>();
        storage->_url = "sqlite:" + storage->_dir->Path() + "/kestrix.db";
        return storage;
    }
    const char* base = std::getenv("KESTRIX_TEST_PG");
    // Null means that no PostgreSQL is configured, and callers skip the test. A server that is
    // configured but fails throws instead, so a broken setup is not mistaken for a skipped one.
    if (!base || !*base) return nullptr;
    storage->_pgBase = base;
    storage->_schema = "kestrix_test_" + RandomSuffix();
    PgExec(storage->_pgBase, "CREATE SCHEMA " + storage->_schema);
    // The schema travels in the URL as a connection option, so every connection made from it finds
    // unqualified table names in this schema. A base that already has parameters, such as one
    // ending in "?sslmode=disable", is continued with "&", any other with "?". The "%3D" is an
    // escaped equals sign, needed inside a parameter's value.
    std::string separator = storage->_pgBase.find('?') == std::string::npos ? "?" : "&";
    storage->_url = storage->_pgBase + separator + "options=-csearch_path%3D" + storage->_schema;
    return storage;
}

void TestStorage::Execute(const std::string& sql) const {
    if (Kind() == StorageKind::Postgres) {
        PgExec(_url, sql);
        return;
    }
    sqlite3* db = nullptr;
    std::string path = _url.substr(std::string("sqlite:").size());
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed then
        // too.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("SQLite: " + message);
}

TestStorage::~TestStorage() {
    // The name is empty for SQLite, where `TempDir` removes the files.
    if (_schema.empty()) return;
    try {
        PgExec(_pgBase, "DROP SCHEMA " + _schema + " CASCADE");
    } catch (const std::exception&) {
        // A schema left behind does no harm to later runs: each uses its own.
    }
}

LocalBackend::LocalBackend(const TestStorage& storage, BackendOptions options) {
    // Port 0 lets the system pick a free port, so servers of parallel tests do not collide.
    options.listen = "127.0.0.1:0";
    options.database = storage.Url();
    // Tests run side by side on one PostgreSQL server: a few connections each.
    if (options.pool.size == PoolOptions::DEFAULT_SIZE)
        options.pool.size = Backend::LOCAL_POOL_SIZE;
    if (options.contentPath.empty()) options.contentPath = KESTRIX_CONTENT_FILE;
    _backend = std::make_unique<Backend>(std::move(options));
    _backend->Start();
}

LocalBackend::~LocalBackend() {
    _backend->Stop();
}

TestClient LocalBackend::ClientFor(const Player& player) const {
    TestClient client(Port());
    client.SetToken(player.token);
    return client;
}

Player LocalBackend::Register(const std::string& anon, const std::string& name) {
    TestClient client = Client();
    Reply reply = client.Call(
        "user.register",
        Json{{"user", Json{{"anon", anon}, {"game", name}, {"include_numbers", false}}}});
    if (reply.Error() != 0) throw std::runtime_error("registration failed: " + reply.raw);
    return Player{reply.body["token"].get<std::string>(),
                  reply.Data()["app_user"]["id"].get<std::string>(),
                  reply.Data()["user_data"]["id"].get<std::string>()};
}

void BackendTest::SetUp() {
    _storage = TestStorage::Create(GetParam());
    // The skip returns from here before a server is made, and `TearDown` then resets two empty
    // pointers, which does nothing.
    if (!_storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    _server = std::make_unique<LocalBackend>(*_storage, Options());
}

void BackendTest::TearDown() {
    _server.reset();
    _storage.reset();
}

Json NewGame(const Json& data) {
    return Json{{"className", "Game"}, {"data", data}};
}

// Inserts an object without the service and its checks, over a connection pool of one that closes
// on return. The database chooses the id, which is returned in the text form that requests use.
std::string StoreDirectly(const TestStorage& storage, StoredObject object) {
    auto database = OpenDatabase(storage.Url(), Durability::Normal, {.size = 1});
    auto lease = database->Acquire();
    lease->Transaction([&](Connection& tx) { object.id = tx.InsertObject(object); });
    return WireId(object.id);
}

}  // namespace Kestrix::Server::Testing
