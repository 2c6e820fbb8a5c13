/*
 * Runs one switch by placing both objects at their starting positions and then turning the
 * animator's curve values into movement or opacity. StartTransition checks its input, stores the
 * switch, hooks the animator, resets positions and only then triggers the intro, and each progress
 * call works from that stored state. PrepSlideTransition shares the storing and placing but starts
 * nothing. The objects are held through Ref and looked up again at each use, so one that is gone
 * is skipped.
 */
#include "ui/UITransitionController.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/scene/Components.h"

namespace Kestrix {
namespace {

bool Vertical(TransitionSlideDirection direction) {
    return direction == TransitionSlideDirection::FromTop ||
           direction == TransitionSlideDirection::FromBottom;
}

// Where the incoming object starts (and how far the holder travels, negated).
Vec2 EntryOffset(TransitionSlideDirection direction, float offsetX, float offsetY) {
    // Y grows upwards, so an object entering from the top starts at a positive offset.
    switch (direction) {
        case TransitionSlideDirection::FromLeft:
            return {-offsetX, 0};
        case TransitionSlideDirection::FromRight:
            return {offsetX, 0};
        case TransitionSlideDirection::FromTop:
            return {0, offsetY};
        case TransitionSlideDirection::FromBottom:
            return {0, -offsetY};
    }
    return {};
}

void SetOpacity(Node* node, float alpha) {
    if (!node) return;
    if (auto* group = node->GetComponent<CanvasGroup>()) group->alpha = alpha;
}

}  // namespace

void UITransitionController::Store(UIAnimator* animator, Node* incoming, Node* outgoing,
                                   TransitionType type, TransitionSlideDirection direction,
                                   float offsetX, float offsetY) {
    _animator = animator;
    _incoming = incoming;
    _outgoing = outgoing;
    _transitionType = type;
    _slideDirection = direction;
    // Types other than a slide get zero offsets, which puts the incoming object right over the
    // outgoing one.
    const bool moves = type == TransitionType::Slide;
    _offsetX = moves ? offsetX : 0;
    _offsetY = moves ? offsetY : 0;
}

void UITransitionController::ResetPositions() {
    _minPos = _curPos = {0, 0};
    // _minPos is the holder's rest position and _maxPos the incoming object's start. Progress
    // measures the travel between them.
    _maxPos = EntryOffset(_slideDirection, _offsetX, _offsetY);
    if (UIAnimator* animator = _animator.Get()) animator->GetNode().position = {0, 0};
    if (Node* outgoing = _outgoing.Get()) {
        outgoing->position = {0, 0};
        if (_transitionType == TransitionType::Fade) SetOpacity(outgoing, 1);
    }
    if (Node* incoming = _incoming.Get()) {
        incoming->position = _maxPos;
        // Hidden before the first tick, or the incoming object would show at full opacity over the
        // old one. A cross-fade takes its opacities from progress alone.
        if (_transitionType == TransitionType::Fade) SetOpacity(incoming, 0);
    }
}

void UITransitionController::StartTransition(UIAnimator* animator, Node* incoming, Node* outgoing,
                                             TransitionType transitionType,
                                             TransitionCompleteDelegate transitionCompleteCallback,
                                             TransitionSlideDirection slideDirection, float offsetX,
                                             float offsetY, float startingOffset) {
    // A refused start returns before anything is stored, so an earlier switch keeps its state and
    // callback, and the new callback is not called.
    if (!animator) {
        Log::Error("[TransitionController]::StartTransition(): Animator is null!");
        return;
    }
    if (transitionType == TransitionType::Fade) {
        for (Node* node : {incoming, outgoing}) {
            if (!node || !node->GetComponent<CanvasGroup>()) {
                Log::Error(std::string("[TransitionController]::StartTransition(): ") +
                           (node ? node->Name() : std::string("(none)")) +
                           " has no opacity group for a fade");
                return;
            }
        }
    }
    Store(animator, incoming, outgoing, transitionType, slideDirection, offsetX, offsetY);
    _onNotifyTransitionComplete = std::move(transitionCompleteCallback);
    if (transitionType != TransitionType::None) {
        // A strong pointer in the animator's slots would keep the controller alive for as long as
        // they are set. This needs a controller owned by a shared_ptr: otherwise the weak pointer
        // is empty and the hooks do nothing.
        std::weak_ptr<UITransitionController> weak = weak_from_this();
        animator->OnNotifyIntroComplete = [weak](UIAnimator& a) {
            // The lock keeps the controller alive through the callback, even if the callback drops
            // the owner's pointer to it.
            auto self = weak.lock();
            if (self && self->_onNotifyTransitionComplete) self->_onNotifyTransitionComplete(a);
        };
        animator->OnUpdateProgress = [weak](UIAnimator& a) {
            if (auto self = weak.lock()) self->OnAnimatorProgress(a);
        };
    }
    // Must precede TriggerIntro, since progress reads the positions set here.
    ResetPositions();
    switch (transitionType) {
        case TransitionType::None:
            // With no animation the completion runs inside this call, before StartTransition
            // returns.
            if (_onNotifyTransitionComplete) _onNotifyTransitionComplete(*animator);
            break;
        case TransitionType::Slide: {
            const float offset = Vertical(slideDirection) ? offsetY : offsetX;
            // Starts part of the way in, for a slide already dragged: 320 of an offset of 1280
            // begins at 0.25. The sign is ignored, and a zero offset starts at 0 to avoid the
            // division.
            animator->TriggerIntro(offset == 0 ? 0 : std::fabs(startingOffset / offset));
            break;
        }
        case TransitionType::Fade:
        case TransitionType::CrossFade:
            animator->TriggerIntro(0);
            break;
    }
}

void UITransitionController::PrepSlideTransition(UIAnimator* animator, Node* incoming,
                                                 Node* outgoing,
                                                 TransitionSlideDirection slideDirection,
                                                 float offsetX, float offsetY) {
    // Leaves the animator's callback slots as they were.
    Store(animator, incoming, outgoing, TransitionType::Slide, slideDirection, offsetX, offsetY);
    ResetPositions();
}

void UITransitionController::OnAnimatorProgress(UIAnimator& animator) {
    if (_transitionType == TransitionType::Slide) {
        if (Vertical(_slideDirection)) {
            _curPos.y = _minPos.y - animator.Position * (_maxPos.y - _minPos.y);
        } else {
            // Entering from the right with offset 1280, a Position of 0.25 puts the holder at -320
            // and the incoming object at 960 in view. A curve that overshoots 1 carries the holder
            // past its end.
            _curPos.x = _minPos.x - animator.Position * (_maxPos.x - _minPos.x);
        }
        animator.GetNode().position = _curPos;
    }
    Node* incoming = _incoming.Get();
    Node* outgoing = _outgoing.Get();
    // A slide has already moved by now. The fades need both objects.
    if (!incoming || !outgoing) return;
    if (_transitionType == TransitionType::CrossFade) {
        SetOpacity(incoming, animator.Alpha);
        SetOpacity(outgoing, 1 - animator.Alpha);
    } else if (_transitionType == TransitionType::Fade) {
        // The halves don't overlap: at alpha 0.25 the old object is at 0.5 and the new one at 0,
        // at 0.5 both are at 0, and at 0.75 the new one is at 0.5.
        SetOpacity(incoming, std::clamp(2 * animator.Alpha - 1, 0.0f, 1.0f));
        SetOpacity(outgoing, 1 - std::clamp(2 * animator.Alpha, 0.0f, 1.0f));
    }
}

}  // namespace Kestrix
