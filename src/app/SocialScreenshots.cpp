// kestrix-social-screenshots: writes the pictures of social play that the README
// shows — the match list with games in each state (and without any), the
// head-to-head screen mid-match and after a complete match, a social round and its
// results — for
// the phone and the tablet layout. No display is needed (SDL draws offscreen with its
// software renderer).
//
//   kestrix-social-screenshots [--out DIR] [--language CODE] [--phone | --tablet] [--only NAME]
//                              [--seed S]
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/ScreenshotRig.h"
#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "backend/Session.h"
#include "gamedata/GameDataManager.h"
#include "gamedata/SimpleRecords.h"
#include "platform/Audio.h"
#include "platform/Clock.h"
#include "profile/AppUser.h"
#include "profile/ObjectBase.h"
#include "profile/UserData.h"
#include "round/BingoCard.h"
#include "round/BingoCardSlot.h"
#include "social/Game.h"
#include "ui/MainMenu.h"
#include "ui/ScreenManager.h"
#include "ui/SocialMenu.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

using ScreenshotRig::FRAME;
constexpr int32_t NP = Round::NOT_PLAYED;
using Scores = std::array<std::array<int32_t, 2>, 3>;

struct Shot {
    std::string name;
    std::function<void(WindowGame&)> show;
};

using ScreenshotRig::Frames;

// The signed-in player, Ada Lovelace.
void SignIn() {
    ValueMap wire{
        {"id", "me"},
        {"className", AppUser::CLASS_NAME},
        {"data", Value(ValueMap())},
        {"internal", Value(ValueMap{{"user", Value(ValueMap{{"first_name", "Ada"},
                                                            {"last_name", "Lovelace"}})}})},
        {"version", 1}};
    auto me = std::dynamic_pointer_cast<AppUser>(ObjectBase::UpdateOrCreateObject(Value(wire)));
    Session::CurrentUser = me;
    Global::SetAppUser(me);
}

// A game against the simulated opponent `detail` (a "SocialBotDetails" key), its
// current match at `scores`, its last action `secondsAgo` back.
std::shared_ptr<Game> MakeGame(const std::string& detail, Scores scores, int64_t secondsAgo,
                               int oldMatchesWon = 0, int oldMatchesLost = 0) {
    const auto* details = GameDataManager::GetSocialBotDetails();
    const auto* found = details ? details->Find(detail) : nullptr;
    SocialBotUser opponent = found ? SocialBotUser::Make((*found)->Name, (*found)->Url, 0, 0, 14, 2)
                                   : SocialBotUser::Make(detail, "", 0, 0, 14, 2);
    auto game = Game::Create(opponent);
    const int64_t at = DateUtil::GetUTCTimeStampInSeconds() - secondsAgo;
    for (int i = 0; i < oldMatchesWon + oldMatchesLost; ++i) {
        for (Round& round : game->CurrentMatch.Rounds) {
            round.Scores = i < oldMatchesWon ? std::array<int32_t, 2>{31200, 30100}
                                             : std::array<int32_t, 2>{29800, 32400};
            round.ActionTimes = {at - 86400, at - 86400};
            round.HasSeenOutcome = {true, true};
        }
        game->StartNextMatch();
    }
    int recorded = 0;
    for (size_t i = 0; i < 3; ++i) {
        Round& round = game->CurrentMatch.Rounds[i];
        round.Scores = scores[i];
        for (size_t side = 0; side < 2; ++side) {
            if (round.Scores[side] != NP) {
                round.ActionTimes[side] = at;
                ++recorded;
            }
        }
    }
    game->ActivePlayer = game->IsMatchComplete() ? Game::BOTH_PLAYERS : recorded % 2;
    return game;
}

// The main menu on its social tab, listing `games`.
SubMenu_Social& ShowMenu(WindowGame& game, const std::vector<std::shared_ptr<Game>>& games) {
    game.ShowMainMenu();
    Frames(game, 1.5f);
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Social);
    Frames(game, 1.0f);  // the sub-menus slide
    SubMenu_Social& menu = *game.scene.Root().GetComponentsInChildren<SubMenu_Social>().front();
    // No backend here: its refresh is not waited for; the lists are filled with the
    // games as they stand.
    while (game.dialogs.OpenCount() > 0) game.dialogs.CloseDialog();
    for (const auto& listed : games) Global::CurrentUserData().AddGame(listed);
    menu.PopulatePlayerLists(games);
    if (MainMenu* main = menu.Menu()) main->UpdateNumActiveGames(false);
    Frames(game, 0.5f);  // the pictures arrive
    return menu;
}

void ShowVs(WindowGame& game, std::shared_ptr<Game> social) {
    auto* vs = dynamic_cast<SocialVsScreen*>(
        game.screens.ShowScreen(KestrixScreenType::SocialVs, TransitionSlideDirection::FromRight));
    if (vs) vs->Populate(std::move(social));
    Frames(game, 2.5f);  // the fade, the header's slide, the pictures
}

// Games in each state: two waiting for the player (one new, one with a complete
// match), two for the opponent, one resigned.
std::vector<std::shared_ptr<Game>> ListedGames() {
    auto resigned = MakeGame("opponent_07", {{{30400, 29100}, {NP, NP}, {NP, NP}}}, 3 * 86400);
    resigned->ResignFromGame(nullptr);
    return {MakeGame("opponent_02", {{{NP, NP}, {NP, NP}, {NP, NP}}}, 0),
            MakeGame("opponent_09", {{{32300, 30950}, {31900, 32120}, {30800, 29770}}}, 5 * 3600),
            MakeGame("opponent_01", {{{30750, NP}, {NP, NP}, {NP, NP}}}, 12 * 60),
            MakeGame("opponent_12", {{{31400, 29900}, {32000, NP}, {NP, NP}}}, 26 * 3600),
            resigned};
}

std::vector<Shot> Shots() {
    return {
        {"social_match_list", [](WindowGame& g) { ShowMenu(g, ListedGames()); }},
        {"social_match_list_scrolled",
         [](WindowGame& g) {
             SubMenu_Social& menu = ShowMenu(g, ListedGames());
             menu.ScrollView->ScrollBy(10000);  // the finger drags the list to its end
             Frames(g, FRAME);
         }},
        {"social_match_list_empty", [](WindowGame& g) { ShowMenu(g, {}); }},
        {"social_head_to_head",
         [](WindowGame& g) {
             ShowVs(g,
                    MakeGame("opponent_05", {{{31200, 4210}, {28760, NP}, {NP, NP}}}, 600, 2, 1));
         }},
        {"social_head_to_head_complete",
         [](WindowGame& g) {
             ShowVs(g, MakeGame("opponent_09", {{{32300, 30950}, {31900, 32120}, {30800, 29770}}},
                                60));
         }},
        {"social_results",
         [](WindowGame& g) {
             auto social =
                 MakeGame("opponent_05", {{{31200, 4210}, {28760, NP}, {NP, NP}}}, 0, 2, 1);
             g.Controller().NewGame(2, social);
             g.screens.ShowScreen(KestrixScreenType::PostGame, TransitionSlideDirection::FromLeft);
             Frames(g, 7.0f);  // the score panel, then the social panel slides in
         }},
        {"social_round",
         [](WindowGame& g) {
             auto social = MakeGame("opponent_05", {{{31200, 4210}, {NP, NP}, {NP, NP}}}, 600);
             Global::CurrentUserData().SetSeenFlag("card_wheel_tutorial_dialog");
             int called = 0;
             Subscription balls =
                 g.Controller().NumberChanged.Subscribe([&called](int n) { called = n; });
             g.Controller().NewGame(2, social);
             g.screens.ShowScreen(KestrixScreenType::Game, TransitionSlideDirection::FromRight);
             Frames(g, 4.5f);  // the slide, "Ready", "Go" and the first ball
             // A few balls daubed on the card in view, as a player's finger does.
             for (int i = 0; i < 10; ++i) {
                 bool daubed = false;
                 for (BingoCard* card : g.Controller().AllCards()) {
                     BingoCardSlot* slot = card->Contains(called);
                     if (slot && slot->GetNode().ActiveInHierarchy() && !slot->IsFilled())
                         daubed = g.scene.TapNode(slot->GetNode());
                 }
                 if (!daubed && g.Screen().NextBallButton)
                     g.scene.TapNode(*g.Screen().NextBallButton.Get());
                 Frames(g, 1.0f);
             }
         }},
    };
}

bool Shoot(const ScreenshotRig::Args& args, const ScreenshotRig::Layout& layout) {
    for (const Shot& shot : Shots()) {
        if (!args.Wants(shot.name)) continue;
        auto owned = ScreenshotRig::NewGame(args, layout);
        WindowGame& game = *owned;
        ObjectBase::RegisterClasses();
        SignIn();
        Game::ResetClassState();
        Frames(game, 0.5f);
        shot.show(game);
        if (!ScreenshotRig::Save(args, layout, game, shot.name)) return false;
        Session::Reset();
    }
    return true;
}

}  // namespace
}  // namespace Kestrix

int main(int argc, char** argv) {
    return Kestrix::ScreenshotRig::Main("kestrix-social-screenshots", argc, argv, Kestrix::Shoot);
}
