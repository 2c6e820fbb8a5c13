/*
 * Shows and hides a screen through the CanvasGroup on its own node and the node's active flag,
 * where SetVisible writes opacity, interactable and raycast blocking together while Visible leaves
 * interactable out, so a screen made untouchable by SetInteractable still counts as visible.
 */
#include "ui/KestrixScreen.h"

#include <string>

#include "platform/Log.h"
#include "platform/scene/Components.h"

namespace Kestrix {

const char* ToString(KestrixScreenType type) {
    switch (type) {
        case KestrixScreenType::Intro:
            return "Intro";
        case KestrixScreenType::MainMenu:
            return "MainMenu";
        case KestrixScreenType::Game:
            return "Game";
        case KestrixScreenType::SocialVs:
            return "SocialVs";
        case KestrixScreenType::ModalDialog:
            return "ModalDialog";
        case KestrixScreenType::NoNextScreen:
            return "NoNextScreen";
        case KestrixScreenType::PostGame:
            return "PostGame";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer;
    // the switch has no default label.
    return "?";
}

bool KestrixScreen::Visible() const {
    const auto* group = GetNode().GetComponent<CanvasGroup>();
    return group && GetNode().ActiveSelf() && group->alpha > 0 && group->blocksRaycasts;
}

void KestrixScreen::SetVisible(bool visible) {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    if (!group) {
        Log::Error(std::string("[") + LOG_TAG + "] Visible(" + (visible ? "true" : "false") +
                   "): no opacity group found on " + GetNode().Name());
        return;
    }
    // A hidden screen fails every test in Visible, a shown one passes them all.
    group->alpha = visible ? 1.0f : 0.0f;
    group->interactable = visible;
    group->blocksRaycasts = visible;
    GetNode().SetActive(visible);
}

void KestrixScreen::SetInteractable(bool interactable) {
    if (auto* group = GetNode().GetComponent<CanvasGroup>()) group->interactable = interactable;
}

}  // namespace Kestrix
