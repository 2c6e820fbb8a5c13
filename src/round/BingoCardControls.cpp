/*
 * Builds the column of card buttons and turns clicks and wheel swipes into card choices. A click
 * goes to the action given to AddButton, while a swipe moves the active index and reports it
 * through ButtonPress. Neither repaints the buttons: that happens in CardSelectButtonSetSelected,
 * which also brings the active index into line. A button's place in the list is its index, so
 * buttons must be added in order from 0.
 */
#include "round/BingoCardControls.h"

#include "platform/Assets.h"
#include "platform/scene/Scene.h"

namespace Kestrix {

void BingoCardSelectButton::Awake() {
    if (auto* button = GetNode().GetComponent<Button>()) {
        Ref<BingoCardSelectButton> self = this;
        button->onClick = [self] {
            BingoCardSelectButton* b = self.Get();
            // Index and delegate are read at the time of the click, so AddButton can set them
            // after this handler is installed.
            if (b && b->ClickDelegate) b->ClickDelegate(b->buttonIndex);
        };
    }
}

void BingoCardSelectButton::SetState(BingoCardSelectButtonState state) {
    _state = state;
    // The state's value is the index into sourceImages, so both must keep the same order.
    if (Image* picture = Picture.Get()) picture->sprite = sourceImages[static_cast<int>(state)];
}

void BingoCardSelectButton::PlayTextWiggle() {
    Text* label = Label.Get();
    if (!label || !GetNode().ActiveInHierarchy()) return;
    if (auto* anim = label->GetNode().GetComponent<Animation>()) anim->Play("wiggle");
}

void BingoCardControls::Start() {
    Scene* scene = Scene::TryInstance();
    Node* wheel = ScrollWheel.Get();
    if (!scene || !wheel) return;
    Ref<BingoCardControls> self = this;
    // A drag starts only on the visible wheel, but the release is accepted anywhere, so a swipe
    // may run past the wheel's edge.
    _pressed = scene->PointerPressed.Subscribe([self](Vec2 p) {
        BingoCardControls* c = self.Get();
        Node* w = c ? c->ScrollWheel.Get() : nullptr;
        if (!w || !w->ActiveInHierarchy() || !w->ContainsWorldPoint(p)) return;
        // Only a press that reaches the wheel drags it: not one on a dialog above it.
        Scene* s = Scene::TryInstance();
        const Node* top = s ? s->NodeAt(p) : nullptr;
        // The press is refused only if the topmost node lies outside the wheel's subtree and is
        // drawn in front of it.
        if (top && top != w && !top->IsDescendantOf(*w) && top->DrawOrder() > w->DrawOrder())
            return;
        c->_dragging = true;
        c->_dragStart = p;
    });
    _released = scene->PointerReleased.Subscribe([self](Vec2 p) {
        if (BingoCardControls* c = self.Get()) c->OnPointerReleased(p);
    });
}

void BingoCardControls::OnPointerReleased(Vec2 point) {
    if (!_dragging) return;
    _dragging = false;
    // A press at y 300 released at 250 gives -50 and swipes up. Movements under 40 either way do
    // nothing.
    const float dy = point.y - _dragStart.y;
    if (dy <= -SWIPE_DISTANCE) SwipeUp();
    if (dy >= SWIPE_DISTANCE) SwipeDown();
}

// Null for an index out of range and also for a button that has been destroyed, so callers must
// test it.
BingoCardSelectButton* BingoCardControls::ButtonAt(int i) const {
    if (i < 0 || i >= ButtonCount()) return nullptr;
    return _buttonList[static_cast<size_t>(i)].Get();
}

std::vector<const Node*> BingoCardControls::HintTargets() const {
    std::vector<const Node*> targets;
    if (const Node* panel = Panel.Get()) targets.push_back(panel);
    for (const auto& b : _buttonList) {
        if (const BingoCardSelectButton* button = b.Get()) targets.push_back(&button->GetNode());
    }
    return targets;
}

void BingoCardControls::AddButton(int index, std::function<void(int)> action) {
    Node* container = ButtonContainer.Get();
    AssetStore* assets = AssetStore::TryInstance();
    auto node = assets ? assets->Instantiate(SelectButtonTemplate) : nullptr;
    if (!container || !node) {
        Log::Error("[BingoCardControls] Missing button container or select-button template");
        return;
    }
    node->SetName("CardSelect_" + std::to_string(index + 1));
    // Index 2 sits at y 144 and carries the label "3".
    node->position = {0, index * BUTTON_SPACING};
    Node& placed = container->AddChild(std::move(node));
    auto* button = placed.GetComponent<BingoCardSelectButton>();
    if (!button) return;
    button->buttonIndex = index;
    button->ClickDelegate = std::move(action);
    if (Text* label = button->Label.Get()) label->text = std::to_string(index + 1);
    // The first button starts out selected, matching the active index of 0.
    button->SetState(_buttonList.empty() ? State::Selected : State::Normal);
    _buttonList.push_back(button);
}

void BingoCardControls::ClearButtons() {
    for (auto& b : _buttonList) {
        if (BingoCardSelectButton* button = b.Get()) Node::Destroy(&button->GetNode());
    }
    _buttonList.clear();
    // Back to 0, because the next set of buttons again starts with its first one selected.
    _activeButtonIndex = 0;
}

// Selecting a card clears its highlight, while other highlighted buttons keep theirs so that they
// go on drawing attention.
void BingoCardControls::CardSelectButtonSetSelected(int i) {
    _activeButtonIndex = i;
    for (int k = 0; k < ButtonCount(); ++k) {
        BingoCardSelectButton* b = ButtonAt(k);
        if (!b) continue;
        if (k == i) {
            b->SetHighlight(false);
            b->SetState(State::Selected);
        } else if (b->State() != State::Highlighted) {
            b->SetState(State::Normal);
        }
    }
}

void BingoCardControls::CardSelectButtonHighlight(int i, bool on) {
    BingoCardSelectButton* b = ButtonAt(i);
    if (!b) return;
    b->SetHighlight(on);
    // A selected button keeps its selected picture; only its highlight flag changes.
    if (b->State() != State::Selected) b->SetState(on ? State::Highlighted : State::Normal);
}

void BingoCardControls::PlayButtonTextWiggle(int i) {
    if (BingoCardSelectButton* b = ButtonAt(i)) b->PlayTextWiggle();
}

// Stops at the first button without calling back. The index moves first, so the listener gets the
// new one.
void BingoCardControls::SwipeUp() {
    if (_activeButtonIndex <= 0) return;
    --_activeButtonIndex;
    if (ButtonPress) ButtonPress(_activeButtonIndex);
}

void BingoCardControls::SwipeDown() {
    // With three buttons the index stops at 2. An empty list gives a limit of -1, so nothing
    // happens there either.
    if (_activeButtonIndex >= ButtonCount() - 1) return;
    ++_activeButtonIndex;
    if (ButtonPress) ButtonPress(_activeButtonIndex);
}

}  // namespace Kestrix
