#pragma once
// The hint overlays' templates: the arrow overlay with its predefined places and the
// highlighter with its six pieces, laid out for phones (1136 x 640) or tablets
// (1136 x 852). Registered by name so the overlays can be loaded on demand.
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class TutorialTemplates {
  public:
    static constexpr float ARROW_LENGTH = 72;  // canvas units along the way it points
    static constexpr float ARROW_WIDTH = 64;

    static std::shared_ptr<Node> BuildHintArrowOverlay(bool tablet);
    static std::shared_ptr<Node> BuildHighlighterOverlay(bool tablet);
    // Registers both with the asset store (when there is one).
    static void Register(bool tablet);
};

}  // namespace Kestrix
