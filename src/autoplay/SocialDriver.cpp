/*
 * Steers a social turn by polling the interface: a step taps a widget, then runs frames through
 * Career::RunUntil until the expected screen, dialog or idle backend is seen. The calls go
 * OpenSocialMenu, EnterTurn, FinishTurn, because EnterTurn refuses to work without the sub-menu on
 * show and FinishTurn starts from a round's results. Career and game are held by reference and
 * must outlive the driver. The private waits drop the error text RunUntil gives them, and the
 * public methods put their own in its place.
 */
#include "autoplay/SocialDriver.h"

#include "autoplay/Career.h"
#include "autoplay/MenuDriver.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "ui/DialogScreen.h"
#include "ui/MainMenu.h"
#include "ui/SocialMenu.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
SocialDriver::SocialDriver(Career& career) : _career(career), _game(career.Game()) {}

bool SocialDriver::WaitFor(KestrixScreenType screen) {
    std::string error;
    return _career.RunUntil(
        [&] {
            // The predicate acts as well as tests: a reminder that opens during the wait is
            // dismissed here, and the wait goes on. The screen counts only once its transition is
            // over.
            AnswerReminders();
            return _game.screens.CurrentScreenType() == screen && !_game.screens.Transitioning();
        },
        error);
}

bool SocialDriver::WaitForDialog(DialogScreenType type) {
    std::string error;
    const bool shown = _career.RunUntil(
        [&] {
            // Only the topmost dialog is looked at, and nothing is dismissed here: another dialog
            // on top keeps this wait going until it closes or the time runs out.
            DialogScreen* top = _game.dialogs.GetActiveDialog();
            return top && top->Type == type;
        },
        error);
    if (shown) _game.platform.Advance(0.5f);  // its panel pops in
    return shown;
}

bool SocialDriver::WaitUntilSettled() {
    std::string error;
    return _career.RunUntil(
        [&] {
            // For the loading dialog AnswerDialog does nothing, but the test below still sees it
            // open, so the wait lasts until it has gone and the transactions are idle.
            AnswerDialog();  // a popup in the way; the loading dialog closes by itself
            return !_game.dialogs.GetActiveDialog() && Career::TransactionsIdle();
        },
        error);
}

void SocialDriver::AnswerReminders() {
    DialogScreen* top = _game.dialogs.GetActiveDialog();
    // Other dialogs are left alone, since WaitFor runs this while a dialog that belongs to the
    // flow may be open.
    if (!top ||
        (top->Type != DialogScreenType::NoPowerups && top->Type != DialogScreenType::NoKeys))
        return;
    _game.platform.Advance(0.5f);
    _game.Tap(top->ButtonNode(KestrixButtonType::DialogCancel));
}

// True means that a dialog was handled, so callers can loop until it returns false; a loading
// dialog counts as none.
bool SocialDriver::AnswerDialog() {
    DialogScreen* top = _game.dialogs.GetActiveDialog();
    if (!top || top->Type == DialogScreenType::Loading) return false;
    _game.platform.Advance(0.4f);  // its panel pops in
    // Dismissed rather than followed: a popup's offer leads away from the social menu.
    for (auto type : {KestrixButtonType::DialogClose, KestrixButtonType::DialogCancel,
                      KestrixButtonType::DialogAccept}) {
        // A button that cannot be tapped makes the loop try the next one, so accept is used only
        // when neither close nor cancel took the tap.
        if (_game.Tap(top->ButtonNode(type))) return true;
    }
    // None of the three buttons took a tap, so the dialog is closed through its manager; otherwise
    // a caller looping on this method would meet it again.
    _game.dialogs.CloseDialog();
    return true;
}

SubMenu_Social* SocialDriver::OpenSocialMenu(std::string& error) {
    if (_game.screens.CurrentScreenType() != KestrixScreenType::MainMenu)
        _game.screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
    if (!WaitFor(KestrixScreenType::MainMenu) || !WaitUntilSettled()) {
        error = "the main menu did not come";
        return nullptr;
    }
    while (AnswerDialog()) _game.platform.Advance(0.5f);  // the menu's popups
    MainMenu* main = _game.FindFirst<MainMenu>();
    SubMenu_Social* menu = _game.FindFirst<SubMenu_Social>();
    if (!main || !menu) {
        error = "the main menu has no social sub-menu";
        return nullptr;
    }
    // Either branch leads to a refresh: entering the tab brings one by itself, but a tab that is
    // already active needs its refresh button.
    if (main->ActiveSubMenu() != MainMenuSelect::Social) {
        _game.Tap(main->GetNode().Find("Tabs/Tab_social"));  // activating it refreshes it
    } else {
        _game.Tap(menu->GetNode().FindDescendant("RefreshButton"));
    }
    _game.platform.Advance(1);  // the sub-menus slide
    // Active() is read after the wait because popups are answered during it, and the sub-menu must
    // still be the one on show.
    if (!WaitUntilSettled() || !menu->Active()) {
        error = "the social menu's refresh did not finish";
        return nullptr;
    }
    return menu;
}

std::shared_ptr<Game> SocialDriver::EnterTurn(bool newGame, std::string& error) {
    SubMenu_Social* menu = _game.FindFirst<SubMenu_Social>();
    if (!menu || !menu->GetNode().ActiveInHierarchy()) {
        error = "the social menu is not open";
        return nullptr;
    }
    if (newGame) {
        // The dialog is waited for only if the button took the tap; both failures give the same
        // error.
        if (!_game.Tap(menu->NewGameButton.Get()) ||
            !WaitForDialog(DialogScreenType::NewSocialGame)) {
            error = "no opponent was found for a new game";
            return nullptr;
        }
        _game.Tap(_game.dialogs.GetActiveDialog()->ButtonNode(KestrixButtonType::DialogAccept));
    } else {
        PlayerList* mine = menu->ListOf(PlayerListType::YourTurn);
        // A missing list becomes an empty one, so both end in the same error. The empty test must
        // come before back(), which is undefined on an empty vector. With rows C, B, A from newest
        // to oldest, back() gives A.
        auto rows = mine ? mine->Buttons() : std::vector<PlayerListButton*>{};
        // The game waiting longest: the list shows the newest first.
        if (rows.empty() || !_game.Tap(rows.back()->ActiveButton())) {
            error = "no game is waiting for the player";
            return nullptr;
        }
        if (!WaitFor(KestrixScreenType::SocialVs)) {
            error = "the head-to-head screen did not come";
            return nullptr;
        }
        SocialVsScreen* vs = _game.FindFirst<SocialVsScreen>();
        SocialStatsPanel* stats = vs ? vs->SocialStats.Get() : nullptr;
        // The play-now button of a complete match is tried only when the ordinary one did not take
        // the tap; a missing panel skips both.
        const bool tapped = stats && (_game.Tap(stats->PlayNowButton.Get()) ||
                                      _game.Tap(stats->PlayNowButtonComplete.Get()));
        if (!tapped) {
            error = "the head-to-head screen offers no turn";
            return nullptr;
        }
    }
    // Both paths meet here. This wait also answers the reminders about missing power-ups or keys
    // that would hold the round back.
    if (!WaitFor(KestrixScreenType::Game)) {
        error = "the social round did not start";
        return nullptr;
    }
    return _game.Controller().CurrentGame;
}

bool SocialDriver::FinishTurn(std::string& error) {
    MenuDriver results(_game);
    if (!results.FinishResults(error)) return false;
    if (!WaitUntilSettled()) {
        // The wait fails either on an open dialog or on unfinished transactions, so a dialog still
        // standing is named as the cause and otherwise the storing is.
        DialogScreen* top = _game.dialogs.GetActiveDialog();
        error = top ? std::string("a dialog stayed open after the round: ") + ToString(top->Type)
                    : "the round's results were not stored";
        return false;
    }
    return true;
}

}  // namespace Kestrix
