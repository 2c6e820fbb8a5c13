#pragma once
// Persistent objects as the protocol sees them: the known classes, access lists, the wire
// form and reference expansion.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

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
// The configuration and the static data, which the game reads before it signs in. Objects
// of every other class belong to players and are read only with a session.
bool IsReadableWithoutSession(const std::string& className);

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

// An id on the wire: the decimal text of its 64 bits read as an unsigned number.
std::string WireId(int64_t id);
// The id of a wire id text, or nullopt when the text is not one (0 never is).
std::optional<int64_t> ParseWireId(const std::string& text);

Json Reference(int64_t id, const std::string& className);
// An object with "id", "className" and "type" "Reference" or "Blob".
bool IsReferenceShaped(const SortedJson& value);

// Refuses (InvalidData) data a client may not store: a "Blob" map, which only the server
// makes, or a reference whose id is not a text or whose class is not a stored class (the
// game could not resolve it). References written as {"id", "className", "type":
// "Reference"} and every other map are kept.
void RequireClientData(const SortedJson& data);

using ObjectReader = std::function<std::optional<StoredObject>(int64_t id)>;
using ReadCheck = std::function<bool(const StoredObject&)>;

// Writes the objects of one answer as JSON text: {"id", "className", "data", "internal",
// "acl", "version", "created_at", "updated_at"}. With a depth above 0, every reference
// inside the data whose object exists and may be read is replaced by that object's wire
// form marked "type": "Blob", whose own data is expanded in turn while the depth lasts —
// unless the object is in the answer already: each object is written at most once as a
// blob, other references to it stay references. A "Blob" map found in stored data goes
// out as a reference to the object it names. Data without either goes out exactly as
// stored.
//
// Budget: every object written and every reference looked up counts against
// MAX_OBJECTS, and the stored size of every object written against MAX_BYTES; a request
// that would pass either is refused (Generic) before more work is done, so an answer
// costs a small multiple of its size.
//
// One per request; not shared between threads.
class AnswerWriter {
  public:
    static constexpr size_t MAX_OBJECTS = 2000;
    static constexpr size_t MAX_BYTES = size_t{8} << 20;

    // Without a reader nothing is expanded.
    AnswerWriter(ObjectReader read = nullptr, ReadCheck mayRead = nullptr);

    // The wire text of `object`, its references expanded to `depth`.
    std::string Write(const StoredObject& object, int depth);

  private:
    void WriteObject(const StoredObject& object, int depth, std::string& out);
    void WriteValue(const SortedJson& value, int depth, std::string& out);
    bool WriteTyped(const SortedJson& value, int depth, std::string& out);
    bool WriteBlob(int64_t id, const std::string& className, int depth, std::string& out);
    void Count(size_t objects, size_t bytes);

    ObjectReader _read;
    ReadCheck _mayRead;
    std::unordered_map<int64_t, bool> _seen;  // looked up: true when written in this answer
    size_t _objects = 0;
    size_t _bytes = 0;
};

}  // namespace Kestrix::Server
