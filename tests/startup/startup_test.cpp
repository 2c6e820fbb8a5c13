// The start-up end to end: the game's real start-up sequence against the real server.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "StartupWorld.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/Initialization.h"
#include "backend/Main.h"
#include "backend/Session.h"
#include "backend/Transaction.h"
#include "platform/AnalyticsService.h"
#include "platform/AnonymousAuth.h"
#include "platform/Clock.h"
#include "platform/DeepLinks.h"
#include "platform/FatalSignals.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "support/ScriptedHttpPeer.h"

namespace Kestrix::Testing {
namespace {

using State = Initialization::State;
using DT = DialogScreenType;

// A fixture that gives each test its own server and player folder. Tests often make several worlds
// one after another on the same folders, which is how they play out a second start of one
// installation against one server.
class StartupTest : public ::testing::Test {
  protected:
    StartupTest() : server(serverFolder.Path()) { Log::SetSink(&log); }
    // This body runs before any member is destroyed, so the process-wide state is emptied while
    // the log, the folders and the server still exist.
    ~StartupTest() override { ProcessState::ResetAll(); }

    std::filesystem::path Data() const { return player.Path() / "kestrix"; }
    // Every world made here shares Data() and the fixture's server, so a later one finds whatever
    // an earlier one stored. Tests that need another server or address make their StartupWorld
    // themselves.
    std::unique_ptr<StartupWorld> NewStart() {
        return std::make_unique<StartupWorld>(Data(), server.BaseUrl());
    }
    // Starts the game and runs it until it has started (StartGame).
    std::unique_ptr<StartupWorld> StartGame() {
        auto world = NewStart();
        world->Start();
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and can't stand
        // in a function that returns one. A start that stalls is reported here, and the test goes
        // on with the world as it is.
        EXPECT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));
        return world;
    }

    // The order of these members matters: the server is built from serverFolder's path, so the
    // folder comes first. In reverse, the server is destroyed before the folder it works in.
    MemoryLogSink log;
    TempFolder serverFolder, player;
    BackendServer server;
};

TEST_F(StartupTest, AFreshInstallRegistersGetsItsFirstTimeItemsAndSeesItsFirstDialogs) {
    int started = 0;
    auto world = NewStart();
    // Subscribed before Start(), so that no StartGame event can be missed. The listener stays in
    // scope for the whole test, and the count is checked at the end.
    auto listener = Global::StartGame().Subscribe([&] { ++started; });
    world->Start();
    ASSERT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));

    EXPECT_EQ(server.Count("user.register"), 1);
    EXPECT_EQ(server.Count("object.get") + server.Count("object.multi_get"), 1)
        << "only the static data is fetched: the new player's objects came with the registration";
    EXPECT_FALSE(Session::AppUserId().empty());
    EXPECT_EQ(world->store.GetString(Session::USER_DATA_ID_KEY), Session::UserDataId());
    EXPECT_FALSE(world->store.GetString("ZULAuthToken").empty());
    // Held as a reference, so the checks below see flags and items as they are when each check
    // runs.
    const UserData& profile = Global::CurrentUserData();
    EXPECT_EQ(profile.GetId(), Session::CurrentUserData->GetId());
    EXPECT_TRUE(profile.HasSeenFlag("installed"));
    EXPECT_GT(profile.GetItemCount("normal_powerup"), 0);
    EXPECT_GT(profile.GetItemCount("time_extender"), 0);

    // The two dialogs come in a fixed order: the tutorial's welcome is expected only after the
    // consent has been accepted.
    EXPECT_EQ(world->OpenDialog(), DT::AnalyticsConsent);
    world->Press(KestrixButtonType::DialogAccept);
    EXPECT_TRUE(profile.HasSeenFlag("device_id_consent"));
    EXPECT_EQ(world->OpenDialog(), DT::TutorialWelcome);
    world->Press(KestrixButtonType::DialogAccept);
    // A condition that never holds makes RunUntil use up its whole limit. These extra frames give
    // a second StartGame event the time to show up before the count is compared with 1.
    world->RunUntil([] { return false; }, 0.2);
    EXPECT_EQ(started, 1);
}

TEST_F(StartupTest, ASecondStartLogsInAutomaticallyWithoutRegistering) {
    std::string appUser;
    int normalPowerups = 0;
    {
        // The enclosing block destroys the first world before the second is made, so the two never
        // use the folder at the same time.
        auto first = StartGame();
        appUser = Session::AppUserId();
        normalPowerups = Global::CurrentUserData().GetItemCount("normal_powerup");
        first->Press(KestrixButtonType::DialogAccept);  // consent
        // Let the profile's first save go out.
        first->RunUntil([] { return false; }, 0.5);
    }
    auto second = StartGame();
    // The fixture's server counts over both starts, so 1 means that the first start registered and
    // the second did not.
    EXPECT_EQ(server.Count("user.register"), 1);
    EXPECT_EQ(Session::AppUserId(), appUser);
    EXPECT_EQ(Global::CurrentUserData().GetItemCount("normal_powerup"), normalPowerups)
        << "first-time items only once";
}

// Only the app user id is blanked; the user data id stays stored. Half a login must count as no
// login, so the start registers instead of going on with the remaining id.
TEST_F(StartupTest, WithOnlyOneStoredIdANewPlayerIsRegistered) {
    { auto first = StartGame(); }
    {
        // Opened only after the first world is gone, so no running game can write over the edit,
        // and saved before the second start reads the file.
        FileKeyValueStore store(Data() / "preferences.json");
        store.SetString(Session::APP_USER_ID_KEY, "");
        store.Save();
    }
    auto second = StartGame();
    // One registration from each of the two starts.
    EXPECT_EQ(server.Count("user.register"), 2);
    EXPECT_TRUE(Session::IsSessionValid());
}

TEST_F(StartupTest, ADamagedIdentityFileIsMovedAsideAndTheStoredLoginStillWorks) {
    std::string appUser;
    {
        auto first = StartGame();
        appUser = Session::AppUserId();
    }
    // The block around the next write closes the stream at once, so the broken text is on disk
    // before the game starts.
    const auto identity = Data() / AnonymousAuth::FILE_NAME;
    { std::ofstream(identity) << "{not json"; }
    auto second = StartGame();
    EXPECT_EQ(Session::AppUserId(), appUser) << "the account is kept";
    EXPECT_EQ(server.Count("user.register"), 1);
    // The damaged file is expected under its own name with ".damaged" added, holding exactly the
    // bytes written above.
    std::ifstream aside(identity.string() + ".damaged");
    std::string kept((std::istreambuf_iterator<char>(aside)), {});
    EXPECT_EQ(kept, "{not json") << "never overwritten";
    EXPECT_TRUE(log.Contains("Damaged identity file"));
}

TEST_F(StartupTest, ALostIdentityAndLoginRegisterANewPlayer) {
    std::string appUser;
    {
        auto first = StartGame();
        appUser = Session::AppUserId();
    }
    // Both files have to go. With the identity alone the start signs in to the same account, and
    // with the stored login alone it doesn't register, as the tests on damaged files show.
    std::filesystem::remove(Data() / AnonymousAuth::FILE_NAME);
    std::filesystem::remove(Data() / "preferences.json");
    auto second = StartGame();
    EXPECT_EQ(server.Count("user.register"), 2);
    EXPECT_NE(Session::AppUserId(), appUser);
}

// The counterpart of the damaged identity test: here the stored login is unreadable and the
// identity file is intact. The number of registrations is left unchecked, because registering
// again is the way back to the account.
TEST_F(StartupTest, ADamagedLocalStoreStartsFromDefaultsWithoutLosingTheAccount) {
    std::string appUser;
    {
        auto first = StartGame();
        appUser = Session::AppUserId();
    }
    { std::ofstream(Data() / "preferences.json") << "\x01garbage"; }
    auto second = StartGame();
    // The identity is the same, so registering again signs in to the same account.
    EXPECT_EQ(Session::AppUserId(), appUser);
    EXPECT_TRUE(std::filesystem::exists(Data() / "preferences.json.damaged"));
    EXPECT_TRUE(log.Contains("Damaged store"));
}

TEST_F(StartupTest, ABackendThatIsAwayGivesTheServerErrorDialogAndRetryContinuesOnceItIsBack) {
    { auto first = StartGame(); }
    // Port and address are read while the server still runs. The address goes to the next world,
    // and the port lets the later server take the same place.
    const uint16_t port = server.Port();
    const std::string url = server.BaseUrl();
    server.Stop();

    auto world = std::make_unique<StartupWorld>(Data(), url);
    world->Start();
    ASSERT_TRUE(world->RunUntil([&] { return world->OpenDialog() == DT::ErrorWithServers; }));
    // The start-up stays in the state whose request failed, which is what lets the dialog's button
    // continue from there.
    EXPECT_EQ(world->startup->initialization->CurrentState(), State::ApiLoading);
    EXPECT_FALSE(Main::StartGameSent());

    // Every transaction that ended with an error was reported.
    int reports = 0;
    // Failed transactions are recorded as entries of kind "crash". Calling rfind with position 0
    // matches only at the beginning of the message, so it works as a prefix test.
    for (const auto& record : world->startup->analytics.Recorded()) {
        if (record["kind"] == "crash" &&
            record["message"].get<std::string>().rfind("Transaction failed", 0) == 0)
            ++reports;
    }
    EXPECT_GE(reports, 5);

    // A new server on the same folder and port: it knows the registered player, but its counts
    // begin at zero. The checks below therefore see only what was sent after the retry.
    BackendServer back(serverFolder.Path(), KESTRIX_CONTENT_FILE, port);
    world->Press(KestrixButtonType::DialogAccept);
    ASSERT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));
    EXPECT_EQ(back.Count("user.register"), 0) << "the stored login went on";
    EXPECT_EQ(back.Count("config.get"), 1);
}

TEST_F(StartupTest, ABackendStoppedMidStartIsRetriedWhereTheStartUpStopped) {
    { auto first = StartGame(); }
    // Taken before Stop(), since the world keeps the old address and can reach the later server
    // only on this port.
    const uint16_t port = server.Port();
    auto world = NewStart();
    world->Start();
    // The game data is in; the login is queued for the next frame.
    ASSERT_TRUE(world->RunUntil(
        [&] { return world->startup->initialization->CurrentState() == State::LoginRunning; }));
    // Stopping here, between two frames, makes the login the first request to fail, with the
    // configuration check already done.
    server.Stop();
    ASSERT_TRUE(world->RunUntil([&] { return world->OpenDialog() == DT::ErrorWithServers; }));
    EXPECT_FALSE(Main::StartGameSent());

    BackendServer back(serverFolder.Path(), KESTRIX_CONTENT_FILE, port);
    world->Press(KestrixButtonType::DialogAccept);
    ASSERT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));
    // This server has counted nothing from before the stop, so a zero proves that the retry did
    // not go back to the configuration check.
    EXPECT_EQ(back.Count("config.get"), 0) << "nothing before the stalled request is repeated";
    EXPECT_EQ(back.Count("user.register"), 0);
    EXPECT_GE(back.Count("object.get"), 2) << "the two objects of the stored login";
}

TEST_F(StartupTest, ABackendThatAnswersWrongOrNotAtAllEndsInItsDialogWithTheLoginKept) {
    { auto first = StartGame(); }
    // Read from the file after the first start has ended, as the value that every case below must
    // leave in place.
    const std::string appUser =
        FileKeyValueStore(Data() / "preferences.json").GetString(Session::APP_USER_ID_KEY);
    // With an empty id, the comparison at the end of each case would also hold for a login that
    // had been lost.
    ASSERT_FALSE(appUser.empty());
    using Reply = ScriptedHttpPeer::Reply;
    // Builds a reply from the defaults by changing single fields, for the cases that need more
    // than a status and a body.
    auto reply = [](auto&& change) {
        Reply r;
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        Reply reply;
        DT dialog;
    };
    const Case cases[] = {
        {"a page that is not the protocol", Reply{200, "<html>Sign in to this network</html>"},
         DT::NeedToShutdown},
        {"an error status", Reply{502, "Bad gateway"}, DT::ErrorWithServers},
        {"a connection closed unanswered", reply([](Reply& r) { r.hangUp = true; }),
         DT::ErrorWithServers},
        {"nothing at all", reply([](Reply& r) { r.delay = std::chrono::milliseconds(60000); }),
         DT::ErrorWithServers},
        {"an answer that never ends", reply([](Reply& r) {
             // The header promises 4096 bytes, but only the 9 of {"error": follow, so the client
             // keeps waiting for the rest until its timeout.
             r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n{\"error\":";
         }),
         DT::ErrorWithServers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpPeer peer;
        // The script gives the same reply to every request, whatever its path. Capturing c by
        // reference is fine, as the array outlives the peer.
        peer.SetScript([&c](const ScriptedHttpPeer::Request&) { return c.reply; });
        auto world = std::make_unique<StartupWorld>(Data(), peer.BaseUrl());
        // Set before Start() so that it covers the first request too. Cases that never get a full
        // answer use up a timeout on each attempt, and short ones keep the test quick.
        world->startup->simpleHttp.SetTimeouts(0.3, 0.3);
        world->Start();
        ASSERT_TRUE(world->RunUntil([&] { return world->OpenDialog() == c.dialog; }));
        size_t checks = 0;
        // Each comparison adds 0 or 1, so requests to other paths don't count.
        for (const auto& request : peer.Records()) checks += request.Path() == "/1.2/config.get";
        EXPECT_EQ(checks, size_t(Transaction::MAX_RETRIES))
            << "five starts of the configuration check, then the dialog";
        EXPECT_FALSE(Main::StartGameSent());
        if (c.dialog == DT::NeedToShutdown) {
            world->Press(KestrixButtonType::DialogAccept);
            EXPECT_TRUE(world->RunUntil([&] { return world->device.QuitRequested(); }))
                << "the game closes even when the logout is never answered";
        }
        // The world ends before the file is read, so the check also covers anything stored while
        // the game shuts down.
        world.reset();
        EXPECT_EQ(
            FileKeyValueStore(Data() / "preferences.json").GetString(Session::APP_USER_ID_KEY),
            appUser);
    }
}

TEST_F(StartupTest, AMinimumAppVersionAboveOursStopsAtTheOutOfDateDialog) {
    auto content = nlohmann::json::parse(std::ifstream(KESTRIX_CONTENT_FILE));
    // One above the 55 that the next test shows to be accepted. Together the two tests fix the
    // boundary.
    content["Globals"]["minimum_app_version"]["value"] = 56;
    TempFolder folder;
    const auto file = folder.Path() / "static_data.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server is given its name.
    std::ofstream(file) << content.dump();
    BackendServer newer(folder.Path(), file.string());

    StartupWorld world(Data(), newer.BaseUrl());
    world.Start();
    ASSERT_TRUE(world.RunUntil([&] { return world.OpenDialog() == DT::OutOfDate; }));
    // Keeps the game running behind the dialog for a while, so that a start-up that went on
    // regardless would be caught by the checks below.
    world.RunUntil([] { return false; }, 0.3);
    EXPECT_EQ(world.startup->initialization->CurrentState(), State::OutOfDate);
    EXPECT_EQ(newer.Count("user.register"), 0);
    EXPECT_FALSE(Main::StartGameSent());
}

TEST_F(StartupTest, MinimumAppVersionOfOurOwnLogsIn) {
    auto content = nlohmann::json::parse(std::ifstream(KESTRIX_CONTENT_FILE));
    // Equal versions must pass: only a minimum above the app's own version stops the start.
    content["Globals"]["minimum_app_version"]["value"] = 55;
    TempFolder folder;
    const auto file = folder.Path() / "static_data.json";
    std::ofstream(file) << content.dump();
    BackendServer same(folder.Path(), file.string());
    StartupWorld world(Data(), same.BaseUrl());
    world.Start();
    EXPECT_TRUE(world.RunUntil([] { return Main::StartGameSent(); }));
}

TEST_F(StartupTest, RecordsAndCrashReportsAreUploadedOnceSignedInAndLeaveTheDevice) {
    // A crash of the run before leaves its report for this start.
    std::filesystem::create_directories(Data());
    { std::ofstream(Data() / FatalSignals::FILE_NAME) << "The game ended on SIGSEGV\n"; }
    auto world = StartGame();
    // Both references point into the world, so it has to stay alive until the last check on them.
    JsonLinesLog& events = *world->startup->analytics.Events();
    JsonLinesLog& crashes = *world->startup->analytics.Crashes();
    ASSERT_GT(events.Count(), 0u);
    ASSERT_EQ(crashes.Front(1).at(0)["fatal"], true);
    EXPECT_EQ(crashes.Front(1).at(0)["message"], "The game ended on SIGSEGV");
    // The report has moved into the crash log, and its file must be gone or the next start would
    // find the same crash again.
    EXPECT_FALSE(std::filesystem::exists(Data() / FatalSignals::FILE_NAME));

    // The condition itself asks for an upload each time it is evaluated, and holds only once both
    // logs are empty.
    ASSERT_TRUE(world->RunUntil([&] {
        world->startup->uploader.UploadNow();
        return events.Count() == 0 && crashes.Count() == 0;
    }));
    EXPECT_GE(server.Count("analytics.add"), 2);
}

TEST_F(StartupTest, NotificationsThatFellDueWhileTheGameWasClosedAreShownAtTheNextStart) {
    {
        // Stands in for the earlier run. It ends with its block, so the schedule reaches the new
        // world only through the folder.
        LocalNotifications closed(Data());
        const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
        // Due 60 seconds ago, while the next one is due in 86400 seconds, a day ahead. Only this
        // one may be shown.
        closed.Schedule({"Kestrix Channel", "", "Your free spin is ready", now - 60});
        closed.Schedule({"Kestrix Channel", "", "Tomorrow's", now + 86400});
    }
    struct Recorder : NotificationPresenter {
        // Points to a vector of the test, because the presenter itself is moved into the world and
        // can't be asked afterwards.
        std::vector<std::string>* shown;
        bool Present(const std::string&, const std::string& body) override {
            shown->push_back(body);
            return true;
        }
    };
    std::vector<std::string> shown;
    auto presenter = std::make_unique<Recorder>();
    presenter->shown = &shown;
    StartupWorld world(Data(), server.BaseUrl(), std::move(presenter));
    // Start() is never called here: making the world is enough to show what is due.
    EXPECT_EQ(shown, (std::vector<std::string>{"Your free spin is ready"}));
    EXPECT_EQ(world.startup->notifications.Pending().size(), 1u);
}

TEST_F(StartupTest, ADeepLinkGivenAtStartIsFollowedOnceSignedIn) {
    auto world = NewStart();
    std::vector<MainMenuSelect> selected;
    auto listener =
        Global::MainMenuSelectEvent().Subscribe([&](MainMenuSelect s) { selected.push_back(s); });
    // The link arrives before Start(), when nobody is signed in, so it has to be kept until the
    // game has started.
    DeepLinks::Receive(std::string(BuildSettings::DEEP_LINK_BASE_URL) + "visitstore");
    world->Start();
    ASSERT_TRUE(world->RunUntil([] { return Main::StartGameSent(); }));
    // Comparing the whole list also proves that the link was followed once and that nothing else
    // was selected.
    EXPECT_EQ(selected, (std::vector<MainMenuSelect>{MainMenuSelect::Shop}));
}

}  // namespace
}  // namespace Kestrix::Testing
