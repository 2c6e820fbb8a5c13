/*
 * Runs scripted messages either at once or through the frame loop after a delay. The base message
 * raises its event and then looks up a named handler on its target; the text variant replaces that
 * path entirely, driving the announcer, the screen manager and the game screen instead.
 */
#include "ui/ScriptableMessage.h"

#include <chrono>
#include <ctime>
#include <memory>

#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "round/GameScreen.h"
#include "ui/AudioEngine.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

std::string NowText() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // Gives UTC, and fills the caller's own struct instead of a shared static one.
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

}  // namespace

bool ScriptMessageReceiver::Receive(const std::string& message, const std::string& argument) {
    auto it = Handlers.find(message);
    // A name registered with an empty function counts as missing, since calling it would throw.
    if (it == Handlers.end() || !it->second) {
        Log::Warning("[ScriptMessageReceiver] " + GetNode().Name() + " has no handler " + message);
        return false;
    }
    it->second(argument);
    return true;
}

void ScriptableMessage::Invoke() {
    if (!Invoked) return;
    // Raised before the target is checked, so a message without a target can still serve as a
    // plain event.
    if (MsgEvent) MsgEvent->Raise();
    Node* target = Target.Get();
    if (!target) return;
    Log::Info("t=" + NowText() + "--\tInvoke (" + target->Name() + "): " + ScriptMessage);
    if (auto* receiver = target->GetComponent<ScriptMessageReceiver>()) {
        receiver->Receive(ScriptMessage, Argument);
    } else {
        Log::Warning("[ScriptableMessage] " + target->Name() + " receives no scripted messages");
    }
}

void ScriptableMessage::InvokeWithDelay(float delay) {
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return;
    // The message is copied: it may be gone by the time the delay is over.
    std::shared_ptr<ScriptableMessage> copy;
    // Copying through the base type would slice off the text fields and run the base Invoke;
    // another subclass would need its own branch here.
    if (auto* text = dynamic_cast<TextPlusAudio*>(this)) {
        copy = std::make_shared<TextPlusAudio>(*text);
    } else {
        copy = std::make_shared<ScriptableMessage>(*this);
    }
    loop->Delay(delay, [copy] { copy->Invoke(); });
}

// Delay counts from this call: InvokeWithDelay(2) on a message whose Delay is 3 changes the screen
// about 5 seconds later, while sound and text come after 2.
void TextPlusAudio::Invoke() {
    if (!Invoked) return;
    if (!SoundName.empty()) {
        if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlayAnnouncer(SoundName);
    }
    // The screen manager runs the change, so it outlives whoever started it.
    if (ScreenManager* screens = ScreenManager::TryInstance())
        screens->ShowScreenAfter(Delay, NextScreen, SlideDirection);
    if (GameScreen* screen = Screen.Get()) {
        screen->SetDisplayText(DisplayField);
    } else {
        Log::Warning("[TextPlusAudio] no game screen to show \"" + DisplayField + "\" on");
    }
}

}  // namespace Kestrix
