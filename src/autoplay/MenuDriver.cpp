/*
 * Walks the menus by tapping visible buttons: from the main menu into a chosen or tutorial round,
 * and from the results back to the main menu. Each step advances the platform's frames itself,
 * then looks at the screen again. Dialogs are answered along the way, and waits and carousel steps
 * are bounded, ending in false with an error text.
 */
#include "autoplay/MenuDriver.h"

#include "backend/Global.h"
#include "backend/Login.h"
#include "gamedata/GameDataManager.h"
#include "profile/UserData.h"
#include "results/PostGame.h"
#include "results/PostGameSocial.h"
#include "ui/CardSelection.h"
#include "ui/CityCarousel.h"

namespace Kestrix {
bool MenuDriver::WaitFor(KestrixScreenType screen) {
    // The limit is game time, counted in frames, so a slow machine does not shorten it. A screen
    // still sliding in does not count as reached.
    for (float t = 0; t < MAX_WAIT_SECONDS; t += HeadlessPlatform::FRAME_TIME) {
        if (_game.screens.CurrentScreenType() == screen && !_game.screens.Transitioning())
            return true;
        _game.platform.Step();
    }
    return false;
}

// A dialog in the way: its accept (or close) button, as a person would.
bool MenuDriver::AnswerDialog() {
    DialogScreen* top = _game.dialogs.GetActiveDialog();
    if (!top) return false;
    _game.platform.Advance(0.4f);  // its panel pops in
    // The order is the preference: a destructive or accept button is tapped before close or
    // cancel. Buttons that are missing or take no tap are passed over.
    for (auto type : {KestrixButtonType::DialogDestructive, KestrixButtonType::DialogAccept,
                      KestrixButtonType::DialogClose, KestrixButtonType::DialogCancel}) {
        if (_game.Tap(top->ButtonNode(type))) return true;
    }
    // With no button to tap the dialog is closed directly, so true always means that a dialog was
    // dealt with.
    _game.dialogs.CloseDialog();
    return true;
}

bool MenuDriver::EnterRound(const std::string& city, int cards, std::string& error) {
    if (_game.screens.CurrentScreenType() != KestrixScreenType::MainMenu)
        _game.screens.ShowScreen(KestrixScreenType::MainMenu, TransitionSlideDirection::FromLeft);
    if (!WaitFor(KestrixScreenType::MainMenu)) {
        error = "the main menu did not come";
        return false;
    }
    while (AnswerDialog()) _game.platform.Advance(0.5f);
    SubMenu_Solo* carousel = _game.FindFirst<SubMenu_Solo>();
    if (!carousel || !carousel->CurrentCity()) {
        error = "the main menu has no city carousel";
        return false;
    }
    if (MainMenu* menu = _game.FindFirst<MainMenu>();
        menu && menu->ActiveSubMenu() != MainMenuSelect::Solo) {
        Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo);
        _game.platform.Advance(1);
    }
    const int target = GameDataManager::GetCityById(city).DisplayIndex;
    // The direction is chosen anew from the current city at each step: from index 2 to 5 it taps
    // forward three times. The step limit ends the walk if the target index is never met.
    for (int steps = 0; carousel->CurrentCity()->DisplayIndex != target; ++steps) {
        const bool forward = carousel->CurrentCity()->DisplayIndex < target;
        Node* arrow = forward ? carousel->NextCityButton.Get() : carousel->PreviousCityButton.Get();
        if (steps > 64 || !_game.Tap(arrow)) {
            error = "the carousel did not reach " + city;
            return false;
        }
        _game.platform.Advance(0.8f);  // the slide and the input re-arm
    }
    if (!_game.Tap(carousel->IncomingContainer()->Find("Card"))) {
        error = "the city card of " + city + " did not answer";
        return false;
    }
    _game.platform.Advance(1);
    SubMenu_Solo_SelectCard* selection = _game.FindFirst<SubMenu_Solo_SelectCard>();
    // Card buttons count from zero, so a round of 4 cards uses button 3.
    SelectCardButton* button = selection ? selection->CardButton(cards - 1) : nullptr;
    if (!button || !button->IsEnabled() || !_game.Tap(&button->GetNode())) {
        error = "no card-count button for " + std::to_string(cards) + " cards";
        return false;
    }
    if (!WaitFor(KestrixScreenType::Game)) {
        error = "the round did not start (chips: " +
                std::to_string(Global::CurrentUserData().GetChips()) + ")";
        return false;
    }
    return true;
}

bool MenuDriver::EnterTutorialRound(std::string& error) {
    Login::ConditionallyShowTutorial();
    while (AnswerDialog()) _game.platform.Advance(0.5f);
    // Reaching the game screen is not enough; the controller must also hold a tutorial, or an
    // ordinary round would pass for one.
    if (!WaitFor(KestrixScreenType::Game) || !_game.Controller().CurrentTutorial()) {
        error = "the tutorial round did not start";
        return false;
    }
    return true;
}

bool MenuDriver::FinishResults(std::string& error) {
    // Each pass counts as 0.25 s, including one that answered a dialog and advanced 0.4 s, so this
    // bounds the passes rather than the exact game time.
    for (float t = 0; t < MAX_WAIT_SECONDS * 2; t += 0.25f) {
        const KestrixScreenType screen = _game.screens.CurrentScreenType();
        if (screen == KestrixScreenType::MainMenu && !_game.screens.Transitioning()) return true;
        if (AnswerDialog()) continue;
        PostGame* results = _game.FindFirst<PostGame>();
        if (screen == KestrixScreenType::PostGame && results && results->ShownContent()) {
            PostGameContent* shown = results->ShownContent();
            auto* chests = dynamic_cast<PostGameChests*>(shown);
            // With chests left but no key, this branch is skipped and the dismiss button below
            // leaves the chests behind once their intro has finished.
            if (chests && (chests->Chests() <= 0 || Global::CurrentUserData().HasItem("key"))) {
                _game.Tap(chests->OpenButton.Get());  // a chest opened, or "continue" once all are
            } else if (auto* social = dynamic_cast<PostGameSocial*>(shown)) {
                _game.Tap(social->HomeButton.Get());  // the social results have no dismiss button
            } else if (shown->IntroFinished()) {
                // Tapping waits for the intro; until then the loop just lets another quarter
                // second pass.
                _game.Tap(results->DismissButton.Get());
            }
        }
        _game.platform.Advance(0.25f);
    }
    error = "the results did not lead back to the main menu";
    return false;
}

}  // namespace Kestrix
