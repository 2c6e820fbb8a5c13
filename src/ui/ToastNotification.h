#pragma once
// ToastNotification: the scene's single banner that drops in from the top edge with
// a short message and leaves after its duration, or stays until hidden (duration
// INDEFINITE_WAIT). It never takes taps: what is under it stays usable.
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

    // The scene's toast, showing `msg`; nullptr (after a log line) when the scene has none.
    static ToastNotification* CreateToaster(const std::string& msg, float duration = 1.0f);
    void Show(const std::string& msg, float duration = 1.0f);
    void Hide();
    bool Showing() const { return _showing; }
    const std::string& Message() const;

  protected:
    void Awake() override;

  private:
    void Connect();
    void OnIntroComplete();

    float _duration = 1.0f;
    Ref<UIAnimator> _animator;
    Vec2 _offscreenPosition;
    bool _connected = false, _showing = false;
    DelayedCall _leave;
};

}  // namespace Kestrix
