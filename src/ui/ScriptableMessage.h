#pragma once
// Scripted messages: small stored actions that the interface's scripts fire in
// sequence. A ScriptableMessage delivers a named message with an argument to a
// handler on its target object (a ScriptMessageReceiver) and may raise an event;
// a TextPlusAudio also plays an announcer line, shows a text on the game screen and
// can change the screen after its delay.
#include <functional>
#include <map>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Node.h"
#include "ui/KestrixScreen.h"

namespace Kestrix {

class GameScreen;

// The handlers an object answers scripted messages with, by name.
class ScriptMessageReceiver : public Component {
  public:
    std::map<std::string, std::function<void(const std::string& argument)>> Handlers;
    // False (after a log line) when there is no handler of that name.
    bool Receive(const std::string& message, const std::string& argument);
};

class ScriptableMessage {
  public:
    static constexpr const char* LOG_TAG = "ScriptableMessage";
    virtual ~ScriptableMessage() = default;

    Ref<Node> Target;
    std::string ScriptMessage;  // the handler's name
    std::string Argument;
    Event<>* MsgEvent = nullptr;  // optional; not owned
    bool Invoked = true;          // enable flag: nothing happens without it
    float Delay = 0;              // seconds
    float Duration = 0;           // seconds
    bool PlayNextMessageAfterwards = false;

    virtual void Invoke();
    // Invoke after `delay` seconds of game time.
    void InvokeWithDelay(float delay);
};

class TextPlusAudio : public ScriptableMessage {
  public:
    std::string DisplayField;
    std::string SoundName;
    KestrixScreenType NextScreen = KestrixScreenType::NoNextScreen;
    TransitionSlideDirection SlideDirection = TransitionSlideDirection::FromRight;
    Ref<GameScreen> Screen;  // where the text shows
    float SoundLength = 0;   // seconds of the announcer line

    void Invoke() override;
    float ClipLength() const { return SoundLength; }
};

}  // namespace Kestrix
