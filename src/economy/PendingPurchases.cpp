/*
 * Keeps a short list of purchases as JSON text under one key of the local store. Add and Remove
 * each load the whole list, change it and write it back, so nothing is cached between calls.
 * Marker stands apart: it turns a receipt into a name of fixed length without touching the store.
 */
#include "economy/PendingPurchases.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "platform/KeyValueStore.h"
#include "platform/Log.h"

namespace Kestrix {

std::vector<PendingPurchase> PendingPurchases::Load() {
    std::vector<PendingPurchase> purchases;
    auto* store = KeyValueStore::TryInstance();
    if (!store || !store->HasKey(KEY)) return purchases;
    std::string text = store->GetString(KEY);
    // With exceptions off, malformed text parses to a discarded value, and oversized text is
    // replaced by null. Neither is an array, so both end in the error below.
    auto json = text.size() <= MAX_TEXT_BYTES ? nlohmann::json::parse(text, nullptr, false)
                                              : nlohmann::json();
    if (!json.is_array()) {
        Log::Error(std::string(LOG_TAG) + " The stored pending purchases are not readable");
        return purchases;
    }
    for (const auto& entry : json) {
        if (!entry.is_object() || !entry.contains("product") || !entry.contains("receipt") ||
            !entry["product"].is_string() || !entry["receipt"].is_string()) {
            Log::Error(std::string(LOG_TAG) + " Skipping an unreadable pending purchase");
            continue;
        }
        purchases.push_back({entry["product"], entry["receipt"]});
    }
    return purchases;
}

void PendingPurchases::Add(const PendingPurchase& purchase) {
    auto purchases = Load();
    // Product and receipt must both match. Adding a purchase again writes nothing and keeps its
    // place in the age order.
    if (std::ranges::find(purchases, purchase) != purchases.end()) return;
    purchases.push_back(purchase);
    while (purchases.size() > MAX_PENDING) {
        Log::Error(std::string(LOG_TAG) + " Too many unsettled purchases; dropping one of " +
                   purchases.front().Product);
        purchases.erase(purchases.begin());
    }
    Store(purchases);
}

void PendingPurchases::Remove(const std::string& receipt) {
    auto purchases = Load();
    auto removed = std::erase_if(purchases, [&](const auto& p) { return p.Receipt == receipt; });
    if (removed > 0) Store(purchases);
}

std::string PendingPurchases::Marker(const std::string& receipt) {
    uint64_t hash = 14695981039346656037ull;
    // The unsigned type keeps bytes above 127 from being sign-extended before the XOR, and the
    // product wraps modulo 2^64 as FNV-1a expects. Markers live on in saved profiles, so the
    // result for a receipt must not change.
    for (unsigned char c : receipt) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("iap_") + digits;
}

void PendingPurchases::Store(const std::vector<PendingPurchase>& purchases) {
    auto* store = KeyValueStore::TryInstance();
    if (!store) {
        Log::Error(std::string(LOG_TAG) + " No local store: pending purchases are not kept");
        return;
    }
    auto json = nlohmann::json::array();
    for (const auto& p : purchases)
        json.push_back({{"product", p.Product}, {"receipt", p.Receipt}});
    // An empty list leaves no key behind, so the next Load returns at its HasKey check.
    if (purchases.empty()) {
        store->DeleteKey(KEY);
    } else {
        store->SetString(KEY, json.dump());
    }
    store->Save();
}

}  // namespace Kestrix
