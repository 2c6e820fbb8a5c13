// The game screen's intro and the card selector.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "profile/UserData.h"
#include "round/BingoCardControls.h"
#include "round/GameScreen.h"
#include "support/RoundWorld.h"

namespace Kestrix::Testing {
namespace {

using State = BingoCardSelectButton::BingoCardSelectButtonState;

// Polls the message for 360 steps and records a text only when it is not empty and differs from
// the last one recorded. A message held for many frames therefore counts once: "Ready", "Ready",
// "", "Go" gives {"Ready", "Go"}. By the end the round must have started and the message type must
// be back to None.
TEST_F(RoundTest, IntroShowsReadyAndGoThenStartsTheRoundAndEndsItsSequence) {
    game->StartSoloRound(1);
    std::vector<std::string> shown;
    for (int i = 0; i < 60 * 6; ++i) {
        Step();
        const std::string& text = game->Screen().ShownMessage();
        if (!text.empty() && (shown.empty() || shown.back() != text)) shown.push_back(text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Ready", "Go"}));
    EXPECT_TRUE(Controller().HasStarted());
    EXPECT_EQ(game->Screen().MessageType(), GameScreen::GameMessageType::None);
}

TEST_F(RoundTest, TimeUpShowsTimesUpAndKeepsItOnScreen) {
    // With no last chance to use, running out of time leads straight to the end of play. Nothing
    // taps or claims in the loop below, so the clock alone ends the round.
    SetGlobal("last_chance_max_uses", 0);
    StartRound(1);
    while (Controller().IsPlaying()) Step();
    Advance(0.5f);
    EXPECT_EQ(game->Screen().ShownMessage(), "TIME'S UP!");
}

TEST_F(RoundTest, OneCardOnAPhoneHasNoSelectorAndTwoCardsHaveTwoButtons) {
    StartRound(1);
    // Fetched once and used again after the second StartRound, so this test also relies on the
    // screen keeping the same selector from round to round.
    BingoCardControls* selector = game->Screen().CardSelector.Get();
    EXPECT_FALSE(selector->GetNode().ActiveSelf());
    Controller().CleanupGame();
    Advance(3);
    StartRound(2);
    ASSERT_TRUE(selector->GetNode().ActiveSelf());
    ASSERT_EQ(selector->ButtonCount(), 2);
    // Labels count from 1 while button and card indices count from 0.
    EXPECT_EQ(selector->ButtonAt(0)->Label->text, "1");
    EXPECT_EQ(selector->ButtonAt(1)->Label->text, "2");
    EXPECT_EQ(selector->ButtonAt(0)->State(), State::Selected);
    EXPECT_TRUE(Card(0).IsVisible);
    EXPECT_FALSE(Card(1).IsVisible);
}

// Three cards give the indices 0 to 2. Tapping the last button selects card 2, SwipeDown from
// there has nowhere to go and leaves it at 2, and SwipeUp then moves to 1.
TEST_F(RoundTest, SelectorButtonShowsItsCardAloneAndSwipesStopAtTheEnds) {
    StartRound(3);
    BingoCardControls* selector = game->Screen().CardSelector.Get();
    ASSERT_TRUE(game->platform.scene.TapNode(selector->ButtonAt(2)->GetNode()));
    EXPECT_FALSE(Card(0).IsVisible);
    EXPECT_TRUE(Card(2).IsVisible);
    EXPECT_EQ(Controller().SelectedCardIndex(), 2);
    EXPECT_EQ(selector->ButtonAt(2)->State(), State::Selected);
    EXPECT_EQ(selector->ButtonAt(0)->State(), State::Normal);
    selector->SwipeDown();
    EXPECT_EQ(Controller().SelectedCardIndex(), 2) << "already the last button";
    selector->SwipeUp();
    EXPECT_EQ(Controller().SelectedCardIndex(), 1);
}

// Selecting card 1 must leave the mark on button 2 alone; only selecting card 2 itself turns
// Highlighted into Selected.
TEST_F(RoundTest, HighlightedButtonStaysHighlightedUntilItIsSelected) {
    StartRound(3);
    BingoCardControls* selector = game->Screen().CardSelector.Get();
    selector->CardSelectButtonHighlight(2, true);
    selector->CardSelectButtonHighlight(7, true);  // out of range: ignored
    game->Screen().OnCardSelectButtonClick(1);
    EXPECT_EQ(selector->ButtonAt(2)->State(), State::Highlighted);
    game->Screen().OnCardSelectButtonClick(2);
    EXPECT_EQ(selector->ButtonAt(2)->State(), State::Selected);
}

TEST_F(RoundTest, HiddenCardTakesNoTaps) {
    StartRound(2);
    // Slot 0 of the hidden card lies at the same place as slot 0 of the visible one, so a lookup
    // at its centre shows which card would receive a tap there.
    BingoCardSlot* hidden = Card(1).GetAllCardSlots()[0];
    Button* reached = game->platform.scene.ButtonAt(hidden->GetNode().WorldCenter());
    EXPECT_NE(reached, hidden->Daub.Get());
    EXPECT_EQ(reached, Card(0).GetAllCardSlots()[0]->Daub.Get()) << "the visible card is on top";
}

TEST_F(RoundTest, CardWheelTutorialDialogComesBeforeTheIntroOnce) {
    // The flag is cleared first so that the dialog is due in this round.
    Global::CurrentUserData().ResetSeenFlag("card_wheel_tutorial_dialog");
    game->StartSoloRound(2);
    // The same length of time is given before and after closing the dialog. The round starts only
    // in the second stretch, which shows that the open dialog holds the intro back and not that
    // the wait was too short.
    Advance(6);
    EXPECT_FALSE(Controller().HasStarted());
    ASSERT_NE(game->dialogs.GetActiveDialog(), nullptr);
    EXPECT_EQ(game->dialogs.GetActiveDialog()->Type, DialogScreenType::TutorialCardWheel);
    game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogClose);
    Advance(6);
    EXPECT_TRUE(Controller().HasStarted());
    EXPECT_TRUE(Global::CurrentUserData().HasSeenFlag("card_wheel_tutorial_dialog"));
}

class TabletRound : public RoundTest {
  protected:
    // The options are built in a lambda because the base class needs them complete in its
    // constructor, before any code in this class's body could set the tablet flag.
    TabletRound()
        : RoundTest([] {
              HeadlessPlatform::Options o;
              o.tablet = true;
              return o;
          }()) {}
};

// A button on a tablet stands for a group of up to four cards: cards 0 to 3 belong to button 0 and
// card 4 to button 1. Choosing a group hides the other one entirely.
TEST_F(TabletRound, FiveCardsHaveTwoGroupButtonsAndTheSecondShowsOnlyTheFifthCard) {
    StartRound(5);
    BingoCardControls* selector = game->Screen().CardSelector.Get();
    ASSERT_EQ(selector->ButtonCount(), 2);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Card(i).IsVisible) << i;
    EXPECT_FALSE(Card(4).IsVisible);
    ASSERT_TRUE(game->platform.scene.TapNode(selector->ButtonAt(1)->GetNode()));
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(Card(i).IsVisible) << i;
    EXPECT_TRUE(Card(4).IsVisible);
}

TEST_F(TabletRound, EachCardClaimsWithItsOwnButton) {
    StartRound(2);
    // Five daubed slots make one bingo on card 1. Card 0 is left untouched, so a claim credited to
    // the wrong card would show in both counts.
    DaubWithoutTap(Card(1), {0, 1, 2, 3, 4});
    TapBingo(&Card(1));
    EXPECT_EQ(Card(1).GetNumBingos(), 1);
    EXPECT_EQ(Card(0).GetNumBingos(), 0);
}

}  // namespace
}  // namespace Kestrix::Testing
