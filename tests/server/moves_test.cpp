// Moves and backups: a SQLite store moved into another database, a backup of a SQLite store
// taken while it is written, a PostgreSQL store dumped and restored; each brought back by a
// server that goes on serving its players as before.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/ops/Moves.h"
#include "server/storage/SqliteDatabase.h"
#include "support/LocalBackend.h"

namespace Kestrix::Server::Testing {
namespace {

// What a store held for its players, and the checks that another store holds it too.
struct PlayerState {
    std::string anon = "moving-device";
    Player player;
    std::string game;
    int gameVersion = 1;
    std::string recorded, settled;  // two receipts: one only recorded, one settled too

    // Registers, saves a game and two receipts on `server`.
    void Create(LocalBackend& server) {
        player = server.Register(anon);
        TestClient client = server.ClientFor(player);
        game = client.Call("object.set", NewGame(Json{{"turn", 1}})).Data()["id"];
        for (std::string* receipt : {&recorded, &settled}) {
            Reply bought = client.Call("store.sandbox_purchase", Json{{"product", "1_spin"}});
            ASSERT_EQ(bought.Error(), 0) << bought.raw;
            *receipt = bought.Data()["receipt"];
            Reply stored = client.Call("store.save_receipt", Json{{"receipt", *receipt}});
            ASSERT_EQ(stored.Error(), 0) << stored.raw;
        }
        Reply done =
            client.Call("store.save_receipt", Json{{"receipt", settled}, {"settle", true}});
        ASSERT_EQ(done.Error(), 0) << done.raw;
        server.Register("another-device");
    }

    // The session still signs in, the game reads back, the receipts keep their state (the
    // key that signed them included), and the device's identity finds its account.
    void ExpectServedBy(LocalBackend& server) const {
        TestClient client = server.ClientFor(player);
        Reply read = client.Call("object.get", Json{{"id", game}, {"className", "Game"}});
        ASSERT_EQ(read.Error(), 0) << read.raw;
        EXPECT_EQ(read.Data()["version"], gameVersion);
        Reply again = client.Call("store.save_receipt", Json{{"receipt", recorded}});
        EXPECT_EQ(again.Data()["duplicate"], true) << again.raw;
        Reply used = client.Call("store.save_receipt", Json{{"receipt", settled}});
        EXPECT_NE(used.Message().find("used before"), std::string::npos) << used.raw;
        EXPECT_EQ(server.Register(anon).appUserId, player.appUserId);
    }
};

TableSums SumsOf(const std::string& url) {
    auto database = OpenDatabase(url, Durability::Normal, {.size = 1});
    auto lease = database->Acquire();
    return SumTables(*lease);
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a command line; returns its exit status, its output in `output`.
int RunCommand(const std::string& command, std::string& output) {
    TempDir dir;
    std::string file = dir.Path() + "/output";
    int status = std::system((command + " >" + Quoted(file) + " 2>&1").c_str());
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Server(const std::string& arguments) {
    return Quoted(KESTRIX_SERVER_EXECUTABLE) + " " + arguments;
}

// The destination's kind is the parameter; the source is always a SQLite store.
class MigrateTest : public ::testing::TestWithParam<StorageKind> {
  protected:
    void SetUp() override {
        _destination = TestStorage::Create(GetParam());
        if (!_destination) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
        _source = TestStorage::Create(StorageKind::Sqlite);
        LocalBackend server(*_source);
        _state.Create(server);
    }

    std::unique_ptr<TestStorage> _source, _destination;
    PlayerState _state;
};
KESTRIX_ALL_STORAGES(MigrateTest);

TEST_P(MigrateTest, EveryRowMovesAndTheMovedStoreServesThePlayers) {
    std::string output;
    ASSERT_EQ(RunCommand(Server("migrate --from " + Quoted(_source->Url()) + " --to " +
                                Quoted(_destination->Url())),
                         output),
              0)
        << output;
    EXPECT_NE(output.find("objects: "), std::string::npos) << output;
    EXPECT_NE(output.find("receipts: 2 rows"), std::string::npos) << output;
    EXPECT_NE(output.find("sessions: 2 rows"), std::string::npos) << output;
    TableSums moved = SumsOf(_destination->Url());
    EXPECT_EQ(moved, SumsOf(_source->Url()));
    EXPECT_EQ(moved[Table::Accounts].rows, 2u);

    LocalBackend server(*_destination);
    _state.ExpectServedBy(server);
}

TEST_P(MigrateTest, ADestinationThatHoldsDataIsRefusedAndLeftAsItWas) {
    { LocalBackend seeded(*_destination); }
    TableSums before = SumsOf(_destination->Url());
    EXPECT_THROW(Migrate(_source->Url(), _destination->Url()), StorageError);
    EXPECT_EQ(SumsOf(_destination->Url()), before);
}

TEST(BackupTest, ABackupTakenWhileTheStoreIsWrittenBringsItBack) {
    auto storage = TestStorage::Create(StorageKind::Sqlite);
    TempDir backups;
    std::string backup = backups.Path() + "/kestrix-backup.db";
    PlayerState state;
    {
        LocalBackend server(*storage);
        state.Create(server);
        std::atomic<bool> stop{false};
        std::atomic<int> saved{1};
        std::thread writer([&] {
            TestClient client = server.ClientFor(state.player);
            for (int version = 2; !stop.load() && version < 100000; ++version) {
                Json save{{"className", "Game"},
                          {"id", state.game},
                          {"version", version},
                          {"data", {{"turn", version}}}};
                if (client.Call("object.set", save).Error() != 0) return;
                saved.store(version);
            }
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (saved.load() < 20 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        std::string output;
        int status = RunCommand(
            Server("backup " + Quoted(backup) + " --db " + Quoted(storage->Url())), output);
        int savedAfter = saved.load();
        stop.store(true);
        writer.join();
        ASSERT_EQ(status, 0) << output;
        // Taking it again onto the same file is refused: a backup is never overwritten.
        EXPECT_THROW(BackUpSqlite(storage->Url().substr(7), backup), StorageError);
        ASSERT_GE(savedAfter, 20);
    }
    ASSERT_TRUE(std::filesystem::exists(backup));
    EXPECT_FALSE(std::filesystem::exists(backup + "-wal")) << "a backup is a single file";

    // The copy is of one moment between the saves: read its version, then check the rest.
    BackendOptions options;
    options.listen = "127.0.0.1:0";
    options.database = "sqlite:" + backup;
    options.contentPath = KESTRIX_CONTENT_FILE;
    Backend restored(options);
    restored.Start();
    TestClient client(restored.Port());
    client.SetToken(state.player.token);
    Reply read = client.Call("object.get", Json{{"id", state.game}, {"className", "Game"}});
    ASSERT_EQ(read.Error(), 0) << read.raw;
    int version = read.Data()["version"];
    EXPECT_GE(version, 20);
    EXPECT_EQ(read.Data()["data"]["turn"], version) << "a save and its version go together";
}

TEST(BackupTest, APostgreSQLStoreIsPointedToPgDump) {
    std::string output;
    EXPECT_EQ(
        RunCommand(Server("backup /nonexistent/x.db --db postgresql://nobody@127.0.0.1:1/none"),
                   output),
        2);
    EXPECT_NE(output.find("pg_dump"), std::string::npos) << output;
}

// pg_dump and pg_restore of the PostgreSQL installation, as the operators' guide uses them.
std::string PgTool(const std::string& name) {
    std::string found;
    if (std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0) return name;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", missing)) {
        auto candidate = entry.path() / "bin" / name;
        if (std::filesystem::exists(candidate) && candidate.string() > found) {
            found = candidate.string();
        }
    }
    return found;
}

TEST(BackupTest, APostgreSQLStoreDumpedAndRestoredServesThePlayers) {
    auto storage = TestStorage::Create(StorageKind::Postgres);
    if (!storage) GTEST_SKIP() << "KESTRIX_TEST_PG names no PostgreSQL database";
    std::string pgDump = PgTool("pg_dump"), pgRestore = PgTool("pg_restore");
    ASSERT_FALSE(pgDump.empty() || pgRestore.empty())
        << "pg_dump and pg_restore come with PostgreSQL";
    PlayerState state;
    {
        LocalBackend server(*storage);
        state.Create(server);
    }
    TableSums before = SumsOf(storage->Url());
    TempDir dumps;
    std::string dump = dumps.Path() + "/kestrix.dump";
    std::string output;
    // As the operators' guide says, with the schema of this test's storage only.
    ASSERT_EQ(RunCommand(Quoted(pgDump) + " --format=custom --schema=" + storage->Schema() +
                             " --file=" + Quoted(dump) + " " + Quoted(storage->ServerUrl()),
                         output),
              0)
        << output;
    storage->Execute("DROP SCHEMA " + storage->Schema() + " CASCADE");
    ASSERT_EQ(RunCommand(Quoted(pgRestore) + " --no-owner --exit-on-error --dbname=" +
                             Quoted(storage->ServerUrl()) + " " + Quoted(dump),
                         output),
              0)
        << output;
    EXPECT_EQ(SumsOf(storage->Url()), before);
    LocalBackend server(*storage);
    state.ExpectServedBy(server);
}

}  // namespace
}  // namespace Kestrix::Server::Testing
