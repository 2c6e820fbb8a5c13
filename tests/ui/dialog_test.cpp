// The dialog manager and its catalogue: every type's kind, texts and buttons, the
// stacking and closing rules, the defaults, the data parameter, image loading, and a
// dialog over a round (the clock stops, nothing under it is pressed).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "backend/BuildSettings.h"
#include "backend/Global.h"
#include "platform/KeyValueStore.h"
#include "platform/Paths.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/GameBingoButton.h"
#include "round/GameScreen.h"
#include "support/RoundWorld.h"
#include "ui/DialogCatalogue.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix::Testing {
namespace {

using T = DialogScreenType;
using B = KestrixButtonType;

// Opens dialogs through the game's DialogScreenManager, presses them through the manager, their
// own handlers or scene taps, and reads the results from the node tree, the log and the round. The
// manager keeps a stack on which button presses go to the top dialog. Closing takes a dialog off
// the stack at once, but its node lives on until the outro has played, so tests advance time
// before they count what is left in the scene. The later fixtures reuse these helpers for a round
// with two cards and for a platform whose pictures fail to load.
class DialogTest : public RoundTest {
  protected:
    DialogTest() : DialogTest(HeadlessPlatform::Options{}) {}
    // Takes the platform options as a parameter because the platform is built by the base class; a
    // derived fixture has no later chance to change them.
    explicit DialogTest(const HeadlessPlatform::Options& options) : RoundTest(options) {
        Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
        // Loads the real string tables in English, so tests can compare with literal texts. A test
        // that needs another language loads it again before showing its dialog.
        game->localization.Load(Paths::ContentDirectory() / "strings", "en");
    }
    DialogScreenManager& Dialogs() { return game->dialogs; }
    DialogScreen* Show(T type, DialogScreen::Action accept = {}, DialogScreen::Action cancel = {},
                       std::any data = {}) {
        return Dialogs().ShowDialog(type, std::move(accept), std::move(cancel), {},
                                    std::move(data));
    }
    std::string TextOf(DialogScreen& dialog, const char* name) {
        Node* node = dialog.GetNode().FindDescendant(name);
        Text* text = node ? node->GetComponent<Text>() : nullptr;
        // A missing node or Text reads as "(none)", which keeps it apart from a text that is
        // present but empty: an expectation of "" fails when the node isn't there.
        return text ? text->text : "(none)";
    }
    // Lists the button types in the container's child order. Direct children without a
    // DialogButton are passed over, and a dialog without a container gives an empty list.
    std::vector<B> Buttons(DialogScreen& dialog) {
        std::vector<B> types;
        Node* container = dialog.ButtonContainer.Get();
        if (!container) return types;
        for (const auto& child : container->Children()) {
            if (auto* b = child->GetComponent<DialogButton>()) types.push_back(b->ButtonType());
        }
        return types;
    }
    // Counts dialogs in the scene rather than on the stack, so one that is closed but still
    // playing its outro is included.
    int LiveDialogs() {
        return static_cast<int>(
            game->platform.scene.Root().GetComponentsInChildren<DialogScreen>().size());
    }
};

TEST_F(DialogTest, EveryCatalogueTypeOpensItsKindWithItsTextsAndButtons) {
    // Relies on the enum running without gaps from 1 to ExitApp. A type added after ExitApp
    // wouldn't be visited here.
    for (int i = 1; i <= static_cast<int>(T::ExitApp); ++i) {
        const auto type = static_cast<T>(i);
        const DialogCatalogue::Entry& entry = DialogCatalogue::For(type);
        // Stays empty except for the two types below, whose dialogs take their content from it.
        std::any data;
        if (type == T::NewSocialGame) data = SocialOpponent{"Ada", "", 0};
        if (type == T::SpinForChips) data = std::string("Spin!");
        // The {cost} value goes to every type; a text without that placeholder is simply left
        // unchanged.
        DialogScreen* dialog = Dialogs().ShowDialog(type, {}, {}, {{"{cost}", "2"}}, data);
        ASSERT_NE(dialog, nullptr) << ToString(type);
        Step();  // image kinds load their picture
        EXPECT_EQ(dialog->Kind(), entry.kind) << ToString(type);
        EXPECT_EQ(dialog->Type, type);
        EXPECT_EQ(Dialogs().GetActiveDialog(), dialog);
        EXPECT_TRUE(dialog->GetNode().ActiveSelf()) << ToString(type) << " became visible";
        std::vector<B> expected;
        for (const auto& b : entry.buttons) expected.push_back(b.type);
        EXPECT_EQ(Buttons(*dialog), expected) << ToString(type);
        // Not every kind has all four nodes. An absent one reads "(none)", which holds no invalid
        // marker and so passes.
        for (const char* field : {"DialogTitle", "DialogText", "MessageText", "Label"}) {
            EXPECT_EQ(TextOf(*dialog, field).find(Localization::INVALID), std::string::npos)
                << ToString(type) << " " << field << " has no English text";
        }
        Dialogs().CloseDialog();
    }
    EXPECT_EQ(Dialogs().OpenCount(), 0u);
    // The stack is already empty here, but the nodes need time for their outros before the scene
    // can be counted.
    Advance(0.5f);
    EXPECT_EQ(LiveDialogs(), 0) << "every closed dialog is destroyed after its outro";
}

TEST_F(DialogTest, TypesOutsideTheCatalogueOpenNothing) {
    EXPECT_EQ(Show(T::None), nullptr);
    // A number outside the catalogue must end in a null result just like None, not in a lookup of
    // an entry that doesn't exist.
    EXPECT_EQ(Show(static_cast<T>(44)), nullptr);
    EXPECT_TRUE(
        log.Contains("[DIALOG_SCREEN_MANAGER]::ShowDialog(None): Failed to create Dialog!"));
    EXPECT_EQ(Dialogs().OpenCount(), 0u);
}

TEST_F(DialogTest, TheSecondDialogIsOnTopAndItsAcceptRunsOnlyItsAction) {
    int first = 0, second = 0;
    DialogScreen* a = Show(T::NotEnoughCoins, [&] { ++first; });
    DialogScreen* b = Show(T::LevelLockReached, [&] { ++second; });
    EXPECT_GT(b->GetNode().DrawOrder(), a->GetNode().DrawOrder());
    // The press names no dialog; the manager hands it to the top one, so the first dialog's action
    // must not run.
    Dialogs().OnDialogButtonClick(B::DialogAccept);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Dialogs().GetActiveDialog(), a);
}

TEST_F(DialogTest, AnAcceptThatOpensADialogLeavesTheNewOneOnTop) {
    // The action opens a dialog while the press is still being handled. If the manager then closed
    // whatever was on top, it would remove the new dialog and leave NoPowerups open. The count
    // would still be 1, which is why the type is checked as well.
    Show(T::NoPowerups, [this] { Show(T::ShopPowerups); });
    Dialogs().OnDialogButtonClick(B::DialogAccept);
    ASSERT_EQ(Dialogs().OpenCount(), 1u);
    EXPECT_EQ(Dialogs().GetActiveDialog()->Type, T::ShopPowerups);
}

TEST_F(DialogTest, LearnMoreOnTheConsentDialogKeepsItOpen) {
    int learnMore = 0;
    DialogScreen* consent = Show(T::AnalyticsConsent, {}, [&] { ++learnMore; });
    // This button type runs the cancel action but skips the closing that a plain DialogCancel
    // brings.
    Dialogs().OnDialogButtonClick(B::DialogCancelNoClose);
    EXPECT_EQ(learnMore, 1);
    EXPECT_EQ(Dialogs().GetActiveDialog(), consent);
    // rfind with position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this phrase.
    EXPECT_EQ(TextOf(*consent, "DialogText").rfind("Kestrix uses your device ID", 0), 0u);
}

// The consent text and its button come from the tables, so they read in the player's
// language.
TEST_F(DialogTest, TheConsentDialogSpeaksTheInterfaceLanguage) {
    game->localization.Load(Paths::ContentDirectory() / "strings", "de");
    DialogScreen* consent = Show(T::AnalyticsConsent);
    EXPECT_EQ(TextOf(*consent, "DialogText"), Localization::Get("messaging", "consent_body"));
    // The comparison above would also hold if both sides were the English fallback; the opening
    // words prove that the text is German.
    EXPECT_EQ(TextOf(*consent, "DialogText").rfind("Kestrix verwendet", 0), 0u);
    // The index relies on the learn-more button being the second child of the container, so
    // reordering the catalogue's buttons changes what is read here.
    Node* learnMore = consent->ButtonContainer->Children()[1]->FindDescendant("Label");
    EXPECT_EQ(learnMore->GetComponent<Text>()->text, "Mehr erfahren");
}

// Each of the tutorial's mistakes explains itself: pressing NEXT BALL too early is not
// a wrong daub, and a false claim is neither.
TEST_F(DialogTest, EachTutorialMistakeDialogExplainsItsOwnMistake) {
    DialogScreen* nextBall = Show(T::TutorialDaubMistake);
    const std::string nextBallText = TextOf(*nextBall, "DialogText");
    EXPECT_NE(nextBallText.find("NEXT BALL"), std::string::npos) << nextBallText;
    // Despite the type's name, its text must not be the one about a wrong daub.
    EXPECT_NE(nextBallText, Localization::Get("tutorial", "daub_mistake_body"));
    Dialogs().CloseDialog();
    DialogScreen* claim = Show(T::TutorialBingoMistake);
    EXPECT_NE(TextOf(*claim, "DialogText"), nextBallText);
}

TEST_F(DialogTest, TheOutcomesRunTheirActionsOrTheirDefaults) {
    struct Case {
        B press;
        int accept, cancel, destructive, close;
        size_t open;
    };
    // The numbers are the expected calls of accept, cancel, destructive and close, then the
    // dialogs still open. DialogCancelNoClose counts as a cancel but leaves 1 open; GameBingo is
    // no dialog outcome, so it runs nothing and also leaves 1.
    const Case cases[] = {
        {B::DialogAccept, 1, 0, 0, 0, 0},        {B::DialogCancel, 0, 1, 0, 0, 0},
        {B::DialogDestructive, 0, 0, 1, 0, 0},   {B::DialogClose, 0, 0, 0, 1, 0},
        {B::DialogCancelNoClose, 0, 1, 0, 0, 1}, {B::GameBingo, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        int accept = 0, cancel = 0, destructive = 0, close = 0;
        // The argument order is accept, cancel, replacements, data, destructive, close. The two
        // empty braces in the middle are the replacements and the data.
        Dialogs().ShowDialog(
            T::ResignGame, [&] { ++accept; }, [&] { ++cancel; }, {}, {}, [&] { ++destructive; },
            [&] { ++close; });
        Dialogs().OnDialogButtonClick(c.press);
        EXPECT_EQ(accept, c.accept) << static_cast<int>(c.press);
        EXPECT_EQ(cancel, c.cancel) << static_cast<int>(c.press);
        EXPECT_EQ(destructive, c.destructive) << static_cast<int>(c.press);
        EXPECT_EQ(close, c.close) << static_cast<int>(c.press);
        EXPECT_EQ(Dialogs().OpenCount(), c.open) << static_cast<int>(c.press);
        while (Dialogs().OpenCount() > 0) Dialogs().CloseDialog();
    }
    // Without actions every outcome just closes.
    for (B press : {B::DialogAccept, B::DialogCancel, B::DialogDestructive, B::DialogClose}) {
        Show(T::ResignGame);
        Dialogs().OnDialogButtonClick(press);
        EXPECT_EQ(Dialogs().OpenCount(), 0u) << static_cast<int>(press);
    }
}

TEST_F(DialogTest, PressesWithoutADialogAreLoggedAndIgnored) {
    Dialogs().OnDialogButtonClick(B::DialogAccept);
    Dialogs().OnDialogButtonClick(B::DialogDestructive);
    Dialogs().OnDialogButtonClick(B::DialogCancel);
    Dialogs().CloseDialog();
    // Each handler logs under its own name, so these lines also show that every press reached the
    // handler meant for it.
    EXPECT_TRUE(log.Contains("OnDialogAcceptPressed(): Active Dialog Screen is null!"));
    EXPECT_TRUE(log.Contains("OnDialogDestructPressed(): Active Dialog Screen is null!"));
    EXPECT_TRUE(log.Contains("OnDialogCancelPressed(): Active Dialog Screen is null!"));
    EXPECT_TRUE(log.Contains("Tried to close a dialog but _activeDialogScreens was null!"));
}

TEST_F(DialogTest, ExitAppsDestructiveDefaultQuits) {
    Show(T::ExitApp);
    // No destructive action was passed, so the type's default runs, which for ExitApp asks the
    // device to quit.
    Dialogs().OnDialogButtonClick(B::DialogDestructive);
    EXPECT_TRUE(game->platform.device.QuitRequested());
}

TEST_F(DialogTest, TheExitDialogLowersTheMusicAndCancelBringsItBackButClosingDoesNot) {
    StartRound(1);
    auto volume = [this] { return game->platform.audio.MusicVolume(); };
    // Cancel comes first because it brings the music back to 0.25, so the second pass really has
    // something to lower. The other way round, the second pass would begin at 0.0625 and its first
    // check would prove nothing.
    for (B press : {B::DialogCancel, B::DialogClose}) {
        Controller().OnHomeButton();
        // Gives the fade time to finish before the volume is read; the same goes for the wait
        // after the press.
        Advance(0.6f);
        EXPECT_NEAR(volume(), 0.0625f, 1e-3f);
        Dialogs().OnDialogButtonClick(press);
        Advance(0.6f);
        EXPECT_TRUE(Controller().IsPlaying()) << "the round resumes however it was closed";
        if (press == B::DialogCancel) {
            EXPECT_NEAR(volume(), 0.25f, 1e-3f);
        } else {
            EXPECT_NEAR(volume(), 0.0625f, 1e-3f);
        }
    }
}

// The how-to-bingo picture's button is labelled by the game in the player's language.
TEST_F(DialogTest, TheHowToBingoPicturesButtonIsLabelledInTheInterfaceLanguage) {
    // Japanese comes last on purpose: the check after the loop reads the table that is still
    // loaded.
    for (const char* language : {"en", "ja"}) {
        game->localization.Load(Paths::ContentDirectory() / "strings", language);
        DialogScreen* howTo = Show(T::TutorialHowToBingo);
        Advance(0.1f);  // the picture loads
        EXPECT_EQ(TextOf(*howTo, "DialogImageCaption"), Localization::Get("buttons", "bingo"))
            << language;
        Dialogs().CloseDialog();
    }
    // The loop compares the caption with the table, which would also hold if both were wrong in
    // the same way; the literal text rules that out.
    EXPECT_EQ(Localization::Get("buttons", "bingo"), "ビンゴ！");
}

// The line under a found opponent's name says when they were last seen, as a sentence of
// the language; an opponent never seen (a simulated one) gets no line.
TEST_F(DialogTest, AFoundOpponentsActiveLineReadsAsASentence) {
    struct Case {
        const char* language;
        int64_t ago;  // seconds since the last login; -1: never
        const char* line;
    };
    // 7300 s is two hours and 100 s, which reads as 2 hours; 20 * 86400 s is 20 days, which is
    // past the week; 3 * 86400 s is three days.
    const Case cases[] = {
        {"en", -1, ""},
        {"en", 30, "Active just now"},
        {"en", 7300, "Active 2 hours ago"},
        {"en", 20 * 86400, "Active over a week ago"},
        {"de", 7300, "Aktiv vor 2 Stunden"},
        {"de", 20 * 86400, "Zuletzt vor über einer Woche aktiv"},
        {"ja", 3 * 86400, "最終アクティブ：3日前"},
    };
    // Read once for all cases. The ages lie well clear of the limits between two wordings, so a
    // second passing during the loop changes no expected line.
    const int64_t now = DateUtil::GetUTCTimeStampInSeconds();
    for (const Case& c : cases) {
        game->localization.Load(Paths::ContentDirectory() / "strings", c.language);
        // An age of -1 is turned into a last login of 0, the value for an opponent who was never
        // seen.
        DialogScreen* found =
            Show(T::NewSocialGame, {}, {}, SocialOpponent{"Ada", "", c.ago < 0 ? 0 : now - c.ago});
        EXPECT_EQ(TextOf(*found, "DialogSubText"), c.line) << c.language << " " << c.ago;
        Dialogs().CloseDialog();
    }
}

TEST_F(DialogTest, TheDataParameterFillsTheKindsThatTakeIt) {
    DialogScreen* social =
        Show(T::NewSocialGame, {}, {},
             SocialOpponent{"Ada", "", DateUtil::GetUTCTimeStampInSeconds() - 7300});
    EXPECT_EQ(TextOf(*social, "DialogText"), "Ada");
    EXPECT_EQ(TextOf(*social, "DialogSubText"), "Active 2 hours ago");
    EXPECT_TRUE(social->GetNode().FindDescendant("NoProfileImage")->ActiveSelf());
    Dialogs().CloseDialog();
    // The std::any holds an int instead of a SocialOpponent. The mismatch is reported in the log
    // and must not escape as an exception.
    Show(T::NewSocialGame, {}, {}, 7);
    EXPECT_TRUE(log.Contains("[DIALOG_SCREEN_MANAGER] New Social Game - Invalid data type: "));
    Dialogs().CloseDialog();
    // The explicit std::string matters: std::any keeps the exact type, so a bare literal would be
    // stored as const char* and be rejected as not a string.
    DialogScreen* spin = Show(T::SpinForChips, {}, {}, std::string("Lucky you"));
    EXPECT_EQ(TextOf(*spin, "DialogTitle"), "Lucky you");
    Dialogs().CloseDialog();
    spin = Show(T::SpinForChips, {}, {}, 3.5);
    EXPECT_EQ(TextOf(*spin, "DialogTitle"), Localization::Get("slots", "prompt_title"))
        << "no title: the prompt";
    EXPECT_TRUE(log.Contains("Spin For Chips Dialog - Invalid data type: "));
    EXPECT_TRUE(log.Contains(", expecting string"));
}

TEST_F(DialogTest, ReplacedTextsTakeTheCallersValues) {
    DialogScreen* chests = Dialogs().ShowDialog(T::MessageChests, {}, {}, {{"{numChests}", "3"}});
    EXPECT_NE(TextOf(*chests, "DialogText").find('3'), std::string::npos);
    // Finding a 3 alone isn't enough; the placeholder itself must be gone too.
    EXPECT_EQ(TextOf(*chests, "DialogText").find("{numChests}"), std::string::npos);
}

TEST_F(DialogTest, TheShopsFromTheNoItemsDialogsHaveNoTitleAndNoCatalogueButtons) {
    for (T type : {T::ShopPowerups, T::ShopKeys}) {
        DialogScreen* shop = Show(type);
        ASSERT_EQ(shop->Kind(), DialogKind::Shop);
        EXPECT_EQ(TextOf(*shop, "DialogTitle"), "");
        EXPECT_EQ(shop->ButtonCount(), 0u);
        // The close control isn't one of the catalogue's buttons, so it can be found although the
        // count is 0.
        EXPECT_NE(shop->ButtonNode(B::DialogClose), nullptr) << "its own close control";
    }
}

TEST_F(DialogTest, TheLegalDialogShowsTheLicenceFromTheTopAndItsTermsButtonOpensTheTerms) {
    DialogScreen* legal = Show(T::Legal);
    Advance(0.3f);
    EXPECT_EQ(TextOf(*legal, "LicenseText").rfind("Kestrix Bingo", 0), 0u);
    auto* list = legal->GetNode().GetComponentsInChildren<ScrollList>().front();
    EXPECT_FLOAT_EQ(list->Offset(), 0);
    // Asks for far more than the text's length, so the offset must be clamped: above 0 because the
    // licence overflows its list, below 100000 because it ends.
    list->ScrollBy(100000);
    EXPECT_GT(list->Offset(), 0) << "the licence is longer than its list";
    EXPECT_LT(list->Offset(), 100000) << "and scrolls no further than its end";
    ASSERT_TRUE(game->platform.scene.TapNode(*legal->GetNode().FindDescendant("TermsButton")));
    EXPECT_TRUE(log.Contains(BuildSettings::TERMS_PAGE_URL));
}

TEST_F(DialogTest, TheWheelScrollsTheLicence) {
    DialogScreen* legal = Show(T::Legal);
    Advance(0.3f);
    auto* list = legal->GetNode().GetComponentsInChildren<ScrollList>().front();
    game->platform.scene.PointerWheel(list->GetNode().WorldCenter(), -1);
    EXPECT_FLOAT_EQ(list->Offset(), Scene::WHEEL_STEP);
    // One notch of -1 moved the list down by one step. Three notches back would end two steps
    // above the top, so the offset must stop at 0.
    game->platform.scene.PointerWheel(list->GetNode().WorldCenter(), 3);
    EXPECT_FLOAT_EQ(list->Offset(), 0);
}

TEST_F(DialogTest, ALoadingOverlayClosedDuringItsIntroStillLeavesAndGoes) {
    DialogScreen* loading = Show(T::Loading);
    // A single frame leaves the intro still running, which is the state the close has to cope
    // with.
    Step();
    loading->OnClickCloseButton();
    EXPECT_EQ(Dialogs().OpenCount(), 0u);
    EXPECT_TRUE(loading->Closing());
    Advance(0.5f);
    EXPECT_EQ(LiveDialogs(), 0);
}

TEST_F(DialogTest, AClosedDialogCannotBePressedAgain) {
    int closes = 0;
    DialogScreen* dialog =
        Dialogs().ShowDialog(T::NotEnoughCoins, {}, {}, {}, {}, {}, [&] { ++closes; });
    Advance(0.3f);
    Node* close = dialog->ButtonNode(B::DialogClose);
    ASSERT_TRUE(game->platform.scene.TapNode(*close));
    EXPECT_EQ(closes, 1);
    // The node still exists because the outro is playing. The scene must refuse the tap, or the
    // close action would run a second time.
    EXPECT_FALSE(game->platform.scene.TapNode(*close));
    EXPECT_EQ(closes, 1);
}

TEST_F(DialogTest, AnOwnerClosesItsOwnDialogOnceWhereverItIsOnTheStack) {
    DialogScreen* loading = Show(T::Loading);
    DialogScreen* above = Show(T::NotEnoughCoins);
    // This overload closes the given dialog wherever it lies and returns whether it did; the
    // dialog above it keeps its place.
    EXPECT_TRUE(Dialogs().CloseDialog(loading));
    EXPECT_EQ(Dialogs().GetActiveDialog(), above);
    EXPECT_EQ(Dialogs().OpenCount(), 1u);
    EXPECT_TRUE(loading->Closing());
    // The pointer is still valid because no frame has passed since the close. After the Advance
    // below, the dialog is destroyed and must not be passed in again.
    EXPECT_FALSE(Dialogs().CloseDialog(loading));  // already closed: nothing
    EXPECT_FALSE(Dialogs().CloseDialog(nullptr));
    EXPECT_EQ(Dialogs().GetActiveDialog(), above);
    // A refused close by an owner stays quiet, unlike CloseDialog() without an argument on an
    // empty stack, which logs.
    EXPECT_FALSE(log.Contains("Tried to close a dialog"));
    Advance(0.5f);
    EXPECT_EQ(LiveDialogs(), 1);
}

TEST_F(DialogTest, TheButtonsOfADialogUnderAnotherOrGoingAwayDoNothing) {
    int accepted = 0, closed = 0;
    DialogScreen* under = Dialogs().ShowDialog(
        T::NotEnoughCoins, [&] { ++accepted; }, {}, {}, {}, {}, [&] { ++closed; });
    Advance(0.3f);
    auto* accept = under->ButtonNode(B::DialogAccept)->GetComponent<DialogButton>();
    const auto press = accept->ClickDelegate;  // kept as a handler captured elsewhere would be
    const auto close = under->CloseButtonClickDelegate;
    DialogScreen* above = Show(T::NotEnoughKeys);
    // The lower dialog's own handlers are called directly, past the scene's hit test, so it is the
    // dialogs' logic that has to ignore them while another is on top.
    accept->OnClick();
    under->OnClickCloseButton();
    EXPECT_EQ(Dialogs().GetActiveDialog(), above);
    EXPECT_EQ(Dialogs().OpenCount(), 2u);
    Dialogs().CloseDialog(under);
    // The copied delegates outlive the closing of their dialog. Since a press goes to the top of
    // the stack, a late one must be dropped, or it would accept or close the dialog that is now on
    // top.
    press(B::DialogAccept);
    close(B::DialogClose);
    EXPECT_EQ(Dialogs().GetActiveDialog(), above);
    EXPECT_EQ(Dialogs().OpenCount(), 1u);
    EXPECT_EQ(accepted + closed, 0);
}

TEST_F(DialogTest, ADialogDuringARoundStopsItsClockUntilItCloses) {
    StartRound(1);
    Advance(1);
    Show(T::NotEnoughCoins);
    // Read after the dialog has opened, so this is the value at which the clock has to stand still
    // for the next two seconds.
    const float elapsed = Controller().TimeElapsed();
    Advance(2);
    EXPECT_FLOAT_EQ(Controller().TimeElapsed(), elapsed);
    EXPECT_FALSE(Controller().IsPlaying());
    // No accept action was given, so the press just closes the dialog, and that alone must set the
    // round going again.
    Dialogs().OnDialogButtonClick(B::DialogAccept);
    Advance(1);
    EXPECT_GT(Controller().TimeElapsed(), elapsed);
}

TEST_F(DialogTest, NothingUnderADialogIsPressed) {
    StartRound(1);
    Show(T::NotEnoughCoins);
    Advance(0.3f);
    // Kept to show afterwards that the tap on the next-ball button drew nothing.
    const int number = Current();
    GameScreen& screen = game->Screen();
    for (Node* under :
         std::initializer_list<Node*>{screen.NextBallButton.Get(), &screen.BingoButton->GetNode(),
                                      &Card(0).GetAllCardSlots()[0]->GetNode()}) {
        // TapNode returns false when the tap doesn't get through to the node, here because the
        // dialog lies over it.
        EXPECT_FALSE(game->platform.scene.TapNode(*under)) << under->Name();
    }
    EXPECT_EQ(Current(), number);
    EXPECT_EQ(Controller().NumBingosClaimed, 0);
}

// Adds nothing to DialogTest; TEST_F names the suite after the fixture class, so a suite name of
// its own needs a class.
class PhoneCardsDialogTest : public DialogTest {};

TEST_F(PhoneCardsDialogTest, ASwipeOverTheCardWheelUnderADialogMovesNoCard) {
    // Two cards are needed, since with one there would be nothing to swipe to.
    StartRound(2);
    Node* wheel = game->Screen().CardSelector->ScrollWheel.Get();
    ASSERT_NE(wheel, nullptr);
    Show(T::NotEnoughCoins);
    Advance(0.3f);
    const Vec2 start = wheel->WorldCenter();
    game->platform.scene.PointerDown(start);
    // Twice the swipe distance is well past the threshold, so if the cards stay put it is because
    // of the dialog and not because the swipe was too short.
    game->platform.scene.PointerUp({start.x, start.y + 2 * BingoCardControls::SWIPE_DISTANCE});
    EXPECT_TRUE(Card(0).IsVisible);
    EXPECT_FALSE(Card(1).IsVisible);
}

class MissingPicturesDialogTest : public DialogTest {
  protected:
    MissingPicturesDialogTest() : DialogTest(Platform()) {}
    // Static because it runs while the base class's constructor argument is being worked out,
    // before the base exists; a non-static member function must not be called at that point.
    static HeadlessPlatform::Options Platform() {
        HeadlessPlatform::Options options;
        // Makes a sprite that can't be found fail to load, where the other fixtures' default
        // options let the picture dialogs succeed.
        options.acceptAllSprites = false;
        return options;
    }
};

TEST_F(MissingPicturesDialogTest, ADialogWhosePictureFailsStaysInvisibleWithoutButtons) {
    DialogScreen* dialog = Show(T::FreeElitePower2Bingos);
    Advance(0.2f);
    EXPECT_TRUE(log.Contains("[MessageImageDialogScreen] Loading image dialog_elite failed"));
    // The dialog becomes visible and gets its buttons only after its picture has loaded, so a
    // failed load leaves it hidden, empty and still the active dialog.
    EXPECT_FALSE(dialog->GetNode().ActiveSelf());
    EXPECT_EQ(dialog->ButtonCount(), 0u);
    EXPECT_EQ(Dialogs().GetActiveDialog(), dialog) << "it stays on the stack";
    // Opens on top of the failed dialog. It is the other picture kind, which reports a failure
    // under its own tag.
    Show(T::TutorialHowToBingo);
    Advance(0.2f);
    EXPECT_TRUE(log.Contains("[ImageDialogScreen] Loading image tutorial_get_bingo failed"));
}

}  // namespace
}  // namespace Kestrix::Testing
