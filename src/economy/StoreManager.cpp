/*
 * Sells the store's items, for real money through the backend or for chips and coins straight from
 * the profile. A real-money purchase is confirmed by the player, answered with a receipt, put on
 * the pending list, recorded with the backend, granted, saved in the profile and only then settled
 * and forgotten. Start must find a real-money product before such purchases are accepted. It also
 * takes up receipts left on the pending list, which join the same path at recording or at
 * settlement. A marker flag in the profile and the set of receipts granted in this run together
 * decide where each one joins.
 */
#include "economy/StoreManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/Global.h"
#include "base/AppEvent.h"
#include "economy/EconomyDialogs.h"
#include "gamedata/GameDataManager.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "profile/AppUser.h"
#include "profile/UserData.h"
#include "round/GameController.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

void Tagged(LogLevel level, const std::string& message) {
    Log::Tagged(level, StoreManager::LOG_TAG, message);
}

// Searches by the item's own key, not by the table's id, and returns the first match or null. The
// pointer belongs to the game data table.
const Store* FindItem(const std::string& key) {
    for (const auto& [id, item] : GameDataManager::GetStore()) {
        if (item && item->Item == key) return item.get();
    }
    return nullptr;
}

UserData* Profile() {
    auto shared = Global::SharedUserData();
    return shared.get();
}

// The spin dialog's title for a player short of chips.
std::string NeedMoreChipsTitle() {
    const Localization* texts = Localization::TryInstance();
    return texts ? texts->GetString("messaging", "need_more_chips_title") : "need_more_chips_title";
}

bool SortsFirst(const Store& item) {
    return item.Category == "elite_powerups" || item.Category == "chips";
}

}  // namespace

// The backend may be null here; Start then creates the one that uses transactions.
StoreManager::StoreManager(std::unique_ptr<StoreBackend> backend) : _backend(std::move(backend)) {
    _startGame = Global::StartGame().Subscribe([this] { Start(); });
}

StoreManager::~StoreManager() {
    *_alive = false;
}

void StoreManager::Start() {
    if (!_backend) _backend = std::make_unique<TransactionStoreBackend>();
    size_t products = 0;
    for (const auto& [id, item] : GameDataManager::GetStore()) {
        if (item && item->Currency == "iap") ++products;
    }
    if (products == 0) {
        Tagged(LogLevel::Error, "OnInitializeFailed: the store sells no real-money products");
        // Leaves before _storeLoaded is set and before pending purchases are looked at, so neither
        // happens on a start without real-money products.
        return;
    }
    _storeLoaded = true;
    Global::StoreLoaded().Raise();
    // This is the retry for purchases that earlier got no answer or whose profile was not saved.
    DeliverPendingPurchases();
}

// A refusal reaches the callback before this method returns. Otherwise the callback waits in
// _callback until Finish, and as there is one such slot, only one purchase can run at a time.
void StoreManager::PurchaseProduct(const std::string& id, Callback callback) {
    auto fail = [&](LogLevel level, const std::string& why) {
        Tagged(level, why);
        if (callback) callback(false);
    };
    if (!_storeLoaded || !_backend)
        return fail(LogLevel::Error, "The purchase service is not initialized");
    // A second tap while one is under way (its receipt on the way) is no failure of ours.
    if (_inProgress)
        return fail(LogLevel::Warning, "A purchase is in progress; " + id + " was not started");
    const Store* item = FindItem(id);
    if (!item || item->Currency != "iap")
        return fail(LogLevel::Error, "ERROR PROCESSING PURCHASE: " + id);
    // Set before the confirmation opens, so a second tap is refused while the player is still
    // deciding. Finish is what clears it: a new way out of the purchase that skips Finish would
    // block later purchases.
    _inProgress = true;
    _callback = std::move(callback);
    AppEvent::Instance().StorePurchaseStarted(id);
    // Answers can arrive after the manager is gone. The callbacks hold this weak pointer and check
    // that it still locks before they touch any member.
    std::weak_ptr<bool> alive = _alive;
    EconomyDialogs::ConfirmTestPurchase(
        item->DisplayName,
        [this, alive, id] {
            if (alive.lock()) RequestReceipt(id);
        },
        [this, alive, id] {
            if (!alive.lock()) return;
            Log::Info("Purchase Failed for " + id + " reason: cancelled");
            Finish(false);
        });
}

void StoreManager::RequestReceipt(const std::string& id) {
    if (AppUser* user = Global::CurrentAppUser()) {
        user->MarkAsSpender();
        user->Save({});
    }
    std::weak_ptr<bool> alive = _alive;
    _backend->Purchase(id, [this, alive, id](StoreBackend::Answer answer) {
        if (!alive.lock()) return;
        if (answer.Result != StoreBackend::Answer::Kind::Done) {
            Log::Warning("Purchase Failed for " + id +
                         " reason: " + (answer.Message.empty() ? "no answer" : answer.Message));
            Finish(false);
            return;
        }
        PendingPurchase purchase{id, answer.Receipt};
        // The receipt is listed before the backend is asked to record it. If that answer is lost,
        // DeliverPendingPurchases still has the receipt to work from.
        PendingPurchases::Add(purchase);
        Tagged(LogLevel::Debug, "Completing purchase: " + id);
        Complete(purchase, [this, alive](bool granted) {
            if (alive.lock()) Finish(granted);
        });
    });
}

// Records the receipt, then grants the goods. done(true) means that the goods are in the profile
// in memory, not that they are saved or the receipt settled. done(false) covers both a refusal,
// which drops the receipt, and a missing answer or profile, which keeps it for later.
void StoreManager::Complete(const PendingPurchase& purchase, std::function<void(bool)> done) {
    std::weak_ptr<bool> alive = _alive;
    _backend->SaveReceipt(
        purchase.Receipt, purchase.Product,
        [this, alive, purchase, done = std::move(done)](StoreBackend::Answer answer) {
            if (!alive.lock()) return;
            using Kind = StoreBackend::Answer::Kind;
            AppEvent::Instance().StorePurchaseSaved(purchase.Product, answer.Result == Kind::Done);
            if (answer.Result == Kind::Refused) {
                Tagged(LogLevel::Error,
                       "Error saving user after purchase transaction: " + answer.Message);
                Forget(purchase);
                if (done) done(false);
                return;
            }
            UserData* profile = Profile();
            if (answer.Result == Kind::NoAnswer || !profile) {
                Tagged(LogLevel::Warning, "The purchase of " + purchase.Product +
                                              " stays pending until the next start");
                if (done) done(false);
                return;
            }
            std::string marker = PendingPurchases::Marker(purchase.Receipt);
            // The marker goes into the same profile as the goods, so one save stores both. When a
            // receipt comes through again after its goods were granted, the marker keeps them from
            // being given twice.
            if (!profile->HasSeenFlag(marker)) {
                Grant(purchase.Product, *profile);
                profile->SetSeenFlag(marker);
            }
            // In this run the marker alone proves only that the goods are in memory. Without this
            // entry, a second DeliverPendingPurchases would find the marker and settle the receipt
            // even if the save had failed, and the goods would be lost on exit.
            _grantedThisRun.insert(purchase.Receipt);
            profile->MarkDirty();
            // Settlement uses the receipt up, so it has to wait for a successful save. Until then
            // the receipt is the only way to deliver the goods again.
            profile->Save([this, alive, purchase](bool succeeded, const Error&) {
                // Unsaved goods: settled from the pending list at the next start.
                if (succeeded && alive.lock()) Settle(purchase);
            });
            Tagged(LogLevel::Debug, "Finishing transaction with label: " + purchase.Product);
            Global::ItemPurchased().Raise();
            if (done) done(true);
        });
}

// Done and Refused both end the purchase here, since asking again would change nothing; only a
// missing answer leaves the receipt on the list.
void StoreManager::Settle(const PendingPurchase& purchase) {
    std::weak_ptr<bool> alive = _alive;
    _backend->SettleReceipt(
        purchase.Receipt, purchase.Product, [this, alive, purchase](StoreBackend::Answer answer) {
            if (!alive.lock()) return;
            if (answer.Result == StoreBackend::Answer::Kind::NoAnswer) {
                Tagged(LogLevel::Warning,
                       "The purchase of " + purchase.Product + " is settled at the next start");
                return;
            }
            Forget(purchase);
        });
}

void StoreManager::Forget(const PendingPurchase& purchase) {
    // The list entry goes before the marker. A receipt still listed without its marker would look
    // ungranted and be delivered again, while a marker without a listed receipt is never looked
    // up. The marker's removal is not saved here, only marked dirty for a later save.
    PendingPurchases::Remove(purchase.Receipt);
    _grantedThisRun.erase(purchase.Receipt);
    UserData* profile = Profile();
    std::string marker = PendingPurchases::Marker(purchase.Receipt);
    if (profile && profile->HasSeenFlag(marker)) {
        profile->ResetSeenFlag(marker);
        profile->MarkDirty();
    }
}

// Changes the profile in memory only; the caller sets the marker and saves.
void StoreManager::Grant(const std::string& id, UserData& profile) {
    Log::Info("Purchase completed successfully");
    const Store* item = FindItem(id);
    if (!item) {
        Tagged(LogLevel::Error, "ERROR PROCESSING PURCHASE: " + id);
        return;
    }
    profile.GiveReward(item->Category, item->Amount);
    // The statistic counts whole units: a cost of 4.99 adds 5. In the default rounding mode halves
    // go to the even number, so 2.5 adds 2.
    if (item->Cost > 0) {
        profile.IncrementStat(
            "lifetime_spend",
            static_cast<int32_t>(std::nearbyint(static_cast<double>(item->Cost))));
    }
}

void StoreManager::Finish(bool success) {
    _inProgress = false;
    // The callback is moved out and the state cleared before the call, so the callback may itself
    // start a purchase. Clearing afterwards would wipe out the new purchase's callback.
    Callback callback = std::move(_callback);
    _callback = nullptr;
    if (callback) callback(success);
}

// Settles marked receipts at once and sends the unmarked ones through Complete one after another.
// done runs after the last of those, without waiting for the settlements, or immediately when
// there is nothing to deliver.
void StoreManager::DeliverPendingPurchases(std::function<void()> done) {
    UserData* profile = Profile();
    auto pending = PendingPurchases::Load();
    if (!profile || pending.empty() || !_backend) {
        if (done) done();
        return;
    }
    // The loaded profile says which were granted before its last save: those are only
    // settled. Those granted in this run wait for their profile's save.
    std::vector<PendingPurchase> open;
    for (const auto& purchase : pending) {
        if (_grantedThisRun.contains(purchase.Receipt)) continue;
        if (profile->HasSeenFlag(PendingPurchases::Marker(purchase.Receipt))) {
            Settle(purchase);
        } else {
            open.push_back(purchase);
        }
    }
    // The step function is shared because it must outlive this call and be reachable from each
    // answer. With two open purchases it runs for index 0, 1 and then 2, which equals the size and
    // calls done.
    auto next = std::make_shared<std::function<void(size_t)>>();
    std::weak_ptr<bool> alive = _alive;
    *next = [this, alive, open, next, done](size_t index) {
        if (!alive.lock()) return;
        if (index >= open.size()) {
            if (done) done();
            *next = nullptr;  // ends the self-reference
            return;
        }
        Tagged(LogLevel::Info, "Delivering the pending purchase of " + open[index].Product);
        // The result is ignored, so a purchase that fails or stays pending does not hold up those
        // behind it.
        Complete(open[index], [next, index](bool) {
            if (*next) (*next)(index + 1);
        });
    };
    (*next)(0);
}

void StoreManager::BuyShopItem(const Store& shopItem,
                               std::function<void(const std::string&)> purchaseCallback,
                               std::function<void()> failed) {
    Log::Verbose("BuyShopItem(" + shopItem.Item +
                 "): RequiredCurrency=" + std::to_string(static_cast<int>(shopItem.CurrencyEnum)) +
                 " Cost=" + std::to_string(shopItem.CurrencyAmount) +
                 " Quantity=" + std::to_string(shopItem.Amount));
    auto fail = [failed] {
        if (failed) failed();
    };
    if (shopItem.CurrencyEnum == Store::ShopItemCurrency::Cash) {
        // The key is copied and the item looked up again later, because the answer may come after
        // the caller's shopItem is gone.
        std::string item = shopItem.Item;
        // Loading must be shown first: PurchaseProduct can refuse and call back before it returns,
        // and Close would then run ahead of Show and leave the dialog open.
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::Loading));
        PurchaseProduct(item, [item, purchaseCallback, fail](bool success) {
            EconomyDialogs::Close(DialogScreenType::Loading);
            if (success) {
                Log::Info("Purchase (" + item + ") was successful!");
                if (const Store* bought = FindItem(item);
                    bought && (bought->Category == "chips" || bought->Category == "coins"))
                    AppEvent::Instance().EarnVirtualCurrency("store", bought->Category,
                                                             bought->Amount, "iap");
                if (purchaseCallback) purchaseCallback(item);
            } else {
                Log::Info("Purchase (" + item + ") failed!");
                fail();
            }
        });
        return;
    }
    UserData* profile = Profile();
    if (!profile) return fail();
    // Whatever is neither Cash nor Chips is paid for in coins.
    bool chips = shopItem.CurrencyEnum == Store::ShopItemCurrency::Chips;
    int32_t held = chips ? profile->GetChips() : profile->GetCoins();
    // Holding exactly the price is enough: 20 chips buy an item that costs 20. When the balance is
    // short, failed runs before the offer is shown, and a round in play is paused only for the
    // chips offer.
    if (held < shopItem.CurrencyAmount) {
        fail();
        if (chips) {
            if (auto* round = GameController::TryInstance(); round && round->IsPlaying()) {
                round->Pause();
            }
            EconomyDialogs::Show(
                CatalogueDialog(DialogScreenType::NotEnoughChips, "dialog_chip_20"));
        } else {
            EconomyDialogs::Show(CatalogueDialog(DialogScreenType::NotEnoughCoins));
        }
        return;
    }
    // From here the purchase cannot be refused. Price and goods are both applied before the single
    // Save, so the stored profile does not show one without the other.
    profile->IncrementStat("purchase", 1);
    if (chips) {
        profile->AddChips(-shopItem.CurrencyAmount);
    } else {
        profile->AddCoins(-shopItem.CurrencyAmount);
    }
    profile->GiveReward(shopItem.Category, shopItem.Amount);
    profile->Save();
    AppEvent::Instance().ItemPurchased(shopItem.Category, shopItem.Amount, shopItem.CurrencyAmount);
    AppEvent::Instance().SpendVirtualCurrency(shopItem.Item, chips ? "chips" : "coins",
                                              shopItem.CurrencyAmount);
    if (purchaseCallback) purchaseCallback(shopItem.Item);
}

// Gives text for display, such as "1.99 (test)" for a cost of 1.99, or an empty string when the
// store is not loaded or the key is not a real-money product.
std::string StoreManager::GetProductPrice(const std::string& productId) const {
    if (!_backend) {
        Log::Warning("GetProductPrice - Controller not initialized");
        return "";
    }
    if (!_storeLoaded) {
        Log::Warning("GetProductPrice - Products not loaded");
        return "";
    }
    const Store* item = FindItem(productId);
    if (!item || item->Currency != "iap") {
        Log::Warning("GetProductPrice - Product not found");
        return "";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f (test)", static_cast<double>(item->Cost));
    return text;
}

// Elite powerups and chips form one leading group; within each group larger amounts come first,
// and ties keep their order. Chips 50, powerups 200, chips 100 becomes chips 100, chips 50,
// powerups 200. Entries must not be null, which both callers below ensure.
void StoreManager::SortStoreItems(Items& items) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        bool aFirst = SortsFirst(*a);
        bool bFirst = SortsFirst(*b);
        if (aFirst != bFirst) return aFirst;
        return a->Amount > b->Amount;
    });
}

StoreManager::Items StoreManager::ItemsForTab(Store::ShopSelectEnum tab) {
    Items items;
    for (const auto& [id, item] : GameDataManager::GetStore()) {
        if (item && item->CategoryEnum == tab) items.push_back(item);
    }
    SortStoreItems(items);
    return items;
}

StoreManager::Items StoreManager::ItemsForShopDialog(const std::string& category) {
    Items items;
    for (const auto& [id, item] : GameDataManager::GetStore()) {
        if (!item) continue;
        // Asking for "powerups" also brings the elite ones, which the sort then puts in front.
        // Asking for "elite_powerups" brings those alone.
        if (item->Category == category ||
            (category == "powerups" && item->Category == "elite_powerups")) {
            items.push_back(item);
        }
    }
    SortStoreItems(items);
    return items;
}

void StoreManager::ShowSlotsOrShop() {
    UserData* profile = Profile();
    if (!profile) return;
    // The regeneration reward is claimed before the check, so a spin it adds already counts and
    // the player gets the slot machine instead of the other dialog.
    if (profile->IsRegenReady()) profile->ClaimRegenReward();
    if (profile->HasItem("spin")) {
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::SpinForChips, NeedMoreChipsTitle()));
    } else {
        EconomyDialogs::Show(CatalogueDialog(DialogScreenType::NeedMoreChips));
    }
}

// Passes done the display name along with the result, or the key itself when the item is unknown
// or there is no store. done can run before this returns, when PurchaseProduct refuses at once or
// when there is neither a store nor a frame loop.
void StoreManager::Purchase(const std::string& productKey, PurchaseCallback done) {
    if (StoreManager* store = TryInstance()) {
        std::string name = productKey;
        if (const Store* item = FindItem(productKey)) name = item->DisplayName;
        store->PurchaseProduct(productKey, [done, name](bool success) {
            if (done) done(success, name);
        });
        return;
    }
    Log::Warning("[StoreManager] The store is not available; cannot purchase " + productKey);
    auto fail = [done = std::move(done), productKey] {
        if (done) done(false, productKey);
    };
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(fail);
    } else {
        fail();
    }
}

}  // namespace Kestrix
