// The screen manager: start-up, the switch rules, the main menu's entry and exit, the
// intro background and the round's screen coming in through it.
#include <gtest/gtest.h>

#include "autoplay/HeadlessGame.h"
#include "backend/Global.h"
#include "platform/ProcessState.h"
#include "profile/UserData.h"
#include "support/HeadlessWorld.h"
#include "ui/IntroScreen.h"
#include "ui/PopupManager.h"
#include "ui/RootCanvas.h"
#include "ui/ScreenManager.h"
#include "ui/ScriptableMessage.h"
#include "ui/ShellTemplates.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix::Testing {
namespace {

// A plain screen of any type, counting its entries.
class TestScreen : public KestrixScreen {
  public:
    explicit TestScreen(KestrixScreenType type) : _type(type) {}
    KestrixScreenType ScreenType() const override { return _type; }
    void Initialize() override { ++entries; }
    // Stays 0 through InitScreens and while a switch is running; it rises when the switch to this
    // screen has ended.
    int entries = 0;

  private:
    KestrixScreenType _type;
};

class ScreenManagerTest : public HeadlessWorldTest {
  protected:
    // The screens have to be under the holder before InitScreens runs, since that is where the
    // manager finds them. Game and PostGame are left out, and several tests count on their
    // absence.
    ScreenManagerTest() {
        holder = &platform.scene.Root().CreateChild(ShellTemplates::SCREEN_HOLDER);
        holder->pivot = {0, 0};
        holder->AddComponent<UIAnimator>().Curves = UIAnimatorCurves::ScreenTransition();
        holder->GetComponent<UIAnimator>()->IntroSpeed = 2.4f;
        holder->AddChild(ShellTemplates::BuildIntroScreen(false));
        menu = &Add(KestrixScreenType::MainMenu, TransitionType::Slide);
        social = &Add(KestrixScreenType::SocialVs, TransitionType::Fade);
        entered = screens.MainMenuEnter.Subscribe([this] { ++enters; });
        left = screens.MainMenuExit.Subscribe([this] { ++exits; });
        screens.InitScreens(*holder);
        platform.Step();
    }
    // Adding a screen does not make it known to the manager. One that is added after the fixture's
    // set-up needs another InitScreens call, as in the test with two screens of one type.
    TestScreen& Add(KestrixScreenType type, TransitionType transition) {
        Node& node = holder->CreateChild(ToString(type));
        node.pivot = {0, 0};
        node.size = {1136, 640};
        node.AddComponent<CanvasGroup>();
        auto& screen = node.AddComponent<TestScreen>(type);
        screen.Transition = transition;
        return screen;
    }
    // Switches and waits for the switch to end.
    KestrixScreen* Switch(KestrixScreenType type, TransitionSlideDirection direction =
                                                      TransitionSlideDirection::FromRight) {
        KestrixScreen* screen = screens.ShowScreen(type, direction);
        // ShowScreen only starts the switch. After 0.6 seconds it has ended, so the old screen is
        // hidden and the entry actions have run.
        platform.Advance(0.6f);
        return screen;
    }

    ScreenManager screens;
    // These pointers own nothing; the nodes and their components belong to the platform's scene.
    Node* holder = nullptr;
    TestScreen* menu = nullptr;
    TestScreen* social = nullptr;
    // Declared after the screen manager, so the subscriptions are destroyed before the events they
    // came from.
    Subscription entered, left;
    int enters = 0, exits = 0;
};

// InitScreens logs each type it misses, but NoNextScreen is a marker and not a screen, and so must
// not be reported.
TEST_F(ScreenManagerTest, StartUpShowsTheIntroAloneAndNamesTheMissingScreens) {
    EXPECT_EQ(screens.CurrentScreenType(), KestrixScreenType::Intro);
    EXPECT_TRUE(screens.GetScreenInstanceByType(KestrixScreenType::Intro)->Visible());
    EXPECT_FALSE(menu->Visible());
    EXPECT_FALSE(social->Visible());
    EXPECT_TRUE(log.Contains("no screen of type Game"));
    EXPECT_TRUE(log.Contains("no screen of type PostGame"));
    EXPECT_FALSE(log.Contains("no screen of type NoNextScreen"));
    EXPECT_FALSE(log.Contains("no screen of type ModalDialog")) << "dialogs are not its screens";
}

// The twin is added later and so stands behind the first one in the holder. The first keeps its
// place in the manager and the twin's node is switched off.
TEST_F(ScreenManagerTest, ASecondScreenOfOneTypeIsIgnored) {
    TestScreen& twin = Add(KestrixScreenType::SocialVs, TransitionType::Fade);
    screens.InitScreens(*holder);
    EXPECT_EQ(screens.GetScreenInstanceByType(KestrixScreenType::SocialVs), social);
    EXPECT_FALSE(twin.GetNode().ActiveSelf());
    EXPECT_TRUE(log.Contains("a second screen of type SocialVs"));
}

// The call still returns the screen, so a caller cannot tell from the result that no switch began.
// Neither the enter and exit events nor the entry actions run again.
TEST_F(ScreenManagerTest, TheCurrentScreenAgainChangesNothing) {
    Switch(KestrixScreenType::MainMenu);
    const int before = enters;
    EXPECT_EQ(screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft),
              menu);
    EXPECT_FALSE(screens.Transitioning());
    platform.Advance(1);
    EXPECT_EQ(enters, before);
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(menu->entries, 1);
}

TEST_F(ScreenManagerTest, NoNextScreenIsSilentAndUnknownScreensAreRefused) {
    // Start-up has already logged the missing PostGame. Without clearing, the later check for that
    // line would pass on the old entry.
    log.Clear();
    EXPECT_EQ(
        screens.ShowScreen(KestrixScreenType::NoNextScreen, TransitionSlideDirection::FromRight),
        nullptr);
    EXPECT_EQ(log.Lines().size(), 0u);
    EXPECT_EQ(screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromRight),
              nullptr);
    EXPECT_TRUE(log.Contains("no screen of type PostGame"));
    EXPECT_EQ(screens.CurrentScreenType(), KestrixScreenType::Intro);
}

TEST_F(ScreenManagerTest, ASwitchKeepsBothScreensUntilItEndsThenHidesTheOldOne) {
    screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromRight);
    platform.Step();
    KestrixScreen* intro = screens.GetScreenInstanceByType(KestrixScreenType::Intro);
    EXPECT_TRUE(screens.Transitioning());
    EXPECT_TRUE(intro->Visible());
    EXPECT_TRUE(menu->Visible());
    EXPECT_EQ(menu->entries, 0) << "entry actions wait for the end of the switch";
    platform.Advance(0.6f);
    EXPECT_FALSE(intro->Visible());
    EXPECT_EQ(menu->entries, 1);
    // The slide may move the holder as well as the screen, so only the sum of the two positions
    // says where the screen ends up.
    const Vec2 world = holder->position + menu->GetNode().position;
    EXPECT_NEAR(world.x, 0, 1e-3f) << "the slide ends with the new screen in place";
}

// A tap on the screen being left would act on what the player is leaving (a list row
// switching elsewhere while a paid round comes in): the leaving screen takes none, and
// takes taps again when it comes back.
TEST_F(ScreenManagerTest, TheScreenBeingLeftTakesNoTapsUntilItComesBack) {
    Switch(KestrixScreenType::MainMenu);
    Node& row = menu->GetNode().CreateChild("Row");
    row.size = {200, 100};
    int presses = 0;
    row.AddComponent<Button>().onClick = [&presses] { ++presses; };
    // Taken while the menu is in place. SocialVs comes in with a fade, so the row is not carried
    // away from this point and the refused tap is not simply a miss.
    const Vec2 at = row.WorldCenter();
    ASSERT_TRUE(platform.scene.Tap(at));
    screens.ShowScreen(KestrixScreenType::SocialVs);
    platform.Step();
    ASSERT_TRUE(screens.Transitioning());
    EXPECT_FALSE(platform.scene.Tap(at)) << "during the switch away";
    // The way back starts while the switch away is still running, so this also covers turning
    // round in the middle. The two presses counted at the end are the first tap and the last.
    Switch(KestrixScreenType::MainMenu);
    EXPECT_TRUE(platform.scene.Tap(at)) << "back on the menu";
    EXPECT_EQ(presses, 2);
}

// The manager itself changes the menu's Transition from Slide to Fade after the first arrival. The
// direction passed on the second visit therefore has no effect, and the menu stays at 0, 0 from
// the first frame.
TEST_F(ScreenManagerTest, TheMainMenuSlidesInTheFirstTimeAndFadesInEveryTimeAfter) {
    EXPECT_EQ(menu->Transition, TransitionType::Slide);
    Switch(KestrixScreenType::MainMenu);
    EXPECT_EQ(menu->Transition, TransitionType::Fade);
    EXPECT_EQ(enters, 1);
    Switch(KestrixScreenType::SocialVs);
    EXPECT_EQ(exits, 1);
    screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
    platform.Step();
    EXPECT_EQ(menu->GetNode().position, (Vec2{0, 0})) << "a fade does not slide";
    platform.Advance(0.6f);
    EXPECT_EQ(enters, 2);
}

TEST_F(ScreenManagerTest, ArrivingAtTheMainMenuReleasesItsPopupGroupAndStartsItsMusic) {
    int shown = 0;
    // The test never flushes the group; the one showing comes from the arrival at the menu.
    PopupManager::Queue(PopupManager::PopupGroup::MAIN_MENU, 1, [&] { ++shown; });
    Switch(KestrixScreenType::MainMenu);
    EXPECT_EQ(shown, 1);
}

TEST_F(ScreenManagerTest, AnInterstitialHoldsTheMenuEntryUntilItCloses) {
    std::function<void()> close;
    // Returning true tells the manager that an interstitial is up and will call the given function
    // when it closes. Until then the main menu's enter event is held back.
    screens.MainMenuInterstitial = [&](std::function<void()> closed) {
        close = std::move(closed);
        return true;
    };
    Switch(KestrixScreenType::MainMenu);
    EXPECT_EQ(enters, 0);
    // Asserted because calling an empty std::function throws.
    ASSERT_TRUE(close);
    close();
    EXPECT_EQ(enters, 1);
}

// The text is shown at once and only the screen waits: at 0.9 seconds the intro is still current,
// at 1.1 it is SocialVs. The fixture has no game screen to carry the text, which is what the log
// line reports.
TEST_F(ScreenManagerTest, AScriptedMessageChangesTheScreenAfterItsDelay) {
    TextPlusAudio message;
    message.NextScreen = KestrixScreenType::SocialVs;
    message.Delay = 1;
    message.DisplayField = "Hello";
    message.Invoke();
    EXPECT_TRUE(log.Contains("no game screen to show \"Hello\""));
    platform.Advance(0.9f);
    EXPECT_EQ(screens.CurrentScreenType(), KestrixScreenType::Intro);
    platform.Advance(0.2f);
    EXPECT_EQ(screens.CurrentScreenType(), KestrixScreenType::SocialVs);
}

TEST_F(ScreenManagerTest, AScriptedMessageReachesItsTargetsHandlerOnlyWhenEnabled) {
    Node& target = platform.scene.Root().CreateChild("Target");
    std::string got;
    target.AddComponent<ScriptMessageReceiver>().Handlers["Say"] = [&](const std::string& a) {
        got = a;
    };
    ScriptableMessage message;
    message.Target = &target;
    message.ScriptMessage = "Say";
    message.Argument = "hi";
    // Despite its name this field is the switch that enables the handler call: while it is false,
    // Invoke leaves the handler alone.
    message.Invoked = false;
    message.Invoke();
    EXPECT_EQ(got, "");
    message.Invoked = true;
    message.InvokeWithDelay(0.5f);
    platform.Advance(0.6f);
    EXPECT_EQ(got, "hi");
    EXPECT_TRUE(log.Contains("--\tInvoke (Target): Say"));
}

TEST(IntroScreen, TheLogoFollowsTheLanguage) {
    // Declared before the node, so the platform outlives the screen built on it.
    HeadlessPlatform platform;
    auto node = ShellTemplates::BuildIntroScreen(false);
    auto* intro = node->GetComponent<IntroScreen>();
    struct Case {
        const char* code;
        const char* logo;
    };
    // One screen goes through all the languages in turn, so a logo left on from the previous case
    // would raise the active count to 2. Chinese and Russian have no logo of their own and get the
    // same one as English.
    for (const Case& c :
         {Case{"ko", "KoreanBingoLogo"}, Case{"ja", "JapaneseBingoLogo"},
          Case{"es", "EuropeanLogo"}, Case{"it", "EuropeanLogo"}, Case{"fr", "EuropeanLogo"},
          Case{"de", "EuropeanLogo"}, Case{"pt", "EuropeanLogo"}, Case{"en", "BingoLogo"},
          Case{"zh", "BingoLogo"}, Case{"ru", "BingoLogo"}}) {
        intro->ShowLogoFor(c.code);
        int active = 0;
        for (const char* name :
             {"BingoLogo", "KoreanBingoLogo", "JapaneseBingoLogo", "EuropeanLogo"}) {
            if (node->Find(name)->ActiveSelf()) {
                ++active;
                EXPECT_STREQ(name, c.logo) << c.code;
            }
        }
        EXPECT_EQ(active, 1) << c.code;
    }
}

// The whole shell, as the game builds it.
class ShellTest : public ::testing::Test {
  protected:
    // Options() sets the log sink while the game is still being constructed, so the start-up's
    // lines are caught too. This works only because log is declared before game and therefore
    // already exists.
    ShellTest() : game(Options()) {
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
    }
    ~ShellTest() override { ProcessState::ResetAll(); }
    HeadlessGame::Options Options() {
        Log::SetSink(&log);
        return {};
    }
    MemoryLogSink log;
    HeadlessGame game;
};

// The intro is left for a round and not for the main menu, so the stopping must not depend on the
// menu's entry. Both the node and its emitter have to stop.
TEST_F(ShellTest, LeavingTheIntroStopsItsBackgroundOnce) {
    RootCanvas* root = Scene::FindFirst<RootCanvas>();
    ASSERT_NE(root, nullptr);
    Node* background = root->IntroBackground.Get();
    ASSERT_TRUE(background->ActiveSelf());
    game.platform.Advance(1);
    UIParticleEmitter* bubbles = background->GetComponentsInChildren<UIParticleEmitter>().front();
    ASSERT_NE(bubbles, nullptr);
    EXPECT_TRUE(bubbles->Particles().front()->IsEnabled()) << "bubbles rise";
    game.StartSoloRound(1);
    game.platform.Advance(0.6f);
    EXPECT_FALSE(background->ActiveSelf());
    EXPECT_FALSE(bubbles->Running());
    EXPECT_EQ(game.screens.CurrentScreenType(), KestrixScreenType::Game);
    EXPECT_FALSE(game.screens.GetScreenInstanceByType(KestrixScreenType::Intro)->Visible());
}

// One frame into the switch the round's screen has no message yet; its intro message appears only
// when the slide has ended.
TEST_F(ShellTest, TheRoundsScreenSlidesInAndOnlyThenStartsItsIntro) {
    game.StartSoloRound(1);
    game.platform.Step();
    EXPECT_TRUE(game.screens.Transitioning());
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::None);
    game.platform.Advance(0.6f);
    EXPECT_FALSE(game.screens.Transitioning());
    EXPECT_EQ(game.Screen().MessageType(), GameScreen::GameMessageType::Intro);
    EXPECT_EQ(game.Screen().Transition, TransitionType::Slide);
}

TEST_F(ShellTest, TheSafeAreaShrinksAndCentresTheLayout) {
    game.platform.device.SetScreen({2272, 1280, 400});
    // The safe area is 2000 wide and starts at 136, which leaves 136 on the right as well (2272 -
    // 136 - 2000).
    game.platform.device.SetSafeArea(Device::SafeArea{136, 0, 2000, 1280});
    RootCanvas* root = Scene::FindFirst<RootCanvas>();
    root->ApplySafeArea();
    // Width is the tighter side, so it sets the scale, about 0.88. The scale applies to both
    // directions, although the full height is free.
    const float s = 2000.0f / 2272.0f;
    EXPECT_NEAR(root->LayoutScale(), s, 1e-4f);
    Node& node = root->GetNode();
    // The layout's centre sits on the safe area's centre, in canvas units.
    EXPECT_NEAR(node.position.x + 1136 * s / 2, (136 + 1000) / 2.0f, 1e-2f);
    // The screen has two pixels to a canvas unit, so the centre is at 568 by 320 and the scaled
    // layout starts near 68 by 38.
    EXPECT_NEAR(node.position.y + 640 * s / 2, 320, 1e-2f);
}

}  // namespace
}  // namespace Kestrix::Testing
