#pragma once
// UITransitionController: one switch between two objects under one animator.
//
// A slide moves the animator's object (the holder of both screens): the incoming
// object starts one offset away on the side it enters from, and as the position
// curve rises 0 -> 1 the holder moves by minus that offset, so the incoming object
// ends centred and the outgoing one leaves on the opposite side. A fade drives the
// two objects' opacity groups: the old one fades out in the first half, the new one
// in during the second; a cross-fade does both at once.
//
// The controller hooks itself into the animator's progress and intro-complete
// slots; it must outlive the switch (the screen manager keeps the current one).
#include <functional>

#include "platform/scene/Node.h"
#include "ui/UIAnimator.h"

namespace Kestrix {

enum class TransitionType { None = 0, Slide = 1, Fade = 2, CrossFade = 3 };
enum class TransitionSlideDirection { FromLeft = 0, FromRight = 1, FromTop = 2, FromBottom = 3 };

class UITransitionController : public std::enable_shared_from_this<UITransitionController> {
  public:
    using TransitionCompleteDelegate = std::function<void(UIAnimator&)>;

    void StartTransition(UIAnimator* animator, Node* incoming, Node* outgoing,
                         TransitionType transitionType,
                         TransitionCompleteDelegate transitionCompleteCallback,
                         TransitionSlideDirection slideDirection, float offsetX, float offsetY,
                         float startingOffset);
    // Positions a slide without starting it (a carousel the finger drags).
    void PrepSlideTransition(UIAnimator* animator, Node* incoming, Node* outgoing,
                             TransitionSlideDirection slideDirection, float offsetX, float offsetY);

    // The progress step, run on every tick of the animator.
    void OnAnimatorProgress(UIAnimator& animator);

    Vec2 CurrentPosition() const { return _curPos; }

  private:
    void Store(UIAnimator* animator, Node* incoming, Node* outgoing, TransitionType type,
               TransitionSlideDirection direction, float offsetX, float offsetY);
    void ResetPositions();

    Ref<UIAnimator> _animator;
    Ref<Node> _incoming, _outgoing;
    TransitionType _transitionType = TransitionType::None;
    TransitionSlideDirection _slideDirection = TransitionSlideDirection::FromRight;
    float _offsetX = 0, _offsetY = 0;
    TransitionCompleteDelegate _onNotifyTransitionComplete;
    Vec2 _minPos, _maxPos, _curPos;
};

}  // namespace Kestrix
