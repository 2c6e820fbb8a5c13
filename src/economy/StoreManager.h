#pragma once
// StoreManager: purchases of store items. Until the store is wired to its product
// catalogue and the in-app purchase service, every purchase fails (and says so), and
// a player short of chips is shown the chip packs.
#include <functional>
#include <string>

namespace Kestrix {

class StoreManager {
  public:
    // done(succeeded, productName) runs on a later frame.
    using PurchaseCallback = std::function<void(bool succeeded, const std::string& productName)>;
    static void Purchase(const std::string& productKey, PurchaseCallback done);
    // A player short of chips to start a round: until the slot machine and the shop
    // are wired, the chip packs ("need more chips").
    static void ShowSlotsOrShop();
};

}  // namespace Kestrix
