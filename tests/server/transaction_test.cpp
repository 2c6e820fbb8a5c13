// A transaction is kept whole or not at all, also when the statement that fails is one
// whose answer nobody waits for (PostgreSQL sends those together with the commit).
#include <gtest/gtest.h>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

class TransactionTest : public ::testing::TestWithParam<StorageKind> {};
KESTRIX_ALL_STORAGES(TransactionTest);

TEST_P(TransactionTest, AWriteThatFailsLateUndoesTheWholeTransaction) {
    auto storage = TestStorage::Create(GetParam());
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    auto database = OpenDatabase(storage->Url(), Durability::Normal, {.size = 1});
    auto lease = database->Acquire();
    lease->Transaction([](Connection& tx) { tx.InsertSession("taken", 1, 1); });
    int64_t id = 0;
    EXPECT_THROW(lease->Transaction([&](Connection& tx) {
        StoredObject object;
        object.className = "Game";
        id = tx.InsertObject(object);
        tx.PutSetting("written", "before the failure");
        tx.InsertSession("taken", 2, 2);  // the token's hash is taken already
    }),
                 StorageError);
    EXPECT_FALSE(lease->GetObject(id).has_value());
    EXPECT_FALSE(lease->GetSetting("written").has_value());
    EXPECT_EQ(lease->FindSession("taken")->userId, 1);
    // The connection goes on serving.
    lease->Transaction([](Connection& tx) { tx.PutSetting("after", "kept"); });
    EXPECT_EQ(lease->GetSetting("after"), "kept");
}

}  // namespace
}  // namespace Kestrix::Server::Testing
