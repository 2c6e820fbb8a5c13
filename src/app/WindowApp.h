#pragma once
// The game in a window: the SDL front end around a WindowGame world.
#include "app/CommandLine.h"

namespace Kestrix {

// Opens the window on the main menu (or, with --debug-round, straight into a solo
// round of `cl.debugRound` cards) and runs it until the player quits (or, with --screenshot, until
// the frame is written). Returns the process's exit code; without a display it says so and
// returns 1.
int RunWindow(const CommandLine& cl);

}  // namespace Kestrix
