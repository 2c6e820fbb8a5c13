#pragma once
// RootCanvas: the root layout object of the interface. Every screen, dialog and
// toast lives below it. At start it scales the layout, designed for the reference
// resolution (1136 x 640 on phones, 1136 x 852 on tablets), so that it fits inside
// the device's safe area, centred there.
//
// IntroBackground is the animated start-up background behind the intro screen; it
// holds a particle emitter, stopped and hidden once the intro screen has gone.
#include "platform/scene/Node.h"

namespace Kestrix {

class RootCanvas : public Component {
  public:
    static constexpr const char* LOG_TAG = "RootCanvas";
    static constexpr const char* NODE_NAME = "RootCanvas";
    static constexpr const char* DYNAMIC_NODE = "_Dynamic";

    Ref<Node> IntroBackground;

    // Stops the intro background's emitter and hides the background.
    void DisableIntroBackground();
    // Moves `object` under the scene's "_Dynamic" object, when there is one.
    static void ParentToDynamic(Node& object);
    // Fits the reference layout into the safe area (again, after a resize).
    void ApplySafeArea();
    float LayoutScale() const { return _scale; }

  protected:
    void Start() override;

  private:
    float _scale = 1;
};

}  // namespace Kestrix
