// The platform services behind the start-up: the dependency-injection container, the
// anonymous identity, remote configuration, the JSON-lines record files, local
// notifications and the fatal-signal report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/AnonymousAuth.h"
#include "platform/Container.h"
#include "platform/FatalSignals.h"
#include "platform/JsonLinesLog.h"
#include "platform/KeyValueStore.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/RemoteConfig.h"

namespace Kestrix {
namespace {

namespace fs = std::filesystem;

class PlatformFiles : public ::testing::Test {
  protected:
    PlatformFiles() {
        // The process id and the test's name keep apart the folders of test programs running at
        // the same time.
        dir = fs::temp_directory_path() /
              ("kestrix-services-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::SetSink(&log);
    }
    ~PlatformFiles() override {
        ProcessState::ResetAll();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // anyone reads it. Earlier content is replaced.
    void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

    fs::path dir;
    MemoryLogSink log;
};

// ---- container ------------------------------------------------------------------

struct First {
    // Borrowed from the test, which keeps the vector alive longer than the container.
    std::vector<std::string>* made;
};
struct Second {
    std::shared_ptr<First> first;
};

TEST(ContainerTest, EagerBindingsAreMadeInOrderAndEveryTypeOnce) {
    std::vector<std::string> made;
    Container c;
    // The final `true` makes this binding eager, so Start builds it. Its factory notes "second"
    // before it resolves First, which is then made on demand although it was bound later; hence
    // the order "second", "first".
    c.BindSingle<Second>(
        [&](Container& c) {
            made.push_back("second");
            return std::make_shared<Second>(Second{c.Resolve<First>()});
        },
        true);
    c.BindSingle<First>([&](Container&) {
        made.push_back("first");
        return std::make_shared<First>(First{&made});
    });
    c.Start();
    EXPECT_EQ(made, (std::vector<std::string>{"second", "first"}));
    // Both sides give the same object, and the count below stays at 2: resolving again hands out
    // the instance already made.
    EXPECT_EQ(c.Resolve<Second>()->first, c.Resolve<First>());
    EXPECT_EQ(made.size(), 2u);
}

TEST(ContainerTest, UnboundAndSelfNeedingTypesResolveToNothing) {
    MemoryLogSink log;
    Log::SetSink(&log);
    Container c;
    EXPECT_EQ(c.Resolve<First>(), nullptr);
    c.BindSingle<Second>([](Container& c) {
        // The factory asks for the type it is making. That inner call has to come back with a log
        // line instead of running the factory again without end, and the outer call still gets its
        // object.
        c.Resolve<Second>();
        return std::make_shared<Second>();
    });
    EXPECT_NE(c.Resolve<Second>(), nullptr);
    EXPECT_TRUE(log.Contains("No binding for"));
    EXPECT_TRUE(log.Contains("Binding needs itself"));
    // The sink is a local of this test, so the reset comes before it goes out of scope.
    ProcessState::ResetAll();
}

// ---- anonymous identity -----------------------------------------------------------

TEST_F(PlatformFiles, TheSameInstallationSignsInAsTheSameUser) {
    // Each sign-in uses a new object, so the equal ids can only come from what the first one left
    // in the folder. Another folder gets another id.
    auto first = AnonymousAuth(dir).SignInAnonymously();
    auto again = AnonymousAuth(dir).SignInAnonymously();
    ASSERT_TRUE(first.succeeded);
    EXPECT_EQ(first.userId, again.userId);
    EXPECT_EQ(first.userId.size(), 32u);
    EXPECT_NE(AnonymousAuth(dir / "other").SignInAnonymously().userId, first.userId);
}

TEST_F(PlatformFiles, ADamagedIdentityFileIsMovedAsideNeverOverwritten) {
    const fs::path file = dir / AnonymousAuth::FILE_NAME;
    // Four kinds of damage: an id that is a number, a document that is not an object, an id with a
    // space in it, and a file one byte over the size limit.
    for (const std::string& damaged :
         {std::string("{\"user_id\": 5}"), std::string("[]"), std::string("{\"user_id\":\"a b\"}"),
          std::string(AnonymousAuth::MAX_FILE_BYTES + 1, ' ')}) {
        Write(file, damaged);
        auto result = AnonymousAuth(dir).SignInAnonymously();
        EXPECT_TRUE(result.succeeded) << damaged.substr(0, 20);
        EXPECT_EQ(ReadWholeFile(file.string() + ".damaged"), damaged);
        // Cleared so that the next round's check cannot be met by this round's copy.
        fs::remove(file.string() + ".damaged");
    }
    EXPECT_EQ(log.Count("Damaged identity file"), 4);
}

TEST_F(PlatformFiles, AnIdentityThatCannotBeKeptFailsTheSignInWithTheReason) {
    // A plain file stands where the service needs a folder, so the identity cannot be written.
    Write(dir / "blocker", "a file where the folder should be");
    auto result = AnonymousAuth(dir / "blocker").SignInAnonymously();
    EXPECT_FALSE(result.succeeded);
    EXPECT_NE(result.reason.find("could not write"), std::string::npos) << result.reason;
}

// ---- remote configuration -----------------------------------------------------------

TEST_F(PlatformFiles, LaterLayersWinAndDamagedOnesAreLeftOut) {
    Write(dir / "shipped.json", R"({"ads_enabled": false, "ads_delay": 100, "name": "shipped"})");
    Write(dir / "player.json", R"({"ads_delay": 200})");
    Write(dir / "damaged.json", "{ads_delay: 300");
    // Files are given from weakest to strongest, and the key and value pairs after them win over
    // every file. So "ads_delay" goes from the default 3600 to the shipped 100 and then the
    // player's 200, while "ads_enabled" is false in the shipped file and true by the last layer.
    RemoteConfig config(
        {dir / "shipped.json", dir / "missing.json", dir / "damaged.json", dir / "player.json"},
        {{"ads_enabled", "true"}, {"ads_chips", "many"}});
    config.SetDefaults({{"ads_delay", 3600}, {"ads_enabled", false}, {"ads_chips", 10}});
    EXPECT_EQ(config.GetInt64("ads_delay"), 3600) << "nothing before FetchAndActivate";
    config.FetchAndActivate();
    EXPECT_EQ(config.GetInt64("ads_delay"), 200);
    EXPECT_TRUE(config.GetBool("ads_enabled"));
    // The text "many" is no number, so the default of 10 shows through.
    EXPECT_EQ(config.GetInt64("ads_chips"), 10) << "a value of the wrong kind reads as the default";
    EXPECT_EQ(config.GetString("name"), "shipped");
    // Only the damaged file is reported; the missing one is passed over without this line.
    EXPECT_EQ(log.Count("Ignoring the configuration file"), 1);
    EXPECT_TRUE(log.Contains("damaged.json"));
}

// ---- JSON-lines records -------------------------------------------------------------

TEST_F(PlatformFiles, RecordsAreKeptUntilDroppedFromTheFront) {
    JsonLinesLog file(dir / "records.jsonl");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(file.Append({{"n", i}}));
    auto front = file.Front(2);
    ASSERT_EQ(front.size(), 2u);
    EXPECT_EQ(front[0]["n"], 0);
    // Records 0 to 4 lose 0 and 1, which leaves three with 2 at the front.
    file.DropFront(2);
    EXPECT_EQ(file.Count(), 3u);
    EXPECT_EQ(file.Front(1)[0]["n"], 2);
    // Dropping more than the three records left is allowed; it empties the log and removes the
    // file itself.
    file.DropFront(10);
    EXPECT_FALSE(fs::exists(file.File()));
}

TEST_F(PlatformFiles, ATornLineIsSkippedAndOversizedRecordsAreRefused) {
    JsonLinesLog file(dir / "records.jsonl");
    file.Append({{"n", 1}});
    { std::ofstream(file.File(), std::ios::app) << "{\"n\": 2, \"torn\n"; }
    // The torn text ended with a line break, so this record begins on a line of its own. Of three
    // lines two can be read, and index 1 is therefore the record with 3.
    file.Append({{"n", 3}});
    EXPECT_EQ(file.Count(), 2u);
    EXPECT_EQ(file.Front(5)[1]["n"], 3);
    // The text alone fills the limit, so the JSON around it takes the record over. It is refused
    // whole, and the count stays as it was.
    EXPECT_FALSE(file.Append({{"big", std::string(JsonLinesLog::MAX_RECORD_BYTES, 'x')}}));
    EXPECT_EQ(file.Count(), 2u);
}

TEST_F(PlatformFiles, AFullFileDropsNewRecordsWithOneLogLine) {
    JsonLinesLog file(dir / "records.jsonl");
    // The 100 bytes held back leave room for the JSON around the text, so each record is within
    // its own limit and only the file's limit can refuse it.
    const std::string text(JsonLinesLog::MAX_RECORD_BYTES - 100, 'x');
    int kept = 0;
    // The division ignores the JSON around each text, so it gives at least as many records as can
    // fit. The 5 extra rounds therefore make sure of several refusals, which must share one log
    // line.
    for (size_t i = 0; i < JsonLinesLog::MAX_FILE_BYTES / text.size() + 5; ++i)
        kept += file.Append({{"t", text}}) ? 1 : 0;
    EXPECT_LE(fs::file_size(file.File()), JsonLinesLog::MAX_FILE_BYTES);
    EXPECT_EQ(static_cast<size_t>(kept), file.Count());
    EXPECT_EQ(log.Count("is full"), 1);
}

// ---- local notifications ------------------------------------------------------------

class RecordingPresenter : public NotificationPresenter {
  public:
    explicit RecordingPresenter(std::vector<std::string>& shown) : _shown(shown) {}
    bool Present(const std::string&, const std::string& body) override {
        _shown.push_back(body);
        return true;
    }

  private:
    // A reference to the test's vector, since the presenter is handed over to the notifications
    // object; two presenters in turn can add to the same record.
    std::vector<std::string>& _shown;
};

TEST_F(PlatformFiles, NotificationsSurviveTheGameAndAreShownOnceWhenDue) {
    std::vector<std::string> shown;
    {
        LocalNotifications notifications(dir, std::make_unique<RecordingPresenter>(shown));
        notifications.Schedule({"c", "", "later", 2000});
        notifications.Schedule({"c", "", "soon", 1000});
        // One before the earliest due time of 1000, so nothing is shown and both entries stay for
        // the next object.
        EXPECT_EQ(notifications.Deliver(999), 0);
    }
    LocalNotifications next(dir, std::make_unique<RecordingPresenter>(shown));
    ASSERT_EQ(next.Pending().size(), 2u);
    // At 1500 only "soon" is due, although "later" was scheduled before it. Once shown it is no
    // longer pending, so the call at 1600 delivers nothing.
    EXPECT_EQ(next.Deliver(1500), 1);
    EXPECT_EQ(next.Deliver(1600), 0);
    EXPECT_EQ(shown, (std::vector<std::string>{"soon"}));
    next.CancelAll();
    // At 5000 "later" would be due if it had not been cancelled. The new object below shows that
    // the cancelling also reached the file.
    EXPECT_EQ(next.Deliver(5000), 0);
    EXPECT_TRUE(LocalNotifications(dir).Pending().empty());
}

TEST_F(PlatformFiles, ADamagedNotificationFileStartsWithNoneAndIsKept) {
    const fs::path file = dir / LocalNotifications::FILE_NAME;
    // Well-formed JSON whose body is a number: a value of the wrong kind counts as damage too.
    Write(file, R"({"scheduled": [{"body": 3}]})");
    LocalNotifications notifications(dir);
    EXPECT_TRUE(notifications.Pending().empty());
    EXPECT_TRUE(fs::exists(file.string() + ".damaged"));
    EXPECT_TRUE(log.Contains("Damaged notification file"));
}

// ---- fatal signals --------------------------------------------------------------------

TEST_F(PlatformFiles, AFatalSignalLeavesAReportForTheNextStart) {
    EXPECT_EQ(FatalSignals::TakeReport(dir), std::nullopt);
    // The block runs in a child process, so the handler is installed and the signal raised there,
    // and the report comes back only through the folder. The child must still die of SIGSEGV
    // itself; a handler that ended it with a normal exit would fail the test.
    EXPECT_EXIT(
        {
            FatalSignals::Install(dir);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(FatalSignals::TakeReport(dir), "The game ended on SIGSEGV");
    EXPECT_EQ(FatalSignals::TakeReport(dir), std::nullopt) << "taken once";

    // A file of 1,048,576 bytes is cut to MAX_REPORT_BYTES and still returned, not refused.
    Write(dir / FatalSignals::FILE_NAME, std::string(1 << 20, 'x'));
    EXPECT_EQ(FatalSignals::TakeReport(dir)->size(), FatalSignals::MAX_REPORT_BYTES);
}

}  // namespace
}  // namespace Kestrix
