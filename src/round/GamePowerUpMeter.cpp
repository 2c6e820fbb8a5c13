/*
 * Turns a power-up kind and a progress value into icons, a bar width, particles and a delayed hint
 * arrow. SetPowerUp picks the kind and swaps the icons; SetPowerUpProgress scales the bar and
 * calls OnFull or OnEmpty when a changed value reaches either end. The kind has to be set first,
 * since progress counts as 0 while it is None. Timers and the overlay load hold a Ref, because the
 * meter may be gone when they run.
 */
#include "round/GamePowerUpMeter.h"

#include <cmath>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/scene/Animation.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "tutorial/HintArrowOverlay.h"
#include "ui/AudioEngine.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

void GamePowerUpMeter::Awake() {
    if (!PowerUpIconList.empty()) return;
    for (const auto& [name, kind] : ServerPowerupLookup()) {
        PowerUpIconList.push_back({kind, "powerups/" + name});
    }
}

void GamePowerUpMeter::Start() {
    // The width is read before the reset, which shrinks the bar to 0; read afterwards it would
    // scale later progress values to nothing.
    if (Node* bar = BarMask.Get()) _fullWidth = bar->size.x;
    ResetPowerMeter();
}

void GamePowerUpMeter::OnDestroy() {
    CancelHintTimers();
    // An overlay still loading has no ref here yet; the callback in ShowHint destroys it on
    // finding the meter gone.
    if (Node* overlay = _hintOverlay.Get()) Node::Destroy(overlay);
}

HintArrowOverlay* GamePowerUpMeter::HintOverlay() const {
    Node* node = _hintOverlay.Get();
    return node ? node->GetComponent<HintArrowOverlay>() : nullptr;
}

void GamePowerUpMeter::ResetPowerMeter() {
    // Set before SetPowerUp, so that the switch to None copies no old icon to the outgoing image
    // and plays no outro.
    _firstSwitch = true;
    SetPowerUp(PowerUpType::None);
    SetPowerUpProgress(0);
    for (Image* icon : {IncomingIcon.Get(), OutgoingIcon.Get()}) {
        if (!icon) continue;
        icon->sprite.clear();
        icon->color.a = 0;
    }
    // A last value outside 0 to 1 lets the next progress value, even 0, get past the no-change
    // test.
    _lastValue = -1;
}

const GamePowerUpMeter::PowerUp* GamePowerUpMeter::EntryFor(PowerUpType kind) const {
    for (const PowerUp& entry : PowerUpIconList) {
        if (entry.Type == kind) return &entry;
    }
    return nullptr;
}

std::optional<GamePowerUpMeter::PowerUp> GamePowerUpMeter::SetPowerUp(PowerUpType kind) {
    // The kind is kept even when the list has no entry for it: the icon is hidden, but the bar can
    // still fill.
    _kind = kind;
    const PowerUp* entry = EntryFor(kind);
    SwitchIcons(kind == PowerUpType::None ? nullptr : entry);
    if (!entry) return std::nullopt;
    return *entry;
}

// The old incoming icon leaves (not on the first switch after a reset); the new
// one arrives, or none for an empty meter.
void GamePowerUpMeter::SwitchIcons(const PowerUp* entry) {
    Image* incoming = IncomingIcon.Get();
    if (!incoming) return;
    if (Image* outgoing = OutgoingIcon.Get(); outgoing && !_firstSwitch) {
        outgoing->sprite = incoming->sprite;
        outgoing->color.a = incoming->color.a;
        if (auto* anim = outgoing->GetNode().GetComponent<Animation>()) anim->Play("outro");
    }
    _firstSwitch = false;
    incoming->sprite = entry ? entry->Icon : std::string();
    incoming->color.a = entry ? 1.0f : 0.0f;
    if (auto* anim = incoming->GetNode().GetComponent<Animation>(); anim && entry)
        anim->Play("intro");
}

void GamePowerUpMeter::SetPowerUpProgress(float value) {
    if (_kind == PowerUpType::None) value = 0;
    // A repeated value stops here, so a meter fed 1 again and again plays the recharge sound once.
    // With a full width of 200, a value of 0.25 makes the bar 50 wide.
    if (std::fabs(value - _lastValue) < 1e-6f) return;
    _lastValue = value;
    if (Node* bar = BarMask.Get()) bar->size.x = value * _fullWidth;
    if (value >= 1) OnFull();
    if (value <= 0) OnEmpty();
}

void GamePowerUpMeter::OnFull() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("powerup_recharge");
    _particlesOn = true;
    if (Node* particles = Particles.Get()) {
        particles->SetActive(true);
        for (auto* sparkles : particles->GetComponentsInChildren<UIParticleEmitter>())
            sparkles->ResetAndStartParticles();
    }
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return;
    // A refill replaces the former pair of timers; otherwise an old hide could cut the new hint
    // short.
    CancelHintTimers();
    Ref<GamePowerUpMeter> self = this;
    _showHint = loop->Delay(HINT_DELAY, [self] {
        GamePowerUpMeter* meter = self.Get();
        GameController* controller = GameController::TryInstance();
        // A drop from 1 to 0.5 doesn't cancel this timer, so the kind and the controller's meter
        // are checked again. A hint shown 3 seconds after filling goes at 8.
        if (!meter || meter->_kind == PowerUpType::None) return;
        if (!controller || controller->PowerUpMeter < 1) return;
        meter->ShowHint(true);
        if (FrameLoop* frames = FrameLoop::TryInstance()) {
            meter->_hideHint = frames->Delay(HINT_DURATION, [self] {
                if (GamePowerUpMeter* m = self.Get()) m->ShowHint(false);
            });
        }
    });
}

void GamePowerUpMeter::OnEmpty() {
    _particlesOn = false;
    if (Node* particles = Particles.Get()) {
        for (auto* sparkles : particles->GetComponentsInChildren<UIParticleEmitter>())
            sparkles->StopAndResetParticles();
        particles->SetActive(false);
    }
    // This also clears _hintShown, so an overlay that finishes loading after the meter empties
    // keeps its arrow hidden.
    ShowHint(false);
    CancelHintTimers();
}

void GamePowerUpMeter::ShowHint(bool show) {
    _hintShown = show;
    if (HintArrowOverlay* overlay = HintOverlay()) {
        if (!show) return overlay->HideArrow();
        const bool tablet = Device::CurrentIsTablet();
        return overlay->ShowArrow(tablet ? HintArrowOverlay::Hint::PowerUpTablet
                                         : HintArrowOverlay::Hint::PowerUp);
    }
    // While a load is pending, a further request just updates _hintShown and creates no second
    // overlay.
    if (!show || _hintLoading) return;
    // First use: the overlay arrives on a later frame and shows the hint if still wanted.
    _hintLoading = true;
    Ref<GamePowerUpMeter> self = this;
    HintArrowOverlay::Instantiate([self](HintArrowOverlay* overlay) {
        GamePowerUpMeter* meter = self.Get();
        if (!meter) {
            if (overlay) Node::Destroy(&overlay->GetNode());
            return;
        }
        // Cleared before the null test, so that a failed load can be tried again at the next hint.
        meter->_hintLoading = false;
        if (!overlay) return;
        meter->_hintOverlay = &overlay->GetNode();
        if (meter->_hintShown) meter->ShowHint(true);
    });
}

void GamePowerUpMeter::CancelHintTimers() {
    _showHint.Cancel();
    _hideHint.Cancel();
}

void GamePowerUpMeter::OnClickPowerUpButton() {
    Log::Write(LogLevel::Debug, "[GamePowerUpMeter]::OnClickPowerUpButton(): _powerUpType=" +
                                    std::string(PowerUpTypeName(_kind)));
    GameController* controller = GameController::TryInstance();
    if (!controller || !controller->IsPlaying()) return;
    const bool fired = controller->UsePowerUp();
    if (AudioEngine* audio = AudioEngine::TryInstance()) {
        audio->PlaySoundEffect(fired ? "use_powerup" : "not_active");
    }
}

}  // namespace Kestrix
