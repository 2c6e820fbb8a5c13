#pragma once
// PendingPurchases: the receipts of real-money purchases that are not yet settled, kept in
// the local key-value store from the moment a receipt arrives until the profile that holds
// the purchase's goods is saved. A purchase whose answer was lost is finished from here at
// the next start.
//
// Each purchase has a marker (a seen flag of the profile, "iap_" + 16 hexadecimal digits of
// the receipt's FNV-1a hash) that is set together with the grant, so the saved profile itself
// says whether the goods were given: a receipt is never granted twice nor dropped ungranted.
#include <cstddef>
#include <string>
#include <vector>

namespace Kestrix {

struct PendingPurchase {
    std::string Product;
    std::string Receipt;
    friend bool operator==(const PendingPurchase&, const PendingPurchase&) = default;
};

class PendingPurchases {
  public:
    static constexpr const char* LOG_TAG = "[PendingPurchases]";
    static constexpr const char* KEY = "store_pending_purchases";
    // More unsettled purchases than this are not kept (the oldest go first, logged).
    static constexpr size_t MAX_PENDING = 32;
    static constexpr size_t MAX_TEXT_BYTES = 64 * 1024;

    static std::vector<PendingPurchase> Load();
    static void Add(const PendingPurchase& purchase);
    static void Remove(const std::string& receipt);
    static std::string Marker(const std::string& receipt);

  private:
    static void Store(const std::vector<PendingPurchase>& purchases);
};

}  // namespace Kestrix
