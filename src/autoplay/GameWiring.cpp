/*
 * Fills four class-level hooks on construction and restores their earlier contents on destruction.
 * Nested instances must therefore end in reverse order of creation.
 */
#include "autoplay/GameWiring.h"

#include "economy/AdController.h"
#include "economy/StoreManager.h"
#include "social/SocialBot.h"

namespace Kestrix {

GameWiring::GameWiring()
    : _purchaseKey(PostGameChests::PurchaseKey),
      _startBotChallenge(Login::StartBotChallenge),
      _makeAdService(ProjectInstaller::MakeAdService),
      _makeStore(StartupScene::MakeStore) {
    // The initializer list has already saved the old hooks at this point; assigning any earlier
    // would save the new values instead.
    PostGameChests::PurchaseKey = &StoreManager::Purchase;
    Login::StartBotChallenge = &SocialBot::StartGameNotif;
    ProjectInstaller::MakeAdService = [] { return std::make_shared<AdController>(); };
    StartupScene::MakeStore = [] { return std::make_shared<StoreManager>(); };
}

GameWiring::~GameWiring() {
    PostGameChests::PurchaseKey = _purchaseKey;
    Login::StartBotChallenge = _startBotChallenge;
    ProjectInstaller::MakeAdService = _makeAdService;
    StartupScene::MakeStore = _makeStore;
}

}  // namespace Kestrix
