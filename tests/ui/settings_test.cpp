// The settings sub-menu: its switches act at once and are kept, the page and mail
// buttons, and the developer options that only debug builds have.
#include <gtest/gtest.h>

#include <memory>

#include "autoplay/HeadlessGame.h"
#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "backend/NotificationService.h"
#include "platform/Clock.h"
#include "platform/LocalNotifications.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/ProcessState.h"
#include "profile/Preferences.h"
#include "profile/UserData.h"
#include "ui/SubMenuTemplates.h"
#include "ui/SubMenu_Settings.h"
#include "ui/ToastNotification.h"

namespace Kestrix::Testing {
namespace {

// Logs into memory from before the game is made.
struct LogInMemory {
    // Members are built before the constructor's body runs, so log exists when its address is
    // handed over.
    LogInMemory() { Log::SetSink(&log); }
    MemoryLogSink log;
};

// LogInMemory is a base and not a member because bases are built before members: the sink is in
// place when game is constructed, and log outlives game on the way down. Googletest makes a new
// fixture for each test.
class Settings : public ::testing::Test, protected LogInMemory {
  protected:
    // Options is static, so it can be called here before any member exists. The strings are loaded
    // before the menu is built, so that its labels find their English texts.
    explicit Settings(bool debugBuild = true) : game(Options(debugBuild)) {
        game.localization.Load(Paths::ContentDirectory() / "strings", "en");
        menu = &Build();
    }
    ~Settings() override { ProcessState::ResetAll(); }
    static HeadlessGame::Options Options(bool debugBuild) {
        HeadlessGame::Options options;
        options.platform.debugBuild = debugBuild;
        return options;
    }
    // Puts another menu under the scene's root and opens it, with a frame stepped before the
    // component is looked up. The result is not stored in menu: a test that builds a second one
    // works with the returned reference.
    SubMenu_Settings& Build() {
        Node& node = game.platform.scene.Root().AddChild(SubMenuTemplates::BuildSettings(false));
        game.platform.Step();
        auto* settings = node.GetComponent<SubMenu_Settings>();
        settings->Activate();
        return *settings;
    }
    // ASSERT_TRUE leaves just this helper, not the calling test, and needs a void function. It
    // stops a null toggle before GetNode is called on it.
    void Tap(const Ref<SwitchToggle>& toggle) {
        ASSERT_TRUE(toggle);
        EXPECT_TRUE(game.platform.scene.TapNode(toggle->GetNode())) << toggle->GetNode().Name();
    }
    // Counts the effects played so far whose name contains "click". Callers compare two counts, so
    // sounds from opening the menu do not matter.
    int Clicks() const {
        int n = 0;
        for (const auto& e : game.platform.audio.Effects())
            n += e.find("click") != std::string::npos;
        return n;
    }

    HeadlessGame game;
    SubMenu_Settings* menu = nullptr;
};

TEST_F(Settings, SwitchesShowTheirPreferencesWithTheirLabels) {
    EXPECT_TRUE(menu->SoundEffectsSwitch->IsOn()) << "on by default";
    EXPECT_TRUE(menu->NotificationsSwitch->IsOn()) << "the preference's default, though unset";
    EXPECT_EQ(menu->MusicSwitch->_onText->text, "On");
    EXPECT_EQ(menu->MusicSwitch->_offText->text, "Off");
    EXPECT_TRUE(menu->MusicSwitch->OnLabelShown());
    EXPECT_FALSE(menu->MusicSwitch->OffLabelShown());
    EXPECT_EQ(menu->TitleText->text, "Settings");
    EXPECT_EQ(menu->LegalButtonText->text, "Legal");
    EXPECT_EQ(menu->PrivacyButtonText->text, "Privacy Policy");
    EXPECT_EQ(menu->FeedbackButtonText->text, "Feedback");
}

struct SwitchCase {
    const char* name;
    // A pointer to member, since the table is filled before any menu exists; the test applies it
    // to its own menu with ->*.
    Ref<SwitchToggle> SubMenu_Settings::*toggle;
    const char* key;
    const char* log;
};

class SettingsSwitches : public Settings, public ::testing::WithParamInterface<SwitchCase> {};

// Taps twice, out of the default and back. Everything expected is worked out from wasOn, so a case
// holds whichever way its switch starts.
TEST_P(SettingsSwitches, ATapStoresThePreferenceAtOnce) {
    SwitchToggle& toggle = *(menu->*GetParam().toggle).Get();
    const bool wasOn = toggle.IsOn();
    const int saves = game.platform.store.SaveCount();
    Tap(menu->*GetParam().toggle);
    EXPECT_NE(toggle.IsOn(), wasOn);
    // The fallback of -1 is neither stored value, so an absent key fails too. A switch that starts
    // on gives 0 here and 1 after the second tap.
    EXPECT_EQ(game.platform.store.GetInt(GetParam().key, -1), wasOn ? 0 : 1);
    EXPECT_GT(game.platform.store.SaveCount(), saves) << "saved at once";
    EXPECT_TRUE(log.Contains(std::string("[SubMenu_Settings]::") + GetParam().log +
                             "(): isOn:" + (wasOn ? "False" : "True")));
    EXPECT_EQ(toggle.OffLabelShown(), wasOn);
    Tap(menu->*GetParam().toggle);
    EXPECT_EQ(game.platform.store.GetInt(GetParam().key, -1), wasOn ? 1 : 0);
}

// The keys are literals, so renaming one in the menu fails here; under another name a player's
// stored choice would no longer be found. The lambda puts the case's name into the test's name,
// which must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingsSwitches,
    ::testing::Values(SwitchCase{"Effects", &SubMenu_Settings::SoundEffectsSwitch, "effectsEnabled",
                                 "OnValueChangingSFX"},
                      SwitchCase{"Music", &SubMenu_Settings::MusicSwitch, "musicEnabled",
                                 "OnValueChangingMusic"},
                      SwitchCase{"Announcer", &SubMenu_Settings::AnnouncerSwitch,
                                 "AnnouncerEnabled", "OnValueChangingAnnouncer"},
                      SwitchCase{"Notifications", &SubMenu_Settings::NotificationsSwitch,
                                 "NotifsEnabled", "OnValueChangingNotifications"}),
    [](const auto& info) { return std::string(info.param.name); });

// The new value is in force before the click is decided on: switching off is already silent,
// switching on is already heard. The count goes from before to before, then to before + 1.
TEST_F(Settings, EffectsSwitchedOffPlayNoClickAndOnAgainDo) {
    const int before = Clicks();
    Tap(menu->SoundEffectsSwitch);
    EXPECT_EQ(Clicks(), before);
    Tap(menu->SoundEffectsSwitch);
    EXPECT_EQ(Clicks(), before + 1);
}

TEST_F(Settings, MusicOffPausesTheTrackAndOnResumesIt) {
    game.audio.PlayMusic("main_menu", 0.5f);
    Tap(menu->MusicSwitch);
    EXPECT_TRUE(game.platform.audio.MusicPaused());
    Tap(menu->MusicSwitch);
    EXPECT_FALSE(game.platform.audio.MusicPaused());
    EXPECT_EQ(game.platform.audio.Track(), "main_menu");
}

TEST_F(Settings, MusicOnStartsTheMenuTrackWhenAnotherWasPlaying) {
    // With a track other than the menu's, switching on does not resume it but replaces it, unlike
    // a paused main_menu, which carries on.
    game.audio.PlayMusic("san_francisco", 0.25f);
    Tap(menu->MusicSwitch);
    Tap(menu->MusicSwitch);
    EXPECT_EQ(game.platform.audio.Track(), "main_menu");
}

// The switch is the reminders' own: what it shows is what the service does, from the tap on.
TEST_F(Settings, TheNotificationsSwitchTurnsTheRemindersOnAndOffAtOnce) {
    // Reads the pending notifications; the service is not handed this object, yet what it
    // schedules shows up in it.
    LocalNotifications notifications;
    const int64_t later = DateUtil::GetUTCTimeStampInSeconds() + 60;
    ASSERT_TRUE(menu->NotificationsSwitch->IsOn());
    NotificationService::Instance().ScheduleMessageAt("a", "body", later);
    EXPECT_EQ(notifications.Pending().size(), 1u) << "a fresh install gets its reminders";
    Tap(menu->NotificationsSwitch);
    EXPECT_FALSE(NotificationService::Instance().Enabled());
    EXPECT_TRUE(notifications.Pending().empty()) << "the pending ones are cancelled";
    NotificationService::Instance().ScheduleMessageAt("b", "body", later);
    EXPECT_TRUE(notifications.Pending().empty()) << "and no new ones are scheduled";
    EXPECT_TRUE(log.Contains("[SubMenu_Settings]::OnValueChangingNotifications(): isOn:False"));
    Tap(menu->NotificationsSwitch);
    EXPECT_TRUE(NotificationService::Instance().Enabled());
    // The count runs 1, 0, 0, 1: the one pending message is "c", so neither the cancelled "a" nor
    // the refused "b" comes back with the switch.
    NotificationService::Instance().ScheduleMessageAt("c", "body", later);
    EXPECT_EQ(notifications.Pending().size(), 1u);
}

TEST_F(Settings, TheNotificationsSwitchShowsRemindersAsStoredBefore) {
    for (const bool stored : {false, true}) {
        // The service made for the first menu is dropped before the value is written, so the next
        // one is created afterwards and starts from the store instead of the old state.
        NotificationService::DestroyInstance();
        game.platform.store.SetInt(NotificationService::ENABLED_KEY, stored ? 1 : 0);
        SubMenu_Settings& again = Build();
        EXPECT_EQ(again.NotificationsSwitch->IsOn(), stored);
        EXPECT_EQ(NotificationService::Instance().Enabled(), stored);
    }
}

TEST_F(Settings, TheSwitchesComeBackAsStoredInANewMenu) {
    Tap(menu->MusicSwitch);
    Tap(menu->AnnouncerSwitch);
    // From here on menu is dangling, so the checks use the new one. The effects switch was not
    // tapped and shows that the others' values did not spill over.
    Node::Destroy(&menu->GetNode());
    SubMenu_Settings& again = Build();
    EXPECT_FALSE(again.MusicSwitch->IsOn());
    EXPECT_FALSE(again.AnnouncerSwitch->IsOn());
    EXPECT_TRUE(again.SoundEffectsSwitch->IsOn());
}

TEST_F(Settings, PrivacyOpensItsPageAndFeedbackAMailWithTheDevicesDetails) {
    menu->OnClickPrivacyPolicyButton();
    EXPECT_TRUE(log.Contains(std::string("Open URL ") + BuildSettings::PRIVACY_PAGE_URL));
    EXPECT_TRUE(log.Contains("[SubMenu_Settings]::OnClickPrivacyPolicyButton()"));
    menu->OnClickFeedbackButton();
    const std::string url = SubMenu_Settings::FeedbackUrl("");
    EXPECT_TRUE(log.Contains("[SubMenu_Settings] SendFeedback('" + url + "')"));
    // rfind with position 0 tests for a prefix. Just the start is compared, as details of the
    // device follow; the address is escaped too, its @ as %40.
    EXPECT_EQ(
        url.rfind(
            "mailto:feedback%40kestrix.invalid?subject=Kestrix%20Feedback%20-%20version%2055&body=",
            0),
        0u);
    const std::string body = url.substr(url.find("&body=") + 6);
    EXPECT_EQ(
        body.rfind("%0A%0A%28Enter%20feedback%20above%20line%29%0A%0AZUL%20AppUserId%3A%20", 0), 0u)
        << "two line breaks first: the message is empty";
    EXPECT_NE(body.find("App%20Version%3A%2055%0A"), std::string::npos);
}

TEST(FixURL, EscapesAndWritesSpacesAsPercentTwenty) {
    // The plus has to become %2B, since many readers of a URL take a bare plus for a space.
    EXPECT_EQ(SubMenu_Settings::FixURL("a b+c/d\n"), "a%20b%2Bc%2Fd%0A");
    EXPECT_EQ(SubMenu_Settings::FixURL("safe-_.~09AZaz"), "safe-_.~09AZaz");
}

TEST_F(Settings, LegalShowsItsDialog) {
    menu->OnClickLegalButton();
    ASSERT_NE(game.dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game.dialogs.GetActiveDialog()->Type, DialogScreenType::Legal);
}

// ---- developer options ------------------------------------------------------------------------

TEST_F(Settings, DebugBuildsListEveryDeveloperOption) {
    // The loop alone would miss a surplus entry, which the count catches.
    EXPECT_EQ(menu->DebugOptionCount(), SubMenu_Settings::DebugOptions().size());
    for (const auto& option : SubMenu_Settings::DebugOptions()) {
        SwitchToggle* toggle = menu->DebugSwitch(option.Key);
        ASSERT_NE(toggle, nullptr) << option.Key;
        EXPECT_FALSE(toggle->IsOn()) << option.Key;
    }
    // An entry's node is named after the option's key, here longGame, while its Title child
    // carries the readable label.
    Node* entry = menu->SettingsList->Find("longGame/Title");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetComponent<Text>()->text, "CHEAT: Long Game");
}

TEST_F(Settings, APreferenceOptionStoresItsSwitch) {
    Tap(menu->DebugSwitch("fastPowerups"));
    EXPECT_TRUE(Preferences::GetPref("fastPowerups"));
    Node::Destroy(&menu->GetNode());
    EXPECT_TRUE(Build().DebugSwitch("fastPowerups")->IsOn()) << "shown as stored on activation";
}

// coins and chips are changes against the balance before the tap; spins is the whole count
// afterwards, which takes a profile that starts without any.
struct ActionCase {
    const char* key;
    int coins, chips, spins;
    bool toast;
};

class SettingsActions : public Settings, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(SettingsActions, AnActionActsAndSwitchesItselfOff) {
    UserData& profile = Global::CurrentUserData();
    const int coins = profile.GetCoins(), chips = profile.GetChips();
    Tap(menu->DebugSwitch(GetParam().key));
    EXPECT_FALSE(menu->DebugSwitch(GetParam().key)->IsOn());
    EXPECT_EQ(profile.GetCoins() - coins, GetParam().coins);
    EXPECT_EQ(profile.GetChips() - chips, GetParam().chips);
    EXPECT_EQ(profile.GetItemCount("spin"), GetParam().spins);
    auto* toast = Scene::FindFirst<ToastNotification>();
    // One boolean for both: "500 Coins" has to show "CHEAT: Gaining 500 Coins", while Achievements
    // passes with the toast hidden or with another text.
    EXPECT_EQ(
        toast->Showing() && toast->Message() == std::string("CHEAT: Gaining ") + GetParam().key,
        GetParam().toast);
}

INSTANTIATE_TEST_SUITE_P(Settings, SettingsActions,
                         ::testing::Values(ActionCase{"500 Coins", 500, 0, 0, true},
                                           ActionCase{"500 Chips", 0, 500, 0, true},
                                           ActionCase{"Spins 10", 0, 0, 10, true},
                                           ActionCase{"Achievements", 0, 0, 0, false}),
                         [](const auto& info) {
                             // Googletest allows no spaces in a test's name: "500 Coins" becomes
                             // "500Coins".
                             std::string name = info.param.key;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(Settings, PlayerPoorTakesEverythingAndResetPlayerClearsTheStore) {
    UserData& profile = Global::CurrentUserData();
    profile.AddCoins(40);
    profile.AddChips(30);
    profile.AddItem("key", 3, false);
    Tap(menu->DebugSwitch("Player Poor"));
    EXPECT_EQ(profile.GetCoins(), 0);
    EXPECT_EQ(profile.GetChips(), 0);
    EXPECT_EQ(profile.GetItemCount("key"), 0);
    game.platform.store.SetString("ZULAppUserId", "someone");
    Tap(menu->DebugSwitch("Reset Player"));
    EXPECT_FALSE(game.platform.store.HasKey("ZULAppUserId"));
    EXPECT_FALSE(game.platform.store.HasKey("effectsEnabled")) << "switches too";
}

TEST_F(Settings, TheExceptionOptionRaisesAnErrorTheFrameSurvives) {
    // The tap has to return normally: an exception leaving it would end the test before the switch
    // and the log are looked at.
    Tap(menu->DebugSwitch("Throw Exception"));
    EXPECT_FALSE(menu->DebugSwitch("Throw Exception")->IsOn());
    EXPECT_TRUE(log.Contains("CHEAT: Exception"));
    game.platform.Step();  // the game goes on
}

class ReleaseSettings : public Settings {
  protected:
    // The flag is a run-time option of the platform, so one test program covers both kinds of
    // build.
    ReleaseSettings() : Settings(false) {}
};

TEST_F(ReleaseSettings, AReleaseBuildHasNoDeveloperOptions) {
    EXPECT_EQ(menu->DebugOptionCount(), 0u);
    EXPECT_TRUE(menu->SettingsList->Children().empty());
    EXPECT_EQ(menu->DebugSwitch("longGame"), nullptr);
}

}  // namespace
}  // namespace Kestrix::Testing
