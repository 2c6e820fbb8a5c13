#pragma once
// The backend's services: their type, name (the last path segment of the URL) and
// HTTP verb.
#include <cstdint>
#include <map>
#include <string>

namespace Kestrix {

enum class TransServiceType : int32_t {
    SessionStart = 0,
    SessionLink = 1,
    SessionLogout = 2,
    ObjectGet = 3,
    ObjectMultiGet = 4,
    ObjectSet = 5,
    ObjectDelete = 6,
    ObjectQuery = 7,
    MessageAdd = 8,
    MessageGet = 9,
    MessageDelete = 10,
    FileAdd = 11,
    ConfigGet = 12,
    GraphSubscribe = 13,
    GraphNotify = 14,
    UserRegister = 15,
    PushRegisterDevice = 16,
    PushSendNotification = 17,
    PushSubscribe = 18,
    PushUnsubscribe = 19,
    StoreSaveReceipt = 20,
    LeaderboardTrack = 21,
    LeaderboardGlobal = 22,
    LeaderboardQuery = 23,
    StoreSandboxPurchase = 24,  // the backend's own sandbox store: a test purchase's receipt
};

struct TransactionServiceItem {
    std::string Name;  // e.g. "object.get"
    std::string Verb;  // "GET", "POST", "PUT" or "DELETE"
};

// The fixed service table.
const std::map<TransServiceType, TransactionServiceItem>& TransactionServiceTable();

}  // namespace Kestrix
