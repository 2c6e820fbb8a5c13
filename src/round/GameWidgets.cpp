#include "round/GameWidgets.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "ui/AudioEngine.h"

namespace Kestrix {

void GameScorePanel::Start() {
    if (!ScoreText) Log::Error("[GameScorePanel] Missing score text");
    SetScore(0);
}

void GameScorePanel::SetScore(int value) {
    if (Text* text = ScoreText.Get()) text->text = std::to_string(value);
}

void GameScorePanel::TriggerPulseAnimation() {
    Text* text = ScoreText.Get();
    if (!text) return;
    if (auto* anim = text->GetNode().GetComponent<Animation>()) anim->Play("pulse");
}

void GamePowerUpMeter::Start() {
    if (Node* bar = BarMask.Get()) _fullWidth = bar->size.x;
    ResetPowerMeter();
}

void GamePowerUpMeter::ResetPowerMeter() {
    SetPowerUp(PowerUpType::None);
    SetPowerUpProgress(0);
    if (Image* icon = IncomingIcon.Get()) icon->sprite.clear();
    _lastValue = -1;
}

void GamePowerUpMeter::SetPowerUp(PowerUpType kind) {
    _kind = kind;
}

void GamePowerUpMeter::SetPowerUpProgress(float value) {
    if (_kind == PowerUpType::None) value = 0;
    if (std::fabs(value - _lastValue) < 1e-6f) return;
    _lastValue = value;
    if (Node* bar = BarMask.Get()) bar->size.x = value * _fullWidth;
}

void GamePowerUpMeter::OnClickPowerUpButton() {
    GameController* controller = GameController::TryInstance();
    if (!controller || !controller->IsPlaying()) return;
    const bool fired = controller->UsePowerUp();
    if (AudioEngine* audio = AudioEngine::TryInstance()) {
        audio->PlaySoundEffect(fired ? "use_powerup" : "not_active");
    }
}

void LevelMeter::SetLevel(int level, float fill) {
    if (Text* text = LevelText.Get()) text->text = std::to_string(level);
    if (Node* bar = Bar.Get()) bar->scale.x = std::clamp(fill, 0.0f, 1.0f);
}

void ItemCounterButton::SetAmount(int amount) {
    if (amount == _amount) return;
    _amount = amount;
    if (Text* text = AmountText.Get()) text->text = std::to_string(amount);
}

void GameBingoButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<GameBingoButton> self = this;
        button->onClick = [self] {
            if (GameBingoButton* b = self.Get()) b->OnPress();
        };
    }
}

void GameBingoButton::SetBingoButton(BingoCard::BingoButtonType face) {
    _face = face;
    const bool hidden = face == BingoCard::BingoButtonType::None;
    GetNode().SetActive(!hidden);
    if (!hidden) {
        if (Image* image = FaceImage.Get()) image->sprite = FaceSprites[static_cast<int>(face)];
    }
}

void GameBingoButton::OnPress() {
    if (GameController* controller = GameController::TryInstance())
        controller->ClaimBingo(Card.Get());
}

void GameNextBallButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->onClick = [] {
            GameController* controller = GameController::TryInstance();
            if (controller && controller->IsPlaying()) controller->ConditionallySkipBall(true);
        };
    }
}

void GameHomeButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->onClick = [] {
            if (GameController* controller = GameController::TryInstance())
                controller->OnHomeButton();
        };
    }
}

}  // namespace Kestrix
