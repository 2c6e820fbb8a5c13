#pragma once
// Game: a social game of three-round matches against one opponent, a persistent
// object of class "Game".
//
// Social play is not available in this build yet: a game's stored data is kept
// exactly as the server sent it (so the profile's list of games and a save of the
// game carry it unchanged), and the operations a round would call log that and do
// nothing.
#include <string>

#include "profile/ObjectBase.h"

namespace Kestrix {

class Game : public ObjectBase {
  public:
    static constexpr const char* CLASS_NAME = "Game";
    static constexpr const char* LOG_TAG = "[GAME]";

    Game() : ObjectBase(CLASS_NAME) {}

    // Both player records are valid; true while the player list was never built.
    bool ArePlayersValid() const { return true; }

    bool IsMatchComplete() const;
    void StartNextMatch();
    std::string GetLocale() const;
    // False: the score was not recorded.
    bool RecordRoundScore(int score);
};

}  // namespace Kestrix
