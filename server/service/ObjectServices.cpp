// object.get, object.multi_get, object.set, object.query and config.get.
#include <algorithm>
#include <unordered_set>

#include "server/service/Crypto.h"
#include "server/service/ErrorCode.h"
#include "server/service/Objects.h"
#include "server/service/Params.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

// Query answers hold at most this many objects.
constexpr int QUERY_LIMIT = 100;
// A write decided on reads is tried this often when its ground keeps changing.
constexpr int WRITE_ATTEMPTS = 4;
// "_Random" draws again this often when the drawn object may not be read.
constexpr int RANDOM_ATTEMPTS = 8;

std::string Describe(const StoredObject& object) {
    return object.className + " " + WireId(object.id);
}

// The stored object that `id` and `className` name; DataNotFound when there is none.
StoredObject FindObject(const std::string& id, const std::string& className, Connection& db) {
    auto objectId = ParseWireId(id);
    std::optional<StoredObject> object;
    if (objectId) object = db.GetObject(*objectId);
    if (!object || object->className != className) {
        throw ServiceError(ErrorCode::DataNotFound, "no " + className + " with id \"" + id + "\"");
    }
    return *object;
}

void RequireKnownClass(const std::string& className) {
    if (!IsKnownClass(className)) {
        throw ServiceError(ErrorCode::InvalidClass, "unknown class \"" + className + "\"");
    }
}

// Every bit of `policy` must be granted. `what` only names the access in the message, so it has to
// be kept in step with `policy` by hand.
void RequireAccess(const StoredObject& object, int32_t policy, const RequestContext& context,
                   const char* what) {
    if (!Acl::Allows(object.acl, context.appId, context.UserId(), policy)) {
        throw ServiceError(ErrorCode::AccessDenied,
                           std::string("no ") + what + " access to " + Describe(object));
    }
}

// Without a user the refusal asks for a session token; with one it says that this user lacks read
// access. MayRead has already settled who the user is, so the second UserId call costs nothing.
void RequireReadable(const StoredObject& object, const RequestContext& context) {
    if (context.MayRead(object)) return;
    throw ServiceError(ErrorCode::AccessDenied,
                       context.UserId() ? "no read access to " + Describe(object)
                                        : "reading " + Describe(object) + " needs a session token");
}

// "data" of a save request: an object, null or absent (nullopt: leave it as stored).
std::optional<std::string> SavedData(const SortedJson& params) {
    auto data = params.find("data");
    // Absent and null differ here: absent keeps the stored data on an update, while an explicit
    // null goes on as the text "null" and replaces it.
    if (data == params.end()) return std::nullopt;
    if (!data->is_object() && !data->is_null()) {
        throw ServiceError(
            ErrorCode::InvalidData,
            std::string("parameter \"data\" must be an object, not ") + data->type_name());
    }
    RequireClientData(*data);
    return data->dump();
}

// What identifies one save request of one session: a save sent again with the same
// fingerprint, after its answer was lost, is the same save.
std::string SaveFingerprint(const RequestContext& context, int32_t version,
                            const std::optional<std::string>& data,
                            const std::optional<std::string>& acl) {
    // The parts cannot run into each other: dump() escapes line breaks inside strings, so "\n"
    // occurs only between parts. The "d" and "a" prefixes keep a value that was sent apart from
    // "-", which stands for one that was not.
    std::string text = context.tokenHash.value_or("");
    text.append("\n").append(std::to_string(version));
    text.append("\n").append(data ? "d" + *data : "-");
    text.append("\n").append(acl ? "a" + *acl : "-");
    return Sha256Hex(text);
}

std::optional<std::string> SavedAcl(const SortedJson& params) {
    auto acls = params.find("acls");
    // Unlike "data", a null here counts as absent: an update keeps the stored ACL and a new object
    // gets the default one.
    if (acls == params.end() || acls->is_null()) return std::nullopt;
    if (!Acl::IsWellFormed(*acls)) {
        throw ServiceError(ErrorCode::InvalidData,
                           "parameter \"acls\" must map application ids to members and "
                           "access bits 0-15");
    }
    return acls->dump();
}

// Answers with identity, version and times only; the data is not sent back. A save sent again gets
// the same text, because UpdateObject then passes in the object as it is stored.
std::string SaveAnswer(const StoredObject& object) {
    return Json{{"id", WireId(object.id)},
                {"className", object.className},
                {"version", object.version},
                {"created_at", object.createdAt},
                {"updated_at", object.updatedAt}}
        .dump();
}

// Runs `write` (a write decided on reads made before its transaction) again, from its reads,
// when it finds its ground changed (StorageConflict): a new id that is taken, an object saved
// meanwhile. Beyond the attempts the request is answered busy, to be sent again.
template <typename Write>
void WriteWithRetries(const char* what, const Write& write) {
    // Only StorageConflict leads to another run; a ServiceError thrown inside `write` leaves the
    // loop at once. With WRITE_ATTEMPTS at 4, `write` runs at most four times, and a conflict in
    // the fourth becomes StorageBusy. As it may run repeatedly, `write` must do its reads and its
    // choices inside itself.
    for (int attempt = 1;; ++attempt) {
        try {
            write();
            return;
        } catch (const StorageConflict&) {
            if (attempt == WRITE_ATTEMPTS) {
                throw StorageBusy(std::string(what) + " kept meeting concurrent changes");
            }
        }
    }
}

// Refusals come first: no session, then a class that clients may not create, then malformed data
// or ACL. Nothing is written until all of them have passed.
StoredObject CreateObject(const SortedJson& params, const std::string& className,
                          RequestContext& context) {
    int64_t user = context.RequireUser();
    if (!IsClientCreatable(className)) {
        throw ServiceError(ErrorCode::AccessDenied,
                           "objects of class " + className + " are made by the server");
    }
    StoredObject object;
    object.className = className;
    object.data = SavedData(params).value_or("null");
    // An ACL sent by the client is stored as it is, without adding the creator to it. Only when
    // none is sent does the creator get all bits, under the calling application.
    object.acl = SavedAcl(params).value_or(Acl::OwnerOnly(context.appId, user).dump());
    // The first version is at least 1: absent gives 1, -3 gives 1, and 5 stays 5.
    object.version = std::max(1, Params::OptionalInt32(params, "version").value_or(1));
    object.createdAt = object.updatedAt = context.now;
    WriteWithRetries("a new object", [&] {
        // The id is drawn inside the retried block, so a run after a conflict tries a different
        // one. Drawn outside, each retry would meet the same taken id.
        object.id = NewObjectId();
        context.db.Transaction([&](Connection& tx) { tx.InsertObjectAs(object); });
    });
    return object;
}

// The save decided on the object as read; nullopt: nothing to write.
std::optional<StoredObject> SavedObject(const StoredObject& read, int32_t version,
                                        const std::optional<std::string>& data,
                                        const std::optional<std::string>& acl,
                                        const std::string& fingerprint,
                                        const RequestContext& context) {
    RequireAccess(read, ACL_WRITE, context, "write");
    // Replacing the ACL needs the admin bit on top of the write bit. Both are checked against the
    // ACL as stored, so a save cannot grant itself the right it needs.
    if (acl) RequireAccess(read, ACL_ADMIN, context, "admin");
    // The save that made the stored version, sent again: answered as the first time, with
    // nothing written.
    if (version == read.version && read.lastSave == fingerprint) return std::nullopt;
    // Versions must rise but may skip: over a stored version 4, a save carrying 7 is taken, while
    // 3 or 4 is refused. The same version passes only as the repeat recognised above.
    if (version <= read.version) {
        throw ServiceError(ErrorCode::InvalidData,
                           "version conflict: " + Describe(read) + " is at version " +
                               std::to_string(read.version) + ", the save carries version " +
                               std::to_string(version));
    }
    // Starting from a copy keeps the id, the class, the creation time and whatever the request did
    // not send.
    StoredObject saved = read;
    if (data) saved.data = *data;
    if (acl) saved.acl = *acl;
    saved.version = version;
    saved.updatedAt = context.now;
    // Stored in the same write as the data, so a repeat is recognised exactly when the first save
    // went through. Only the latest save is remembered.
    saved.lastSave = fingerprint;
    return saved;
}

// A save is decided on the object read without a lock, and written only if the object is
// still as read: one statement, no transaction held open across a round trip.
StoredObject UpdateObject(const SortedJson& params, const std::string& id,
                          const std::string& className, RequestContext& context) {
    // An id that does not parse is passed over here; FindObject reports it later as DataNotFound,
    // after the session and the parameters have been checked.
    if (auto objectId = ParseWireId(id)) context.db.ReadObjectAhead(*objectId);
    context.RequireUser();  // the session's check and the object's read: one round trip
    auto version = Params::OptionalInt32(params, "version");
    if (!version) throw ServiceError(ErrorCode::InvalidData, "missing parameter \"version\"");
    auto data = SavedData(params);
    auto acl = SavedAcl(params);
    std::string fingerprint = SaveFingerprint(context, *version, data, acl);
    StoredObject object;
    WriteWithRetries("a save", [&] {
        // Reading inside the retried block makes each run decide on the current object. If two
        // different saves carry version 5 over a stored 4, one is written; the other meets a
        // conflict, reads version 5 and is refused with a version conflict instead of overwriting
        // the first.
        StoredObject read = FindObject(id, className, context.db);
        auto saved = SavedObject(read, *version, data, acl, fingerprint, context);
        // For a repeated save this is the object as read, so the answer carries the stored version
        // and times.
        object = saved.value_or(read);
        if (!saved) return;
        context.db.Transaction([&](Connection& tx) { tx.UpdateObjectIf(*saved, read); });
    });
    return object;
}

// {"<id>": object, …} in the order given.
class QueryAnswer {
  public:
    // `_text` starts as "{", so a length above 1 means an entry is already there and a comma is
    // due. `wire` must be complete JSON, as it goes in unescaped. Objects 7 and 9 give
    // {"7":…,"9":….
    void Add(const StoredObject& object, std::string wire) {
        _text.append(_text.size() > 1 ? ",\"" : "\"").append(WireId(object.id)).append("\":");
        _text.append(wire);
    }
    // Callable only on an rvalue, hence the std::move at the callers: the buffer is moved out, and
    // the answer must not be added to afterwards.
    std::string Text() && { return std::move(_text) + "}"; }

  private:
    std::string _text = "{";
};

// Answers with one object or with "{}". It stops at the first readable draw or when the store
// offers none; eight unreadable draws also end in "{}", even if a readable object exists.
std::string RandomQuery(const std::string& className, int depth, RequestContext& context) {
    QueryAnswer answer;
    for (int attempt = 0; attempt < RANDOM_ATTEMPTS; ++attempt) {
        auto object = context.db.RandomObject(className, context.UserId().value_or(0));
        if (!object) break;
        if (context.MayRead(*object)) {
            answer.Add(*object, context.Wire(*object, depth));
            break;
        }
    }
    return std::move(answer).Text();
}

// Compares against fixed ASCII ranges, so the result does not depend on the locale, and any byte
// of a non-ASCII letter is refused.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

std::string AttributeQuery(const SortedJson& params, const std::string& className,
                           const std::string& attribute, int depth, RequestContext& context) {
    if (!IsPlainName(attribute)) {
        throw ServiceError(ErrorCode::InvalidData,
                           "parameter \"attribute\" must be a plain name (letters, digits, _)");
    }
    const SortedJson& value = Params::Require(params, "value");
    if (!value.is_primitive()) {
        throw ServiceError(ErrorCode::InvalidData,
                           "parameter \"value\" must be a string, number or boolean");
    }
    QueryAnswer answer;
    // The value is passed as JSON text, which keeps types apart: the string "5" goes as "\"5\"",
    // the number as 5. The limit applies to the objects found, before the access check, so an
    // answer can hold fewer than 100 although more readable ones match.
    for (const auto& object :
         context.db.FindByAttribute(className, attribute, value.dump(), QUERY_LIMIT)) {
        if (context.MayRead(object)) answer.Add(object, context.Wire(object, depth));
    }
    return std::move(answer).Text();
}

}  // namespace

// The session check is put off until something first asks for the user. It is taken out of
// `checkSession` before it is called, so it runs at most once; later calls return the stored
// result.
std::optional<int64_t> RequestContext::UserId() const {
    if (checkSession) {
        auto check = std::exchange(checkSession, nullptr);
        userId = check();
    }
    return userId;
}

// Two gates: without a user the class itself must be open to reading without a session, and then
// the ACL must still grant the read bit. An ACL that grants reading to everyone does not open a
// class such as GAME to a request without a session.
bool RequestContext::MayRead(const StoredObject& object) const {
    auto user = UserId();
    if (!user && !IsReadableWithoutSession(object.className)) return false;
    return Acl::Allows(object.acl, appId, user, ACL_READ);
}

// One writer serves the whole request, so its limits on objects and bytes add up over all entries
// of the answer, and a reference is expanded at most once in it. Its callbacks capture `this`: the
// context must not be moved or copied from under it.
std::string RequestContext::Wire(const StoredObject& object, int depth) {
    if (!answer) {
        answer = std::make_unique<AnswerWriter>(
            [this](int64_t id) { return db.GetObject(id); },
            [this](const StoredObject& target) { return MayRead(target); });
    }
    return answer->Write(object, depth);
}

int64_t RequestContext::RequireUser() const {
    auto user = UserId();
    if (!user) throw ServiceError(ErrorCode::AccessDenied, "this service needs a session token");
    return *user;
}

namespace Services {

// The setting holds the id as text. Depth 0 leaves references in the configuration unexpanded. The
// class is readable without a session, but the object's ACL still has to allow it.
std::string ConfigGet(const SortedJson&, RequestContext& context) {
    auto id = context.db.GetSetting(SettingKeys::CONFIG_OBJECT);
    if (!id) throw ServiceError(ErrorCode::DataNotFound, "the configuration is not set up");
    StoredObject config = FindObject(*id, ClassNames::CONFIG, context.db);
    RequireReadable(config, context);
    return context.Wire(config, 0);
}

// Parameters and class name are checked before the database is read. A missing object and one of
// another class both give DataNotFound; one that exists but may not be read gives AccessDenied.
std::string ObjectGet(const SortedJson& params, RequestContext& context) {
    std::string id = Params::RequireString(params, "id");
    std::string className = Params::RequireString(params, "className");
    int depth = Params::ReferenceDepth(params);
    RequireKnownClass(className);
    StoredObject object = FindObject(id, className, context.db);
    RequireReadable(object, context);
    return context.Wire(object, depth);
}

std::string ObjectMultiGet(const SortedJson& params, RequestContext& context) {
    const SortedJson& requested = Params::RequireArray(params, "objects");
    if (requested.size() > AnswerWriter::MAX_OBJECTS) {
        throw ServiceError(ErrorCode::InvalidData, "parameter \"objects\" holds more than " +
                                                       std::to_string(AnswerWriter::MAX_OBJECTS) +
                                                       " entries");
    }
    std::string objects;
    std::unordered_set<int64_t> answered;  // each object once, however often it is asked for
    // A malformed entry or an unknown class name refuses the whole request, even when earlier
    // entries were already written.
    for (const SortedJson& entry : requested) {
        if (!entry.is_object()) {
            throw ServiceError(ErrorCode::InvalidData,
                               "every entry of \"objects\" must be an "
                               "object with \"id\" and \"className\"");
        }
        std::string id = Params::RequireString(entry, "id");
        std::string className = Params::RequireString(entry, "className");
        int depth = Params::ReferenceDepth(entry);
        RequireKnownClass(className);
        // Objects that are missing or may not be read are left out of the answer.
        auto objectId = ParseWireId(id);
        // A repeated id is skipped before it is read again, so the depth of its first entry
        // counts. An object already expanded inside another one is still written in full for its
        // own entry.
        if (!objectId || !answered.insert(*objectId).second) continue;
        auto object = context.db.GetObject(*objectId);
        if (object && object->className == className && context.MayRead(*object)) {
            objects.append(objects.empty() ? "" : ",").append(context.Wire(*object, depth));
        }
    }
    return "{\"objects\":[" + objects + "]}";
}

// The presence of "id" alone decides between update and creation; a client cannot choose the id of
// a new object.
std::string ObjectSet(const SortedJson& params, RequestContext& context) {
    std::string className = Params::RequireString(params, "className");
    RequireKnownClass(className);
    auto id = Params::OptionalString(params, "id");
    StoredObject saved = id ? UpdateObject(params, *id, className, context)
                            : CreateObject(params, className, context);
    return SaveAnswer(saved);
}

std::string ObjectQuery(const SortedJson& params, RequestContext& context) {
    std::string className = Params::RequireString(params, "className");
    std::string attribute = Params::RequireString(params, "attribute");
    int depth = Params::ReferenceDepth(params);
    RequireKnownClass(className);
    // Must come before the attribute path: "_Random" would pass as a plain name there and be
    // looked up as an attribute, with a "value" demanded.
    if (attribute == "_Random") return RandomQuery(className, depth, context);
    return AttributeQuery(params, className, attribute, depth, context);
}

}  // namespace Services
}  // namespace Kestrix::Server
