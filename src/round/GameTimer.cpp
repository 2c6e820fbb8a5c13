/*
 * Shows the time left that the GameController reports and runs no countdown of its own. Update
 * polls the controller, decides whether the low-time warning is on, plays its sound and writes the
 * text. The warning is a pulse animation that restarts itself while _lowTimeWarn holds; freezing
 * or reaching zero ends it. Penalty labels are separate nodes that animate and then remove
 * themselves.
 */
#include "round/GameTimer.h"

#include <charconv>
#include <cstdio>

#include "gamedata/GameDataManager.h"
#include "platform/Assets.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"
#include "ui/UIParticleEmitter.h"

namespace Kestrix {

// Negative input counts as 0, and minutes never roll over into hours: 65 gives "1:05", 3600 gives
// "60:00".
std::string GameTimer::Format(int seconds) {
    if (seconds < 0) seconds = 0;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d:%02d", seconds / 60, seconds % 60);
    return buffer;
}

void GameTimer::Start() {
    if (!TimerText) Log::Error("[GameTimer] Missing TimerText");
    if (!FreezeImage) Log::Error("[GameTimer] Missing FreezeImage");
    if (!PenaltyContainer) Log::Error("[GameTimer] Missing PenaltyContainer");
    // StopWarning puts this scale back, because a pulse may be cut off halfway.
    if (Text* text = TimerText.Get()) _textStartingScale = text->GetNode().scale;
    if (Node* freeze = FreezeImage.Get()) freeze->SetActive(false);
}

void GameTimer::Update(float /*dt*/) {
    GameController* controller = GameController::TryInstance();
    if (!controller) return;
    const int s = controller->TimeLeft();
    // A thaw with five seconds or fewer left starts the warning again here, since FreezeTime
    // cleared only the flag.
    if (s > 0 && s <= LOW_TIME_SECONDS && !_frozen && !_lowTimeWarn) {
        StartWarning();
    } else if (s == 0 && _lowTimeWarn) {
        ResetTimer();
    }
    // _lastSecond limits the sound to one per change of the second, however many updates fall
    // within it.
    if (_lowTimeWarn && s > 0 && s != _lastSecond) {
        _lastSecond = s;
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect("low_time");
    }
    if (Text* text = TimerText.Get()) text->text = Format(s);
}

void GameTimer::StartWarning() {
    _lowTimeWarn = true;
    Pulse();
}

void GameTimer::Pulse() {
    Text* text = TimerText.Get();
    if (!text || !_lowTimeWarn) return;
    auto* anim = text->GetNode().GetComponent<Animation>();
    if (!anim) return;
    // The completion can arrive after the timer is gone, so it holds a Ref and checks it before
    // chaining the next pulse.
    Ref<GameTimer> self = this;
    anim->Play("pulse", [self] {
        if (GameTimer* timer = self.Get(); timer && timer->_lowTimeWarn) timer->Pulse();
    });
}

void GameTimer::StopWarning() {
    // Cleared before the animation stops, so a late completion finds the flag down and starts no
    // further pulse.
    _lowTimeWarn = false;
    if (Text* text = TimerText.Get()) {
        if (auto* anim = text->GetNode().GetComponent<Animation>()) anim->Stop();
        text->GetNode().scale = _textStartingScale;
    }
}

void GameTimer::FreezeTime(bool isFreeze) {
    _frozen = isFreeze;
    if (Node* freeze = FreezeImage.Get()) freeze->SetActive(isFreeze);
    if (Node* snow = SnowParticles.Get()) {
        snow->SetActive(isFreeze);
        for (UIParticleEmitter* flakes : snow->GetComponentsInChildren<UIParticleEmitter>()) {
            if (isFreeze && !flakes->Running()) flakes->ResetAndStartParticles();
            if (!isFreeze) flakes->StopAndResetParticles();
        }
    }
    if (isFreeze && _lowTimeWarn) StopWarning();
}

void GameTimer::ResetTimer() {
    StopWarning();
    if (Text* text = TimerText.Get()) text->text = "0:00";
    // Zero never equals a second that sounds, so the next countdown is heard from its first
    // warning second.
    _lastSecond = 0;
}

void GameTimer::TriggerPenaltyText() {
    Node* container = PenaltyContainer.Get();
    AssetStore* assets = AssetStore::TryInstance();
    if (!container || !assets) return;
    auto label = assets->Instantiate(PenaltyLabelTemplate);
    if (!label) {
        Log::Error("[GameTimer] Missing penalty label template " + PenaltyLabelTemplate);
        return;
    }
    container->AddChild(std::move(label));
}

void GameTimerPenalty::Start() {
    const float penalty = GameDataManager::GetGlobal<float>("time_penalty");
    char buffer[32];
    // Writes the shortest form of the number, so 5.0 reads "5"; a failed conversion leaves the
    // label empty.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, penalty);
    if (Text* label = Label.Get()) label->text = ec == std::errc() ? std::string(buffer, end) : "";
    Node& node = GetNode();
    const Vec2 start = node.position;
    auto* anim = node.GetComponent<Animation>();
    // Without an animation no completion would ever remove the label, so it goes at once.
    if (!anim) {
        Node::Destroy(&node);
        return;
    }
    anim->AddClip("float", {1.0f, [start](Node& n, float t) {
                                n.position = {start.x, start.y + 80 * t};
                                if (auto* group = n.GetComponent<CanvasGroup>())
                                    group->alpha = 1 - t;
                            }});
    anim->Play("float", [&node] { Node::Destroy(&node); });
}

}  // namespace Kestrix
