#pragma once
// ToastNotification: the scene's single banner that drops in from the top edge with
// a short message and leaves after its duration, or stays until hidden (duration
// INDEFINITE_WAIT). It never takes taps: what is under it stays usable. It rests at
// the top centre as built, or where a show places it (the tutorial's instructions
// beside the card); the next show without a place has it back at the top.
#include <optional>
#include <string>

#include "platform/FrameLoop.h"
#include "platform/scene/Components.h"
#include "ui/UIAnimator.h"

namespace Kestrix {

class ToastNotification : public Component {
  public:
    static constexpr const char* LOG_TAG = "ToastNotification";
    static constexpr float INDEFINITE_WAIT = 999;

    Ref<Text> MessageText;
    Ref<Node> ContentObject;

    // Where the banner rests: its centre and size in canvas units (the toast lies on
    // the root layout object), the message's letters, the panel's picture and the room
    // between the panel's edges and the message's, each side (0, empty and negative: as
    // built).
    struct Placement {
        Vec2 center, size;
        float fontSize = 0;
        std::string panel;
        Vec2 margin{-1, -1};
        int drawOrder = 0;  // 0: the toast's own, above dialogs
    };

    // The scene's toast, showing `msg`; nullptr (after a log line) when the scene has none.
    static ToastNotification* CreateToaster(const std::string& msg, float duration = 1.0f,
                                            std::optional<Placement> at = {});
    void Show(const std::string& msg, float duration = 1.0f, std::optional<Placement> at = {});
    void Hide();
    bool Showing() const { return _showing; }
    const std::string& Message() const;

  protected:
    void Awake() override;

  private:
    void Connect();
    void Place(const Placement& at);
    void OnIntroComplete();

    float _duration = 1.0f;
    Ref<UIAnimator> _animator;
    Placement _built;  // the top centre, as the template made it
    Vec2 _textInset;   // the panel's size less the message's
    Vec2 _restPosition, _offscreenPosition;
    bool _connected = false, _showing = false;
    DelayedCall _leave;
};

}  // namespace Kestrix
