#pragma once
// The card selector: one numbered button per card (phones) or per group of four
// cards (tablets), plus a swipe wheel that steps through them.
#include <functional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/scene/Animation.h"
#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class BingoCardSelectButton : public Component {
  public:
    enum class BingoCardSelectButtonState { Normal = 0, Selected = 1, Highlighted = 2 };

    int buttonIndex = 0;
    std::function<void(int)> ClickDelegate;
    // One picture per state.
    std::string sourceImages[3] = {"card_select_normal", "card_select_selected",
                                   "card_select_highlighted"};
    Ref<Image> Picture;
    Ref<Text> Label;

    BingoCardSelectButtonState State() const { return _state; }
    void SetState(BingoCardSelectButtonState state);
    bool Highlight() const { return _highlight; }
    void SetHighlight(bool on) { _highlight = on; }
    void PlayTextWiggle();

  protected:
    void Awake() override;

  private:
    BingoCardSelectButtonState _state = BingoCardSelectButtonState::Normal;
    bool _highlight = false;
};

class BingoCardControls : public Component {
  public:
    using State = BingoCardSelectButton::BingoCardSelectButtonState;
    static constexpr float BUTTON_SPACING = 72;
    static constexpr float SWIPE_DISTANCE = 40;

    Ref<Node> ButtonContainer;
    Ref<Node> ScrollWheel;
    Ref<Node> Panel;  // the area the card-wheel hint highlights
    std::string SelectButtonTemplate = "BingoCardSelectButton";
    std::function<void(int)> ButtonPress;

    void AddButton(int index, std::function<void(int)> action);
    void ClearButtons();
    void CardSelectButtonSetSelected(int i);
    void CardSelectButtonHighlight(int i, bool on);
    void PlayButtonTextWiggle(int i);
    void SwipeUp();
    void SwipeDown();
    int ActiveButtonIndex() const { return _activeButtonIndex; }
    int ButtonCount() const { return static_cast<int>(_buttonList.size()); }
    BingoCardSelectButton* ButtonAt(int i) const;
    // What the card-wheel hint surrounds: the panel and every button (the first button
    // sits on the panel's top edge and reaches past it).
    std::vector<const Node*> HintTargets() const;

  protected:
    void Start() override;

  private:
    void OnPointerReleased(Vec2 point);

    std::vector<Ref<BingoCardSelectButton>> _buttonList;
    int _activeButtonIndex = 0;
    bool _dragging = false;
    Vec2 _dragStart;
    Subscription _pressed, _released;
};

}  // namespace Kestrix
