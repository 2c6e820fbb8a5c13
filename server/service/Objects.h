#pragma once
// Persistent objects as the protocol sees them: the known classes, access lists, the wire
// form and reference expansion.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/Json.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

namespace ClassNames {
inline constexpr const char* CONFIG = "_Config";
inline constexpr const char* STATIC_OBJECT = "_StaticObject";
inline constexpr const char* APP_USER = "_ZUAppUser";
inline constexpr const char* USER_DATA = "_ZUUserData";
inline constexpr const char* GAME = "Game";
// Analytics records and crash reports (analytics.add): not a class of the protocol.
inline constexpr const char* ANALYTICS_RECORD = "_AnalyticsRecord";
}  // namespace ClassNames

// The classes the game stores. Only games are made by clients; the server makes the rest.
bool IsKnownClass(const std::string& className);
bool IsClientCreatable(const std::string& className);

// Access list bits: Read 1, Write 2, Delete 4, Admin 8. An access list maps an application
// id ("0": every application) to members (a user id, or "0": everybody) and their bits.
enum AclPolicy : int32_t { ACL_READ = 1, ACL_WRITE = 2, ACL_DELETE = 4, ACL_ADMIN = 8 };
inline constexpr int32_t ACL_ALL = 15;

class Acl {
  public:
    // The bits `acl` grants to `userId` (none: a caller without a session) in `appId`.
    static int32_t Grants(const SortedJson& acl, const std::string& appId,
                          std::optional<int64_t> userId);
    static bool Allows(const std::string& aclText, const std::string& appId,
                       std::optional<int64_t> userId, int32_t policy);
    // An object of objects of integers 0–15.
    static bool IsWellFormed(const SortedJson& acl);
    static Json OwnerOnly(const std::string& appId, int64_t userId);
    static Json PublicRead(const std::string& appId, std::optional<int64_t> ownerId);
};

std::string WireId(int64_t id);
// The id of a wire id text, or nullopt when the text names no stored object.
std::optional<int64_t> ParseWireId(const std::string& text);

Json Reference(int64_t id, const std::string& className);
// An object with "id", "className" and "type" "Reference" or "Blob".
bool IsReferenceShaped(const SortedJson& value);

using ObjectReader = std::function<std::optional<StoredObject>(int64_t id)>;
using ReadCheck = std::function<bool(const StoredObject&)>;

// The wire form of a stored object, as JSON text: {"id", "className", "data", "internal",
// "acl", "version", "created_at", "updated_at"}. With `depth` > 0, every reference inside
// the data whose object exists and may be read is replaced by that object's wire form
// marked "type": "Blob", whose own data is expanded in turn while `depth` lasts; other
// references stay as they are. Data without references goes out exactly as stored.
std::string WireText(const StoredObject& object, int depth, const ObjectReader& read,
                     const ReadCheck& mayRead);
std::string WireText(const StoredObject& object);

}  // namespace Kestrix::Server
