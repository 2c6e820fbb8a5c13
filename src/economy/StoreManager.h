#pragma once
// StoreManager: the store — real-money purchases through the backend's sandbox store, the
// shop rows bought with chips or coins, the order and the tabs of the shop's lists, and what
// the game offers a player who lacks chips.
//
// A real-money purchase: the test-purchase confirmation (no money moves), a receipt from the
// sandbox store, kept as a pending purchase, recorded by "store.save_receipt", and only then
// the goods granted (GiveReward of the item's category and amount) together with the
// purchase's marker, and the profile saved; once that save succeeds the receipt is settled
// with the server (it is then used up) and the pending purchase and its marker are dropped.
// A purchase left unsettled (a lost answer, an unsaved profile) is finished by
// DeliverPendingPurchases at the next start; the marker in the saved profile keeps it from
// being granted twice. A refused receipt grants nothing and is dropped.
//
// Global.StoreLoaded is raised when the real-money products are ready, Global.ItemPurchased
// when a real-money purchase's goods have been granted.
//
// One instance (Instance), created with Global; it starts on Global.StartGame. Main thread only.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "economy/PendingPurchases.h"
#include "economy/StoreBackend.h"
#include "gamedata/Store.h"
#include "platform/Event.h"
#include "platform/Singleton.h"

namespace Kestrix {

class UserData;

class StoreManager : public ProcessWide<StoreManager> {
  public:
    static constexpr const char* LOG_TAG = "STOREMANAGER";
    using Items = std::vector<std::shared_ptr<Store>>;
    using Callback = std::function<void(bool success)>;
    // done(succeeded, productName), for callers that buy one product by key.
    using PurchaseCallback = std::function<void(bool succeeded, const std::string& productName)>;

    // `backend` talks to the backend's store; none: the transaction protocol's.
    explicit StoreManager(std::unique_ptr<StoreBackend> backend = nullptr);
    ~StoreManager();

    // The real-money catalogue becomes available (StoreLoaded) and the purchases left
    // pending by an earlier run are finished. Once; on Global.StartGame.
    void Start();
    bool StoreLoaded() const { return _storeLoaded; }
    bool PurchaseInProgress() const { return _inProgress; }

    // Buys one real-money product by key; `callback(success)` runs exactly once (at once
    // when the store is not loaded, another purchase is in progress or the key is unknown).
    void PurchaseProduct(const std::string& id, Callback callback);
    // Buys a shop row in its own currency: purchaseCallback(item key) on success, else
    // failed() (may be empty). Chips or coins short: the matching dialog, nothing spent.
    void BuyShopItem(const Store& shopItem,
                     std::function<void(const std::string&)> purchaseCallback,
                     std::function<void()> failed);
    // The price text of a real-money product key; empty (after a log line) when unknown.
    std::string GetProductPrice(const std::string& productId) const;
    // Finishes every pending purchase (see above) but those granted in this run, which wait
    // for their profile's save; `done` runs when all have been tried.
    void DeliverPendingPurchases(std::function<void()> done = {});

    // Elite power-ups and chips before the other categories, then the larger amount first.
    static void SortStoreItems(Items& items);
    // The store's items of shop tab `tab`, sorted.
    static Items ItemsForTab(Store::ShopSelectEnum tab);
    // The in-round shop's items of `category` ("powerups" also lists "elite_powerups"), sorted.
    static Items ItemsForShopDialog(const std::string& category);
    // A player short of chips: the free spin claimed when ready; with a spin the spin dialog
    // titled "need_more_chips_title", otherwise NeedMoreChips.
    static void ShowSlotsOrShop();

    // Buys one product by key through the instance; fails (on the next frame) without one.
    static void Purchase(const std::string& productKey, PurchaseCallback done);

  private:
    void RequestReceipt(const std::string& id);
    // Records the receipt, grants once and settles; done(granted or already granted).
    void Complete(const PendingPurchase& purchase, std::function<void(bool)> done);
    // After the goods are saved: the receipt is used up, then forgotten.
    void Settle(const PendingPurchase& purchase);
    // Drops the pending purchase and its marker.
    void Forget(const PendingPurchase& purchase);
    void Grant(const std::string& id, UserData& profile);
    void Finish(bool success);

    std::unique_ptr<StoreBackend> _backend;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    bool _storeLoaded = false;
    bool _inProgress = false;
    Callback _callback;
    std::set<std::string> _grantedThisRun;  // receipts whose goods wait for the profile's save
    Subscription _startGame;
};

}  // namespace Kestrix
