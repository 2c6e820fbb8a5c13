#include "economy/MainMenuGetChipsButton.h"

#include <cmath>

#include "backend/Global.h"
#include "economy/EconomyDialogs.h"
#include "economy/SpinForChips.h"
#include "ui/AudioEngine.h"
#include "ui/DialogScreen.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {

void MainMenuGetChipsButton::Awake() {
    SetWantsUpdate(true);
    if (Node* arrow = HintArrow.Get()) {
        _arrowBase = arrow->position;
        arrow->SetActive(false);
    }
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
}

void MainMenuGetChipsButton::OnMainMenuEntered() {
    _entered = true;
    _mode = Mode::NotSet;
    Refresh();
}

void MainMenuGetChipsButton::OnClick() {
    if (FreeSpinClock::ClaimIfReady(Global::CurrentUserData())) _mode = Mode::NotSet;
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    EconomyDialogs::Show(CatalogueDialog(DialogScreenType::SpinForChips));
    if (Node* arrow = HintArrow.Get()) arrow->SetActive(false);
    _sinceRefresh = 0;
}

void MainMenuGetChipsButton::Update(float dt) {
    if (Node* arrow = HintArrow.Get(); arrow && arrow->ActiveSelf()) {
        // Along the way it points (its picture points down before its rotation).
        _arrowTime += dt;
        const float r = arrow->rotation * 3.14159265f / 180.0f;
        const Vec2 pointing{-std::sin(r), std::cos(r)};
        arrow->position = _arrowBase + pointing * (ARROW_BOB * std::sin(_arrowTime * 6.0f));
    }
    if (!_entered) return;
    _sinceRefresh += dt;
    if (_sinceRefresh < REFRESH_SECONDS) return;
    _sinceRefresh = 0;
    Refresh();
}

void MainMenuGetChipsButton::Refresh() {
    const int64_t secondsLeft = FreeSpinClock::SecondsLeft(Global::CurrentUserData());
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
    if (Node* arrow = HintArrow.Get()) {
        arrow->SetActive(primary);
        _arrowTime = 0;
    }
    if (Node* particles = Particles.Get(); particles && Tablet) particles->SetActive(primary);
}

}  // namespace Kestrix
