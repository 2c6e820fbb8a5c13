// Instances coming and going: /healthz answers from a probe of the database that never waits
// past its time-out, /readyz turns 503 while the instance drains, SIGTERM drains before it
// stops, and an instance starts beside running ones without waiting for their writes.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/ops/HealthProbe.h"
#include "support/LocalBackend.h"
#include "support/ServerProcess.h"

namespace Kestrix::Server::Testing {
namespace {

using namespace std::chrono_literals;

// A probe the test holds: it answers, fails or hangs until let go.
class ScriptedProbe {
  public:
    enum class Mode { Answer, Fail, Hang };
    // Wakes a call that hangs, which then ends according to the new mode: it returns after Answer
    // and throws after Fail.
    void Set(Mode mode) {
        std::lock_guard lock(_mutex);
        _mode = mode;
        _changed.notify_all();
    }
    void operator()() {
        std::unique_lock lock(_mutex);
        // The mode is read again under the same lock after the wait, so a call that hung goes by
        // the mode that released it, not by the one it started with.
        _changed.wait(lock, [&] { return _mode != Mode::Hang; });
        if (_mode == Mode::Fail) throw std::runtime_error("connection refused");
    }

  private:
    std::mutex _mutex;
    std::condition_variable _changed;
    Mode _mode = Mode::Answer;
};

TEST(HealthProbeTest, ReportsWhatTheLatestProbeFound) {
    using Mode = ScriptedProbe::Mode;
    struct Case {
        const char* name;
        Mode mode;
        std::optional<std::string> problem;
    };
    // The order matters, as all cases share one probe. The hang must not repeat the failure
    // reported before it, and the last case must not report the time-out of the probe it has just
    // released.
    const Case cases[] = {
        {"answers", Mode::Answer, std::nullopt},
        {"fails", Mode::Fail, "the database is unreachable"},
        {"hangs", Mode::Hang, "the database did not answer within 200 ms"},
        {"answers again", Mode::Answer, std::nullopt},
    };
    ScriptedProbe probe;
    // Declared after the probe it refers to, so it is destroyed first. The last case leaves the
    // probe answering, so nothing hangs by then.
    HealthProbe health([&] { probe(); }, 200ms);
    for (const Case& c : cases) {
        probe.Set(c.mode);
        EXPECT_EQ(health.Check(), c.problem) << c.name;
    }
}

TEST(HealthProbeTest, AHangingProbeIsNotStartedTwice) {
    // Atomic because the probe runs on another thread: Check returns at its time-out while the
    // probe is still waiting.
    std::atomic<int> probes{0};
    ScriptedProbe probe;
    probe.Set(ScriptedProbe::Mode::Hang);
    HealthProbe health(
        [&] {
            ++probes;
            probe();
        },
        50ms);
    // All five checks wait on the one probe that is under way. Each reports a problem after its 50
    // ms, and the count stays at 1.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(health.Check().has_value());
    EXPECT_EQ(probes.load(), 1);
    probe.Set(ScriptedProbe::Mode::Answer);
    EXPECT_EQ(health.Check(), std::nullopt);
}

class HealthTest : public BackendTest {};

TEST_P(HealthTest, HealthzFollowsTheDatabaseAndReadyzTheDrain) {
    TestClient client = Server().Client();
    Reply health = client.Send("GET", "/healthz", {});
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.raw, "ok\n");
    EXPECT_EQ(client.Send("GET", "/readyz", {}).status, 200);

    // A database whose queries fail: the table the probe reads is gone for a while.
    _storage->Execute("ALTER TABLE settings RENAME TO settings_away");
    // Nothing is asserted until the table has its name back, so a wrong answer cannot leave it
    // renamed for the checks that follow.
    health = client.Send("GET", "/healthz", {});
    _storage->Execute("ALTER TABLE settings_away RENAME TO settings");
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.raw, "the database is unreachable\n");
    EXPECT_EQ(client.Send("GET", "/healthz", {}).status, 200) << "recovered";

    // Comes last because the test has no way back from it; all that follows is asked of a draining
    // instance.
    Server().Service().Drain();
    Reply ready = client.Send("GET", "/readyz", {});
    EXPECT_EQ(ready.status, 503);
    EXPECT_EQ(ready.raw, "draining\n");
    // Draining is no fault of the instance: it stops being ready but stays healthy.
    EXPECT_EQ(client.Send("GET", "/healthz", {}).status, 200);
    EXPECT_EQ(client.Call("config.get").Error(), 0) << "a draining instance still serves";
}

KESTRIX_ALL_STORAGES(HealthTest);

// A transaction of another client, under way until destroyed: BEGIN, then `statements`.
class HeldTransaction {
  public:
    HeldTransaction(const TestStorage& storage, const std::vector<std::string>& statements)
        : _conn(PQconnectdb(storage.Url().c_str())) {
        if (PQstatus(_conn) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(_conn));
        // The transaction is never committed, so the locks its statements take are held until the
        // destructor rolls it back.
        Exec("BEGIN");
        for (const auto& statement : statements) Exec(statement);
    }
    ~HeldTransaction() {
        Exec("ROLLBACK");
        PQfinish(_conn);
    }

  private:
    void Exec(const std::string& sql) {
        PGresult* result = PQexec(_conn, sql.c_str());
        // Only statements without a result set pass, such as BEGIN, LOCK and UPDATE; a SELECT
        // would be reported as failed.
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        // Recorded as a test failure and not thrown, because the destructor runs statements
        // through here too.
        if (!ok) ADD_FAILURE() << sql << ": " << PQerrorMessage(_conn);
    }
    PGconn* _conn;
};

TEST(HealthHangTest, AHangingDatabaseIsReportedWithoutHoldingTheNetworkThread) {
    auto storage = TestStorage::Create(StorageKind::Postgres);
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    BackendOptions options;
    options.threads = 1;  // one network thread: a blocked one would hold every answer
    options.healthTimeout = 300ms;
    LocalBackend server(*storage, options);
    {
        // This lock conflicts even with plain reads, so the probe's query waits and does not fail.
        // It is released at the end of the block.
        HeldTransaction lock(*storage, {"LOCK TABLE settings IN ACCESS EXCLUSIVE MODE"});
        // Asked from a second thread, so that /readyz can be requested while this answer is still
        // pending.
        auto health = std::async(std::launch::async,
                                 [&] { return server.Client().Send("GET", "/healthz", {}); });
        EXPECT_EQ(server.Client().Send("GET", "/readyz", {}).status, 200);
        Reply answer = health.get();
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.raw, "the database did not answer within 300 ms\n");
    }
    Reply recovered;
    // The probe that waited for the lock ends in its own time after the release, so the first
    // answers may still be 503.
    for (int i = 0; i < 100 && recovered.status != 200; ++i) {
        recovered = server.Client().Send("GET", "/healthz", {});
    }
    EXPECT_EQ(recovered.status, 200) << recovered.raw;
}

TEST(InstanceStartTest, AnInstanceStartsBesideOthersThatAreWriting) {
    auto storage = TestStorage::Create(StorageKind::Postgres);
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    LocalBackend running(*storage);  // the schema is there
    std::future<std::unique_ptr<Database>> opened;
    bool started = false;
    {
        // Writes of running instances, under way: each holds its table's row-write lock.
        HeldTransaction writes(*storage, {"UPDATE objects SET version = version WHERE false",
                                          "UPDATE sessions SET user_id = user_id WHERE false",
                                          "UPDATE receipts SET user_id = user_id WHERE false",
                                          "UPDATE settings SET value = value WHERE false"});
        // The updates above match no row but take their tables' locks all the same. A start that
        // needed a stronger lock, as ALTER TABLE does, would wait here until they end.
        opened = std::async(std::launch::async, [&] {
            return OpenDatabase(storage->Url(), Durability::Normal, {.size = 1});
        });
        // Only noted inside the block. The held transaction ends with the block, so a start that
        // did wait can finish then, and the test fails without hanging in get.
        started = opened.wait_for(20s) == std::future_status::ready;
    }
    EXPECT_TRUE(started) << "the new instance's schema check waited for the others' writes";
    EXPECT_NE(opened.get(), nullptr);
}

TEST(DrainTest, SigtermDrainsThenStops) {
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    TempDir logs;
    // Thirty seconds of drain leave time to see the 503 and make a call before the server would
    // stop by itself.
    ServerProcess server(
        {"--db", storage->Url(), "--content", KESTRIX_CONTENT_FILE, "--drain-seconds", "30"},
        logs.Path() + "/server.log");
    TestClient client(server.Port());
    ASSERT_EQ(client.Send("GET", "/readyz", {}).status, 200);
    server.Signal(SIGTERM);
    Reply ready;
    // The signal is handled some time after it is sent, so /readyz is asked again every 10 ms
    // until it turns.
    for (int i = 0; i < 1000 && ready.status != 503; ++i) {
        ready = client.Send("GET", "/readyz", {});
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(ready.status, 503);
    EXPECT_EQ(client.Call("config.get").Error(), 0) << "served while draining";
    server.Signal(SIGTERM);  // a second signal ends the drain at once
    EXPECT_EQ(server.Wait(std::chrono::seconds(60)), 0) << server.Log();
    // The line shows that the server went through its own shutdown and was not simply ended by the
    // signal.
    EXPECT_NE(server.Log().find("[Backend] stopped"), std::string::npos) << server.Log();
}

}  // namespace
}  // namespace Kestrix::Server::Testing
