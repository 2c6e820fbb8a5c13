#pragma once
// The services the game issues. Each takes the request's parameters and the caller's
// context and returns the envelope's "data", or throws ServiceError.
#include <cstdint>
#include <optional>
#include <string>

#include "server/Json.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

struct RequestContext {
    Connection& db;
    const std::string& appId;
    std::optional<int64_t> userId;         // the session's user (its AppUser id), if any
    std::optional<std::string> tokenHash;  // the hash of the session's token, if any
    int64_t now = 0;                       // server time, Unix seconds
    std::string newToken;                  // a token issued by this request, for the envelope

    bool MayRead(const StoredObject& object) const;
    // The id of the signed-in caller; AccessDenied without a session.
    int64_t RequireUser() const;
};

namespace Services {
Json ConfigGet(const Json& params, RequestContext& context);
Json ObjectGet(const Json& params, RequestContext& context);
Json ObjectMultiGet(const Json& params, RequestContext& context);
Json ObjectSet(const Json& params, RequestContext& context);
Json ObjectQuery(const Json& params, RequestContext& context);
Json UserRegister(const Json& params, RequestContext& context);
Json SessionLogout(const Json& params, RequestContext& context);
Json MessageGet(const Json& params, RequestContext& context);
Json StoreSaveReceipt(const Json& params, RequestContext& context);
}  // namespace Services

// Settings under which the configuration and static data objects' ids are kept.
namespace SettingKeys {
inline constexpr const char* CONFIG_OBJECT = "config_object";
inline constexpr const char* STATIC_OBJECT = "static_object";
}  // namespace SettingKeys

}  // namespace Kestrix::Server
