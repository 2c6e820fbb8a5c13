#include "social/SocialBot.h"

#include "platform/Log.h"

namespace Kestrix {
namespace {
void Unavailable() {
    Log::Once(LogLevel::Warning, "social-bots-unavailable",
              "[SocialBot] Simulated opponents are not available; no turns are played");
}
}  // namespace

void SocialBot::ConditionallyCreateGames() {
    Unavailable();
}

void SocialBot::ConditionallyPlayTurn(const std::shared_ptr<Game>&) {
    Unavailable();
}

}  // namespace Kestrix
