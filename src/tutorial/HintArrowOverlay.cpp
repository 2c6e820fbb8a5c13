/*
 * Shows one arrow that points at a control, bobs while visible and fades in and out. The overlay
 * picks the entry for a hint, and Apply makes the arrow visible, turns it and scales it. ShowArrow
 * then places it at a stored marker, SetArrow at the edge of a given node. Both finish with
 * FadeIn, which only sets a target: the arrow's Update moves the alpha frame by frame and switches
 * the picture off after a fade-out.
 */
#include "tutorial/HintArrowOverlay.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "tutorial/Overlays.h"

namespace Kestrix {
namespace {

constexpr float PI = 3.14159265358979f;

}  // namespace

// ---- the arrow ---------------------------------------------------------------------

float HintArrow::AngleFor(ArrowDir direction) {
    // Angles run counter-clockwise from the right, so Up is 90.
    switch (direction) {
        case ArrowDir::Right:
            return 0;
        case ArrowDir::Left:
            return 180;
        case ArrowDir::Up:
            return 90;
        case ArrowDir::Down:
            return 270;
    }
    return 0;
}

// Down gives -270 - 90 = -360, the unrotated picture, and Right gives -90, a quarter turn
// counter-clockwise from down.
void HintArrow::SetArrowDirection(ArrowDir direction) {
    _direction = direction;
    // The picture points down unrotated; node rotations turn clockwise on screen.
    GetNode().rotation = -AngleFor(direction) - 90;
}

Vec2 HintArrow::PointingVector() const {
    const float a = AngleFor(_direction) * PI / 180;
    // The sine is negated because y runs down the canvas, so Up gives (0, -1). Rounding removes
    // the tiny remainder the float cosine leaves at 90 and 270 degrees.
    return {std::round(std::cos(a)), std::round(-std::sin(a))};
}

bool HintArrow::Visible() const {
    const Node* picture = Picture.Get();
    return picture && picture->ActiveSelf();
}

void HintArrow::SetVisible(bool visible) {
    if (Node* picture = Picture.Get()) picture->SetActive(visible);
}

float HintArrow::Alpha() const {
    const auto* group = GetNode().GetComponent<CanvasGroup>();
    return group ? group->alpha : 1;
}

// Does not switch the picture on; SetVisible(true) has to come first, as Apply does.
void HintArrow::FadeIn() {
    _fadeTarget = 1;
}

void HintArrow::FadeOut() {
    _fadeTarget = 0;
}

void HintArrow::Update(float dt) {
    auto* group = GetNode().GetComponent<CanvasGroup>();
    if (group && group->alpha != _fadeTarget) {
        const float step = dt / FADE_SECONDS;
        // The min and max stop the alpha exactly at the target, which lets the inequality test
        // above end the fade.
        group->alpha = _fadeTarget > group->alpha ? std::min(_fadeTarget, group->alpha + step)
                                                  : std::max(_fadeTarget, group->alpha - step);
        // The picture goes off only once fully transparent and still fading out, so a FadeIn that
        // arrives midway keeps it on.
        if (group->alpha <= 0 && _fadeTarget <= 0) SetVisible(false);
    }
    Node* picture = Picture.Get();
    if (!picture || !picture->ActiveSelf()) return;
    // The sine covers half a wave per cycle, from 0 out to BOB_DISTANCE and back to 0, so wrapping
    // the time causes no jump.
    _bobTime = std::fmod(_bobTime + dt, BOB_SECONDS);
    // Back along the arrow (up in its own unrotated frame) and forward again.
    picture->position = {0, -BOB_DISTANCE * std::sin(PI * _bobTime / BOB_SECONDS)};
}

// ---- the overlay -------------------------------------------------------------------

const char* HintArrowOverlay::ToString(Hint hint) {
    // Indexed by the enum value, so the names must stay in the order of Hint; values past the end
    // give "Unknown".
    static const char* const NAMES[] = {"Chips",
                                        "ChipsTablet",
                                        "PowerUp",
                                        "PowerUpTablet",
                                        "TutorialFirstBall",
                                        "TutorialFirstBallTablet",
                                        "TutorialNextButton",
                                        "TutorialNextButtonTablet",
                                        "TutorialBingoButton",
                                        "TutorialBingoButtonTablet"};
    const auto i = static_cast<size_t>(hint);
    return i < std::size(NAMES) ? NAMES[i] : "Unknown";
}

float HintArrowOverlay::ScaleFor(Hint hint) {
    // Depends on the declaration order of Hint: TutorialFirstBall and all values after it are
    // drawn at full size.
    return static_cast<int>(hint) >= static_cast<int>(Hint::TutorialFirstBall) ? 1.0f : SMALL_SCALE;
}

void HintArrowOverlay::Instantiate(std::function<void(HintArrowOverlay*)> callback) {
    Overlays::Load(TEMPLATE, LOG_TAG, [callback](Node* node) {
        HintArrowOverlay* overlay = node ? node->GetComponent<HintArrowOverlay>() : nullptr;
        if (node && !overlay) Log::Error(std::string(LOG_TAG) + " Error: template has no overlay");
        if (callback) callback(overlay);
    });
}

void HintArrowOverlay::Awake() {
    if (HintArrow* arrow = Arrow.Get()) {
        // Visibility, alpha and fade target all start at the hidden state, so Update has nothing
        // to animate until a hint is shown.
        arrow->SetVisible(false);
        if (auto* group = arrow->GetNode().GetComponent<CanvasGroup>()) group->alpha = 0;
        arrow->FadeOut();
    }
}

// Leaves position and fading to the caller.
void HintArrowOverlay::Apply(const HintObject& entry) {
    HintArrow* arrow = Arrow.Get();
    if (!arrow) return;
    arrow->SetVisible(true);
    arrow->SetArrowDirection(entry.ArrowDirection);
    const float s = ScaleFor(entry.hint);
    arrow->GetNode().scale = {s, s};
}

void HintArrowOverlay::ShowArrow(Hint hint) {
    auto it = std::find_if(HintObjects.begin(), HintObjects.end(),
                           [hint](const HintObject& o) { return o.hint == hint; });
    // An unknown hint returns before touching the arrow, so one already on display stays as it is.
    if (it == HintObjects.end()) {
        Log::Warning(std::string(LOG_TAG) + "::SetArrow(" + ToString(hint) + "): Hint not found!");
        return;
    }
    HintArrow* arrow = Arrow.Get();
    if (!arrow) return;
    Apply(*it);
    // The marker's local position is copied unconverted, so marker and arrow need parents with the
    // same frame. Without a marker the arrow keeps its last position.
    if (const Node* marker = it->HintLocation.Get()) arrow->GetNode().position = marker->position;
    arrow->FadeIn();
}

void HintArrowOverlay::SetArrow(const Node& target, Hint hint, Vec2 offset) {
    HintArrow* arrow = Arrow.Get();
    if (!arrow) return;
    for (const HintObject& entry : HintObjects) {
        if (entry.hint == hint) Apply(entry);
    }
    // From the target's position to its edge on the side the arrow comes from.
    const Vec2 scale = target.WorldScale();
    const Vec2 half{target.size.x * scale.x / 2, target.size.y * scale.y / 2};
    // Read after Apply, which sets the direction this vector comes from.
    const Vec2 way = arrow->PointingVector();
    // Steps against the pointing direction, taking the target's position as its centre. An arrow
    // pointing down has way (0, 1), so a target 40 high gives (0, -20), its top edge.
    const Vec2 edge{-way.x * half.x, -way.y * half.y};
    const Vec2 at = target.WorldPosition() + edge + offset;
    // The offset was added in canvas units, before this conversion to the overlay's local frame.
    arrow->GetNode().position = GetNode().WorldToLocal(at);
    arrow->FadeIn();
}

void HintArrowOverlay::HideArrow() {
    // Starts the fade only; the arrow stays visible until its Update brings the alpha to 0.
    if (HintArrow* arrow = Arrow.Get()) arrow->FadeOut();
}

}  // namespace Kestrix
