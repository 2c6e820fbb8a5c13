#pragma once
// The game in a window: the SDL front end around a WindowGame world.
#include "app/AppSettings.h"
#include "app/CommandLine.h"

namespace Kestrix {

// Opens the window and runs the game until the player quits (or, with --screenshot,
// until the frame is written). With `startup` settings the game starts up on its
// backend first and opens on the main menu (and, with --start-only, quits once it has
// started); without, it opens straight into a solo round of `cl.debugRound` cards,
// whose results lead to a main menu of a local profile. Returns the process's exit
// code; without a display it says so and returns 1.
int RunWindow(const CommandLine& cl, const AppSettings* startup);

}  // namespace Kestrix
