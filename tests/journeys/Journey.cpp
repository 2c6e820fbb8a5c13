/*
 * Drives the game towards a stop by repeating one question and one action. GoTo asks At whether
 * the stop is reached and, if not, lets Step pick the next action for whatever is in front: a
 * dialog first, then the round, the results, the versus screen or the main menu. No route is
 * stored; the action is worked out afresh from the live scene, so a journey can begin in the
 * middle of anything. At and the step methods must agree on what a place looks like, or GoTo runs
 * until its time is up.
 */
#include "Journey.h"

#include <SDL.h>

#include <array>

#include "app/window/WindowGame.h"
#include "backend/Global.h"
#include "economy/MainMenuGetChipsButton.h"
#include "economy/SubMenu_Shop.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"
#include "ui/MainMenu.h"
#include "ui/SocialMenu.h"
#include "ui/SocialVsScreen.h"
#include "ui/SubMenu_Settings.h"

namespace Kestrix::Testing {
namespace {

// A new Stop needs a row here and a higher count. Too many rows do not compile, but too few leave
// a row with a null name, which StopNamed would then compare with a string.
constexpr std::array<std::pair<Stop, const char*>, 13> STOP_NAMES = {{
    {Stop::Consent, "consent"},
    {Stop::Tutorial, "tutorial"},
    {Stop::TutorialResults, "tutorial_results"},
    {Stop::MainMenu, "main_menu"},
    {Stop::CardSelection, "card_selection"},
    {Stop::SoloRound, "solo_round"},
    {Stop::Results, "results"},
    {Stop::Shop, "shop"},
    {Stop::SlotMachine, "slot_machine"},
    {Stop::Settings, "settings"},
    {Stop::SocialMenu, "social_menu"},
    {Stop::VersusRound, "versus_round"},
    {Stop::VersusTurn, "versus_turn"},
}};

// The kind of round the controller is playing, as a stop.
std::optional<Stop> RoundKind(const GameController& controller) {
    if (!controller.IsPlaying()) return std::nullopt;
    // The tutorial is asked first, so its round counts as Tutorial whether or not CurrentGame is
    // set. Of the other rounds, one with a game attached is a versus round.
    if (controller.CurrentTutorial()) return Stop::Tutorial;
    return controller.CurrentGame ? Stop::VersusRound : Stop::SoloRound;
}

}  // namespace

const char* ToString(Stop stop) {
    for (const auto& [s, name] : STOP_NAMES)
        if (s == stop) return name;
    return "?";
}

// The match is exact, case included: "shop" gives Stop::Shop, "Shop" gives nullopt.
std::optional<Stop> StopNamed(const std::string& name) {
    for (const auto& [s, n] : STOP_NAMES)
        if (name == n) return s;
    return std::nullopt;
}

// A dialog that is active but not yet shown also gives None, so None alone does not mean that
// nothing is coming up.
DialogScreenType Journey::OpenDialog() const {
    DialogScreen* top = _game.Game().dialogs.GetActiveDialog();
    return top && top->Shown() ? top->Type : DialogScreenType::None;
}

bool Journey::Tap(const Node* node) {
    // Null is accepted so that callers can pass a lookup's result straight in and, on false, try
    // the next button.
    if (!node || !node->ActiveInHierarchy()) return false;
    _game.Player().Click(*node);
    return true;
}

bool Journey::At(Stop stop) const {
    WindowGame& game = _game.Game();
    const bool settled = !game.screens.Transitioning();
    const DialogScreenType dialog = OpenDialog();
    switch (stop) {
        // The two dialog stops are judged by the shown dialog alone, even while the screens are
        // still changing.
        case Stop::Consent:
            return dialog == DialogScreenType::AnalyticsConsent;
        case Stop::SlotMachine:
            return dialog == DialogScreenType::SpinForChips;
        // RoundKind has no VersusTurn to return, so this stop is compared with VersusRound. How
        // the round was entered is not checked: in a versus round both stops hold.
        case Stop::VersusTurn:
            return settled && game.screens.CurrentScreenType() == KestrixScreenType::Game &&
                   RoundKind(game.Controller()) == Stop::VersusRound;
        case Stop::Tutorial:
        case Stop::SoloRound:
        case Stop::VersusRound:
            return settled && game.screens.CurrentScreenType() == KestrixScreenType::Game &&
                   RoundKind(game.Controller()) == stop;
        // Both results stops hold on the same condition. Waiting for the intro to finish keeps
        // GoTo from arriving while the results are still being presented.
        case Stop::TutorialResults:
        case Stop::Results: {
            PostGame* results = Scene::FindFirst<PostGame>();
            PostGameContent* shown = results ? results->ShownContent() : nullptr;
            return settled && game.screens.CurrentScreenType() == KestrixScreenType::PostGame &&
                   shown && shown->IntroFinished();
        }
        default:
            break;
    }
    // The remaining stops are pages of the main menu with nothing over them. GetActiveDialog is
    // asked besides OpenDialog because a dialog on its way in still reads as None there.
    if (!settled || game.screens.CurrentScreenType() != KestrixScreenType::MainMenu ||
        dialog != DialogScreenType::None || game.dialogs.GetActiveDialog())
        return false;
    MainMenu* menu = Scene::FindFirst<MainMenu>();
    if (!menu->Interactable()) return false;  // its sub-menus still sliding
    const MainMenuSelect shown = menu->ActiveSubMenu();
    switch (stop) {
        case Stop::MainMenu:
            return shown == MainMenuSelect::Solo;
        case Stop::CardSelection:
            return shown == MainMenuSelect::Solo_SelectCard;
        case Stop::Shop:
            return shown == MainMenuSelect::Shop;
        case Stop::Settings:
            return shown == MainMenuSelect::Settings;
        case Stop::SocialMenu:
            // The match list counts as reached only once no transaction is queued or running.
            return shown == MainMenuSelect::Social && JourneyGame::TransactionsIdle();
        default:
            return false;
    }
}

std::string Journey::Where() const {
    WindowGame& game = _game.Game();
    std::string where =
        "screen " + std::to_string(static_cast<int>(game.screens.CurrentScreenType()));
    // Unlike OpenDialog, this names a dialog that is not shown yet and marks it "(coming)", which
    // helps to explain a journey stuck behind one.
    if (DialogScreen* top = game.dialogs.GetActiveDialog())
        where += ", dialog " + std::string(ToString(top->Type)) + (top->Shown() ? "" : " (coming)");
    if (MainMenu* menu = Scene::FindFirst<MainMenu>(); menu && menu->GetNode().ActiveInHierarchy())
        where += ", sub-menu " + std::string(ToString(menu->ActiveSubMenu()));
    if (SubMenu_Social* social = Scene::FindFirst<SubMenu_Social>(); social && social->Visible()) {
        where += ", games listed";
        // Counts follow in this fixed order, and a missing list counts as 0: two games on your
        // turn, none on theirs and five completed read "games listed 2 0 5".
        for (auto type :
             {PlayerListType::YourTurn, PlayerListType::TheirTurn, PlayerListType::Completed}) {
            PlayerList* list = social->ListOf(type);
            where += " " + std::to_string(list ? list->Buttons().size() : 0);
        }
    }
    const GameController& controller = game.Controller();
    if (controller.HasStarted())
        where += controller.IsPlaying() ? ", a round playing" : ", a round not playing";
    return where;
}

std::string Journey::Arrival(float seconds) {
    std::string place;
    WindowGame& game = _game.Game();
    // The checks run in order and a later match overwrites an earlier one. No action is taken
    // here, so the start is seen as it led, without the player's help.
    _game.RunUntil(
        [&] {
            const DialogScreenType dialog = OpenDialog();
            if (dialog == DialogScreenType::AnalyticsConsent) place = "consent";
            if (dialog == DialogScreenType::TutorialWelcome) place = "welcome";
            if (At(Stop::Tutorial)) place = "tutorial";
            // The menu screen alone is not enough: the user data must be loaded too, so callers
            // can read the profile afterwards.
            if (game.screens.CurrentScreenType() == KestrixScreenType::MainMenu &&
                !game.screens.Transitioning() && Global::CurrentUserData().IsDataLoaded())
                place = "main_menu";
            return !place.empty();
        },
        seconds);
    return place.empty() ? "nowhere (" + Where() + ")" : place;
}

bool Journey::GoTo(Stop stop, float seconds) {
    // Starts at zero so that the first check may act at once.
    float wait = 0;
    const bool arrived = _game.RunUntil(
        [&] {
            if (At(stop)) return true;
            // The pause is renewed only after an action that was carried out. When Step returns
            // false the wait stays at or below zero, so the step is tried again at the next check
            // and not a PACE later.
            if ((wait -= WindowPlayer::FRAME) <= 0 && Step(stop)) wait = PACE;
            return false;
        },
        seconds);
    if (!arrived) failure = std::string("did not reach ") + ToString(stop) + ": " + Where();
    return arrived;
}

bool Journey::Dismiss(DialogScreen& dialog) {
    // Order matters: the first button that is shown gets the click, so accepting is the last
    // resort and happens only when there is no other way out.
    for (auto type : {KestrixButtonType::DialogClose, KestrixButtonType::DialogCancel,
                      KestrixButtonType::DialogDestructive, KestrixButtonType::DialogAccept}) {
        if (Tap(dialog.ButtonNode(type))) return true;
    }
    return false;
}

bool Journey::StepInDialog(DialogScreen& dialog) {
    using T = DialogScreenType;
    switch (dialog.Type) {
        case T::Loading:
        case T::CreatingGame:
            return false;  // they close by themselves
        // These are accepted because the way on leads through them; dismissing the new game dialog
        // would undo the step towards VersusRound.
        case T::AnalyticsConsent:
        case T::TutorialWelcome:
        case T::NewSocialGame:
            return Tap(dialog.ButtonNode(KestrixButtonType::DialogAccept));
        default:
            break;
    }
    // In a round and on the results the player answers what is asked.
    const KestrixScreenType screen = _game.Game().screens.CurrentScreenType();
    if (screen == KestrixScreenType::PostGame) return _game.Player().ActOnResults();
    if (screen == KestrixScreenType::Game) return _game.Player().AnswerDialog();
    return Dismiss(dialog);
}

bool Journey::Step(Stop stop) {
    WindowGame& game = _game.Game();
    if (game.screens.Transitioning()) return false;
    // A dialog is dealt with before the screen under it. While it is coming or closing nothing is
    // done, since a click then could miss it.
    if (DialogScreen* top = game.dialogs.GetActiveDialog())
        return top->Shown() && !top->Closing() && StepInDialog(*top);
    switch (game.screens.CurrentScreenType()) {
        case KestrixScreenType::Game:
            return _game.Player().ActInRound();
        case KestrixScreenType::PostGame:
            return _game.Player().ActOnResults();
        case KestrixScreenType::SocialVs: {
            SocialVsScreen* vs = Scene::FindFirst<SocialVsScreen>();
            SocialStatsPanel* stats = vs ? vs->SocialStats.Get() : nullptr;
            // Only the versus stops play on from here; PlayNowButtonComplete is tried when
            // PlayNowButton cannot be tapped. For other stops, or with neither button shown, the
            // back key leaves the screen.
            if ((stop == Stop::VersusRound || stop == Stop::VersusTurn) && stats &&
                (Tap(stats->PlayNowButton.Get()) || Tap(stats->PlayNowButtonComplete.Get())))
                return true;
            _game.Player().Key(SDLK_ESCAPE);
            return true;
        }
        case KestrixScreenType::MainMenu:
            return StepOnMainMenu(stop);
        default:
            return false;
    }
}

bool Journey::StepOnMainMenu(Stop stop) {
    WindowGame& game = _game.Game();
    MainMenu* menu = Scene::FindFirst<MainMenu>();
    // Acting while sub-menus slide or a transaction is pending could hit a page about to change,
    // so the step waits.
    if (!menu || !menu->Interactable() || !JourneyGame::TransactionsIdle()) return false;
    const MainMenuSelect shown = menu->ActiveSubMenu();
    auto tab = [&](const char* name) { return Tap(menu->GetNode().FindDescendant(name)); };
    switch (stop) {
        case Stop::Shop:
            return tab("Tab_shop");
        case Stop::SocialMenu:
            return tab("Tab_social");
        // Takes several steps: the first opens the social tab, a later one taps the new game
        // button, and StepInDialog then accepts the dialog that asks about it.
        case Stop::VersusRound:
            if (shown != MainMenuSelect::Social) return tab("Tab_social");
            return Tap(Scene::FindFirst<SubMenu_Social>()->NewGameButton.Get());
        case Stop::VersusTurn: {
            if (shown != MainMenuSelect::Social) return tab("Tab_social");
            // The game waiting longest: the list shows the newest first.
            PlayerList* mine = Scene::FindFirst<SubMenu_Social>()->ListOf(PlayerListType::YourTurn);
            auto rows = mine ? mine->Buttons() : std::vector<PlayerListButton*>{};
            // With no game on the player's turn there is nothing to tap, so this stays false and
            // GoTo ends at its time limit unless a row appears.
            return !rows.empty() && Tap(rows.back()->ActiveButton());
        }
        case Stop::Settings:
            // Both taps belong to one step. If the options dialog were left open for the next one,
            // Step would hand it to StepInDialog, which dismisses it on the main menu.
            if (shown == MainMenuSelect::Solo) {
                Tap(menu->GetNode().FindDescendant("OptionsButton"));
                _game.Wait(0.6f);  // the dialog pops in
                auto* options = dynamic_cast<OptionsDialogScreen*>(game.dialogs.GetActiveDialog());
                return options && Tap(options->SettingsButtonText->GetNode().Parent());
            }
            break;
        case Stop::SlotMachine:
            if (shown == MainMenuSelect::Solo) {
                auto buttons = game.scene.Root().GetComponentsInChildren<MainMenuGetChipsButton>();
                // Several buttons may exist in the tree; the first that is shown takes the click.
                for (MainMenuGetChipsButton* button : buttons)
                    if (button->Press && Tap(&button->Press->GetNode())) return true;
            }
            break;
        case Stop::CardSelection:
        case Stop::SoloRound:
        case Stop::Results:
            // The three stops share a path: tap the city's card, then the first card button.
            // CardSelection ends after the first tap, while Results goes on because Step plays the
            // round once it has begun.
            if (shown == MainMenuSelect::Solo) {
                SubMenu_Solo& carousel = *Scene::FindFirst<SubMenu_Solo>();
                return Tap(carousel.IncomingContainer()->Find("Card"));
            }
            if (shown == MainMenuSelect::Solo_SelectCard && stop != Stop::CardSelection) {
                SelectCardButton* one = Scene::FindFirst<SubMenu_Solo_SelectCard>()->CardButton(0);
                return one && Tap(&one->GetNode());
            }
            break;
        // Stops without a case, such as MainMenu, and cases that broke off because another page is
        // shown go on below, which leads back towards the cities.
        default:
            break;
    }
    // The tabs' own pages are left by the solo tab (the back key there offers to quit).
    if (shown == MainMenuSelect::Solo || shown == MainMenuSelect::Shop ||
        shown == MainMenuSelect::Social)
        return tab("Tab_solo");
    // Back to the cities: the card selection's own back button, else the back key.
    if (shown == MainMenuSelect::Solo_SelectCard &&
        Tap(Scene::FindFirst<SubMenu_Solo_SelectCard>()->GetNode().FindDescendant("BackButton")))
        return true;
    // Reports an action whatever the key did, so GoTo waits a PACE before looking for the next
    // one.
    _game.Player().Key(SDLK_ESCAPE);
    return true;
}

}  // namespace Kestrix::Testing
