/*
 * Wires the node's Button so that a click finds the current GameController, if there is one, and
 * calls OnHomeButton.
 */
#include "round/GameHomeButton.h"

#include "round/GameController.h"

namespace Kestrix {

void GameHomeButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        button->onClick = [] {
            if (GameController* controller = GameController::TryInstance())
                controller->OnHomeButton();
        };
    }
}

}  // namespace Kestrix
