/*
 * Drives the small round widgets: state handed to them becomes text, icons and bar sizes, and
 * button presses go on to GameController or the shop. The power-up meter carries the most state:
 * SetPowerUp fixes the kind, SetPowerUpProgress then moves the bar, and reaching full or empty
 * switches the particles and the delayed hint. LevelMeter instead polls the profile in Update and
 * redraws when the XP differs from what it last showed. Callbacks that need their widget hold a
 * Ref and check it when they run, since the widget may be gone by then.
 */
#include "round/GameWidgets.h"

#include <algorithm>
#include <cmath>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "profile/UserData.h"
#include "tutorial/HintArrowOverlay.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"
#include "ui/MainMenu.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

void GameScorePanel::Start() {
    if (!ScoreText) Log::Error("[GameScorePanel] Missing score text");
    SetScore(0);
}

void GameScorePanel::SetScore(int value) {
    if (Text* text = ScoreText.Get()) text->text = Localization::FormatNumber(value);
}

void GameScorePanel::TriggerPulseAnimation() {
    Text* text = ScoreText.Get();
    if (!text) return;
    if (auto* anim = text->GetNode().GetComponent<Animation>()) anim->Play("pulse");
}

void GamePowerUpMeter::Awake() {
    // A list that already has entries is kept as it is; the lookup's icons are not merged into it.
    if (!PowerUpIconList.empty()) return;
    for (const auto& [name, kind] : ServerPowerupLookup()) {
        PowerUpIconList.push_back({kind, "powerups/" + name});
    }
}

void GamePowerUpMeter::Start() {
    // The width has to be read before ResetPowerMeter, which shrinks the bar to 0; later widths
    // are shares of this one.
    if (Node* bar = BarMask.Get()) _fullWidth = bar->size.x;
    ResetPowerMeter();
}

void GamePowerUpMeter::OnDestroy() {
    CancelHintTimers();
    if (Node* overlay = _hintOverlay.Get()) Node::Destroy(overlay);
}

HintArrowOverlay* GamePowerUpMeter::HintOverlay() const {
    Node* node = _hintOverlay.Get();
    return node ? node->GetComponent<HintArrowOverlay>() : nullptr;
}

void GamePowerUpMeter::ResetPowerMeter() {
    // The SetPowerUp(None) below uses this flag up, so the icon from before the reset is dropped
    // without an outro.
    _firstSwitch = true;
    SetPowerUp(PowerUpType::None);
    SetPowerUpProgress(0);
    for (Image* icon : {IncomingIcon.Get(), OutgoingIcon.Get()}) {
        if (!icon) continue;
        icon->sprite.clear();
        icon->color.a = 0;
    }
    // -1 lies outside the 0 to 1 range, so the next progress value is applied even if it is 0
    // again.
    _lastValue = -1;
}

// Returns the first match as a pointer into PowerUpIconList, so it is good only until that list
// changes.
const GamePowerUpMeter::PowerUp* GamePowerUpMeter::EntryFor(PowerUpType kind) const {
    for (const PowerUp& entry : PowerUpIconList) {
        if (entry.Type == kind) return &entry;
    }
    return nullptr;
}

std::optional<GamePowerUpMeter::PowerUp> GamePowerUpMeter::SetPowerUp(PowerUpType kind) {
    _kind = kind;
    const PowerUp* entry = EntryFor(kind);
    // None clears the icon even if the list holds an entry for it.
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
        // The outgoing image must copy the old picture before the incoming one is overwritten
        // below; then both can animate at once.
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

// Sets the bar to a share of its full width: with a width of 200, a value of 0.25 gives 50.
// Without a power-up the value is forced to 0, so the kind has to be set first. Repeated values
// return early, which keeps a meter that stays at 1 from replaying the sound and restarting the
// hint delay.
void GamePowerUpMeter::SetPowerUpProgress(float value) {
    if (_kind == PowerUpType::None) value = 0;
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
    CancelHintTimers();
    Ref<GamePowerUpMeter> self = this;
    // The hint appears 3 seconds after the meter fills and goes 5 seconds later. The state is
    // checked again when the delay ends, because the power-up may have been used or the round left
    // in between.
    _showHint = loop->Delay(HINT_DELAY, [self] {
        GamePowerUpMeter* meter = self.Get();
        GameController* controller = GameController::TryInstance();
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
    // This also clears _hintShown, so an overlay still loading stays hidden when it arrives.
    ShowHint(false);
    CancelHintTimers();
}

// _hintShown records what is wanted even while there is no overlay to show it; the load callback
// reads it later. Hiding never starts a load, and _hintLoading keeps a second request from
// starting another one.
void GamePowerUpMeter::ShowHint(bool show) {
    _hintShown = show;
    if (HintArrowOverlay* overlay = HintOverlay()) {
        if (!show) return overlay->HideArrow();
        const bool tablet = Device::CurrentIsTablet();
        return overlay->ShowArrow(tablet ? HintArrowOverlay::Hint::PowerUpTablet
                                         : HintArrowOverlay::Hint::PowerUp);
    }
    if (!show || _hintLoading) return;
    // First use: the overlay arrives on a later frame and shows the hint if still wanted.
    _hintLoading = true;
    Ref<GamePowerUpMeter> self = this;
    HintArrowOverlay::Instantiate([self](HintArrowOverlay* overlay) {
        GamePowerUpMeter* meter = self.Get();
        if (!meter) {
            // With the meter gone nobody would own the new overlay, so it is destroyed here.
            if (overlay) Node::Destroy(&overlay->GetNode());
            return;
        }
        // Cleared before the null check, so that after a failed load the next ShowHint(true) can
        // try again.
        meter->_hintLoading = false;
        if (!overlay) return;
        // Stored before ShowHint runs, which finds the overlay through this Ref and would
        // otherwise start loading a second one.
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
    // The result picks the sound: a press during play that fires nothing still gets an answer,
    // while a press outside play is silent.
    const bool fired = controller->UsePowerUp();
    if (AudioEngine* audio = AudioEngine::TryInstance()) {
        audio->PlaySoundEffect(fired ? "use_powerup" : "not_active");
    }
}

void LevelMeter::SetLevel(int level, float fill) {
    if (Text* text = LevelText.Get()) text->text = std::to_string(level);
    if (Node* bar = Bar.Get()) bar->scale.x = std::clamp(fill, 0.0f, 1.0f);
}

// Limits the profile's XP to the cap: 1200 XP under a cap of 1000 shows as 1000. A cap of 0 or
// less is ignored.
int LevelMeter::ShownXp() {
    const UserData& profile = Global::CurrentUserData();
    int64_t xp = profile.GetXp();
    const int32_t cap = UserData::GetMaxXP();
    if (cap > 0) xp = std::min<int64_t>(xp, cap);
    return static_cast<int>(xp);
}

// Example: if level 2 needs 100 XP and level 3 needs 250, 160 XP gives level 2 and a fill of (160
// - 100) / (250 - 100) = 0.4.
std::optional<LevelMeter::Standing> LevelMeter::StandingFor(int xp) {
    const auto& levels = GameDataManager::GetLevels();
    auto required = [&levels](int level) -> std::optional<int> {
        const auto* record = levels.Find(std::to_string(level));
        if (!record || !*record) return std::nullopt;
        return (*record)->XpRequired;
    };
    if (levels.empty()) return std::nullopt;
    Standing standing;
    // Climbs while the next level's requirement is met. The first missing record ends the climb,
    // so level numbers must run without gaps.
    for (std::optional<int> next = required(2); next && xp >= *next;
         next = required(standing.Level + 1))
        ++standing.Level;
    const int from = required(standing.Level).value_or(0);
    const std::optional<int> to = required(standing.Level + 1);
    // No next level means a full bar; the second test also keeps the division below from having a
    // zero or negative divisor.
    standing.Fill = !to || *to <= from
                        ? 1.0f
                        : std::clamp(static_cast<float>(xp - from) / static_cast<float>(*to - from),
                                     0.0f, 1.0f);
    return standing;
}

void LevelMeter::Update(float) {
    if (!Global::CurrentUserData().IsDataLoaded()) return;
    const int xp = ShownXp();
    if (_shownXp == xp) return;
    const std::optional<Standing> standing = StandingFor(xp);
    if (!standing) return;
    // Remembered only once a standing was found, so Update keeps trying each frame until the level
    // data is there.
    _shownXp = xp;
    SetLevel(standing->Level, standing->Fill);
}

void ItemCounterButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<ItemCounterButton> self = this;
        button->onClick = [self] {
            if (ItemCounterButton* counter = self.Get()) counter->OnPress();
        };
    }
}

void ItemCounterButton::OnPress() {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("click");
    OpenShop(Kind);
}

void ItemCounterButton::SetAmount(int amount) {
    // The count starts at -1, so a first amount of 0 is still written.
    if (amount == _amount) return;
    _amount = amount;
    if (Text* text = AmountText.Get()) text->text = Localization::FormatNumber(amount);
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
        // The face's enum value is the index into the four FaceSprites, so their order must match
        // the enum; None has no picture and is kept out above.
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
            // The controller is looked up at press time, so the handler keeps no reference to a
            // round that has ended.
            if (controller && controller->IsPlaying()) controller->ConditionallySkipBall(true);
        };
    }
}

void GameHomeButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->onClick = [] {
            // Playing is not checked here; the press reaches OnHomeButton whenever a controller
            // exists.
            if (GameController* controller = GameController::TryInstance())
                controller->OnHomeButton();
        };
    }
}

}  // namespace Kestrix
