/*
 * Wires the node's Button so that a click calls ConditionallySkipBall(true) on the current
 * GameController, provided a round is playing.
 */
#include "round/GameNextBallButton.h"

#include "round/GameController.h"

namespace Kestrix {

void GameNextBallButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->onClick = [] {
            GameController* controller = GameController::TryInstance();
            if (controller && controller->IsPlaying()) controller->ConditionallySkipBall(true);
        };
    }
}

}  // namespace Kestrix
