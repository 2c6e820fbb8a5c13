// The social sub-menu: the player's games in their lists, a new game from finding an
// opponent to its first round, the rows' pictures, and the refresh that plays the
// opponents' due turns and repairs damaged games.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "base/ValueJson.h"
#include "gamedata/GameDataManager.h"
#include "round/GameController.h"
#include "social/SocialBot.h"
#include "support/BackendWorld.h"
#include "support/SocialMenuWorld.h"
#include "ui/DialogScreen.h"
#include "ui/DialogScreenManager.h"
#include "ui/MainMenu.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

using Testing::SocialMenuTest;
using Position = PlayerListButtonListPosition;
// In the score tables each pair is one round, the player's score first and the opponent's second;
// NP marks a turn not yet taken.
constexpr int32_t NP = Round::NOT_PLAYED;

class SocialMenu : public SocialMenuTest {
  protected:
    // Activates the sub-menu and lets its refresh finish.
    void Open() {
        // The overlay must be up at once, before the refresh has ended, and gone when things
        // settle; a check after Settle alone would not notice that it was left out.
        OpenSocialTab();
        EXPECT_EQ(TopDialog(), DialogScreenType::Loading);
        Settle();
        EXPECT_EQ(TopDialog(), DialogScreenType::None);
    }
    // A list that does not exist counts as empty, so the caller's size check fails instead of a
    // null pointer being followed.
    std::vector<PlayerListButton*> Rows(PlayerListType type) const {
        PlayerList* list = Menu().ListOf(type);
        return list ? list->Buttons() : std::vector<PlayerListButton*>{};
    }
    // A row holds one set of texts and pictures for each position in its list, indexed by the
    // enum's value. The checks must read the set that belongs to the row's own position.
    static const PlayerListButton::PositionObjects& Look(PlayerListButton& row) {
        return row.PlayerListButtonObjects[static_cast<size_t>(row.Position())];
    }
    static std::string Name(PlayerListButton& row) { return Look(row).NameText->text; }
    static std::string Status(PlayerListButton& row) { return Look(row).StatusText->text; }
    // New game up to the dialog that shows the opponent found.
    NewSocialGameDialogScreen* FindOpponent() {
        // Opens the menu just when needed, so that a test can call this again for its next case.
        if (!Menu().Active()) Open();
        Tap(Menu().NewGameButton.Get());
        EXPECT_EQ(TopDialog(), DialogScreenType::CreatingGame);
        // At most 1800 steps, so a search that does not end fails the test instead of hanging it.
        for (int i = 0; i < 60 * 30 && TopDialog() != DialogScreenType::NewSocialGame; ++i) Step();
        return dynamic_cast<NewSocialGameDialogScreen*>(game->dialogs.GetActiveDialog());
    }
};

TEST_F(SocialMenu, GamesAreListedByWhoseTurnNewestFirstAndIdleCompletedOnesDropped) {
    // The last argument is the game's age in seconds, read back below as "2 hours ago". Both sides
    // have played Ann's first round and Cy's has no score at all, so the player is next in both;
    // in Bob's the player has 300 and Bob is to answer. Cy's age of 0 puts it before Ann's 7200.
    ListedGame("Ann", {{{100, 200}, {NP, NP}, {NP, NP}}}, 2 * 3600);
    ListedGame("Cy", {{{NP, NP}, {NP, NP}, {NP, NP}}}, 0);
    ListedGame("Bob", {{{300, NP}, {NP, NP}, {NP, NP}}}, 5 * 60);
    // One completed game on either side of the limit for idle ones, which lies between 13 and 15
    // days: Dee's stays, Eve's goes.
    auto done = ListedGame("Dee", {{{10, 20}, {NP, NP}, {NP, NP}}}, 13 * 86400);
    auto old = ListedGame("Eve", {{{10, 20}, {NP, NP}, {NP, NP}}}, 15 * 86400);
    // Resigning makes the games completed with two rounds still open. It does not renew their age,
    // or Dee's row would not read "1 week ago", 13 days being one whole week.
    for (auto& resigned : {done, old}) resigned->ResignFromGame(nullptr);
    Settle();
    Open();

    auto mine = Rows(PlayerListType::YourTurn);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(Name(*mine[0]), "Cy");
    EXPECT_EQ(Status(*mine[0]), "Just now");
    EXPECT_EQ(mine[0]->Position(), Position::Top);
    EXPECT_EQ(Name(*mine[1]), "Ann");
    EXPECT_EQ(Status(*mine[1]), "2 hours ago");
    EXPECT_EQ(mine[1]->Position(), Position::Bottom);
    EXPECT_EQ(Look(*mine[0]).Background->sprite, "social/row_top");

    auto theirs = Rows(PlayerListType::TheirTurn);
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(Name(*theirs[0]), "Bob");
    EXPECT_EQ(Status(*theirs[0]), "5 minutes ago");
    EXPECT_EQ(theirs[0]->Position(), Position::Single);
    EXPECT_EQ(Look(*theirs[0]).Background->sprite, "social/row_single_alt");

    auto completed = Rows(PlayerListType::Completed);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(Name(*completed[0]), "Dee");
    EXPECT_EQ(Status(*completed[0]), "1 week ago");
    // A completed game cannot be opened: its button takes no press and the chevron is hidden,
    // whereas a game waiting for the opponent keeps its chevron.
    EXPECT_FALSE(Look(*completed[0]).Button->GetComponent<Button>()->interactable);
    EXPECT_FALSE(Look(*completed[0]).Chevron->ActiveSelf());
    EXPECT_TRUE(Look(*theirs[0]).Chevron->ActiveSelf());

    EXPECT_EQ(Menu()
                  .ListOf(PlayerListType::YourTurn)
                  ->GetNode()
                  .Find("Tab/TabText")
                  ->GetComponent<Text>()
                  ->text,
              "YOUR TURN");
    EXPECT_EQ(Profile().GetGames().size(), 4u);  // the idle one left the profile
    // The main menu's badge counts the games waiting for the player.
    MainMenu* main = Find<MainMenu>();
    ASSERT_TRUE(main->SocialBadge->ActiveSelf());
    EXPECT_EQ(main->SocialBadgeText->text, "2");
    EXPECT_EQ(Menu().PressNewGamePrompt->text, "");
    EXPECT_EQ(Menu().PressNewGamePrompt->GetNode().Parent()->size.y,
              SubMenu_Social::NEW_GAME_CONTAINER_MIN_HEIGHT);
    // The lists stack below the new-game button without overlapping.
    const Node& yourList = Menu().ListOf(PlayerListType::YourTurn)->GetNode();
    const Node& theirList = Menu().ListOf(PlayerListType::TheirTurn)->GetNode();
    // y grows downwards. Your list holds two rows, so the next list has to start at least 184 and
    // the tab's height further down.
    EXPECT_GE(theirList.position.y, yourList.position.y + 2 * 92 + PlayerList::TAB_HEIGHT);
}

TEST_F(SocialMenu, WithoutGamesThePromptInvitesANewGame) {
    Open();
    EXPECT_EQ(Menu().PressNewGamePrompt->text,
              "No games yet.\nStart a new game and challenge someone!");
    EXPECT_EQ(Menu().PressNewGamePrompt->GetNode().Parent()->size.y,
              SubMenu_Social::NEW_GAME_CONTAINER_MAX_HEIGHT);
    // Under the buttons, not behind them, and inside the room the container grew to.
    const Node& prompt = Menu().PressNewGamePrompt->GetNode();
    const Node& button = *Menu().NewGameButton.Get();
    // Positions are the nodes' middles here, so half a height up or down gives the edge: the
    // prompt's upper edge against the button's lower one.
    EXPECT_GE(prompt.position.y - prompt.size.y / 2, button.position.y + button.size.y / 2);
    EXPECT_LE(prompt.position.y + prompt.size.y / 2, prompt.Parent()->size.y);
    for (auto type :
         {PlayerListType::YourTurn, PlayerListType::TheirTurn, PlayerListType::Completed})
        EXPECT_FALSE(Menu().ListOf(type)->GetNode().ActiveSelf());
    EXPECT_EQ(Menu().NewGameButtonText->text, "New game");
}

TEST_F(SocialMenu, RefreshPlaysTheTurnsThatFellDueAndDropsDamagedGames) {
    // Bob's turn fell due after 3600 seconds and 4000 have passed; Ann's has 600 of 3600 behind it
    // and must stay unplayed.
    auto due = ListedGame("Bob", {{{3450, NP}, {NP, NP}, {NP, NP}}}, 4000);
    due->BotUpdate = 3600;
    auto waiting = ListedGame("Ann", {{{500, NP}, {NP, NP}, {NP, NP}}}, 600);
    waiting->BotUpdate = 3600;
    Profile().AddGame(std::make_shared<Game>());  // never saved, no players
    Open();

    ASSERT_EQ(Profile().GetGames().size(), 2u);
    EXPECT_NE(due->CurrentMatch.Rounds[0].Scores[1], NP);
    EXPECT_EQ(waiting->CurrentMatch.Rounds[0].Scores[1], NP);
    auto mine = Rows(PlayerListType::YourTurn);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(Name(*mine[0]), "Bob");
    // Playing the turn renews the game's time, so 4000 seconds become "Just now", and it hands the
    // turn to the player, which moves the row to the other list.
    EXPECT_EQ(Status(*mine[0]), "Just now");
    ASSERT_EQ(Rows(PlayerListType::TheirTurn).size(), 1u);
    EXPECT_GE(messageQueries, 1);
}

TEST_F(SocialMenu, NewGameOpponentIsARandomUserOrElseASimulatedOne) {
    struct Case {
        const char* name;
        bool backendHasUser, backendAnswers;
    };
    for (const Case& c : {Case{"another player", true, true}, Case{"nobody else", false, true},
                          Case{"no answer", true, false}}) {
        SCOPED_TRACE(c.name);
        // Left over from the case before, the user would otherwise still be found.
        randomUser.reset();
        if (c.backendHasUser) {
            randomUser = ValueMap{
                {"id", "u42"},
                {"className", "_ZUAppUser"},
                {"data", Value(ValueMap{{"numNormalPowerups", 7}})},
                {"internal", Value(ValueMap{{"user", Value(ValueMap{{"first_name", "Grace"},
                                                                    {"last_name", "Hopper"}})},
                                            {"login", 1'999'990'000}})},
                {"version", 1},
            };
        }
        // The third case has a user but no answer, so the search must give up waiting and turn to
        // a simulated opponent.
        answerRandomQueries = c.backendAnswers;
        NewSocialGameDialogScreen* dialog = FindOpponent();
        ASSERT_NE(dialog, nullptr);
        const std::string shown = dialog->DialogText->text;
        if (c.backendHasUser && c.backendAnswers) {
            EXPECT_EQ(shown, "Grace Hopper");
            EXPECT_FALSE(
                dialog->DialogImage->GetNode().ActiveSelf());  // no picture: the placeholder
        } else {
            bool known = false;
            for (const auto& [key, detail] : *GameDataManager::GetSocialBotDetails())
                known = known || detail->Name == shown;
            EXPECT_TRUE(known) << shown;
            EXPECT_TRUE(dialog->DialogImage->sprite.starts_with("avatars/opponent_"));
        }
        // Turns the found game down, so that the next case starts from the menu with no dialog
        // open.
        TapDialogButton(KestrixButtonType::DialogClose);
        Settle();
    }
    EXPECT_TRUE(Profile().GetGames().empty());  // a dismissed game is never listed
}

// The overlay shown while an opponent is sought may already be gone (the back key) or
// be under another dialog when the answer comes: the answer closes that overlay only.
TEST_F(SocialMenu, TheCreatingGameOverlayIsClosedOnceAndNothingElseWithIt) {
    struct Case {
        const char* name;
        bool backKey, dialogAbove;
    };
    for (const Case& c : {Case{"back key first", true, false},
                          Case{"a dialog above it", false, true}, Case{"both", true, true}}) {
        SCOPED_TRACE(c.name);
        if (!Menu().Active()) Open();
        log.Clear();
        answerRandomQueries = false;  // the answer comes late: a simulated opponent
        Tap(Menu().NewGameButton.Get());
        Advance(0.5f);
        ASSERT_EQ(TopDialog(), DialogScreenType::CreatingGame);
        if (c.backKey) game->dialogs.OnDialogButtonClick(KestrixButtonType::DialogClose);
        if (c.dialogAbove) game->dialogs.ShowDialog(DialogScreenType::NotEnoughCoins);
        for (int i = 0; i < 60 * 30 && TopDialog() != DialogScreenType::NewSocialGame; ++i) Step();
        EXPECT_EQ(TopDialog(), DialogScreenType::NewSocialGame);
        // The overlay is in neither count: 2 is NotEnoughCoins with the new game above it, 1 the
        // new game alone.
        EXPECT_EQ(game->dialogs.OpenCount(), c.dialogAbove ? 2u : 1u);
        EXPECT_FALSE(log.Contains("Tried to close a dialog"));
        while (game->dialogs.OpenCount() > 0) game->dialogs.CloseDialog();
        Settle();
    }
}

TEST_F(SocialMenu, AcceptingPaysTheTurnAndStartsATwoCardRoundInTheRoundsCity) {
    const int32_t chips = Profile().GetChips();
    ASSERT_NE(FindOpponent(), nullptr);
    ASSERT_TRUE(TapDialogButton(KestrixButtonType::DialogAccept));
    Advance(1);
    EXPECT_EQ(Profile().GetChips(),
              chips - GameDataManager::GetGlobal<int32_t>("online_round_cost"));
    GameController& controller = game->Controller();
    ASSERT_NE(controller.CurrentGame, nullptr);
    EXPECT_EQ(controller.AllCards().size(), 2u);
    ASSERT_NE(controller.GetCity(), nullptr);
    EXPECT_EQ(controller.GetCity()->CityName,
              controller.CurrentGame->CurrentMatch.Rounds[0].Locale);
    EXPECT_EQ(game->screens.CurrentScreenType(), KestrixScreenType::Game);
    EXPECT_TRUE(Menu().AcceptNewGameClicked());
    // Called by hand with the game already running: AcceptNewGameClicked is still set and the fee
    // is not taken a second time.
    Menu().OnAcceptNewGame(controller.CurrentGame);  // a second start is ignored
    EXPECT_EQ(Profile().GetChips(),
              chips - GameDataManager::GetGlobal<int32_t>("online_round_cost"));
}

// The reminder of a player without power-ups: playing anyway starts the paid turn;
// its shop, or closing it, leaves the turn unstarted with its fee spent for good.
TEST_F(SocialMenu, AReminderLeftUnplayedKeepsTheTurnUnstartedAndItsFeeSpent) {
    struct Case {
        const char* name;
        KestrixButtonType press;
        bool started;
    };
    // The buttons are the reverse of what their names suggest: Cancel dismisses the reminder and
    // plays, Accept goes to the shop.
    const Case cases[] = {
        {"play anyway", KestrixButtonType::DialogCancel, true},
        {"to the shop", KestrixButtonType::DialogAccept, false},
        {"closed", KestrixButtonType::DialogClose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reminder is kept back once seen, and needs a player with neither kind of power-up,
        // so both conditions are restored for each case.
        Profile().ResetSeenFlag("start_game_powerup_reminder");
        for (const char* item : {"normal_powerup", "elite_powerup"})
            Profile().RemoveItem(item, Profile().GetItemCount(item));
        const int32_t chips = Profile().GetChips();
        ASSERT_NE(FindOpponent(), nullptr);
        ASSERT_TRUE(TapDialogButton(KestrixButtonType::DialogAccept));
        ASSERT_EQ(TopDialog(), DialogScreenType::NoPowerups);
        game->dialogs.OnDialogButtonClick(c.press);
        Advance(1);
        EXPECT_EQ(game->screens.CurrentScreenType() == KestrixScreenType::Game, c.started);
        // The fee of 5 is gone from the balance in all three cases, whatever the answer to the
        // reminder.
        EXPECT_EQ(Profile().GetChips(), chips - 5);
        // Held while the round is played; spent once the turn is left unstarted.
        EXPECT_EQ(Profile().HeldTurnFee(), c.started ? 5 : 0);
        // While the round runs, the stored fields still hold the full balance: from 100 chips,
        // GetChips gives 95 and 100 are stored, with 5 held. Left unstarted, 95 are stored and
        // nothing is held.
        EXPECT_EQ(Profile().StoredFields().Find("chips")->AsInt(), c.started ? chips : chips - 5);
        if (c.started) game->Controller().LeaveRound();
        while (game->dialogs.OpenCount() > 0) game->dialogs.CloseDialog();
        Advance(1);
    }
}

TEST_F(SocialMenu, ShortOfChipsNothingIsChargedAndTheChipsOfferComes) {
    Profile().AddChips(-Profile().GetChips());
    ASSERT_NE(FindOpponent(), nullptr);
    ASSERT_TRUE(TapDialogButton(KestrixButtonType::DialogAccept));
    Step();
    EXPECT_EQ(TopDialog(), DialogScreenType::NeedMoreChips);
    EXPECT_EQ(Profile().GetChips(), 0);
    EXPECT_EQ(game->Controller().CurrentGame, nullptr);
}

TEST_F(SocialMenu, RowPicturesLoadFromTheirAddressesWithThePlaceholderMeanwhile) {
    auto pictured = ListedGame("Pia", {{{NP, NP}, {NP, NP}, {NP, NP}}}, 60);
    // Pia's address ends in avatars/opponent_03.png, which becomes the sprite's name; Ed's leads
    // to the download error checked below.
    pictured->Player2->PicUrl = "https://pictures.kestrix.invalid/avatars/opponent_03.png";
    auto elsewhere = ListedGame("Ed", {{{NP, NP}, {NP, NP}, {NP, NP}}}, 120);
    elsewhere->Player2->PicUrl = "https://elsewhere.example/ed.png";
    OpenSocialTab();
    Step();
    Settle();
    auto rows = Rows(PlayerListType::YourTurn);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Look(*rows[0]).PlayerImage->sprite, "avatars/opponent_03.png");
    // The loaded picture is kept with the player, not just in the row; a failed one leaves
    // ProfilePic empty and the row on its placeholder.
    EXPECT_EQ(pictured->GetOtherPlayer()->ProfilePic, "avatars/opponent_03.png");
    EXPECT_EQ(Look(*rows[1]).PlayerImage->sprite, "no_profile");
    EXPECT_FALSE(elsewhere->GetOtherPlayer()->ProfilePic);
    EXPECT_TRUE(log.Contains("[StreamingAssets] Error downloading image"));

    // Built again, a loaded picture shows at once.
    Menu().PopulatePlayerLists(Profile().GetGames());
    // No step runs between building the lists and this check, so the picture comes from what the
    // player already holds and not from a new download.
    EXPECT_EQ(Look(*Rows(PlayerListType::YourTurn)[0]).PlayerImage->sprite,
              "avatars/opponent_03.png");
}

TEST_F(SocialMenu, DamagedStoredGamesAreRepairedOrKeptPlayableAndNeverStopTheMenu) {
    const Value bob(SocialBotUser::Make("Bob", "", 0, 0, 3, 0).SaveToDictionary());
    const Value me(ValueMap{{"id", "me"}});
    // Builds one round in its stored form with the score list as given, so that a case can pass a
    // list of the wrong length.
    auto round = [](Value scores) {
        return Value(ValueMap{{"uniqueId", "r"},
                              {"locale", "san_francisco"},
                              {"numCards", 2},
                              {"scores", std::move(scores)},
                              {"actionTimes", Value(ValueList{Value(1'999'999'000)})}});
    };
    auto match = [](ValueList rounds) {
        return Value(ValueMap{{"rounds", Value(std::move(rounds))}});
    };
    const Value played(ValueList{Value(300), Value(200)});
    struct Case {
        const char* name;
        ValueMap data;
        bool listed;
    };
    // Whatever the damage, a game with two players is kept and ends with three rounds, even where
    // currentMatch is the number 4. The game without an opponent is dropped.
    const std::vector<Case> cases{
        {"one round only",
         {{"player1", me}, {"player2", bob}, {"currentMatch", match({round(played)})}},
         true},
        {"odd score lists",
         {{"player1", me},
          {"player2", bob},
          {"currentMatch", match({round(Value(ValueList{Value(5), Value(6), Value(7)})),
                                  round(Value(ValueList{Value(9)})), round(Value(ValueList{}))})}},
         true},
        {"players nobody knows",
         {{"player1", Value(ValueMap{{"id", "stranger"}})},
          {"player2", Value(ValueMap{{"id", "other"}})},
          {"currentMatch", match({round(played)})}},
         true},
        {"a complete match",
         {{"player1", me},
          {"player2", bob},
          {"activePlayer", 0},
          {"currentMatch", match({round(played), round(played), round(played)})}},
         true},
        {"a damaged match", {{"player1", me}, {"player2", bob}, {"currentMatch", Value(4)}}, true},
        {"no opponent", {{"player1", me}, {"currentMatch", match({round(played)})}}, false},
    };
    // The pointers into cases hold because that vector is const and does not grow.
    std::vector<std::pair<const Case*, std::shared_ptr<Game>>> games;
    int id = 0;
    for (const Case& c : cases) {
        // Each case has an id of its own, damaged1 to damaged6; with a shared id,
        // UpdateOrCreateObject could update the object of an earlier case.
        ValueMap wire = Testing::WireObject("Game", "damaged" + std::to_string(++id), c.data);
        auto loaded =
            std::dynamic_pointer_cast<Game>(ObjectBase::UpdateOrCreateObject(Value(wire)));
        ASSERT_NE(loaded, nullptr) << c.name;
        Profile().AddGame(loaded);
        games.emplace_back(&c, loaded);
    }
    Open();
    for (const auto& [c, loaded] : games) {
        SCOPED_TRACE(c->name);
        const auto& listed = Profile().GetGames();
        // Compares pointers, so a repaired game has to be the same object that was loaded and not
        // a copy put in its place.
        EXPECT_EQ(std::find(listed.begin(), listed.end(), loaded) != listed.end(), c->listed);
        if (!c->listed) continue;
        EXPECT_EQ(loaded->CurrentMatch.Rounds.size(), 3u);
        // Its turn can be played: a round starts on it.
        if (loaded->GetCurrentPlayerIsActive()) {
            // Tried only where the player is next. A round of two cards is started on the repaired
            // game, and the index must not be negative, so there is a round left to play.
            game->Controller().NewGame(2, loaded);
            EXPECT_EQ(game->Controller().CurrentGame, loaded);
            EXPECT_GE(loaded->GetRoundToBePlayedIndex(), 0);
        }
    }
    // Six games went in and one was dropped, so the three lists together have five rows; a game
    // left out or listed twice changes the sum.
    size_t rows = 0;
    for (auto type :
         {PlayerListType::YourTurn, PlayerListType::TheirTurn, PlayerListType::Completed})
        rows += Rows(type).size();
    EXPECT_EQ(rows, 5u);
}

}  // namespace
}  // namespace Kestrix
