// The database's connection pool: a fixed number of connections, callers beyond it queued
// for a bounded time, broken connections replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <optional>

#include "server/service/Dispatcher.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

using namespace std::chrono_literals;

// Each test gets a storage of its own and opens pools over it with one or two connections, so that
// it can use them all up on purpose. Most limits are short to keep the waiting brief.
class PoolTest : public ::testing::TestWithParam<StorageKind> {
  protected:
    void SetUp() override {
        _storage = TestStorage::Create(GetParam());
        if (!_storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    }

    // The suffix is appended to the URL as it stands, so it must bring its own separator, as
    // "&application_name=..." does.
    std::unique_ptr<Database> Open(size_t size, std::chrono::milliseconds wait,
                                   const std::string& urlSuffix = "") {
        return OpenDatabase(_storage->Url() + urlSuffix, Durability::Normal,
                            {.size = size, .wait = wait});
    }

    std::unique_ptr<TestStorage> _storage;
};
KESTRIX_ALL_STORAGES(PoolTest);

TEST_P(PoolTest, ACallerBeyondThePoolWaitsForTheNextConnectionToComeBack) {
    auto database = Open(2, 10s);
    // The optional allows this lease to be given back in the middle of the test, by reset, while
    // `second` stays out.
    std::optional<Database::Lease> first{database->Acquire()};
    Database::Lease second = database->Acquire();
    auto third = std::async(std::launch::async, [&] {
        Database::Lease lease = database->Acquire();
        return lease->GetSetting("no such setting").has_value();
    });
    // After 50 ms the third caller is still queued, far from the pool's limit of 10 s. If it then
    // failed to get the returned connection, get() would rethrow its error.
    EXPECT_EQ(third.wait_for(50ms), std::future_status::timeout) << "served beyond the pool";
    first.reset();
    EXPECT_FALSE(third.get());
}

TEST_P(PoolTest, AWaitLongerThanThePoolsLimitEndsInABusyError) {
    auto database = Open(1, 50ms);
    Database::Lease only = database->Acquire();
    EXPECT_THROW(database->Acquire(), StorageBusy);
    // The caller that gave up is out of the queue: the connection goes to the next one.
    auto later = std::async(std::launch::async, [&] { return database->Acquire(); });
    { Database::Lease released = std::move(only); }
    // The lease is the task's result; a StorageBusy thrown in the task would come out of get().
    EXPECT_NO_THROW(later.get());
}

TEST_P(PoolTest, ARequestThatFindsNoConnectionIsAnsweredBusy) {
    auto database = Open(1, 50ms);
    Dispatcher dispatcher(*database, DEFAULT_APP_ID);
    ServiceRequest request{
        .service = "config.get", .appId = DEFAULT_APP_ID, .token = std::nullopt, .data = ""};
    {
        // The test itself holds the only connection, so Handle waits out the 50 ms and must turn
        // the failure into an answer.
        Database::Lease held = database->Acquire();
        ServiceResponse busy = dispatcher.Handle(request);
        EXPECT_EQ(busy.error, ErrorCode::Generic);
        EXPECT_NE(busy.body.find("the server is busy"), std::string::npos) << busy.body;
    }
    // The same request now gets a different error, one that comes from looking in the database, so
    // a connection was found.
    EXPECT_EQ(dispatcher.Handle(request).error, ErrorCode::DataNotFound);  // not seeded
}

TEST_P(PoolTest, AReadAnnouncedAheadAnswersOnlyItsOwnRequest) {
    auto database = Open(1, 2s);
    StoredObject object;
    object.className = "Game";
    object.version = 1;
    object.id = NewObjectId();
    database->Acquire()->Transaction([&](Connection& tx) { tx.InsertObjectAs(object); });
    {
        // The lease goes back with the announced read never asked for. In a pool of one, the
        // update and the last read have no other connection beside this one, so a leftover result
        // would show up as version 1.
        Database::Lease lease = database->Acquire();
        lease->ReadObjectAhead(object.id);
        EXPECT_FALSE(lease->FindSession("none").has_value());  // the object's read goes too
        // The request ends before it asks for the object.
    }
    auto other = std::async(std::launch::async, [&] {
        Database::Lease lease = database->Acquire();
        StoredObject saved = object;
        saved.version = 2;
        lease->Transaction([&](Connection& tx) { tx.UpdateObjectIf(saved, object); });
    });
    // get() waits for the update to finish and rethrows its error, so the read below comes after
    // it.
    other.get();
    EXPECT_EQ(database->Acquire()->GetObject(object.id)->version, 2) << "not the early read";
}

TEST_P(PoolTest, AConnectionTheDatabaseDroppedIsReplaced) {
    if (GetParam() != StorageKind::Postgres) GTEST_SKIP() << "SQLite connections do not drop";
    std::string name = "kestrix_pool_test_" + std::to_string(::getpid());
    // The name marks this pool's sessions so that the statement below ends no others; the process
    // id keeps test programs running side by side apart.
    auto database = Open(1, 2s, "&application_name=" + name);
    _storage->Execute(
        "DO $$ BEGIN PERFORM pg_terminate_backend(pid) FROM pg_stat_activity "
        "WHERE application_name = '" +
        name + "'; END $$");
    {
        // Acquire still hands out the dropped connection; the loss shows only at the first query.
        Database::Lease broken = database->Acquire();
        EXPECT_THROW(broken->GetSetting("x"), StorageError);
    }
    // The single slot came free with the broken connection, and a new one is opened.
    Database::Lease fresh = database->Acquire();
    EXPECT_FALSE(fresh->GetSetting("x").has_value());
}

}  // namespace
}  // namespace Kestrix::Server::Testing
