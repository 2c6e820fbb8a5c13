#pragma once
// GameWiring: the hooks a lower layer owns, filled with what the layers above it do (the
// results buy a key through the store). Whoever builds the game world holds one for the
// world's life, made before the world's components: GameWorld does, for the headless and
// the window game, and so does every other start of the game. It empties the hooks when
// it goes.
//
// Main thread only; one at a time in a process (the hooks are class-level).
namespace Kestrix {

class GameWiring {
  public:
    GameWiring();
    ~GameWiring();
    GameWiring(const GameWiring&) = delete;
    GameWiring& operator=(const GameWiring&) = delete;
};

}  // namespace Kestrix
