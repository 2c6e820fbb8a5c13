// A database made by an earlier version of the server is brought up to date on start and
// keeps serving what it holds.
#include <gtest/gtest.h>

#include "server/service/Crypto.h"
#include "server/service/Dispatcher.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// The tables as the first versions made them.
constexpr const char* EARLIER_SQLITE_SCHEMA = R"sql(
CREATE TABLE objects (seq INTEGER PRIMARY KEY, class_name TEXT NOT NULL, data TEXT,
    internal TEXT NOT NULL, acl TEXT NOT NULL, version INTEGER NOT NULL,
    created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE INDEX objects_by_class ON objects (class_name, seq);
CREATE TABLE accounts (anon_hash TEXT PRIMARY KEY, app_user INTEGER NOT NULL,
    user_data INTEGER NOT NULL);
CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL,
    created_at INTEGER NOT NULL);
CREATE TABLE receipts (receipt_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL,
    receipt TEXT NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// PostgreSQL's INTEGER holds 32 bits while SQLite's holds up to 64, so the ids and the times are
// BIGINT here. The columns stand in the same order in both schemas, which lets the test fill
// either one with the same INSERT statements.
constexpr const char* EARLIER_POSTGRES_SCHEMA = R"sql(
CREATE TABLE objects (seq BIGSERIAL PRIMARY KEY, class_name TEXT NOT NULL, data TEXT,
    internal TEXT NOT NULL, acl TEXT NOT NULL, version INTEGER NOT NULL,
    created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL);
CREATE INDEX objects_by_class ON objects (class_name, seq);
CREATE TABLE accounts (anon_hash TEXT PRIMARY KEY, app_user BIGINT NOT NULL,
    user_data BIGINT NOT NULL);
CREATE TABLE sessions (token_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL,
    created_at BIGINT NOT NULL);
CREATE TABLE receipts (receipt_hash TEXT PRIMARY KEY, user_id BIGINT NOT NULL,
    receipt TEXT NOT NULL, created_at BIGINT NOT NULL);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

class SchemaTest : public ::testing::TestWithParam<StorageKind> {};
KESTRIX_ALL_STORAGES(SchemaTest);

// The old tables and rows are written with plain SQL before any server exists. From then on the
// test speaks only through requests, so it checks what the update leaves usable and not what the
// new tables look like.
TEST_P(SchemaTest, AnEarlierDatabaseIsBroughtUpToDateAndKeepsItsSessionsAndObjects) {
    auto storage = TestStorage::Create(GetParam());
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    storage->Execute(GetParam() == StorageKind::Sqlite ? EARLIER_SQLITE_SCHEMA
                                                       : EARLIER_POSTGRES_SCHEMA);
    const std::string token = "an-earlier-token";
    // The inserts name no columns, so their values must follow the column order of the schemas
    // above. Object 4 is the user and object 5 the profile, whose access list gives user 4 the
    // value 15. The session row holds the hash of the token, while the client sends the token
    // itself. Its creation time is the present, so the session has not outlived its lifetime when
    // the server starts.
    storage->Execute(
        "INSERT INTO objects VALUES (4, '_ZUAppUser', '{}', '{}', '{\"0\":{\"0\":1}}', 1, 1, 1);"
        "INSERT INTO objects VALUES (5, '_ZUUserData', '{}', '{}', '{\"" +
        std::string(DEFAULT_APP_ID) + "\":{\"4\":15}}', 1, 1, 1);" +
        "INSERT INTO sessions VALUES ('" + Sha256Hex(token) + "', 4, " + std::to_string(UnixNow()) +
        ");");

    // The constructor starts the server, so the old rows must be in place before this line.
    LocalBackend server(*storage);
    TestClient client = server.Client();
    client.SetToken(token);
    Json profile{{"id", "5"}, {"className", "_ZUUserData"}};
    Reply read = client.Call("object.get", profile);
    ASSERT_EQ(read.Error(), 0) << read.raw;
    // The stored version is 1, so the first save at version 2 is above it. The second finds
    // version 2 already stored and is no longer above it, so it can succeed only as a replay of
    // the first.
    Json save{{"className", "_ZUUserData"}, {"id", "5"}, {"version", 2}, {"data", {{"xp", 7}}}};
    EXPECT_EQ(client.Call("object.set", save).Error(), 0);
    EXPECT_EQ(client.Call("object.set", save).Error(), 0) << "the retried save is recognised";
    EXPECT_EQ(client.Call("object.get", profile).Data()["data"], (Json{{"xp", 7}}));
    Player newcomer = server.Register("newcomer-device");
    TestClient buyer = server.ClientFor(newcomer);
    EXPECT_EQ(
        buyer.Call("object.get", Json{{"id", newcomer.userDataId}, {"className", "_ZUUserData"}})
            .Error(),
        0);
    Reply bought = buyer.Call("store.sandbox_purchase", Json{{"product", "1_spin"}});
    ASSERT_EQ(bought.Error(), 0) << bought.raw;
    // The same receipt is sent twice, first plain and then with `settle` set.
    Json receipt{{"receipt", bought.Data()["receipt"]}};
    EXPECT_EQ(buyer.Call("store.save_receipt", receipt).Error(), 0);
    receipt["settle"] = true;
    EXPECT_EQ(buyer.Call("store.save_receipt", receipt).Error(), 0)
        << "the earlier receipts table learns settlements";
}

}  // namespace
}  // namespace Kestrix::Server::Testing
