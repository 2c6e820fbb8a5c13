#pragma once
// RoundSummary: when a round has ended (finished or left), a panel with its score,
// bingos, blackouts, XP and coins and two buttons, "Play again" and "Quit". It
// stands in for the post-game screens of the full game in the window's debug round.
#include <functional>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class RoundSummary : public Component {
  public:
    static constexpr int DRAW_ORDER = 400;
    // Seconds between the end of the round and the panel: the outro plays and the
    // round's cards are cleaned up first.
    static constexpr float DELAY = 2.2f;

    std::function<void()> PlayAgain;
    std::function<void()> Quit;

    static RoundSummary& Install(Node& root);
    bool Showing() const { return static_cast<bool>(_panel); }
    Node* PlayAgainButton() const;

  protected:
    void Awake() override { SetWantsUpdate(true); }
    void Update(float dt) override;

  private:
    void Show();
    void Hide();

    bool _roundRunning = false;
    float _sinceEnd = -1;
    Ref<Node> _panel;
};

}  // namespace Kestrix
