#pragma once
// The post-game screen's templates: the screen (city background and title, the
// panel holder, the dismiss button) and one template per panel kind, laid out for
// phones (1136 x 640) and tablets (1136 x 852).
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class ResultsTemplates {
  public:
    static std::shared_ptr<Node> BuildPostGameScreen(bool tablet);
    static std::shared_ptr<Node> BuildScorePanel(bool tablet);
    static std::shared_ptr<Node> BuildChestsPanel(bool tablet);
    static std::shared_ptr<Node> BuildMessagePanel(bool tablet);
    static std::shared_ptr<Node> BuildCityUnlockPanel(bool tablet);
    static std::shared_ptr<Node> BuildCollectablesPanel(bool tablet);
    // The social results: the score panel with its actions, home and resign.
    static std::shared_ptr<Node> BuildSocialPanel(bool tablet);
    static std::shared_ptr<Node> BuildRewardItem();
};

}  // namespace Kestrix
