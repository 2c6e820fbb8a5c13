#pragma once
// The services the game issues. Each takes the request's parameters and the caller's
// context and returns the envelope's "data" as JSON text, or throws ServiceError.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/Json.h"
#include "server/service/Objects.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

struct RequestContext {
    Connection& db;
    const std::string& appId;
    std::optional<std::string> tokenHash{};  // the hash of the session's token, if any
    int64_t now = 0;                         // server time, Unix seconds
    std::string newToken{};                  // a token issued by this request, for the envelope
    std::unique_ptr<AnswerWriter> answer{};  // made by the first Wire
    std::string_view receiptKey{};  // signs the sandbox store's receipts; empty: the stored key

    // The session's user (its AppUser id), if any. A token the dispatcher left unchecked
    // (`checkSession`) is checked at the first call (InvalidToken when it is not valid), so
    // that the check can travel to the database with the service's first read.
    std::optional<int64_t> UserId() const;
    mutable std::function<int64_t()> checkSession{};  // the unchecked token's check, until run
    mutable std::optional<int64_t> userId{};          // the checked session's user

    // The access list grants reading, and an object of a player needs a session.
    bool MayRead(const StoredObject& object) const;
    // The object's wire text, its readable references expanded to `depth`, within the
    // budget of this request's answer.
    std::string Wire(const StoredObject& object, int depth);
    // The id of the signed-in caller; AccessDenied without a session.
    int64_t RequireUser() const;
};

namespace Services {
std::string ConfigGet(const SortedJson& params, RequestContext& context);
std::string ObjectGet(const SortedJson& params, RequestContext& context);
std::string ObjectMultiGet(const SortedJson& params, RequestContext& context);
std::string ObjectSet(const SortedJson& params, RequestContext& context);
std::string ObjectQuery(const SortedJson& params, RequestContext& context);
std::string UserRegister(const SortedJson& params, RequestContext& context);
std::string SessionLogout(const SortedJson& params, RequestContext& context);
std::string MessageGet(const SortedJson& params, RequestContext& context);
std::string StoreSaveReceipt(const SortedJson& params, RequestContext& context);
std::string StoreSandboxPurchase(const SortedJson& params, RequestContext& context);
std::string AnalyticsAdd(const SortedJson& params, RequestContext& context);
}  // namespace Services

// Settings under which the configuration and static data objects' ids are kept.
namespace SettingKeys {
inline constexpr const char* CONFIG_OBJECT = "config_object";
inline constexpr const char* STATIC_OBJECT = "static_object";
}  // namespace SettingKeys

}  // namespace Kestrix::Server
