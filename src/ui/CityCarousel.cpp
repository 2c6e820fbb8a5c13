/*
 * Turns pointer input and arrow taps into steps through the cities, using two card containers that
 * swap roles. SwipeInput reports moves and swipes; SubMenu_Solo drags the strip along, previews
 * the neighbour in the spare container, and on release either slides on through DoTransition or
 * snaps back. At rest _incoming is the card on show and _outgoing the hidden spare;
 * OnSlideComplete exchanges them. Three flags, read together by Busy, hold off new input during a
 * drag or slide, and Update clears them a few frames after ReArmInput.
 */
#include "ui/CityCarousel.h"

#include <cmath>

#include "backend/Global.h"
#include "gamedata/GameDataManager.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

void PlaySound(const std::string& sound) {
    if (AudioEngine* audio = AudioEngine::TryInstance()) audio->PlaySoundEffect(sound);
}

int NumCities() {
    return static_cast<int>(GameDataManager::CitiesDisplayOrder().size());
}

// A player exactly at LevelNeeded already has the city open.
bool Locked(const City& city) {
    return Global::CurrentUserData().GetLevel() < city.LevelNeeded;
}

// Joins the two strings stored under one key into a two-line label; with no Localization the key
// itself is shown.
std::string ListLabel(const std::string& key) {
    Localization* l10n = Localization::TryInstance();
    if (!l10n) return key;
    return l10n->GetString("menu", key, 0) + "\n" + l10n->GetString("menu", key, 1);
}

}  // namespace

// ---- swipe input -------------------------------------------------------------------

void SwipeInput::Awake() {
    Scene* scene = Scene::TryInstance();
    if (!scene) return;
    Ref<SwipeInput> self = this;
    _down = scene->PointerPressed.Subscribe([self](Vec2 p) {
        // The subscriptions last as long as the component, so each event checks whether it is
        // active; a disabled SwipeInput ignores the pointer without having to unsubscribe.
        if (SwipeInput* s = self.Get(); s && s->IsActiveAndEnabled()) s->TouchDown(p);
    });
    _move = scene->PointerMoved.Subscribe([self](Vec2 p) {
        if (SwipeInput* s = self.Get(); s && s->IsActiveAndEnabled()) s->TouchMove(p);
    });
    _up = scene->PointerReleased.Subscribe([self](Vec2 p) {
        if (SwipeInput* s = self.Get(); s && s->IsActiveAndEnabled()) s->TouchUp(p);
    });
}

void SwipeInput::TouchDown(Vec2 point) {
    if (Node* area = Area.Get(); area && !area->ContainsWorldPoint(point)) return;
    _touching = true;
    // There are two separate origins: Check moves the swipe origin after every swipe, while the
    // move origin stays at the press until release. All four points start equal, so no distance is
    // left over from the previous touch.
    _fingerSwipeDown = _fingerSwipeUp = _fingerMoveDown = _fingerMoveUp = point;
    if (OnMoveStart) OnMoveStart();
}

void SwipeInput::TouchMove(Vec2 point) {
    // In release-only mode the positions in between are dropped as well, so OnMoveHorizontal and
    // OnMoveVertical also fire only from TouchUp.
    if (!_touching || DetectSwipeOnlyAfterRelease) return;
    _fingerSwipeUp = _fingerMoveUp = point;
    Check(false);
}

void SwipeInput::TouchUp(Vec2 point) {
    if (!_touching) return;
    _touching = false;
    _fingerSwipeUp = _fingerMoveUp = point;
    // The last check must come before OnMoveDone: a swipe recognised on release sets the direction
    // that SubMenu_Solo::OnMoveDone reads.
    Check(true);
    _fingerMoveDown = point;
    if (OnMoveDone) OnMoveDone();
}

void SwipeInput::Check(bool /*release*/) {
    // y grows downwards on the canvas; up is towards the top of the screen.
    const float dy = _fingerSwipeDown.y - _fingerSwipeUp.y;
    const float dx = _fingerSwipeUp.x - _fingerSwipeDown.x;
    bool swiped = false;
    // The larger axis wins and must pass the threshold; an exact diagonal counts as neither. With
    // threshold 100, a press at x = 300 dragged level to 180 gives dx = -120, a swipe to the left.
    if (std::fabs(dy) > SwipeThreshold && std::fabs(dy) > std::fabs(dx)) {
        if (auto& f = dy > 0 ? OnSwipeUp : OnSwipeDown) f();
        swiped = true;
    } else if (std::fabs(dx) > SwipeThreshold && std::fabs(dx) > std::fabs(dy)) {
        if (auto& f = dx > 0 ? OnSwipeRight : OnSwipeLeft) f();
        swiped = true;
    }
    // The next swipe is measured from here, so one long drag can report several. In the example
    // above the origin becomes 180, and the next swipe needs x below 80 or above 280.
    if (swiped) _fingerSwipeDown = _fingerSwipeUp;
    const float my = _fingerMoveDown.y - _fingerMoveUp.y;
    const float mx = _fingerMoveUp.x - _fingerMoveDown.x;
    if (std::fabs(my) > MoveThreshold && std::fabs(my) > std::fabs(mx)) {
        // Moves report the whole distance from the press, not the change since the last event, so
        // a listener can use the value directly as an offset.
        if (OnMoveVertical) OnMoveVertical(my);
    } else if (std::fabs(mx) > MoveThreshold && std::fabs(mx) > std::fabs(my)) {
        if (OnMoveHorizontal) OnMoveHorizontal(mx);
    }
}

// ---- background pan ----------------------------------------------------------------

void CityBackgroudAnimator::Setup(float imageWidth, float visibleWidth, bool phone) {
    _maxOffsetX = phone && InMainMenu ? MAX_OFFSET_PHONE : 0;
    _minOffsetX = -(imageWidth - visibleWidth);
    // The full travel between both ends. A phone in the main menu with an image of 1200 over 1136
    // visible pans from -64 to 140, a range of 204, at the full increment.
    const float range = _maxOffsetX + std::fabs(imageWidth - visibleWidth);
    _noAnim = false;
    if (range < DELTA_OFFSET_LOWER_THRESHOLD) {
        _noAnim = true;
    } else if (range < DELTA_OFFSET_UPPER_THRESHOLD) {
        // Short ranges pan more slowly in proportion, so that the picture does not rock quickly
        // back and forth: a range of 50 gives 50 / 100 * 0.25 = 0.125 per step.
        _offsetIncrement = std::fabs(range / DELTA_OFFSET_UPPER_THRESHOLD * OFFSET_INCREMENT);
        _noAnim = _offsetIncrement == 0;
    } else {
        _offsetIncrement = OFFSET_INCREMENT;
    }
}

// Changes only the numbers; the node follows at the next Step, provided there is a range to pan.
void CityBackgroudAnimator::Reset() {
    _offsetX = 0;
    _offsetDir = 1;
}

void CityBackgroudAnimator::Step() {
    if (!_based) {
        // The authored position is taken once, before the first shift. Reading it again later
        // would add the offset to itself.
        _baseX = GetNode().position.x;
        _based = true;
    }
    // This flag starts out true, so the background rests until Setup has found a range of at least
    // 10.
    if (_noAnim) return;
    _offsetX += _offsetIncrement * _offsetDir;
    // Clamping before turning keeps the offset within its range. Where the upper end is 0, the
    // first step after Reset is clamped straight back to 0 and the pan sets off to the left.
    if (_offsetX >= _maxOffsetX) {
        _offsetX = _maxOffsetX;
        _offsetDir = -1;
    } else if (_offsetX <= _minOffsetX) {
        _offsetX = _minOffsetX;
        _offsetDir = 1;
    }
    // Update calls Step once per frame without the frame time, so the pan's speed depends on the
    // frame rate.
    GetNode().position.x = _baseX + _offsetX;
}

// ---- the carousel ------------------------------------------------------------------

void SubMenu_Solo::Awake() {
    SetWantsUpdate(true);
    if (SwipeInput* swipe = Swipe.Get()) {
        // A swipe has to cross half the reference width, so a shorter drag ends in a snap back.
        swipe->SwipeThreshold = ScreenManager::REFERENCE_WIDTH / 2;
        Ref<SubMenu_Solo> self = this;
        swipe->OnMoveStart = [self] {
            if (auto* s = self.Get()) s->OnMoveStart();
        };
        swipe->OnMoveHorizontal = [self](float d) {
            if (auto* s = self.Get()) s->OnMoveHorizontal(d);
        };
        swipe->OnSwipeLeft = [self] {
            if (auto* s = self.Get()) s->OnSwipeLeft();
        };
        swipe->OnSwipeRight = [self] {
            if (auto* s = self.Get()) s->OnSwipeRight();
        };
        swipe->OnMoveDone = [self] {
            if (auto* s = self.Get()) s->OnMoveDone();
        };
    }
    if (Node* strip = ButtonAnimator.Get(); strip && strip->Children().size() == 2) {
        // The first child starts as the card on show and the second as the spare. With any other
        // number of children both stay empty, and ShowCity returns without drawing.
        _incoming = strip->Children()[0].get();
        _outgoing = strip->Children()[1].get();
    } else {
        Log::Error(std::string(LOG_TAG) + " The carousel needs exactly two city containers");
    }
}

void SubMenu_Solo::Init() {
    GameController* controller = GameController::TryInstance();
    const City* city = controller ? controller->GetCity() : nullptr;
    // A city that is not in the table is replaced by the first in display order, whose index is 1,
    // so that Neighbour has a known place to step from.
    if (!city || !GameDataManager::GetAllCities().Find(city->CityName))
        city = GameDataManager::GetCityByDisplayIndex(1);
    if (!city) {
        Log::Error(std::string(LOG_TAG) + " No city to show");
        return;
    }
    _currentCity = *city;
    ShowCity(*city, _incoming.Get());
    if (Node* out = _outgoing.Get()) out->SetActive(false);
    UpdateCounters();
    UpdateArrows();
    ResetPan();
    StartWiggle();
    _transitionController = std::make_shared<UITransitionController>();
    if (Text* t = CollectablesLabelText.Get()) t->text = ListLabel("collectable_items");
    if (Text* t = UnlockedCitiesLabelText.Get()) t->text = ListLabel("cities_unlocked");
    // Reached only when a city was found; after the early return above IsInitialized stays false.
    _isInit = true;
}

bool SubMenu_Solo::IsCurrentCityLocked() const {
    return _currentCity && Locked(*_currentCity);
}

void SubMenu_Solo::ShowCity(const City& city, Node* container) {
    if (!container) return;
    container->SetActive(true);
    CityCard* card = container->GetComponent<CityCard>();
    if (!card) return;
    const bool locked = Locked(city);
    if (Image* image = card->CardImage.Get())
        image->sprite = city.CityName + (locked ? "_card_locked.png" : "_card.png");
    if (Node* badge = card->LockBadge.Get()) badge->SetActive(locked);
    if (Text* level = card->LevelText.Get()) level->text = std::to_string(city.LevelNeeded);
    if (Text* name = card->NameText.Get()) {
        // A city without a translation shows its FriendlyName instead of the INVALID marker.
        const std::string localized = Localization::Get("cities", city.CityName);
        name->text = localized == Localization::INVALID ? city.FriendlyName : localized;
    }
}

void SubMenu_Solo::UpdateCounters() {
    const UserData& profile = Global::CurrentUserData();
    // The collection counts belong to the city on show, so callers must set _currentCity first;
    // the count of unlocked cities does not depend on it.
    if (_currentCity) {
        if (Text* t = CollectablesCountText.Get())
            t->text = std::to_string(profile.GetNumCollectionItemsOwned(_currentCity->CityName)) +
                      SEPARATOR +
                      std::to_string(profile.GetTotalCollectionItems(_currentCity->CityName));
    }
    if (Text* t = UnlockedCitiesCountText.Get())
        t->text = std::to_string(profile.GetUnlockedCityCount()) + SEPARATOR +
                  std::to_string(NumCities());
}

void SubMenu_Solo::UpdateArrows() {
    const int index = _currentCity ? _currentCity->DisplayIndex : 1;
    // Display indexes run from 1 to NumCities. With 10 cities, index 1 hides the previous arrow
    // and index 10 the next one.
    if (Node* next = NextCityButton.Get()) next->SetActive(index < NumCities());
    if (Node* previous = PreviousCityButton.Get()) previous->SetActive(index > 1);
}

void SubMenu_Solo::ResetPan() {
    if (CityBackgroudAnimator* pan = BackgroundPan.Get()) pan->Reset();
}

void SubMenu_Solo::StartWiggle() {
    // Negative time is the wait before the swing: Update counts up from here and the card starts
    // to move at 0.
    _wiggleTime = -WiggleDelay;
}

void SubMenu_Solo::Update(float dt) {
    if (_wiggleTime > -WiggleDelay - 1 && _currentCity) {
        _wiggleTime += dt;
        // One wiggle of the card: a damped swing, then rest until the next show.
        const float t = _wiggleTime;
        // The swing lasts 1.2 s at 2.5 turns a second, three full swings. At t = 0.1 the sine is
        // 1, the damping 0.917, and the default maximum of 2 gives about 1.83. Outside that span
        // the angle is 0, which also straightens the card.
        float angle = 0;
        if (t >= 0 && t < 1.2f)
            angle = std::sin(t * 6.2831853f * 2.5f) * (1 - t / 1.2f) * MaxWiggleRotation;
        if (Node* in = _incoming.Get()) in->rotation = angle;
    }
    // The countdown from INPUT_FRAME_DELAY ends on the fifth Update. All three flags behind Busy
    // fall together here, so every path that sets one has to end in ReArmInput or the carousel
    // would stay blocked.
    if (_isInputResetInProgress && --_reArmFrames <= 0) {
        _isInputResetInProgress = _transitionInProgress = _touchMoveInProgress = false;
        if (SwipeInput* swipe = Swipe.Get()) swipe->SetEnabled(true);
        SetInteractable(true);
        if (MainMenu* menu = Menu()) menu->SetInteractable(true);
    }
}

// Busy is true from this call until the countdown ends; calling it again restarts the count.
void SubMenu_Solo::ReArmInput() {
    _isInputResetInProgress = true;
    _reArmFrames = INPUT_FRAME_DELAY;
}

void SubMenu_Solo::Activate() {
    SubMenu::Activate();
    if (SwipeInput* swipe = Swipe.Get()) swipe->SetEnabled(true);
    ReArmInput();
    UpdateCounters();
    ResetPan();
    // The player may have levelled up since the card was drawn.
    if (_currentCity) ShowCity(*_currentCity, _incoming.Get());
}

void SubMenu_Solo::Deactivate() {
    SubMenu::Deactivate();
    // The pointer events come from the whole scene, so the input is switched off to keep drags on
    // another sub-menu from moving this strip.
    if (SwipeInput* swipe = Swipe.Get()) swipe->SetEnabled(false);
}

const City* SubMenu_Solo::Neighbour(int step, bool log) const {
    if (!_currentCity) return nullptr;
    const int index = _currentCity->DisplayIndex + step;
    // Stepping past either end is normal and gives null without a message; the warning is for an
    // index inside the range that has no city.
    if (index < 1 || index > NumCities()) return nullptr;
    const City* city = GameDataManager::GetCityByDisplayIndex(index);
    if (!city && log) {
        Log::Warning(std::string(LOG_TAG) +
                     "::" + (step < 0 ? "OnClickPreviousCityButton" : "OnClickNextCityButton") +
                     "(): City is null!");
    }
    return city;
}

void SubMenu_Solo::OnClickNextCityButton() {
    if (Busy()) return;
    PlaySound("click");
    DoTransition(TransitionSlideDirection::FromRight, false);
}

void SubMenu_Solo::OnClickPreviousCityButton() {
    if (Busy()) return;
    PlaySound("click");
    DoTransition(TransitionSlideDirection::FromLeft, false);
}

void SubMenu_Solo::DoTransition(TransitionSlideDirection direction, bool fromCurrentOffset) {
    if (_transitionInProgress && !fromCurrentOffset) return;
    if (!_currentCity) return;
    // The new city comes in from the side of its place in the order: from the right is the next
    // one, from the left the previous one.
    const int step = direction == TransitionSlideDirection::FromRight ? 1 : -1;
    const int index = _currentCity->DisplayIndex + step;
    if (index < 1 || index > NumCities()) return;
    const City* city = Neighbour(step, true);
    if (!city) return;
    _transitionInProgress = true;
    // The city changes when the slide starts, so the counters and arrows already belong to the new
    // city while its card is still moving in.
    _currentCity = *city;
    // The names run opposite to the motion here: until OnSlideComplete swaps them, _incoming is
    // the card that leaves and _outgoing the one that enters.
    Node* shown = _incoming.Get();
    Node* next = _outgoing.Get();
    ShowCity(*city, next);
    if (next) next->rotation = 0;
    if (shown) shown->rotation = 0;
    UpdateCounters();
    UpdateArrows();
    ResetPan();
    Node* strip = ButtonAnimator.Get();
    UIAnimator* animator = strip ? strip->GetComponent<UIAnimator>() : nullptr;
    const Vec2 offsets = ScreenManager::TransitionOffsets();
    if (!_transitionController) _transitionController = std::make_shared<UITransitionController>();
    Ref<SubMenu_Solo> self = this;
    // After a swipe the slide is given the drag's offset, to carry on from where the finger let
    // go; an arrow tap gives 0.
    _transitionController->StartTransition(
        animator, next, shown, TransitionType::Slide,
        [self](UIAnimator&) {
            if (auto* s = self.Get()) s->OnSlideComplete();
        },
        direction, offsets.x, offsets.y, fromCurrentOffset ? _curOffsetX : 0);
    // With no animator there is no slide to wait for, and the swap and ReArmInput still have to
    // happen.
    if (!animator) OnSlideComplete();
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo);
}

void SubMenu_Solo::OnSlideComplete() {
    // The swap comes first: hiding _outgoing before it would hide the card that has just arrived.
    std::swap(_incoming, _outgoing);
    if (Node* gone = _outgoing.Get()) gone->SetActive(false);
    ReArmInput();
    StartWiggle();
}

void SubMenu_Solo::OnClickCityCard() {
    if (Busy() || IsCurrentCityLocked() || !_currentCity) return;
    // Makes Busy true at once, so a second tap is refused until the ReArmInput below runs out.
    _transitionInProgress = true;
    PlaySound("click");
    // The controller gets the city before the event is raised, because the card selection reads
    // its title and prices from there.
    if (GameController* controller = GameController::TryInstance())
        controller->SetCity(*_currentCity);
    ReArmInput();
    Global::MainMenuSelectEvent().Raise(MainMenuSelect::Solo_SelectCard);
}

// ---- swipes --------------------------------------------------------------------------

void SubMenu_Solo::OnMoveStart() {
    // A press during a slide or the countdown is ignored and leaves the state of the gesture
    // before it alone.
    if (Busy() || !Interactable()) return;
    _moved = false;
    _previewed = false;
    _useStatingPositionForMove = false;
    _moveOffsetLast = 0;
    _curOffsetX = 0;
    if (Node* strip = ButtonAnimator.Get()) _swipeMoveStartPosition = strip->position.x;
}

void SubMenu_Solo::OnMoveHorizontal(float d) {
    // Busy cannot be used here: it includes _touchMoveInProgress, which the first move of this
    // same drag sets, so the strip would stop after one step.
    if (_transitionInProgress || _isInputResetInProgress || !Interactable()) return;
    _touchMoveInProgress = true;
    _moved = true;
    _curOffsetX = d;
    Node* strip = ButtonAnimator.Get();
    UIAnimator* animator = strip ? strip->GetComponent<UIAnimator>() : nullptr;
    const Vec2 offsets = ScreenManager::TransitionOffsets();
    auto preview = [&](int step, TransitionSlideDirection direction) {
        _moveOffsetLast = d;
        const City* city = Neighbour(step, true);
        // At either end of the list there is no card to bring in; the strip then just follows the
        // finger from where it stood.
        _useStatingPositionForMove = city == nullptr;
        _previewed = city != nullptr;
        if (!city) return;
        ShowCity(*city, _outgoing.Get());
        if (!_transitionController)
            _transitionController = std::make_shared<UITransitionController>();
        _transitionController->PrepSlideTransition(animator, _outgoing.Get(), _incoming.Get(),
                                                   direction, offsets.x, offsets.y);
    };
    // The neighbour is prepared only when the drag starts or changes side, not on every move. For
    // d = -3, -40, 5 the next city is prepared at -3, nothing at -40, and the previous city at 5.
    if (d > 0 && _moveOffsetLast <= 0) {
        preview(-1, TransitionSlideDirection::FromLeft);
    } else if (d < 0 && _moveOffsetLast >= 0) {
        preview(1, TransitionSlideDirection::FromRight);
    }
    if (strip) strip->position.x = _useStatingPositionForMove ? _swipeMoveStartPosition + d : d;
}

void SubMenu_Solo::OnMoveDone() {
    // A plain tap ends here without touching the strip or the input flags, so OnClickCityCard can
    // still accept it.
    if (!_moved) {
        _swipeDir = SwipeDir::None;
        return;
    }
    _moved = false;
    const SwipeDir dir = _swipeDir;
    // Cleared before any return below, so that this swipe cannot decide the end of the next drag.
    _swipeDir = SwipeDir::None;
    _moveOffsetLast = 0;
    // A swipe to the left pulls in the next city from the right. At the last city there is no
    // neighbour, so the swipe falls through to the snap back.
    if (dir == SwipeDir::Left && Neighbour(1, false)) {
        DoTransition(TransitionSlideDirection::FromRight, true);
        return;
    }
    if (dir == SwipeDir::Right && Neighbour(-1, false)) {
        DoTransition(TransitionSlideDirection::FromLeft, true);
        return;
    }
    // Snap back, and the previewed city goes away again.
    if (Node* strip = ButtonAnimator.Get())
        strip->position.x = _useStatingPositionForMove ? _swipeMoveStartPosition : 0;
    if (Node* out = _outgoing.Get(); out && _previewed) out->SetActive(false);
    if (Node* in = _incoming.Get()) in->position = {0, 0};
    // Nothing slides on a snap back, so no completion callback will free the input; ReArmInput
    // does it, and it also clears the flag the drag set.
    _transitionInProgress = true;
    ReArmInput();
}

}  // namespace Kestrix
