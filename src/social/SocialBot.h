#pragma once
// SocialBot: the simulated opponents' turns (class-level). Social play is not
// available in this build yet: the profile's social refresh calls these, and they
// log once that there is nothing to do.
#include <memory>

namespace Kestrix {

class Game;

class SocialBot {
  public:
    static constexpr const char* LOG_TAG = "[SocialBot]";

    // Turns due scheduled challenges into games.
    static void ConditionallyCreateGames();
    // Lets the opponent of `game` play when its turn is due.
    static void ConditionallyPlayTurn(const std::shared_ptr<Game>& game);
};

}  // namespace Kestrix
