#pragma once
#include "platform/scene/Components.h"

namespace Kestrix {

// The score label: writes the score as text and pulses.
class GameScorePanel : public Component {
  public:
    Ref<Text> ScoreText;
    void SetScore(int value);
    void TriggerPulseAnimation();

  protected:
    void Start() override;
};

}  // namespace Kestrix
