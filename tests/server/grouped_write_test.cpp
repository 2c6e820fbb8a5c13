// Grouped writes: concurrent writes of many requests share a commit, and each is kept or
// refused on its own. PostgreSQL's writer keeps working after its link breaks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// Writes through GroupedWrite, from several threads at once or over a dropped link, and reads back
// what was kept. Each test opens its own pool on the storage from SetUp, leases a connection and
// hands GroupedWrite a callback that does its writes on the connection it is given. A write that
// is refused comes back as an exception from that same call, so each thread learns only its own
// outcome. Reads are made on the lease itself, outside the callback.
class GroupedWriteTest : public ::testing::TestWithParam<StorageKind> {
  protected:
    void SetUp() override {
        _storage = TestStorage::Create(GetParam());
        // A skip in SetUp keeps the test body from running, so the tests can use the storage
        // without checking it.
        if (!_storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    }

    // The suffix is appended as it is. One that starts with "&" therefore needs a URL that already
    // has a query part.
    std::unique_ptr<Database> Open(size_t size, const std::string& urlSuffix = "") {
        return OpenDatabase(_storage->Url() + urlSuffix, Durability::Normal, {.size = size});
    }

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
KESTRIX_ALL_STORAGES(GroupedWriteTest);

TEST_P(GroupedWriteTest, AWriteThatFailsInAGroupLeavesTheOthersKeptAndKeepsNothingOfItself) {
    auto database = Open(8);
    StoredObject stale = Game(1);
    {
        auto lease = database->Acquire();
        lease->InsertSession("taken", 1, 1);
        lease->GroupedWrite([&](Connection& tx) { tx.InsertObjectAs(stale); });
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
    // Built on the read of version 1 while the stored object is at 2, so its condition fails in
    // every round and version 3 is never stored.
    StoredObject update = stale;
    update.version = 3;
    // Two of the four must fail and two must hold. A group undone as a whole would lose the good
    // writes, and one committed as a whole would keep the settings of the refused ones.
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
        // Each thread writes only its own element, and they are read after the join, so no lock is
        // needed.
        std::vector<int> conflicts(std::size(cases), 0);
        for (size_t c = 0; c < std::size(cases); ++c) {
            threads.emplace_back([&, c] {
                // The pool of 8 has room for all four threads at once; with fewer connections they
                // would wait for each other here and not meet in a group.
                auto lease = database->Acquire();
                try {
                    lease->GroupedWrite([&](Connection& tx) {
                        // Written before the case's own write, which may then fail. In that case
                        // this setting, such as "taken key0", must be gone as well.
                        tx.PutSetting(cases[c].name + std::to_string(round), "with the rest");
                        cases[c].write(tx, round);
                    });
                } catch (const StorageConflict&) {
                    ++conflicts[c];
                }
            });
        }
        for (auto& thread : threads) thread.join();
        auto lease = database->Acquire();
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& item = cases[c];
            EXPECT_EQ(conflicts[c], item.fails ? 1 : 0) << item.name << " round " << round;
            EXPECT_EQ(lease->GetSetting(item.name + std::to_string(round)).has_value(), !item.fails)
                << item.name << " round " << round;
        }
        EXPECT_EQ(lease->GetObject(fresh[round].id)->data, fresh[round].data);
        EXPECT_EQ(lease->FindSession("new" + std::to_string(round))->userId, 3);
    }
    auto lease = database->Acquire();
    EXPECT_EQ(lease->GetObject(stale.id)->version, 2);
    EXPECT_EQ(lease->FindSession("taken")->userId, 1);
}

TEST_P(GroupedWriteTest, AGroupedWriteReadsNothing) {
    if (GetParam() == StorageKind::Sqlite) GTEST_SKIP() << "SQLite's writer may read";
    auto database = Open(1);
    auto lease = database->Acquire();
    // The refused read must leave the writer usable: the write that follows on the same lease is
    // kept.
    EXPECT_THROW(lease->GroupedWrite([](Connection& tx) { tx.GetSetting("x"); }), std::logic_error);
    lease->GroupedWrite([](Connection& tx) { tx.PutSetting("after", "kept"); });
    EXPECT_EQ(lease->GetSetting("after"), "kept");
}

TEST_P(GroupedWriteTest, GroupedWritesGoOnAfterTheDatabaseDroppedTheWritersLink) {
    if (GetParam() != StorageKind::Postgres) GTEST_SKIP() << "SQLite connections do not drop";
    // The process id keeps runs side by side on one database from dropping each other's
    // connections.
    std::string name = "kestrix_grouped_test_" + std::to_string(::getpid());
    auto database = Open(1, "&application_name=" + name);
    auto write = [&](const std::string& key) {
        // The lease lasts only for this statement. The pool has a single connection, so a lease
        // held longer would leave none for the next call.
        database->Acquire()->GroupedWrite([&](Connection& tx) { tx.PutSetting(key, "kept"); });
    };
    write("before");  // the writer's statements are prepared on its link
    // Matches by name every connection this pool opened. PERFORM drops the function's result, so
    // the block returns no rows.
    _storage->Execute(
        "DO $$ BEGIN PERFORM pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = '" +
        name + "'; END $$");
    EXPECT_NO_THROW(write("after")) << "a new link, its statements prepared again";
    // Whether this read fails or not is left open; it makes the pool notice its dead connection,
    // so that the last read gets a working one.
    try {
        database->Acquire()->GetSetting("after");  // the pool's connection was dropped too
    } catch (const StorageError&) {
    }
    EXPECT_EQ(database->Acquire()->GetSetting("after"), "kept");
}

}  // namespace
}  // namespace Kestrix::Server::Testing
