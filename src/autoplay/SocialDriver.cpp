#include "autoplay/SocialDriver.h"

#include "autoplay/Career.h"
#include "round/GameController.h"
#include "social/Game.h"
#include "ui/DialogScreen.h"
#include "ui/SocialMenu.h"
#include "ui/SocialTemplates.h"
#include "ui/SocialVsScreen.h"

namespace Kestrix {
namespace {

template <class T>
T* FindFirst(HeadlessGame& game) {
    auto found = game.platform.scene.Root().GetComponentsInChildren<T>();
    return found.empty() ? nullptr : found.front();
}

}  // namespace

bool SocialDriver::Tap(const Node* node) {
    return node && node->ActiveInHierarchy() && _game.platform.scene.TapNode(*node);
}

SocialDriver::SocialDriver(Career& career) : _career(career), _game(career.Game()) {}

bool SocialDriver::WaitFor(KestrixScreenType screen) {
    std::string error;
    return _career.RunUntil(
        [&] {
            AnswerReminders();
            return _game.screens.CurrentScreenType() == screen && !_game.screens.Transitioning();
        },
        error);
}

bool SocialDriver::WaitForDialog(DialogScreenType type) {
    std::string error;
    const bool shown = _career.RunUntil(
        [&] {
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
        [&] { return !_game.dialogs.GetActiveDialog() && Career::TransactionsIdle(); }, error);
}

void SocialDriver::AnswerReminders() {
    DialogScreen* top = _game.dialogs.GetActiveDialog();
    if (!top ||
        (top->Type != DialogScreenType::NoPowerups && top->Type != DialogScreenType::NoKeys))
        return;
    _game.platform.Advance(0.5f);
    Tap(top->ButtonNode(KestrixButtonType::DialogCancel));
}

SubMenu_Social* SocialDriver::OpenSocialMenu(std::string& error) {
    SubMenu_Social* menu = FindFirst<SubMenu_Social>(_game);
    if (!menu) {
        // The sub-menu over whatever screen stands, until the main menu holds it.
        auto node = SocialTemplates::BuildSocialSubMenu(_game.platform.device.IsTablet());
        node->SetDrawOrder(100);
        menu = node->GetComponent<SubMenu_Social>();
        _game.platform.scene.Root().AddChild(std::move(node));
    }
    // Until the main menu holds the sub-menu: the round's screen goes (the next round
    // comes in afresh) and the arrival that a main menu announces is announced.
    if (_game.screens.CurrentScreenType() != KestrixScreenType::Intro) {
        _game.screens.ShowScreen(KestrixScreenType::Intro, TransitionSlideDirection::FromLeft);
        WaitFor(KestrixScreenType::Intro);
    }
    menu->GetNode().SetActive(true);
    menu->Activate();
    _game.screens.MainMenuEnter.Raise();
    if (!WaitUntilSettled()) {
        error = "the social menu's refresh did not finish";
        return nullptr;
    }
    return menu;
}

void SocialDriver::HideSocialMenu() {
    if (SubMenu_Social* menu = FindFirst<SubMenu_Social>(_game)) {
        menu->Deactivate();
        menu->GetNode().SetActive(false);
    }
}

std::shared_ptr<Game> SocialDriver::EnterTurn(bool newGame, std::string& error) {
    SubMenu_Social* menu = FindFirst<SubMenu_Social>(_game);
    if (!menu || !menu->GetNode().ActiveInHierarchy()) {
        error = "the social menu is not open";
        return nullptr;
    }
    if (newGame) {
        if (!Tap(menu->NewGameButton.Get()) || !WaitForDialog(DialogScreenType::NewSocialGame)) {
            error = "no opponent was found for a new game";
            return nullptr;
        }
        Tap(_game.dialogs.GetActiveDialog()->ButtonNode(KestrixButtonType::DialogAccept));
    } else {
        PlayerList* mine = menu->ListOf(PlayerListType::YourTurn);
        auto rows = mine ? mine->Buttons() : std::vector<PlayerListButton*>{};
        // The game waiting longest: the list shows the newest first.
        if (rows.empty() || !Tap(rows.back()->ActiveButton())) {
            error = "no game is waiting for the player";
            return nullptr;
        }
        HideSocialMenu();
        if (!WaitFor(KestrixScreenType::SocialVs)) {
            error = "the head-to-head screen did not come";
            return nullptr;
        }
        SocialStatsPanel* stats = FindFirst<SocialStatsPanel>(_game);
        const bool tapped =
            stats && (Tap(stats->PlayNowButton.Get()) || Tap(stats->PlayNowButtonComplete.Get()));
        if (!tapped) {
            error = "the head-to-head screen offers no turn";
            return nullptr;
        }
    }
    if (!WaitFor(KestrixScreenType::Game)) {
        error = "the social round did not start";
        return nullptr;
    }
    HideSocialMenu();
    return _game.Controller().CurrentGame;
}

bool SocialDriver::FinishTurn(std::string& error) {
    if (!WaitUntilSettled()) {
        DialogScreen* top = _game.dialogs.GetActiveDialog();
        error = top ? std::string("a dialog stayed open after the round: ") + ToString(top->Type)
                    : "the round's results were not stored";
        return false;
    }
    return OpenSocialMenu(error) != nullptr;
}

}  // namespace Kestrix
