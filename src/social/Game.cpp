#include "social/Game.h"

#include "platform/Log.h"

namespace Kestrix {
namespace {
void Unavailable(const char* what) {
    Log::Warning(std::string("[Game] Social games are not available: ") + what);
}
}  // namespace

bool Game::IsMatchComplete() const {
    Unavailable("IsMatchComplete");
    return false;
}

void Game::StartNextMatch() {
    Unavailable("StartNextMatch");
}

std::string Game::GetLocale() const {
    Unavailable("GetLocale");
    return "";
}

bool Game::RecordRoundScore(int /*score*/) {
    Unavailable("RecordRoundScore");
    return false;
}

}  // namespace Kestrix
