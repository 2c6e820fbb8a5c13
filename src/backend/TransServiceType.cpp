/*
 * Maps each service type to the name appended to the endpoint and the verb it is sent with. The
 * verb also steers SimpleHttpClient: it decides the time-out and whether the parameters travel as
 * a body too. A new enum value needs a row here.
 */
#include "backend/TransServiceType.h"

namespace Kestrix {

const std::map<TransServiceType, TransactionServiceItem>& TransactionServiceTable() {
    using T = TransServiceType;
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The ObjectSet row, for example, makes a PUT to the endpoint followed by
    // "object.set".
    static const std::map<TransServiceType, TransactionServiceItem> TABLE = {
        {T::SessionStart, {"session.start", "POST"}},
        {T::SessionLink, {"session.link", "PUT"}},
        {T::SessionLogout, {"session.logout", "POST"}},
        {T::ObjectGet, {"object.get", "GET"}},
        {T::ObjectMultiGet, {"object.multi_get", "POST"}},
        {T::ObjectSet, {"object.set", "PUT"}},
        {T::ObjectDelete, {"object.delete", "DELETE"}},
        {T::ObjectQuery, {"object.query", "POST"}},
        {T::MessageAdd, {"message.add", "PUT"}},
        {T::MessageGet, {"message.get", "GET"}},
        {T::MessageDelete, {"message.delete", "DELETE"}},
        {T::FileAdd, {"file.add", "POST"}},
        {T::ConfigGet, {"config.get", "GET"}},
        {T::GraphSubscribe, {"graph.subscribe", "POST"}},
        {T::GraphNotify, {"graph.notify", "POST"}},
        {T::UserRegister, {"user.register", "POST"}},
        {T::PushRegisterDevice, {"push.register_device", "POST"}},
        {T::PushSendNotification, {"push.send_notification", "POST"}},
        {T::PushSubscribe, {"push.subscribe", "POST"}},
        {T::PushUnsubscribe, {"push.unsubscribe", "POST"}},
        {T::StoreSaveReceipt, {"store.save_receipt", "POST"}},
        {T::LeaderboardTrack, {"leaderboard.track", "POST"}},
        {T::LeaderboardGlobal, {"leaderboard.global", "GET"}},
        {T::LeaderboardQuery, {"leaderboard.query", "GET"}},
        {T::StoreSandboxPurchase, {"store.sandbox_purchase", "POST"}},
    };
    return TABLE;
}

}  // namespace Kestrix
