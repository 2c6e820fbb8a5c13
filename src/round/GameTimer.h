#pragma once
// GameTimer: the round clock display — "m:ss" text, the low-time pulse in the last
// five seconds with a "low_time" sound each second, the frozen look, and the
// floating penalty labels.
#include <string>

#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class GameTimer : public Component {
  public:
    static constexpr const char* LOG_TAG = "GameTimer";
    static constexpr int LOW_TIME_SECONDS = 5;

    Ref<Text> TimerText;
    Ref<Node> FreezeImage;
    Ref<Node> PenaltyContainer;
    Ref<Node> SnowParticles;
    std::string PenaltyLabelTemplate = "GameTimerPenalty";

    // "m:ss": minutes without leading zero, seconds with two digits.
    static std::string Format(int seconds);

    void FreezeTime(bool isFreeze);
    void ResetTimer();
    void TriggerPenaltyText();
    bool IsFrozenLook() const { return _frozen; }
    bool LowTimeWarning() const { return _lowTimeWarn; }

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Start() override;
    void Update(float dt) override;

  private:
    void StartWarning();
    void StopWarning();
    void Pulse();

    bool _lowTimeWarn = false;
    bool _frozen = false;
    Vec2 _textStartingScale{1, 1};
    int _lastSecond = 0;
};

// A floating "-5" label: moves down 80 units while it fades, then destroys itself.
class GameTimerPenalty : public Component {
  public:
    Ref<Text> Label;

  protected:
    void Start() override;
};

}  // namespace Kestrix
