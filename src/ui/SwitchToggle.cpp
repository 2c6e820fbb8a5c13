/*
 * Keeps a switch's graphics and labels in step with its toggle state. Value changes arrive through
 * the toggle's own event, subscribed in Awake, while press feedback comes from the scene's pointer
 * events, subscribed in Start. _previousIsOn holds the state last settled on, which the release
 * handler uses to pick a label. The pointer handlers alter only what is displayed, not the value.
 */
#include "ui/SwitchToggle.h"

#include <algorithm>

#include "platform/scene/Scene.h"

namespace Kestrix {
namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): the two bytes C3 A9 count as
// 1.
size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

}  // namespace

float SwitchToggle::TextWidth(const Text& text) {
    return 0.6f * text.fontSize * static_cast<float>(Utf8Length(text.text));
}

void SwitchToggle::Awake() {
    _changed = onValueChanged.Subscribe([this](bool on) { OnValueChanged(on); });
}

void SwitchToggle::Start() {
    _previousIsOn = IsOn();
    ShowState();
    Scene* scene = Scene::TryInstance();
    // Without a scene the switch still shows its state, but presses give no feedback.
    if (!scene) return;
    _down = scene->PointerPressed.Subscribe([this](Vec2 p) { OnPointerDown(p); });
    _move = scene->PointerMoved.Subscribe([this](Vec2 p) { OnPointerMove(p); });
    _up = scene->PointerReleased.Subscribe([this](Vec2 p) { OnPointerUp(p); });
}

void SwitchToggle::OnDestroy() {
    // The handlers capture a plain this, so the subscriptions must not outlive the switch.
    _changed.Reset();
    _down.Reset();
    _move.Reset();
    _up.Reset();
}

void SwitchToggle::SetState(bool on) {
    SetIsOn(on, false);
    // OnValueChanged does not run for this silent change, so the remembered state and the graphics
    // are updated here.
    _previousIsOn = on;
    ShowState();
}

void SwitchToggle::OnValueChanged(bool on) {
    (void)on;
    if (SwitchToggleDelegate) SwitchToggleDelegate(*this);
    _previousIsOn = IsOn();  // the delegate may have switched it back
    ShowState();
}

void SwitchToggle::ShowState() {
    if (Node* g = OnGraphic.Get()) g->SetActive(IsOn());
    if (Node* g = OffGraphic.Get()) g->SetActive(!IsOn());
    ShowLabels(IsOn(), !IsOn());
}

void SwitchToggle::ShowLabels(bool on, bool off) {
    if (Text* t = _onText.Get()) t->GetNode().SetActive(on);
    if (Text* t = _offText.Get()) t->GetNode().SetActive(off);
}

bool SwitchToggle::OnLabelShown() const {
    const Text* t = _onText.Get();
    return t && t->GetNode().ActiveInHierarchy();
}

bool SwitchToggle::OffLabelShown() const {
    const Text* t = _offText.Get();
    return t && t->GetNode().ActiveInHierarchy();
}

void SwitchToggle::OnPointerDown(Vec2 point) {
    if (!IsActiveAndEnabled() || !GetNode().ContainsWorldPoint(point)) return;
    _pressed = true;
    ShowLabels(false, false);
}

// Leaving the control while pressed shows the label of the current state.
void SwitchToggle::OnPointerMove(Vec2 point) {
    if (_pressed && !GetNode().ContainsWorldPoint(point)) {
        _pressed = false;
        ShowState();
    }
}

// The state changes after the release (on the click): this shows the current state's
// label, and the change that follows a tap switches to the new one.
void SwitchToggle::OnPointerUp(Vec2 /*point*/) {
    if (!_pressed) return;
    _pressed = false;
    const bool same = IsOn() == _previousIsOn;
    const bool off = !IsOn();
    // This picks the label of _previousIsOn: on with previous on gives (true, false), on with
    // previous off gives (false, true).
    ShowLabels(same != off, same == off);
}

void SwitchToggle::SetText(const std::string& on, const std::string& off) {
    Text* onText = _onText.Get();
    Text* offText = _offText.Get();
    if (onText) onText->text = on;
    if (offText) offText->text = off;
    if (!onText || !offText) return;
    // Measure the label shown, then the other one in its place.
    Text& shown = IsOn() ? *onText : *offText;
    _testText = shown.text;
    _testWidth = TextWidth(shown);
    // Both texts are measured in the same label, hence at one font size; its own text is put back
    // below.
    shown.text = IsOn() ? off : on;
    const float other = TextWidth(shown);
    shown.text = _testText;
    // At font size 20, "ON" takes 24 and "OFF" takes 36, so the width is 36 + 16 + 80 = 132.
    const float width = std::max(_testWidth, other) + LEFT_MARGIN + RIGHT_MARGIN;
    const float height = onText->GetNode().size.y;
    for (Node* container : {OnGraphic.Get(), OffGraphic.Get()}) {
        if (container) container->size = {width, height + 16};
    }
    GetNode().size = {width, height + 16};
}

}  // namespace Kestrix
