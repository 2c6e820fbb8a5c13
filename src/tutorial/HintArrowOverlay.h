#pragma once
// HintArrowOverlay: a screen object above the screens that shows one animated arrow,
// either at one of a set of predefined places (ShowArrow) or next to any control
// (SetArrow). Loaded by name on demand (Instantiate) and placed under the root layout
// object; it is hidden until asked to show. Users: the first-time tutorial, the
// power-up meter and the main menu's spin-for-chips button.
//
// Coordinates: the overlay spans the reference canvas, so a hint's marker is a point
// of the canvas (y down). Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

// The arrow: its node's rotation is its direction, its picture bobs along it and the
// whole arrow fades in and out through its opacity group.
class HintArrow : public Component {
  public:
    enum class ArrowDir { Right = 0, Left = 1, Up = 2, Down = 3 };
    static constexpr float FADE_SECONDS = 0.25f;
    static constexpr float BOB_SECONDS = 0.9f;  // one swing out and back
    static constexpr float BOB_DISTANCE = 12;   // canvas units against the direction

    Ref<Node> Picture;  // the arrow picture (points down when unrotated)

    // The direction's angle, counter-clockwise from pointing right: Right 0, Left 180,
    // Up 90, Down 270.
    static float AngleFor(ArrowDir direction);
    ArrowDir ArrowDirection() const { return _direction; }
    void SetArrowDirection(ArrowDir direction);
    // Whether the arrow picture is shown.
    bool Visible() const;
    void SetVisible(bool visible);
    void FadeIn();
    // Fades out, then hides the picture.
    void FadeOut();
    float Alpha() const;
    // The way the arrow points, as a unit vector of the canvas (y down).
    Vec2 PointingVector() const;

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

  private:
    ArrowDir _direction = ArrowDir::Down;
    float _fadeTarget = 1;
    float _bobTime = 0;
};

class HintArrowOverlay : public Component {
  public:
    static constexpr const char* LOG_TAG = "[HintArrowOverlay]";
    static constexpr const char* TEMPLATE = "HintArrowOverlay";
    static constexpr int DRAW_ORDER = 520;  // above the highlighter, below dialogs
    static constexpr float SMALL_SCALE = 0.75f;

    enum class Hint {
        Chips = 0,
        ChipsTablet = 1,
        PowerUp = 2,
        PowerUpTablet = 3,
        TutorialFirstBall = 4,
        TutorialFirstBallTablet = 5,
        TutorialNextButton = 6,
        TutorialNextButtonTablet = 7,
        TutorialBingoButton = 8,
        TutorialBingoButtonTablet = 9,
    };
    static const char* ToString(Hint hint);

    // A predefined place: the marker's local position is where the arrow goes.
    struct HintObject {
        Hint hint = Hint::Chips;
        HintArrow::ArrowDir ArrowDirection = HintArrow::ArrowDir::Down;
        Ref<Node> HintLocation;
    };

    std::vector<HintObject> HintObjects;  // set up with the overlay's template
    Ref<HintArrow> Arrow;                 // the overlay's arrow

    // Loads the overlay, puts it under the root layout object and hands it over; none
    // (after a log line) when it cannot be loaded or placed. Completes on a later frame.
    static void Instantiate(std::function<void(HintArrowOverlay*)> callback);

    void ShowArrow(Hint hint);
    // The arrow next to `target`, on the side it points from, moved by `offset`
    // (canvas units).
    void SetArrow(const Node& target, Hint hint, Vec2 offset = {});
    void HideArrow();
    // The scale of the arrow for a hint: full for the tutorial's, smaller for the others.
    static float ScaleFor(Hint hint);

  protected:
    void Awake() override;

  private:
    // Direction and scale of `entry` on the arrow (shown).
    void Apply(const HintObject& entry);
};

}  // namespace Kestrix
