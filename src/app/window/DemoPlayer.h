#pragma once
// DemoPlayer: lets the window's round play itself, through the same taps a player
// makes — it daubs the number just called, claims every bingo, asks for the next
// ball when the number is on no card, answers dialogs with their own buttons (the one
// that plays on) and declines the last chance.
// It shows the game off and sets up the screenshots of a round in progress.
#include <random>
#include <vector>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"
#include "ui/DialogScreen.h"

namespace Kestrix {

class BingoCard;

class DemoPlayer : public Component {
  public:
    // Seconds between two actions: a relaxed player's pace.
    float ThinkTime = 0.3f;

    static DemoPlayer& Install(Node& root);

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

    static std::vector<KestrixButtonType> Choices(DialogScreenType type);

  private:
    bool Act();
    void Answer(DialogScreen& dialog);
    bool Reach(BingoCard& card);
    bool ClaimIfAny();
    bool DaubCurrent();
    bool FirePowerUp();
    bool Tap(Node* node);

    float _wait = 0;
};

}  // namespace Kestrix
