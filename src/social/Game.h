#pragma once
// Game: a social game of three-round matches against one opponent. Social play is
// not available in this build: a round never has a Game, and the operations that a
// round would call log that and do nothing.
#include <string>

namespace Kestrix {

class Game {
  public:
    bool IsMatchComplete() const;
    void StartNextMatch();
    std::string GetLocale() const;
    // False: the score was not recorded.
    bool RecordRoundScore(int score);
};

}  // namespace Kestrix
