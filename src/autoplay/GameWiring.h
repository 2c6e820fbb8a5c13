#pragma once
// GameWiring: the hooks a lower layer owns, filled with what the layers above it do (the
// results buy a key through the store, the sign-in starts the social bots' challenges, the
// start-up makes the ad controller and the store manager).
// Whoever builds the game world holds one for the world's life, made before the world's
// components: GameWorld does, for the headless and the window game, and so do the
// headless start and every test world. When it goes it puts back what the hooks held
// before, so a wiring made inside another leaves the outer one's in place.
//
// Main thread only (the hooks are class-level).
#include "backend/Login.h"
#include "backend/ProjectInstaller.h"
#include "backend/StartupScene.h"
#include "results/PostGameContent.h"

namespace Kestrix {

class GameWiring {
  public:
    GameWiring();
    ~GameWiring();
    GameWiring(const GameWiring&) = delete;
    GameWiring& operator=(const GameWiring&) = delete;

  private:
    PostGameChests::Purchase _purchaseKey;
    decltype(Login::StartBotChallenge) _startBotChallenge;
    decltype(ProjectInstaller::MakeAdService) _makeAdService;
    decltype(StartupScene::MakeStore) _makeStore;
};

}  // namespace Kestrix
