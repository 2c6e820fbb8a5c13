#include "autoplay/GameWiring.h"

#include "economy/StoreManager.h"
#include "results/PostGameContent.h"

namespace Kestrix {

GameWiring::GameWiring() {
    PostGameChests::PurchaseKey = &StoreManager::Purchase;
}

GameWiring::~GameWiring() {
    PostGameChests::PurchaseKey = nullptr;
}

}  // namespace Kestrix
