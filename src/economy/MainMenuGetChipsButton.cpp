/*
 * Drives the chips button from the free spin's clock. Entering the main menu refreshes it and lets
 * Update call Refresh about once a second; leaving stops that. Refresh compares the time left with
 * the current mode and calls SetMode just when the look has to change, which in turn asks ShowHint
 * for the arrow or hides it. The arrow's overlay is loaded on first use, so _hintShown holds what
 * is wanted and _hintOverlay what has arrived.
 */
#include "economy/MainMenuGetChipsButton.h"

#include "backend/Global.h"
#include "economy/EconomyDialogs.h"
#include "economy/SpinForChips.h"
#include "profile/UserData.h"
#include "tutorial/HintArrowOverlay.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreen.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

void MainMenuGetChipsButton::Awake() {
    SetWantsUpdate(true);
    // Taken before the first Refresh, which on tablets moves the message to 0 when there is no
    // time to show.
    if (Text* message = MessageText.Get()) _messageY = message->GetNode().position.y;
    Ref<MainMenuGetChipsButton> self = this;
    if (Button* press = Press.Get()) {
        press->onClick = [self] {
            if (MainMenuGetChipsButton* button = self.Get()) button->OnClick();
        };
    }
    if (ScreenManager* screens = ScreenManager::TryInstance()) {
        _enter = screens->MainMenuEnter.Subscribe([self] {
            if (MainMenuGetChipsButton* button = self.Get()) button->OnMainMenuEntered();
        });
        _exit = screens->MainMenuExit.Subscribe([self] {
            if (MainMenuGetChipsButton* button = self.Get()) button->OnMainMenuLeft();
        });
    }
}

void MainMenuGetChipsButton::OnDestroy() {
    _enter = Subscription();
    _exit = Subscription();
    // The overlay was created for this button, so it goes with it.
    if (Node* overlay = _hintOverlay.Get()) Node::Destroy(overlay);
}

void MainMenuGetChipsButton::OnMainMenuLeft() {
    _entered = false;
    ShowHint(false);
}

void MainMenuGetChipsButton::OnMainMenuEntered() {
    _entered = true;
    // Leaving hid the arrow but kept the mode. If that were still Primary, Refresh would see no
    // change and the arrow would not come back.
    _mode = Mode::NotSet;
    Refresh();
}

void MainMenuGetChipsButton::OnClick() {
    // After a claim the look is out of date; NotSet makes the next Refresh set it again, whichever
    // it is.
    if (FreeSpinClock::ClaimIfReady(Global::CurrentUserData())) _mode = Mode::NotSet;
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    EconomyDialogs::Show(CatalogueDialog(DialogScreenType::SpinForChips));
    ShowHint(false);
    _sinceRefresh = 0;
}

void MainMenuGetChipsButton::Update(float dt) {
    if (!_entered) return;
    _sinceRefresh += dt;
    if (_sinceRefresh < REFRESH_SECONDS) return;
    _sinceRefresh = 0;
    Refresh();
}

void MainMenuGetChipsButton::Refresh() {
    const int64_t secondsLeft = FreeSpinClock::SecondsLeft(Global::CurrentUserData());
    // The countdown's text is written on each call, the primary text only when the mode changes.
    if (secondsLeft > 0) {
        if (_mode != Mode::Secondary) SetMode(Mode::Secondary);
        const std::string label = Localization::Get("menu", "slots_in");
        const std::string time = FreeSpinClock::Format(secondsLeft);
        if (Tablet) {
            SetText(MessageText, label);
            SetText(TimeText, time);
        } else {
            SetText(MessageText, label + " " + time);
        }
    } else if (_mode != Mode::Primary) {
        SetText(MessageText, Localization::Get("menu", "free_chips"));
        SetMode(Mode::Primary);
        if (Tablet) SetText(TimeText, "");
    }
    // On tablets the message sits above the time, or alone in the middle without one.
    if (Text* message = MessageText.Get(); message && Tablet) {
        const Text* time = TimeText.Get();
        message->GetNode().position.y = time && !time->text.empty() ? _messageY : 0;
    }
}

void MainMenuGetChipsButton::SetMode(Mode mode) {
    _mode = mode;
    const bool primary = mode == Mode::Primary;
    if (Image* face = Face.Get()) face->sprite = primary ? PrimarySprite : SecondarySprite;
    if (Button* press = Press.Get())
        press->normalSprite = primary ? PrimarySprite : SecondarySprite;
    ShowHint(primary);
    if (Node* particles = Particles.Get(); particles && Tablet) particles->SetActive(primary);
}

void MainMenuGetChipsButton::ShowHint(bool show) {
    // Recorded even while no overlay exists: if the arrow is hidden during loading, the callback
    // below sees it and shows nothing.
    _hintShown = show;
    const auto hint = Tablet ? HintArrowOverlay::Hint::ChipsTablet : HintArrowOverlay::Hint::Chips;
    if (Node* node = _hintOverlay.Get()) {
        if (auto* overlay = node->GetComponent<HintArrowOverlay>()) {
            if (show) {
                overlay->SetArrow(GetNode(), hint);
            } else {
                overlay->HideArrow();
            }
        }
        return;
    }
    if (!show || _hintLoading) return;
    // First use: the overlay arrives on a later frame and shows the hint if still wanted.
    _hintLoading = true;
    Ref<MainMenuGetChipsButton> self = this;
    HintArrowOverlay::Instantiate([self](HintArrowOverlay* overlay) {
        MainMenuGetChipsButton* button = self.Get();
        if (!button) {
            // Without the button nothing else would remove the new overlay.
            if (overlay) Node::Destroy(&overlay->GetNode());
            return;
        }
        // Cleared even when no overlay came, so a later request can try again.
        button->_hintLoading = false;
        if (!overlay) return;
        button->_hintOverlay = &overlay->GetNode();
        // _hintOverlay has to be set before this call, or ShowHint would start another load.
        if (button->_hintShown) button->ShowHint(true);
    });
}

}  // namespace Kestrix
