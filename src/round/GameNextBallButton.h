#pragma once
#include "platform/scene/Components.h"

namespace Kestrix {

// The next-ball button: only while playing.
class GameNextBallButton : public Component {
  protected:
    void Awake() override;
};

}  // namespace Kestrix
