/*
 * Writes the score into ScoreText through Localization's number format and plays "pulse" on that
 * label's node. Start logs a missing label, and the other methods then do nothing.
 */
#include "round/GameScorePanel.h"

#include "platform/Log.h"
#include "platform/scene/Animation.h"
#include "ui/Localization.h"

namespace Kestrix {

void GameScorePanel::Start() {
    if (!ScoreText) Log::Error("[GameScorePanel] Missing score text");
    SetScore(0);
}

void GameScorePanel::SetScore(int value) {
    if (Text* text = ScoreText.Get()) text->text = Localization::FormatNumber(value);
}

void GameScorePanel::TriggerPulseAnimation() {
    Text* text = ScoreText.Get();
    if (!text) return;
    if (auto* anim = text->GetNode().GetComponent<Animation>()) anim->Play("pulse");
}

}  // namespace Kestrix
