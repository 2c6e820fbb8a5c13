#pragma once
// ProcessState: the one reset entry of every class-level and file-level state of the
// process. Each holder of such state registers its reset here, with the rank of the layer
// it lives in; test worlds call ResetAll() when they begin and end, so no state left by one
// world reaches the next.
//
// Order: ResetAll() runs the resets from the highest rank down. A holder builds on the
// layers below it (the global profile and the session hold objects of the identity cache,
// the cache's objects are made through the class map, everything logs), so it lets go of
// what it holds before the layers it builds on empty theirs: the cache is cleared after
// its holders have dropped their objects, the class map after the cache, and the log
// last, so a reset that logs still reaches the world's sink. Resets of one rank must not
// depend on each other; they run in the order of their names, so a run is the same
// whatever order the registrations came in.
//
// Registration: Register() may be called at any time, from static initialisation in any
// translation unit included (the registry is made on first use, so it exists before the
// first registration) or later. The order of registrations never matters, only ranks
// do. A reset function registered again is kept once (its first name and rank). The
// registration object lives in the source file that defines the state (or a function
// every user of it calls), so the linker keeps it in every program that has the state.
//
// Not here: process-wide instances (ProcessWide, registered by construction and gone with
// their owner), and the clock and the random generator, which whoever builds a world
// installs and seeds.
//
// Thread safety: main thread only (static initialisation included); ResetAll() must not
// be called from inside a reset.
#include <string>
#include <vector>

namespace Kestrix {

class ProcessState {
  public:
    using ResetFunction = void (*)();

    // Ranks, lowest first: the engine, then the game's subsystems in the order they build
    // on each other. A holder that builds on another holder of its layer takes a step
    // above it (RANK_PROFILE + 1).
    static constexpr int RANK_PLATFORM = 0;
    static constexpr int RANK_GAMEDATA = 100;
    static constexpr int RANK_PROFILE = 200;
    static constexpr int RANK_ROUND = 300;
    static constexpr int RANK_SOCIAL = 400;
    static constexpr int RANK_BACKEND = 500;
    static constexpr int RANK_ECONOMY = 600;
    static constexpr int RANK_UI = 700;

    // Registers `reset` under `name` (for tests and logs); always true, so a registration
    // can initialise a namespace-scope constant.
    static bool Register(const char* name, int rank, ResetFunction reset);
    // Runs every registered reset once, highest rank first.
    static void ResetAll();
    // The registered names in the order ResetAll() runs them.
    static std::vector<std::string> Names();

    // A registration as a namespace-scope object of the holder's own source file:
    //   const ProcessState::Registration registration{"PopupManager", RANK_UI, &Reset};
    struct Registration {
        Registration(const char* name, int rank, ResetFunction reset) {
            Register(name, rank, reset);
        }
    };

  private:
    struct Entry {
        std::string name;
        int rank;
        ResetFunction reset;
    };
    static std::vector<Entry>& Entries();  // kept in reset order
};

}  // namespace Kestrix
