#include "tutorial/TutorialTemplates.h"

#include "platform/Assets.h"
#include "platform/scene/Components.h"
#include "round/RoundTemplates.h"
#include "tutorial/HighlighterOverlay.h"
#include "tutorial/HintArrowOverlay.h"
#include "ui/LayoutHelpers.h"
#include "ui/ScreenManager.h"

namespace Kestrix {
namespace {

using Layout::Picture;

using Hint = HintArrowOverlay::Hint;
using Dir = HintArrow::ArrowDir;

constexpr float GAP = 8;  // between the arrow's tip and the control it points at
// The highlight frame's and outline's kept edge: a third of their 96-unit pictures,
// which holds the frame's soft rim and the outline's rounded corners.
constexpr float FRAME_BORDER = 32;

std::shared_ptr<Node> FullCanvas(const std::string& name, bool tablet) {
    auto node = Node::Create(name);
    node->pivot = {0, 0};
    node->size = ScreenManager::ReferenceCanvas(tablet);
    return node;
}

// The arrow's centre when its tip (at `scale`) touches the edge of a control whose
// centre is `centre` and whose extent along the arrow is `extent`.
Vec2 Beside(Vec2 centre, float extent, Dir dir, float scale) {
    const float d = extent / 2 + GAP + TutorialTemplates::ARROW_LENGTH * scale / 2;
    switch (dir) {
        case Dir::Right:
            return {centre.x - d, centre.y};
        case Dir::Left:
            return {centre.x + d, centre.y};
        case Dir::Up:
            return {centre.x, centre.y + d};
        case Dir::Down:
            return {centre.x, centre.y - d};
    }
    return centre;
}

struct Place {
    Hint hint;
    Dir dir;
    Vec2 at;
};

// The predefined places of one layout. The chips hints point at the main menu's
// spin-for-chips button in the header.
std::vector<Place> PlacesFor(bool tablet) {
    const RoundTemplates::Places round = RoundTemplates::ControlPlaces(tablet);
    const float small = HintArrowOverlay::SMALL_SCALE;
    const Hint firstBall = tablet ? Hint::TutorialFirstBallTablet : Hint::TutorialFirstBall;
    const Hint next = tablet ? Hint::TutorialNextButtonTablet : Hint::TutorialNextButton;
    const Hint bingo = tablet ? Hint::TutorialBingoButtonTablet : Hint::TutorialBingoButton;
    const Hint power = tablet ? Hint::PowerUpTablet : Hint::PowerUp;
    const Hint chips = tablet ? Hint::ChipsTablet : Hint::Chips;
    const Vec2 canvas = ScreenManager::ReferenceCanvas(tablet);
    std::vector<Place> places = {
        {firstBall, Dir::Right, Beside(round.ball, round.ballSize, Dir::Right, 1)},
        {next, Dir::Right, Beside(round.nextBall, round.nextBallSize.x, Dir::Right, 1)},
        {chips, Dir::Up, Beside({canvas.x - 150, tablet ? 52.0f : 40.0f}, 60, Dir::Up, small)},
    };
    // Phones: the screen's bingo button. Tablets: each card has its own, so the
    // tutorial points at the card's button itself; the place is the one-card round's
    // (the card at 1.2 times its size, its button 276 below its centre).
    if (tablet) {
        const Vec2 own{round.cardCentre.x, round.cardCentre.y + 276 * 1.2f};
        places.push_back({bingo, Dir::Left, Beside(own, 256 * 1.2f, Dir::Left, 1)});
        places.push_back({power, Dir::Down, Beside(round.meterIcon, 54, Dir::Down, small)});
    } else {
        places.push_back(
            {bingo, Dir::Right, Beside(round.bingo, round.bingoSize.x, Dir::Right, 1)});
        const Vec2 meterLeft{round.meter.x - round.meterWidth / 2, round.meter.y};
        places.push_back({power, Dir::Right, Beside(meterLeft, 0, Dir::Right, small)});
    }
    return places;
}

}  // namespace

std::shared_ptr<Node> TutorialTemplates::BuildHintArrowOverlay(bool tablet) {
    auto overlay = FullCanvas(HintArrowOverlay::TEMPLATE, tablet);
    overlay->SetDrawOrder(HintArrowOverlay::DRAW_ORDER);
    std::vector<HintArrowOverlay::HintObject> objects;
    for (const Place& place : PlacesFor(tablet)) {
        Node& marker =
            overlay->CreateChild(std::string("Hint_") + HintArrowOverlay::ToString(place.hint));
        marker.position = place.at;
        marker.size = {1, 1};
        objects.push_back({place.hint, place.dir, &marker});
    }
    Node& arrowNode = overlay->CreateChild("HintArrow");
    arrowNode.size = {ARROW_WIDTH, ARROW_LENGTH};
    arrowNode.AddComponent<CanvasGroup>().blocksRaycasts = false;
    Node& picture = arrowNode.CreateChild("Picture");
    picture.size = arrowNode.size;
    Picture(picture, "hint_arrow");
    auto& arrow =
        arrowNode.AddComponentWith<HintArrow>([&](HintArrow& a) { a.Picture = &picture; });
    overlay->AddComponentWith<HintArrowOverlay>([&](HintArrowOverlay& o) {
        o.HintObjects = objects;
        o.Arrow = &arrow;
    });
    return overlay;
}

std::shared_ptr<Node> TutorialTemplates::BuildHighlighterOverlay(bool tablet) {
    auto overlay = FullCanvas(HighlighterOverlay::TEMPLATE, tablet);
    overlay->SetDrawOrder(HighlighterOverlay::DRAW_ORDER);
    // The scrims catch the taps on what they darken; the hole's frame lets them through.
    auto piece = [](Node& parent, const char* name, const std::string& sprite, bool catchesTaps) {
        Node& node = parent.CreateChild(name);
        node.pivot = {0, 0};
        Picture(node, sprite, catchesTaps);
        return &node;
    };
    Node* top = piece(*overlay, "ScrimTop", Image::FLAT_COLOR, true);
    Node* middle = &overlay->CreateChild("MiddleContainer");
    middle->pivot = {0, 0};
    Node* left = piece(*middle, "ScrimMiddleLeft", Image::FLAT_COLOR, true);
    Node* highlight = piece(*middle, "Highlight", "highlight_frame", false);
    Node* outline = piece(*highlight, "Outline", "highlight_outline", false);
    // The rims keep their width however long or narrow the hole is.
    for (Node* frame : {highlight, outline}) frame->GetComponent<Image>()->border = FRAME_BORDER;
    Node* right = piece(*middle, "ScrimMiddleRight", Image::FLAT_COLOR, true);
    Node* bottom = piece(*overlay, "ScrimBottom", Image::FLAT_COLOR, true);
    overlay->AddComponentWith<HighlighterOverlay>([&](HighlighterOverlay& h) {
        h.ScrimTop = top;
        h.MiddleContainer = middle;
        h.ScrimMiddleLeft = left;
        h.Highlight = highlight;
        h.ScrimMiddleRight = right;
        h.ScrimBottom = bottom;
        h.Outline = outline;
    });
    return overlay;
}

void TutorialTemplates::Register(bool tablet) {
    AssetStore* assets = AssetStore::TryInstance();
    if (!assets) return;
    assets->RegisterTemplate(HintArrowOverlay::TEMPLATE,
                             [tablet] { return BuildHintArrowOverlay(tablet); });
    assets->RegisterTemplate(HighlighterOverlay::TEMPLATE,
                             [tablet] { return BuildHighlighterOverlay(tablet); });
}

}  // namespace Kestrix
