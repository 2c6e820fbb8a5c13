// Concurrent writes (which SQLite commits together) are each kept or refused on their own: a
// key that is taken or a row changed since it was read refuses one write whole, and only it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <thread>

#include "server/content/ContentStore.h"
#include "server/service/Objects.h"
#include "server/service/SandboxStore.h"
#include "server/service/Services.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Works on the Database directly, without a server, and lets several threads write at the same
// moment. One test mixes writes that must fail with writes that must succeed and checks that each
// keeps its own outcome. The other lets several handles seed one empty database and checks that
// they end up with the same content and key. SetUp must create the storage before Open can use its
// URL.
class ConcurrentWriteTest : public ::testing::TestWithParam<StorageKind> {
  protected:
    void SetUp() override {
        _storage = TestStorage::Create(GetParam());
        if (!_storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    }

    std::unique_ptr<Database> Open(size_t size, const std::string& urlSuffix = "") {
        return OpenDatabase(_storage->Url() + urlSuffix, Durability::Normal, {.size = size});
    }

    // The id is chosen here and not by the storage, so a test can insert the object on one thread
    // and look it up by the same id on another.
    static StoredObject Game(int version) {
        StoredObject object;
        object.id = NewObjectId();
        object.className = "Game";
        object.data = R"({"turn":1})";
        object.version = version;
        object.createdAt = object.updatedAt = 100;
        return object;
    }

    std::unique_ptr<TestStorage> _storage;
};
KESTRIX_ALL_STORAGES(ConcurrentWriteTest);

TEST_P(ConcurrentWriteTest, AWriteThatFailsInAGroupLeavesTheOthersKeptAndKeepsNothingOfItself) {
    // Eight connections are enough for the four writer threads to hold one each at the same time.
    auto database = Open(8);
    StoredObject stale = Game(1);
    {
        auto lease = database->Acquire();
        lease->InsertSession("taken", 1, 1);
        lease->Transaction([&](Connection& tx) { tx.InsertObjectAs(stale); });
        // Moves the stored row to version 2 while `stale` still describes version 1, so every
        // later update based on `stale` must be refused.
        StoredObject moved = stale;
        moved.version = 2;
        lease->UpdateObject(moved);  // the read `stale` no longer holds
    }
    struct Case {
        const char* name;
        bool fails;
        std::function<void(Connection&, int round)> write;
    };
    std::vector<StoredObject> fresh;  // one new object a round
    for (int round = 0; round < 3; ++round) fresh.push_back(Game(1));
    StoredObject update = stale;
    update.version = 3;
    // Two writes that must conflict and two that must not, run side by side in each round. The
    // failing ones can be repeated because they never change anything, while the others need a new
    // object or a new token each round.
    const Case cases[] = {
        {"taken key", true, [](Connection& tx, int) { tx.InsertSession("taken", 2, 2); }},
        {"stale read", true, [&](Connection& tx, int) { tx.UpdateObjectIf(update, stale); }},
        {"new object", false, [&](Connection& tx, int round) { tx.InsertObjectAs(fresh[round]); }},
        {"new session", false,
         [](Connection& tx, int round) { tx.InsertSession("new" + std::to_string(round), 3, 3); }},
    };
    // Rounds of concurrent writes, so that groups form.
    for (int round = 0; round < static_cast<int>(fresh.size()); ++round) {
        std::vector<std::thread> threads;
        // Each thread writes only its own element, so no lock is needed.
        std::vector<int> conflicts(std::size(cases), 0);
        for (size_t c = 0; c < std::size(cases); ++c) {
            // `c` is copied because the loop changes it while the threads run. `round` may be
            // captured by reference, as the threads are joined before it changes.
            threads.emplace_back([&, c] {
                auto lease = database->Acquire();
                try {
                    lease->Transaction([&](Connection& tx) {
                        // This setting is written before the write under test. If that write
                        // conflicts, the setting must vanish with it, which shows that the whole
                        // transaction was undone. In round 0 the first case uses the key "taken
                        // key0".
                        tx.PutSetting(cases[c].name + std::to_string(round), "with the rest");
                        cases[c].write(tx, round);
                    });
                } catch (const StorageConflict&) {
                    // Only a conflict is caught. Another exception would leave the thread function
                    // and end the test program.
                    ++conflicts[c];
                }
            });
        }
        for (auto& thread : threads) thread.join();
        auto lease = database->Acquire();
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& item = cases[c];
            EXPECT_EQ(conflicts[c], item.fails ? 1 : 0) << item.name << " round " << round;
            // The setting exists exactly when the case was meant to succeed: a conflict must take
            // its own setting away and leave the neighbours' in place.
            EXPECT_EQ(lease->GetSetting(item.name + std::to_string(round)).has_value(), !item.fails)
                << item.name << " round " << round;
        }
        EXPECT_EQ(lease->GetObject(fresh[round].id)->data, fresh[round].data);
        EXPECT_EQ(lease->FindSession("new" + std::to_string(round))->userId, 3);
    }
    auto lease = database->Acquire();
    // After three rounds of attempts, the row is still at version 2 and the session still belongs
    // to user 1.
    EXPECT_EQ(lease->GetObject(stale.id)->version, 2);
    EXPECT_EQ(lease->FindSession("taken")->userId, 1);
}

TEST_P(ConcurrentWriteTest, ServersStartingTogetherOnAnEmptyDatabaseAgreeOnOneSeedAndOneKey) {
    constexpr int SERVERS = 4;
    std::vector<std::unique_ptr<Database>> databases;
    for (int i = 0; i < SERVERS; ++i) databases.push_back(Open(2));
    std::vector<std::string> keys(SERVERS);
    // Holds int and not bool, because the elements of a vector<bool> share bytes and could not be
    // written by several threads without a lock.
    std::vector<int> seeded(SERVERS, 0);
    std::latch start(SERVERS);
    std::vector<std::thread> threads;
    for (int i = 0; i < SERVERS; ++i) {
        threads.emplace_back([&, i] {
            auto lease = databases[i]->Acquire();
            // Each thread gets its connection first and then waits for the others, so connecting
            // does not spread out the starts.
            start.arrive_and_wait();
            // Each server offers different content. Exactly one call may report that it seeded the
            // database; the others must accept what they find.
            seeded[i] = SeedContent(*lease, Json{{"server", i}}, "app", 100) ? 1 : 0;
            keys[i] = SandboxStore::LoadOrCreateKey(*lease);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(std::count(seeded.begin(), seeded.end(), 1), 1);
    auto lease = databases[0]->Acquire();
    // Each thread must return the key that was stored in the end, not one it made itself and then
    // lost to another server.
    for (const std::string& key : keys)
        EXPECT_EQ(key, lease->GetSetting(SandboxStore::KEY_SETTING));
    // The setting must lead to a real object: it is parsed as a wire id and then looked up.
    auto configId = lease->GetSetting(SettingKeys::CONFIG_OBJECT);
    ASSERT_TRUE(configId.has_value());
    auto id = ParseWireId(*configId);
    ASSERT_TRUE(id.has_value()) << *configId;
    EXPECT_TRUE(lease->GetObject(*id).has_value());
}

}  // namespace
}  // namespace Kestrix::Server::Testing
