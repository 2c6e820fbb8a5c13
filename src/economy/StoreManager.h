#pragma once
// StoreManager: purchases of store items. Until the store is wired to its product
// catalogue and the in-app purchase service, every purchase fails (and says so).
#include <functional>
#include <string>

namespace Kestrix {

class StoreManager {
  public:
    // done(succeeded, productName) runs on a later frame.
    using PurchaseCallback = std::function<void(bool succeeded, const std::string& productName)>;
    static void Purchase(const std::string& productKey, PurchaseCallback done);
};

}  // namespace Kestrix
