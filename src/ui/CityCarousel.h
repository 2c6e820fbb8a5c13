#pragma once
// The solo sub-menu: the city carousel. The player steps through the cities in
// display order with the arrows or a swipe (the strip follows the finger), sees
// which are locked and at which level they open, and taps an unlocked city to go
// to the card selection. The counters show the city collection's items and the
// cities unlocked; the city's background pans slowly behind.
//
// Main thread only.
#include <functional>
#include <optional>

#include "gamedata/City.h"
#include "platform/Event.h"
#include "ui/MainMenu.h"

namespace Kestrix {

// Swipe and move recognition on the scene's pointer (first touch only).
class SwipeInput : public Component {
  public:
    float MoveThreshold = 1.0f;
    float SwipeThreshold = 100.0f;
    bool DetectSwipeOnlyAfterRelease = false;
    std::function<void()> OnSwipeUp, OnSwipeDown, OnSwipeLeft, OnSwipeRight;
    std::function<void(float)> OnMoveVertical, OnMoveHorizontal;
    std::function<void()> OnMoveStart, OnMoveDone;
    // Only presses inside this node's rectangle start a touch (none: anywhere).
    Ref<Node> Area;

    void TouchDown(Vec2 point);
    void TouchMove(Vec2 point);
    void TouchUp(Vec2 point);
    bool Touching() const { return _touching; }

  protected:
    void Awake() override;

  private:
    void Check(bool release);

    Vec2 _fingerSwipeDown, _fingerSwipeUp, _fingerMoveDown, _fingerMoveUp;
    bool _touching = false;
    Subscription _down, _move, _up;
};

// The slow horizontal pan of a city background.
class CityBackgroudAnimator : public Component {
  public:
    static constexpr float OFFSET_INCREMENT = 0.25f;
    static constexpr float DELTA_OFFSET_UPPER_THRESHOLD = 100;
    static constexpr float DELTA_OFFSET_LOWER_THRESHOLD = 10;
    static constexpr float MAX_OFFSET_PHONE = 140;

    bool InMainMenu = true;
    // Sets the range from the image's width and the visible width.
    void Setup(float imageWidth, float visibleWidth, bool phone);
    void Reset();
    float Offset() const { return _offsetX; }
    float Increment() const { return _noAnim ? 0 : _offsetIncrement; }
    void Step();

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float) override { Step(); }

  private:
    float _offsetX = 0, _minOffsetX = 0, _maxOffsetX = 0;
    float _offsetDir = 1, _offsetIncrement = OFFSET_INCREMENT;
    bool _noAnim = true;
    float _baseX = 0;
    bool _based = false;
};

// One city card container of the carousel.
class CityCard : public Component {
  public:
    Ref<Image> CardImage;
    Ref<Text> LevelText, NameText;
    Ref<Node> LockBadge;
};

class SubMenu_Solo : public SubMenu {
  public:
    static constexpr const char* LOG_TAG = "[SubMenu_Solo]";
    static constexpr int INPUT_FRAME_DELAY = 5;
    static constexpr const char* SEPARATOR = " / ";
    enum class SwipeDir { None = 0, Left = 1, Right = 2 };

    float WiggleDelay = 1.0f;
    float MaxWiggleRotation = 2.0f;
    Ref<Node> ButtonAnimator;  // the strip; exactly two city-card containers
    Ref<Text> CollectablesLabelText, CollectablesCountText, UnlockedCitiesLabelText,
        UnlockedCitiesCountText;
    Ref<Node> NextCityButton, PreviousCityButton;
    Ref<SwipeInput> Swipe;
    Ref<CityBackgroudAnimator> BackgroundPan;

    SubMenu_Solo() { SubMenuType = MainMenuSelect::Solo; }
    void Init();
    bool IsInitialized() const { return _isInit; }
    bool IsCurrentCityLocked() const;
    const City* CurrentCity() const { return _currentCity ? &*_currentCity : nullptr; }
    // The background layer this sub-menu last used.
    Ref<SubMenuBG> LastBackground;

    void Activate() override;
    void Deactivate() override;
    void OnClickNextCityButton();
    void OnClickPreviousCityButton();
    void OnClickCityCard();
    // Steps one city (next: FromRight, previous: FromLeft).
    void DoTransition(TransitionSlideDirection direction, bool fromCurrentOffset);
    bool Busy() const {
        return _transitionInProgress || _touchMoveInProgress || _isInputResetInProgress;
    }
    Node* IncomingContainer() const { return _incoming.Get(); }

    // Swipe handling (connected to the swipe input).
    void OnMoveStart();
    void OnMoveHorizontal(float d);
    void OnSwipeLeft() { _swipeDir = SwipeDir::Left; }
    void OnSwipeRight() { _swipeDir = SwipeDir::Right; }
    void OnMoveDone();

  protected:
    void Awake() override;
    void Update(float dt) override;

  private:
    void ShowCity(const City& city, Node* container);
    void UpdateCounters();
    void UpdateArrows();
    void ResetPan();
    void StartWiggle();
    void ReArmInput();
    void OnSlideComplete();
    const City* Neighbour(int step, bool log) const;

    std::optional<City> _currentCity;
    std::shared_ptr<UITransitionController> _transitionController;
    Ref<Node> _incoming, _outgoing;
    float _swipeMoveStartPosition = 0, _curOffsetX = 0, _moveOffsetLast = 0;
    bool _useStatingPositionForMove = false, _previewed = false;
    SwipeDir _swipeDir = SwipeDir::None;
    bool _transitionInProgress = false, _touchMoveInProgress = false,
         _isInputResetInProgress = false, _isInit = false, _moved = false;
    int _reArmFrames = 0;
    float _wiggleTime = -1;
};

}  // namespace Kestrix
