// The rules of the start-up that need no backend: the start signal, the back key, the
// app errors' dialogs, the fallback identity, the reminders and the analytics' forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "backend/AppAuth.h"
#include "backend/BuildSettings.h"
#include "backend/CrashReporting.h"
#include "backend/Global.h"
#include "backend/Initialization.h"
#include "backend/Login.h"
#include "backend/Main.h"
#include "backend/NotificationService.h"
#include "backend/ProjectInstaller.h"
#include "backend/Session.h"
#include "backend/StartupScene.h"
#include "backend/TransactionManager.h"
#include "backend/Util.h"
#include "base/AppEvent.h"
#include "economy/AdController.h"
#include "gamedata/GameDataManager.h"
#include "platform/AnalyticsService.h"
#include "platform/Device.h"
#include "platform/LocalNotifications.h"
#include "platform/scene/Components.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "round/RoundTemplates.h"
#include "support/BackendWorld.h"
#include "ui/DialogScreenManager.h"
#include "ui/RootCanvas.h"
#include "ui/ScreenManager.h"
#include "ui/ShellTemplates.h"
#include "ui/UIAnimator.h"

namespace Kestrix::Testing {
namespace {

using Flag = GameDataLoadedFlag;

class StartupRules : public BackendWorldTest {
  protected:
    // The base fixture is complete before this body runs, so the platform's scene is already there
    // to hang the canvas on.
    StartupRules() {
        // The catalogue's dialogs, without the rest of the shell.
        rootCanvas = &platform.scene.Root().CreateChild(RootCanvas::NODE_NAME);
        rootCanvas->pivot = {0, 0};
        rootCanvas->size = {1136, 640};
        for (DialogKind kind : {DialogKind::Message, DialogKind::MessageImage, DialogKind::Image,
                                DialogKind::SimpleMessage, DialogKind::SpinForChips}) {
            // A template is a function that builds a new node on each call. The kind is captured
            // by value because the loop variable is gone by the time a dialog is shown.
            dialogs.Templates.push_back(
                {kind, [kind] { return ShellTemplates::BuildDialog(kind, false); }});
        }
    }

    ScreenManager screens;
    DialogScreenManager dialogs;
    // Not owned: the node belongs to the scene's root.
    Node* rootCanvas = nullptr;
};

// ---- the start signal -------------------------------------------------------------

TEST_F(StartupRules, StartGameIsRaisedOnceOnTheFirstFrameWithEverythingLoaded) {
    // The sixteen parts that must all be reported before the start signal is raised. A part
    // missing from this list would keep the signal from coming, and the last check of each pass
    // would fail.
    const std::vector<Flag> parts = {Flag::AchievementsLoaded,
                                     Flag::ChestItemsLoaded,
                                     Flag::CitiesLoaded,
                                     Flag::CollectionsLoaded,
                                     Flag::CollectionItemsLoaded,
                                     Flag::FirstNamesLoaded,
                                     Flag::GiftsLoaded,
                                     Flag::LastnamesLoaded,
                                     Flag::LevelsLoaded,
                                     Flag::PowerWeightsLoaded,
                                     Flag::PowerUpsLoaded,
                                     Flag::SlotMachinesLoaded,
                                     Flag::SocialBotDetailsLoaded,
                                     Flag::StoreLoaded,
                                     Flag::UserDataLoaded,
                                     Flag::GlobalsLoaded};
    // The profile first, last, or in the middle: the order of the answers does not matter.
    for (size_t profileAt : {size_t{0}, parts.size() / 2, parts.size() - 1}) {
        // Each pass must forget the parts reported by the one before, or the signal could come
        // early. Main is created after the reset for the same reason.
        Testing::ResetProcessState();
        std::vector<Flag> order = parts;
        // The profile's flag is taken out and put back at the wanted place. With sixteen parts the
        // places are 0, 8 and 15, and 15 is the end of the list once the flag has been erased.
        std::erase(order, Flag::UserDataLoaded);
        order.insert(order.begin() + static_cast<long>(profileAt), Flag::UserDataLoaded);
        Main main;
        int raised = 0, late = 0;
        auto early = Global::StartGame().Subscribe([&] { ++raised; });
        for (Flag flag : order) {
            // The frame runs before the next part is reported, so each check sees the effect of
            // all the parts so far. After the last part no frame has run yet; the signal comes
            // with the step that follows the loop.
            platform.Step();
            EXPECT_EQ(raised, 0);
            GameDataManager::NotifyLoaded(flag);
        }
        platform.Step();
        EXPECT_EQ(raised, 1) << "profile at " << profileAt;
        // Subscribed after the signal has gone out. It is not replayed for late listeners, and the
        // two further frames show that it is not raised again.
        auto after = Global::StartGame().Subscribe([&] { ++late; });
        platform.Step();
        platform.Step();
        EXPECT_EQ(raised, 1);
        EXPECT_EQ(late, 0) << "listeners added afterwards are never called by it";
    }
}

// Queued functions wait for a frame, as the empty list before the step shows. The second function
// is queued while the first one runs and still runs in the same step, so a drain goes on until the
// queue is empty.
TEST_F(StartupRules, TheFunctionQueueRunsNextFrameIncludingWhatIsQueuedWhileDraining) {
    Main main;
    std::vector<int> ran;
    Main::Enqueue([&] {
        ran.push_back(1);
        Main::Enqueue([&] { ran.push_back(2); });
    });
    EXPECT_TRUE(ran.empty());
    platform.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(Main::QueueLength(), 0u);
}

TEST_F(StartupRules, EveryErrorLineBecomesACrashReport) {
    AnalyticsService analytics;
    Main main;
    // The sink turns each reported message into a non-fatal crash record. The text arrives as a
    // view and is copied into a string for the analytics.
    auto sink = CrashReporting::AddSink(
        [&](std::string_view m) { analytics.ReportCrash(std::string(m), false); });
    Log::Error("[Test] something broke");
    Log::Warning("[Test] only a warning");
    // Two lines were logged but one record is expected: the warning must not reach the sink.
    ASSERT_EQ(analytics.Recorded().size(), 1u);
    EXPECT_EQ(analytics.Recorded().back()["kind"], "crash");
    EXPECT_EQ(analytics.Recorded().back()["message"], "[Test] something broke");
}

// ---- the back key -----------------------------------------------------------------

class MenuScreen : public KestrixScreen {
  public:
    KestrixScreenType ScreenType() const override { return KestrixScreenType::MainMenu; }
};

// The screens: the intro, a stand-in main menu (the menus are not built here) and the
// round's screen.
class BackKey : public StartupRules {
  protected:
    // The holder gets its transition curves and its screens first and the round's template is set,
    // because InitScreens is handed the finished holder. The step at the end lets the first frame
    // pass before a test presses the key.
    BackKey() {
        Node& holder = rootCanvas->CreateChild(ShellTemplates::SCREEN_HOLDER);
        holder.pivot = {0, 0};
        holder.size = rootCanvas->size;
        holder.AddComponent<UIAnimator>().Curves = UIAnimatorCurves::ScreenTransition();
        holder.AddChild(ShellTemplates::BuildIntroScreen(false));
        Node& menu = holder.CreateChild("MainMenu");
        menu.AddComponent<CanvasGroup>();
        menu.AddComponent<MenuScreen>();
        screens.GameScreenPhoneTemplate = [] { return RoundTemplates::BuildGameScreen(false); };
        RoundTemplates::InstallRound(platform.scene.Root(), false);
        screens.InitScreens(holder);
        platform.Step();
    }
    // The frame after the key lets the work that the press leaves for the next update happen
    // before the test looks at the result.
    void Press() {
        platform.device.BackKey.Raise();
        platform.Step();
    }
    // The type of the dialog on top. One that is already closing counts as none, so a test need
    // not wait for its closing animation to be over.
    DialogScreenType Open() const {
        auto top = dialogs.GetActiveDialog();
        return top && !top->Closing() ? top->Type : DialogScreenType::None;
    }
    // Declared after the managers of the base class, so it is created after them and destroyed
    // before them. It already exists when the constructor's body builds the screens.
    Main main;
};

TEST_F(BackKey, AnOpenDialogIsClosedAndNothingElse) {
    bool closed = false;
    // The last argument is called when the dialog closes.
    dialogs.ShowDialog(DialogScreenType::SpinForChips, {}, {}, {}, {}, {}, [&] { closed = true; });
    Press();
    EXPECT_TRUE(closed);
    // No dialog at all is left, so the same press did not go on to offer quitting.
    EXPECT_EQ(dialogs.OpenCount(), 0u);
}

TEST_F(BackKey, OnTheMainMenuItLeadsBackToSoloOrOffersToQuit) {
    screens.ShowScreen(KestrixScreenType::MainMenu);
    // Gives the screen transition time to finish, so that the menu is the current screen.
    platform.Advance(1);
    ASSERT_EQ(screens.CurrentScreenType(), KestrixScreenType::MainMenu);
    struct Case {
        MainMenuSelect open;
        bool backToSolo;
    };
    // From four of the places the key leads back to Solo. Solo itself, Social and Shop have
    // nowhere to go back to, so there it offers to quit.
    for (const Case c :
         {Case{MainMenuSelect::Settings, true}, Case{MainMenuSelect::Achievements, true},
          Case{MainMenuSelect::Collectables, true}, Case{MainMenuSelect::Solo_SelectCard, true},
          Case{MainMenuSelect::Social, false}, Case{MainMenuSelect::Solo, false},
          Case{MainMenuSelect::Shop, false}}) {
        // Raised before the listener below is added, so the list holds what the back key selects
        // and not this selection.
        Global::MainMenuSelectEvent().Raise(c.open);
        std::vector<MainMenuSelect> selected;
        auto listener = Global::MainMenuSelectEvent().Subscribe(
            [&](MainMenuSelect s) { selected.push_back(s); });
        Press();
        if (c.backToSolo) {
            EXPECT_EQ(selected, (std::vector<MainMenuSelect>{MainMenuSelect::Solo}));
            EXPECT_EQ(Open(), DialogScreenType::None);
        } else {
            EXPECT_TRUE(selected.empty());
            EXPECT_EQ(Open(), DialogScreenType::ExitApp);
            // The dialog must be gone before the next case; left open, it would take the next
            // press itself.
            dialogs.CloseDialog();
            platform.Advance(1);
        }
    }
}

TEST_F(BackKey, DuringARoundItPausesTheRoundAndAsks) {
    // The static data and the profile's flag are in place before the start signal, and the round
    // is created after it. The round's screen is shown before the round itself is started.
    GameDataManager::LoadFromFile(KESTRIX_SOURCE_DIR "/content/static_data.json", nullptr);
    Global::CurrentUserData().SetSeenFlag("finishedFTUI");
    platform.Step();
    Global::StartGame().Raise();
    GameController& controller = *GameController::TryInstance();
    controller.NewGame(2, nullptr);
    ASSERT_TRUE(screens.ShowScreen(KestrixScreenType::Game));
    platform.Advance(1);
    controller.StartGame();
    platform.Advance(0.5f);
    // The multi-card hint of a first round with several cards goes first.
    while (Open() != DialogScreenType::None) {
        dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
        platform.Advance(0.5f);
    }
    // The round must be running before the press, or finding it paused afterwards would prove
    // nothing.
    ASSERT_TRUE(controller.IsPlaying());
    Press();
    EXPECT_EQ(Open(), DialogScreenType::MessageGameExit);
    EXPECT_TRUE(controller.IsPaused());
}

// No screen has been shown by the test, so the start-up's intro is still up.
TEST_F(BackKey, OnTheIntroScreenItOffersToQuit) {
    Press();
    EXPECT_EQ(Open(), DialogScreenType::ExitApp);
}

// ---- app errors -------------------------------------------------------------------

TEST_F(StartupRules, AppErrorsShowTheirDialogsAndAnUnrecoverableOneLogsOutAndQuits) {
    Container container;
    ProjectInstaller::InstallBindings(container, {});
    Initialization init(container);
    using N = Api::ErrorNotification;
    struct Case {
        N notification;
        DialogScreenType dialog;
    };
    // The first two errors share one dialog; the other two have their own.
    for (const Case c : {Case{N::ErrorApiUnavailable, DialogScreenType::ErrorWithServers},
                         Case{N::ErrorNetworkUnavailable, DialogScreenType::ErrorWithServers},
                         Case{N::ErrorInvalidApiVersion, DialogScreenType::OutOfDate},
                         Case{N::ErrorUnrecoverable, DialogScreenType::NeedToShutdown}}) {
        init.OnAppError(c.notification);
        ASSERT_TRUE(dialogs.GetActiveDialog());
        EXPECT_EQ(dialogs.GetActiveDialog()->Type, c.dialog);
        // The dialog of the unrecoverable error stays open, since its button starts the shutdown
        // tested below.
        if (c.notification != N::ErrorUnrecoverable) dialogs.CloseDialog();
    }
    init.OnAppError(N::ErrorInvalidAppVersion);
    // The one dialog counted here is that of the unrecoverable error, still open from the loop.
    EXPECT_EQ(dialogs.OpenCount(), 1u) << "no dialog for an invalid app version";

    // Need to shut down: logout, then quit — also when the backend never answers.
    UseEndpoint();
    // Called for its effect alone: the manager exists before the button asks for the logout.
    TransactionManager::Instance();
    dialogs.OnDialogButtonClick(KestrixButtonType::DialogClose);
    // The logout request must have gone out before the quit is checked. No answer is given to it,
    // so what follows depends on the time limit alone.
    ASSERT_TRUE(RunUntil([&] { return !http.requests.empty(); }));
    EXPECT_NE(http.LastRequest().url.find("session.logout"), std::string::npos);
    EXPECT_FALSE(platform.device.QuitRequested());
    // A tenth of a second beyond the limit, so that rounding in the frame times cannot leave the
    // wait just short of it.
    platform.Advance(Initialization::SHUTDOWN_LOGOUT_SECONDS + 0.1f);
    EXPECT_TRUE(platform.device.QuitRequested());
}

TEST_F(StartupRules, ACoreServiceThatFailsStopsTheStartUpWithItsReason) {
    Container container;  // nothing bound: the core services are missing
    Initialization init(container);
    init.Start();
    platform.Advance(0.2f);
    EXPECT_EQ(init.CurrentState(), Initialization::State::CoreServicesFailed);
    EXPECT_TRUE(log.Contains("Failed to initialize core components. (reason="));
    // The start-up stops before it talks to the backend.
    EXPECT_TRUE(http.requests.empty());
    EXPECT_EQ(Log::MinimumLevel(), LogLevel::Info);
}

// ---- identity ---------------------------------------------------------------------

TEST_F(StartupRules, AFailedSignInFallsBackToARandomCredential) {
    // Without a sign-in service the anonymous sign-in cannot succeed, which leads to the fallback.
    // Before Initialize there is no identity, and asking for it throws instead of returning an
    // empty one.
    AppAuth auth(nullptr);
    EXPECT_THROW(auth.AuthId(), std::logic_error);
    bool done = false;
    auth.Initialize([&] { done = true; });
    EXPECT_FALSE(done) << "completes on a later frame";
    platform.Step();
    ASSERT_TRUE(done);
    const std::string& id = auth.AuthId();
    // The fallback is 32 characters long, made of digits and the capital letters A to F.
    EXPECT_EQ(id.size(), 32u);
    EXPECT_TRUE(std::all_of(id.begin(), id.end(),
                            [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }));
    EXPECT_TRUE(log.Contains("Failed to sign in anonymously. (reason = "));
    // Two calls must differ, or devices without a sign-in would share one identity.
    EXPECT_NE(AppAuth::GenerateRandomCredential(), AppAuth::GenerateRandomCredential());
}

// ---- notifications ----------------------------------------------------------------

TEST_F(StartupRules, RemindersNeedTheSwitchAndAFutureTime) {
    LocalNotifications notifications;
    // Read once and used throughout: ten seconds ahead stays in the future while the test runs,
    // and one second back is already past.
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    NotificationService::Instance().SetEnabled(false);
    // The switch is also written to the store, as 0 or 1, and so can outlast the process.
    EXPECT_EQ(platform.store.GetInt(NotificationService::ENABLED_KEY), 0);
    NotificationService::Instance().ScheduleMessageAt("a", "body", now + 10);
    EXPECT_TRUE(notifications.Pending().empty()) << "off: nothing scheduled";
    EXPECT_TRUE(log.Contains("Notification is turned off: not scheduling a new message."));
    NotificationService::Instance().SetEnabled(true);
    EXPECT_EQ(platform.store.GetInt(NotificationService::ENABLED_KEY), 1);
    NotificationService::Instance().ScheduleMessageAt("a", "body", now + 10);
    NotificationService::Instance().ScheduleMessageAt("a", "body", now + 10);
    EXPECT_EQ(notifications.Pending().size(), 2u) << "the same id twice is two notifications";
    EXPECT_EQ(notifications.Channels().at(0).id, "Kestrix Channel");
    // A time in the past is refused with an exception, unlike the switched-off case, which is
    // logged and otherwise passes quietly.
    EXPECT_THROW(NotificationService::Instance().ScheduleMessageAt("b", "x", now - 1),
                 std::invalid_argument);
    NotificationService::Instance().CancelPendingMessages();
    EXPECT_TRUE(notifications.Pending().empty());
}

TEST_F(StartupRules, LaterLoginsScheduleSevenDayRemindersAndTheFirstTwo) {
    LocalNotifications notifications;
    GameDataManager::LoadFromFile(KESTRIX_SOURCE_DIR "/content/static_data.json", nullptr);
    NotificationService::Instance().SetEnabled(true);
    // The first call finds no mark in the store, schedules the two install reminders and sets the
    // mark to 1. The second call finds the mark and schedules the daily ones.
    Login::ConditionallyScheduleInstallNotifs();
    EXPECT_EQ(notifications.Pending().size(), 2u) << "first login: the two install reminders";
    EXPECT_EQ(platform.store.GetInt(Login::INSTALL_NOTIFS_KEY), 1);
    // Cleared so that the seven below are counted without the first two.
    notifications.CancelAll();
    Login::ConditionallyScheduleInstallNotifs();
    ASSERT_EQ(notifications.Pending().size(), 7u);
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    for (int i = 0; i < 7; ++i) {
        const int64_t delay = notifications.Pending()[static_cast<size_t>(i)].fireTime - now;
        // Reminder i is due between 22 and 26 hours after now, plus i days. For i = 2 that is
        // 79200 + 172800 = 252000 seconds at the earliest and less than 266400.
        EXPECT_GE(delay, 79200 + 86400 * i);
        EXPECT_LT(delay, 79200 + 86400 * i + 14400);
    }
}

// ---- the post-login sequence ------------------------------------------------------

TEST_F(StartupRules, TheUpgradeBonusIsPaidOnceToAnOlderProfileAndNeverToANewOne) {
    GameDataManager::LoadFromFile(KESTRIX_SOURCE_DIR "/content/static_data.json", nullptr);
    AnalyticsService analytics;
    // Read from the data file, so the test follows a change of the amount. It must be above zero,
    // since a bonus of nothing could not be told apart from no bonus.
    const int32_t bonus = GameDataManager::GetGlobal<int32_t>("upgrade_chip_bonus");
    ASSERT_GT(bonus, 0);
    struct Case {
        const char* name;
        int32_t storedVersion;
        int32_t chipsAdded;
    };
    // An older profile is paid; a stored version of -1 marks a new one, which is not.
    for (const Case c :
         {Case{"a profile of version 54", 54, bonus}, Case{"a new profile", -1, 0}}) {
        SCOPED_TRACE(c.name);
        auto profile = std::make_shared<UserData>();
        ValueMap data;
        data.Set("chipBonusVersion", c.storedVersion);
        data.Set("chips", 10);
        profile->Load(data);
        Session::CurrentUser = std::make_shared<AppUser>();
        Session::CurrentUserData = profile;
        // The same profile signs in twice. The first sign-in raises the stored version to the
        // app's own, and that keeps the second from paying again.
        for (int login = 0; login < 2; ++login) {
            Login::OnUserChanged();
            const bool bonusDialog =
                dialogs.GetActiveDialog() &&
                dialogs.GetActiveDialog()->Type == DialogScreenType::UpgradeBonusConfirmation;
            EXPECT_EQ(bonusDialog, login == 0 && c.chipsAdded > 0) << "login " << login;
            if (bonusDialog) {
                // Accepting the bonus makes room for the next dialog of the sequence, the consent
                // checked below.
                dialogs.OnDialogButtonClick(KestrixButtonType::DialogAccept);
                EXPECT_EQ(analytics.Recorded().back()["name"], "app_updated_dialog_popped");
            }
            // The balance is the same after both sign-ins: 10 plus the bonus for the older
            // profile, and 10 for the new one.
            EXPECT_EQ(profile->GetChips(), 10 + c.chipsAdded);
            // The new profile is brought up to the app's version as well, though it gets no chips,
            // so it cannot count as an older one later.
            EXPECT_EQ(profile->GetChipBonusVersion(), Device::APP_VERSION);
            // The sequence goes on to the consent dialog either way.
            ASSERT_TRUE(dialogs.GetActiveDialog());
            EXPECT_EQ(dialogs.GetActiveDialog()->Type, DialogScreenType::AnalyticsConsent);
            // Closed so that the second sign-in starts with no dialog open.
            dialogs.CloseDialog();
        }
    }
}

// ---- advertising ------------------------------------------------------------------

TEST_F(StartupRules, InterstitialsFollowTheSwitchTheRoundsAndTheDelay) {
    AdController ads;
    int closed = 0;
    auto close = [&] { ++closed; };
    // Five rounds are enough for an ad, so the switch alone explains the refusal below.
    GameDataManager::SetSessionData("num_games_played", int64_t{5});
    ads.SetEnabled(false);
    platform.Step();
    EXPECT_FALSE(ads.ConditionallyShowInterstitial(3600, close)) << "switched off: never";
    ads.SetEnabled(true);
    // The frame after switching on lets an ad be loaded; the rounds and the delay are then what
    // decides.
    platform.Step();
    GameDataManager::SetSessionData("num_games_played", int64_t{1});
    EXPECT_FALSE(ads.ConditionallyShowInterstitial(3600, close)) << "not after the first round";
    GameDataManager::SetSessionData("num_games_played", int64_t{2});
    ASSERT_TRUE(ads.ConditionallyShowInterstitial(3600, close));
    Node* shown = ads.Interstitial().Shown();
    ASSERT_NE(shown, nullptr);
    // Pressing the ad's own button is what runs the caller's callback, once.
    shown->FindDescendant("CloseButton")->GetComponent<Button>()->Press();
    EXPECT_EQ(closed, 1);
    platform.Step();
    EXPECT_TRUE(ads.IsInterstitialAdAvailable()) << "the next one is loaded at once";
    // An ad is ready and enough rounds are played, so the 3600 seconds since the last one are what
    // refuses.
    EXPECT_FALSE(ads.ConditionallyShowInterstitial(3600, close)) << "within the delay: none";
    // The three refused requests are not counted.
    EXPECT_EQ(GameDataManager::GetSessionData<int64_t>("num_ads_shown", 0), 1);
}

// ---- device, links, helpers -------------------------------------------------------

TEST_F(StartupRules, ASmallPhoneIsNotATabletWhateverItsShape) {
    // The screen is 1136 by 852 pixels, a diagonal of 1420. At 326 dots per inch that is about 4.4
    // inches, a phone; at 132 it is about 10.8 inches, a tablet. The shape is the same both times,
    // so the size decides.
    platform.device.SetScreen({1136, 852, 326});  // a 4-inch screen of a tablet's shape
    // The device facts are worked out again only after a reset, so one follows each change of the
    // screen.
    Util::ResetEnvironmentInfo();
    EXPECT_FALSE(Util::GetEnvironmentInfo().IsTablet);
    EXPECT_EQ(Util::GetReferenceResolution().height, 640);
    platform.device.SetScreen({1136, 852, 132});
    Util::ResetEnvironmentInfo();
    EXPECT_TRUE(Util::GetEnvironmentInfo().IsTablet);
    // A tablet gets the taller reference height of 852, a phone 640.
    EXPECT_EQ(Util::GetReferenceResolution().height, 852);
    EXPECT_EQ(Util::GetEnvironmentInfo().OS, "android");
}

TEST_F(StartupRules, DeepLinksChooseTheirAction) {
    GameDataManager::LoadFromFile(KESTRIX_SOURCE_DIR "/content/static_data.json", nullptr);
    std::vector<MainMenuSelect> menus;
    std::vector<Store::ShopSelectEnum> tabs;
    auto a = Global::MainMenuSelectEvent().Subscribe([&](MainMenuSelect s) { menus.push_back(s); });
    auto b = Global::ShopSelect().Subscribe([&](Store::ShopSelectEnum s) { tabs.push_back(s); });
    // One link does two things: it opens the shop in the menu and chooses the chips and coins tab
    // there.
    Global::DeepLinkCallback(std::string(BuildSettings::DEEP_LINK_BASE_URL) + "visitstore");
    EXPECT_EQ(menus, (std::vector<MainMenuSelect>{MainMenuSelect::Shop}));
    EXPECT_EQ(tabs, (std::vector<Store::ShopSelectEnum>{Store::ShopSelectEnum::ChipsCoins}));
    Global::DeepLinkCallback(std::string(BuildSettings::DEEP_LINK_BASE_URL) + "spinforchips");
    ASSERT_TRUE(dialogs.GetActiveDialog());
    EXPECT_EQ(dialogs.GetActiveDialog()->Type, DialogScreenType::SpinForChips);
    Global::DeepLinkCallback("https://elsewhere/else");
    // The one open dialog is the spin from the link before; a link with another base does nothing.
    EXPECT_EQ(dialogs.OpenCount(), 1u);
    // An empty map gives an empty name instead of failing. With a single entry the random pick has
    // one possible outcome and can be checked.
    EXPECT_EQ(Global::PickRandomProperty(std::map<std::string, int>{}), "");
    EXPECT_EQ(Global::PickRandomProperty(std::map<std::string, int>{{"only", 1}}), "only");
}

TEST_F(StartupRules, AnalyticsParametersKeepTheirFormsAndOrder) {
    AnalyticsService analytics;
    AppEvent::Instance().LevelLockReached(1200, false);
    AppEvent::Instance().SpendVirtualCurrency("key", "chips", 5);
    AppEvent::Instance().UnlockAchievement("first_bingo");
    // Refers to the live list of records: the last checks read a record that is added after this
    // line.
    const auto& r = analytics.Recorded();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["name"], "level_lock_reached");
    EXPECT_EQ(r[0]["params"]["updated_prompted"], "False") << "booleans are texts";
    // Numbers stay numbers here, whereas the boolean before became a text.
    EXPECT_EQ(r[0]["params"]["xp"], 1200);
    // The same value goes out under two keys, the analytics' standard one and the game's own; the
    // achievement below does the same.
    EXPECT_EQ(r[1]["params"][AppEvent::Standard::ITEM_NAME], "key");
    EXPECT_EQ(r[1]["params"]["product_name"], "key");
    EXPECT_EQ(r[2]["params"][AppEvent::Standard::ACHIEVEMENT_ID], "first_bingo");
    EXPECT_EQ(r[2]["params"]["name"], "first_bingo");
    UserProperty::Instance().SetChips(42);
    EXPECT_EQ(r.back()["kind"], "user_property");
    // A user property is sent as text, so 42 chips become "42".
    EXPECT_EQ(r.back()["value"], "42");
}

}  // namespace
}  // namespace Kestrix::Testing
