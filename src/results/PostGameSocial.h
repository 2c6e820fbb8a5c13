#pragma once
// PostGameSocial: the last panel after a social round — the score panel of the game's
// match to be shown (the one whose outcome the player has not seen yet), with the
// play-now button of the next turn, and the home and resign buttons. It stays until
// the player acts; the screen's dismiss button (and the back key) lead home.
//
// Main thread only.
#include <memory>

#include "results/PostGameContent.h"

namespace Kestrix {

class Game;
class Match;
class SocialStatsPanel;

class PostGameSocial : public PostGameContent {
  public:
    Ref<SocialStatsPanel> SocialStats;
    Ref<Text> ResignButtonText;
    Ref<Node> HomeButton, ResignButton;

    void Populate(std::shared_ptr<Game> game, const Match& match);
    void OnClickHome();
    void OnClickResign();
    Game* GetGame() const { return _game.get(); }

  private:
    void Leave();

    std::shared_ptr<Game> _game;
};

}  // namespace Kestrix
