#pragma once
// The game without a window: the real start-up (anonymous identity, backend,
// game data, login) on the headless platform with a real clock, the player's files
// and the network. Dialogs, which nobody can press here, are logged and answered with
// their default button.
#include "app/AppSettings.h"
#include "app/CommandLine.h"

namespace Kestrix {

// With --start-only: quits once the game has started (StartGame), after sending what
// the start-up changed in the profile and letting the backend answer (at most 5 s);
// prints the time it took. Returns the exit code.
int RunHeadlessStartup(const CommandLine& cl, const AppSettings& settings);

}  // namespace Kestrix
