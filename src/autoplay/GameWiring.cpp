#include "autoplay/GameWiring.h"

#include "economy/StoreManager.h"
#include "social/SocialBot.h"

namespace Kestrix {

GameWiring::GameWiring()
    : _purchaseKey(PostGameChests::PurchaseKey), _startBotChallenge(Login::StartBotChallenge) {
    PostGameChests::PurchaseKey = &StoreManager::Purchase;
    Login::StartBotChallenge = &SocialBot::StartGameNotif;
}

GameWiring::~GameWiring() {
    PostGameChests::PurchaseKey = _purchaseKey;
    Login::StartBotChallenge = _startBotChallenge;
}

}  // namespace Kestrix
