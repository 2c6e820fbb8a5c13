#pragma once
// The game without a window: the real start-up (anonymous identity, backend,
// game data, login) on the headless platform with a real clock, the player's files
// and the network. Dialogs, which nobody can press here, are logged and answered with
// their default button.
#include "app/AppSettings.h"
#include "app/CommandLine.h"

namespace Kestrix {

// With --start-only: quits once the game has started (StartGame) and what the
// start-up sent has been answered; prints the time it took. Returns the exit code.
int RunHeadlessStartup(const CommandLine& cl, const AppSettings& settings);

}  // namespace Kestrix
