#pragma once
// The round's templates: builder functions that make the subtrees of the game
// screen, a card, a ball, the last-chance banner, the penalty label and the card
// selector's button, with their layout for phones (1136 x 640) and tablets
// (1136 x 852). The look (pictures by name, sizes, animations) is set up here;
// the rules live in the components.
#include <memory>

#include "platform/scene/Node.h"

namespace Kestrix {

class RoundTemplates {
  public:
    static constexpr float SLOT_SIZE = 78;
    static constexpr float SLOT_PITCH = 82;

    // Where the round's controls sit on the game screen (canvas units, centres), for
    // the hints that point at them.
    struct Places {
        Vec2 ball;
        float ballSize = 0;
        Vec2 bingo, bingoSize;
        Vec2 nextBall, nextBallSize;
        Vec2 meter;
        float meterWidth = 0;
        Vec2 meterIcon;   // the waiting power-up's icon, at the meter's left end
        Vec2 cardCentre;  // a round of one card: its centre
    };
    static Places ControlPlaces(bool tablet);

    static std::shared_ptr<Node> BuildCard();
    static std::shared_ptr<Node> BuildBall();
    static std::shared_ptr<Node> BuildGameScreen(bool tablet);
    static std::shared_ptr<Node> BuildLastChanceNotification();
    static std::shared_ptr<Node> BuildPenaltyLabel();
    static std::shared_ptr<Node> BuildCardSelectButton();

    // Registers the templates that are loaded by name and builds the round
    // controller (with its 8 card templates) under `root`, wired to the screen
    // manager's game screen (built under `root` when there is no screen manager).
    static void InstallRound(Node& root, bool tablet);
};

}  // namespace Kestrix
