#pragma once
// LocalBackend: the real server library on an ephemeral 127.0.0.1 port, over a temporary
// SQLite file or a fresh PostgreSQL schema (when KESTRIX_TEST_PG names a database). Each
// fixture gets empty storage seeded from the game's content file.
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "server/Backend.h"
#include "support/TestClient.h"

namespace Kestrix::Server::Testing {

enum class StorageKind { Sqlite, Postgres };

std::string StorageName(const ::testing::TestParamInfo<StorageKind>& info);
void PrintTo(StorageKind kind, std::ostream* out);

// A temporary directory, removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return _path; }

  private:
    std::string _path;
};

// Storage for one test: the --db address and its clean-up.
class TestStorage {
  public:
    // nullptr when the kind is not available here (PostgreSQL without KESTRIX_TEST_PG).
    static std::unique_ptr<TestStorage> Create(StorageKind kind);
    ~TestStorage();
    const std::string& Url() const { return _url; }
    StorageKind Kind() const {
        return _schema.empty() ? StorageKind::Sqlite : StorageKind::Postgres;
    }
    // PostgreSQL: the schema the storage's tables are in, and the database that holds it.
    const std::string& Schema() const { return _schema; }
    const std::string& ServerUrl() const { return _pgBase; }
    // Runs SQL statements straight on the storage's database. Throws std::runtime_error.
    void Execute(const std::string& sql) const;

  private:
    TestStorage() = default;
    std::unique_ptr<TempDir> _dir;
    std::string _pgBase;
    std::string _schema;
    std::string _url;
};

struct Player {
    std::string token;
    std::string appUserId;
    std::string userDataId;
};

class LocalBackend {
  public:
    explicit LocalBackend(const TestStorage& storage, BackendOptions options = {});
    ~LocalBackend();

    uint16_t Port() const { return _backend->Port(); }
    Backend& Service() { return *_backend; }
    // A client with the right application id and no token.
    TestClient Client() const { return TestClient(Port()); }
    TestClient ClientFor(const Player& player) const;
    // Registers the anonymous identity `anon` and returns the account.
    Player Register(const std::string& anon, const std::string& name = "Test Player");

  private:
    std::unique_ptr<Backend> _backend;
};

// The fixture of the tests that run against every storage.
class BackendTest : public ::testing::TestWithParam<StorageKind> {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The options the fixture's service starts with (listen, database and content are set).
    virtual BackendOptions Options() { return {}; }
    LocalBackend& Server() { return *_server; }

    std::unique_ptr<TestStorage> _storage;
    std::unique_ptr<LocalBackend> _server;
};

#define KESTRIX_ALL_STORAGES(suite)                                                                \
    INSTANTIATE_TEST_SUITE_P(, suite,                                                              \
                             ::testing::Values(::Kestrix::Server::Testing::StorageKind::Sqlite,    \
                                               ::Kestrix::Server::Testing::StorageKind::Postgres), \
                             ::Kestrix::Server::Testing::StorageName)

// A Game object's save parameters for a new game with `data`.
Json NewGame(const Json& data);

// Stores `object` straight into the database, past the services' checks, as an earlier
// version of the server may have stored it; returns its wire id.
std::string StoreDirectly(const TestStorage& storage, StoredObject object);

}  // namespace Kestrix::Server::Testing
