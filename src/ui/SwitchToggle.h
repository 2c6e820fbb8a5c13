#pragma once
// SwitchToggle: the on/off switch of the settings. It is a toggle whose "on" graphic
// (shown while on) and "off" graphic (its target graphic, shown while off) each hold a
// label. A change calls SwitchToggleDelegate with the switch and shows only the label
// of the new state; a press hides both labels until the release or until the pointer
// leaves the control. SetText gives both label containers one width, wide enough for
// the longer label plus the margins, so the switch does not change size with its state.
//
// Main thread only.
#include <functional>
#include <string>

#include "platform/Event.h"
#include "platform/scene/Controls.h"

namespace Kestrix {

class SwitchToggle : public Toggle {
  public:
    static constexpr float LEFT_MARGIN = 16;
    static constexpr float RIGHT_MARGIN = 80;
    using Delegate = std::function<void(SwitchToggle&)>;

    Delegate SwitchToggleDelegate;
    Ref<Node> OnGraphic, OffGraphic;  // the "on" graphic and the target ("off") graphic
    Ref<Text> _onText, _offText;      // the labels inside them

    void SetText(const std::string& on, const std::string& off);
    // Sets the state without calling the delegate (shown at once).
    void SetState(bool on);
    bool OnLabelShown() const;
    bool OffLabelShown() const;
    // The width a label takes at its font size (an estimate without a font).
    static float TextWidth(const Text& text);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void OnValueChanged(bool on);
    void ShowState();
    void ShowLabels(bool on, bool off);
    void OnPointerDown(Vec2 point);
    void OnPointerMove(Vec2 point);
    void OnPointerUp(Vec2 point);

    bool _previousIsOn = false;
    bool _pressed = false;
    std::string _testText;  // the label measured against the other one
    float _testWidth = 0;
    Subscription _changed, _down, _move, _up;
};

}  // namespace Kestrix
