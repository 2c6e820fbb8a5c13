// Every acknowledged write survives a server process killed with SIGKILL in the middle of
// a write load.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "support/LocalBackend.h"
#include "support/ServerProcess.h"

namespace Kestrix::Server::Testing {
namespace {

// Runs the server as a separate process, so that it can be killed without ending the test. Several
// writers, each with a player and a game of its own, send updates and note the last version the
// server confirmed. After the kill, a second process starts on the same storage, and each game
// must be at least as new as its writer's note.
class DurabilityTest : public ::testing::TestWithParam<StorageKind> {};
KESTRIX_ALL_STORAGES(DurabilityTest);

constexpr int WRITERS = 4;
constexpr int ACKED_BEFORE_KILL = 2000;  // total acknowledged updates before the kill
// Four writers could make almost 200,000 updates, far more than the 2000 awaited, so they do not
// run out of work before the kill.
constexpr int MAX_WRITES_PER_WRITER = 50000;

struct Writer {
    Player player;
    std::string game;
    // Written only by the writer's own thread and read after that thread has been joined, so it
    // needs no lock.
    int ackedVersion = 1;  // the highest version the server acknowledged
};

// Registers over the network by port, since the server is another process. The token comes from
// the top level of the reply and the two ids from its data.
Player RegisterOn(uint16_t port, const std::string& anon) {
    TestClient client(port);
    Reply reply = client.Call("user.register", Json{{"user", {{"anon", anon}, {"game", "W"}}}});
    return Player{reply.body.at("token"), reply.Data()["app_user"]["id"],
                  reply.Data()["user_data"]["id"]};
}

TEST_P(DurabilityTest, AcknowledgedWritesSurviveAKilledServer) {
    auto storage = TestStorage::Create(GetParam());
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    TempDir logs;
    std::vector<std::string> arguments{"--db", storage->Url(), "--content", KESTRIX_CONTENT_FILE,
                                       "--quiet"};
    std::vector<Writer> writers(WRITERS);
    {
        ServerProcess server(arguments, logs.Path() + "/first.log");
        for (int w = 0; w < WRITERS; ++w) {
            writers[w].player = RegisterOn(server.Port(), "writer-" + std::to_string(w));
            TestClient client(server.Port());
            client.SetToken(writers[w].player.token);
            writers[w].game = client.Call("object.set", NewGame(Json{{"n", 1}})).Data()["id"];
        }
        std::atomic<int> acked{0};
        std::vector<std::thread> threads;
        for (auto& writer : writers) {
            threads.emplace_back([&, port = server.Port()] {
                TestClient client(port);
                client.SetToken(writer.player.token);
                // The game was created at version 1, so updates start at 2 and go up by one. The
                // same number is stored in `n`, so that data and version can be compared later.
                for (int version = 2; version < MAX_WRITES_PER_WRITER; ++version) {
                    Reply reply = client.Call("object.set", Json{{"className", "Game"},
                                                                 {"id", writer.game},
                                                                 {"version", version},
                                                                 {"data", {{"n", version}}}});
                    if (reply.Error() != 0) return;  // the server is gone
                    // Noted only after a reply without error, so it never claims more than the
                    // server confirmed.
                    writer.ackedVersion = version;
                    acked.fetch_add(1);
                }
            });
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (acked.load() < ACKED_BEFORE_KILL && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        server.Signal(SIGKILL);
        // Once the server is dead, the next call of each writer fails and its loop ends, so the
        // join does not wait for the full number of writes.
        for (auto& thread : threads) thread.join();
        // A process ended by a signal is reported as 128 plus the signal number, so SIGKILL, which
        // is 9, gives 137.
        EXPECT_EQ(server.Wait(std::chrono::seconds(10)), 128 + SIGKILL);
        // Also fails the run if the wait above ended at its deadline before enough writes were
        // confirmed.
        ASSERT_GE(acked.load(), ACKED_BEFORE_KILL);
    }

    ServerProcess restarted(arguments, logs.Path() + "/second.log");
    for (const auto& writer : writers) {
        TestClient client(restarted.Port());
        client.SetToken(writer.player.token);
        Reply reply = client.Call("object.get", Json{{"id", writer.game}, {"className", "Game"}});
        ASSERT_EQ(reply.Error(), 0) << reply.raw;
        int stored = reply.Data()["version"];
        // The stored version may be higher than the noted one: the server can commit version 501
        // and die before it answers, which leaves the note at 500. A lower one means a confirmed
        // write is gone.
        EXPECT_GE(stored, writer.ackedVersion) << "an acknowledged write was lost";
        EXPECT_EQ(reply.Data()["data"]["n"], stored) << "data and version disagree";
    }
}

}  // namespace
}  // namespace Kestrix::Server::Testing
