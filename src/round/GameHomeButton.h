#pragma once
#include "platform/scene/Components.h"

namespace Kestrix {

// The pause button: only while playing.
class GameHomeButton : public Component {
  protected:
    void Awake() override;
};

}  // namespace Kestrix
