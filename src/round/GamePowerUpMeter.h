#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/PowerUpType.h"
#include "platform/FrameLoop.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class HintArrowOverlay;

// The power-up meter: the bar, the waiting power-up's icon and the tap that fires it.
// A full meter plays its sound, starts its particles and, if it stays full, points
// the hint arrow overlay at itself after a while (loading the overlay the first time).
class GamePowerUpMeter : public Component {
  public:
    using PowerUpType = Kestrix::PowerUpType;
    static constexpr float HINT_DELAY = 3;     // seconds full before the hint shows
    static constexpr float HINT_DURATION = 5;  // seconds the hint stays

    // One entry per kind: the icon the meter shows for it.
    struct PowerUp {
        PowerUpType Type = PowerUpType::None;
        std::string Icon;
    };

    Ref<Node> BarMask;
    Ref<Image> IncomingIcon;
    Ref<Image> OutgoingIcon;  // the previous icon while it animates out (optional)
    Ref<Node> Particles;      // shown while the meter is full (optional)
    // Filled with "powerups/<record name>" pictures unless the screen sets it.
    std::vector<PowerUp> PowerUpIconList;

    void ResetPowerMeter();
    // Shows `kind`'s icon; the entry of that kind, or none if the list lacks it.
    std::optional<PowerUp> SetPowerUp(PowerUpType kind);
    void SetPowerUpProgress(float value);
    void OnClickPowerUpButton();
    PowerUpType Current() const { return _kind; }
    float ShownValue() const { return _lastValue; }
    bool ParticlesOn() const { return _particlesOn; }
    bool HintShown() const { return _hintShown; }
    // The hint arrow overlay, once loaded (nullptr before).
    HintArrowOverlay* HintOverlay() const;

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    const PowerUp* EntryFor(PowerUpType kind) const;
    void SwitchIcons(const PowerUp* entry);
    void OnFull();
    void OnEmpty();
    void ShowHint(bool show);
    void CancelHintTimers();

    PowerUpType _kind = PowerUpType::None;
    float _lastValue = -1;
    float _fullWidth = 0;
    bool _firstSwitch = true;
    bool _particlesOn = false;
    bool _hintShown = false;
    bool _hintLoading = false;
    Ref<Node> _hintOverlay;
    DelayedCall _showHint, _hideHint;
};

}  // namespace Kestrix
