/*
 * Holds the rules for stored objects (known classes, access bits, the text form of ids, what data
 * clients may send) and writes objects as JSON answers. Writing runs from Write through
 * WriteObject to WriteValue, which hands reference-shaped maps to WriteTyped; that may expand them
 * through WriteBlob, which calls WriteObject again with one level less. A writer keeps its counts
 * and the ids it has met for its whole lifetime, so limits and expansions span all its Write
 * calls. Write does not check access to the object it is given; the caller must do that first.
 */
#include "server/service/Objects.h"

#include <array>
#include <charconv>
#include <string_view>

#include "server/service/ErrorCode.h"

namespace Kestrix::Server {
namespace {

struct ClassRule {
    std::string_view name;
    bool clientCreatable;
    bool readableWithoutSession;
};

// A class without a row here is unknown: it can be neither created by clients nor read without a
// session. The array's size must grow with the rows, or it does not compile.
constexpr std::array<ClassRule, 5> CLASSES{{
    {ClassNames::CONFIG, false, true},
    {ClassNames::STATIC_OBJECT, false, true},
    {ClassNames::APP_USER, false, false},
    {ClassNames::USER_DATA, false, false},
    {ClassNames::GAME, true, false},
}};

const ClassRule* FindClass(const std::string& className) {
    for (const auto& rule : CLASSES) {
        if (rule.name == className) return &rule;
    }
    return nullptr;
}

// Whatever is missing or of the wrong type yields 0, so a damaged entry grants nothing instead of
// failing the request.
int32_t MemberBits(const SortedJson& acl, const std::string& app, const std::string& member) {
    auto appEntry = acl.find(app);
    if (appEntry == acl.end() || !appEntry->is_object()) return 0;
    auto bits = appEntry->find(member);
    if (bits == appEntry->end() || !bits->is_number_integer()) return 0;
    return bits->get<int32_t>();
}

// Appends `text` as a JSON string; only texts that need escapes go through the library.
void AppendString(const std::string& text, std::string& out) {
    bool plain = true;
    // Bytes from 0x7f up are not plain either, so all non-ASCII text takes the library's way,
    // along with quotes, backslashes and control characters.
    for (unsigned char c : text) plain &= c >= 0x20 && c != '"' && c != '\\' && c < 0x7f;
    if (plain) {
        out.append("\"").append(text).append("\"");
    } else {
        out.append(SortedJson(text).dump());
    }
}

// Stored data worth parsing before it goes out: data naming a reference (when references
// are expanded) or a blob (always).
bool NeedsRewriting(const std::string& data, int depth) {
    // A plain text search, so a hit may be an ordinary string; it only decides that the data is
    // parsed. WriteValue then judges each map by its shape.
    return (depth > 0 && data.find("\"Reference\"") != std::string::npos) ||
           data.find("\"Blob\"") != std::string::npos;
}

[[noreturn]] void RefuseData(const std::string& message) {
    throw ServiceError(ErrorCode::InvalidData, "parameter \"data\" " + message);
}

}  // namespace

bool IsKnownClass(const std::string& className) {
    return FindClass(className) != nullptr;
}

bool IsClientCreatable(const std::string& className) {
    const ClassRule* rule = FindClass(className);
    return rule && rule->clientCreatable;
}

bool IsReadableWithoutSession(const std::string& className) {
    const ClassRule* rule = FindClass(className);
    return rule && rule->readableWithoutSession;
}

// Joins up to four entries: application "0" or the caller's, each with member "0" or the user.
// Entries can only add bits. With {"0":{"0":1},"app":{"7":14}}, user 7 in "app" gets 1 | 14 = 15,
// and a request without a user gets 1.
int32_t Acl::Grants(const SortedJson& acl, const std::string& appId,
                    std::optional<int64_t> userId) {
    if (!acl.is_object()) return 0;
    int32_t bits = MemberBits(acl, "0", "0") | MemberBits(acl, appId, "0");
    if (userId) {
        std::string user = WireId(*userId);
        bits |= MemberBits(acl, "0", user) | MemberBits(acl, appId, user);
    }
    return bits;
}

// All bits of `policy` are needed: with 1 granted, a policy of 3 fails because 1 & 3 is 1. Stored
// text that is not JSON makes the parse throw.
bool Acl::Allows(const std::string& aclText, const std::string& appId,
                 std::optional<int64_t> userId, int32_t policy) {
    return (Grants(SortedJson::parse(aclText), appId, userId) & policy) == policy;
}

bool Acl::IsWellFormed(const SortedJson& acl) {
    if (!acl.is_object()) return false;
    for (const auto& [app, members] : acl.items()) {
        if (!members.is_object()) return false;
        for (const auto& [member, bits] : members.items()) {
            if (!bits.is_number_integer()) return false;
            // Read as 64 bits on purpose: 4294967296 cut down to 32 bits would be 0 and pass the
            // range check.
            auto value = bits.get<int64_t>();
            if (value < 0 || value > ACL_ALL) return false;
        }
    }
    return true;
}

// The bits hold under this application only; through another one even the owner gets nothing from
// this ACL.
Json Acl::OwnerOnly(const std::string& appId, int64_t userId) {
    return Json{{appId, Json{{WireId(userId), ACL_ALL}}}};
}

Json Acl::PublicRead(const std::string& appId, std::optional<int64_t> ownerId) {
    Json acl{{"0", Json{{"0", ACL_READ}}}};
    if (ownerId) acl[appId] = Json{{WireId(*ownerId), ACL_ALL}};
    return acl;
}

// Ids are signed in storage and unsigned on the wire: -1 is written as 18446744073709551615, and
// ParseWireId turns it back into -1.
std::string WireId(int64_t id) {
    return std::to_string(static_cast<uint64_t>(id));
}

std::optional<int64_t> ParseWireId(const std::string& text) {
    // One text per id: no sign, no leading zeros.
    if (text.empty() || text.front() == '0') return std::nullopt;
    uint64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character that is no digit, so the end must be checked to
    // refuse "12a"; a number beyond 64 bits comes back as an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return static_cast<int64_t>(id);
}

Json Reference(int64_t id, const std::string& className) {
    return Json{{"id", WireId(id)}, {"className", className}, {"type", "Reference"}};
}

// Looks only at which members exist and at "type"; "id" and "className" may still be of any type,
// so callers must check them before use. Additional members do not matter.
bool IsReferenceShaped(const SortedJson& value) {
    if (!value.is_object()) return false;
    auto id = value.find("id");
    auto className = value.find("className");
    auto type = value.find("type");
    if (id == value.end() || className == value.end() || type == value.end()) return false;
    return *type == "Reference" || *type == "Blob";
}

void RequireClientData(const SortedJson& data) {
    if (data.is_array()) {
        for (const SortedJson& element : data) RequireClientData(element);
        return;
    }
    if (!data.is_object()) return;
    if (IsReferenceShaped(data)) {
        if (data["type"] == "Blob") {
            RefuseData("may not hold a \"Blob\" map: objects are written as references");
        }
        const SortedJson& className = data["className"];
        if (!data["id"].is_string() || !className.is_string() ||
            !IsKnownClass(className.get<std::string>())) {
            RefuseData("holds a reference without a text id and the name of a stored class");
        }
    }
    // Walks the members of references too, so a forbidden map cannot sit inside one. A map with
    // type "Reference" but no "id" is not reference-shaped and passes as ordinary data.
    for (const auto& [key, member] : data.items()) RequireClientData(member);
}

// `read` may be empty: WriteObject then uses depth 0, and neither callback is called.
AnswerWriter::AnswerWriter(ObjectReader read, ReadCheck mayRead)
    : _read(std::move(read)), _mayRead(std::move(mayRead)) {}

std::string AnswerWriter::Write(const StoredObject& object, int depth) {
    // Marked before writing, so a reference from the object to itself, directly or through others,
    // is not expanded.
    _seen[object.id] = true;
    std::string text;
    WriteObject(object, depth, text);
    return text;
}

void AnswerWriter::Count(size_t objects, size_t bytes) {
    _objects += objects;
    _bytes += bytes;
    if (_objects > MAX_OBJECTS) {
        throw ServiceError(ErrorCode::Generic,
                           "the answer would pass its limit of " + std::to_string(MAX_OBJECTS) +
                               " objects and references: ask for fewer objects or references");
    }
    if (_bytes > MAX_BYTES) {
        throw ServiceError(ErrorCode::Generic, "the answer would pass its limit of " +
                                                   std::to_string(MAX_BYTES) +
                                                   " bytes: ask for fewer objects or references");
    }
}

void AnswerWriter::WriteObject(const StoredObject& object, int depth, std::string& text) {
    // Counted before anything is appended, so an answer over the limit is refused before it grows.
    // The 160 is for the parts not held in these strings: member names, id, version and times.
    size_t size = object.data.size() + object.internal.size() + object.acl.size() +
                  object.className.size() + 160;
    Count(1, size);
    text.reserve(text.size() + size);
    text.append("{\"id\":\"").append(WireId(object.id)).append("\",\"className\":");
    text.append(SortedJson(object.className).dump()).append(",\"data\":");
    // Other data is copied as stored, which keeps its member order (the static data's order
    // matters to the game).
    if (NeedsRewriting(object.data, depth)) {
        WriteValue(SortedJson::parse(object.data), _read ? depth : 0, text);
    } else {
        text.append(object.data);
    }
    // `internal` and `acl` are copied unparsed and must therefore hold valid JSON, or the whole
    // answer is broken.
    text.append(",\"internal\":").append(object.internal);
    text.append(",\"acl\":").append(object.acl);
    text.append(",\"version\":").append(std::to_string(object.version));
    text.append(",\"created_at\":").append(std::to_string(object.createdAt));
    text.append(",\"updated_at\":").append(std::to_string(object.updatedAt)).append("}");
}

void AnswerWriter::WriteValue(const SortedJson& value, int depth, std::string& out) {
    if (value.is_object()) {
        // When WriteTyped returns false it has written nothing, so the map can be written as an
        // ordinary one. Nesting does not use up `depth`; only expanding a reference does.
        if (IsReferenceShaped(value) && WriteTyped(value, depth, out)) return;
        out.push_back('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first) out.push_back(',');
            first = false;
            AppendString(key, out);
            out.push_back(':');
            WriteValue(member, depth, out);
        }
        out.push_back('}');
    } else if (value.is_array()) {
        out.push_back('[');
        for (size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out.push_back(',');
            WriteValue(value[i], depth, out);
        }
        out.push_back(']');
    } else if (value.is_string()) {
        AppendString(value.get_ref<const std::string&>(), out);
    } else {
        out.append(value.dump());
    }
}

// A reference, expanded when it may be; a stored blob, written as a reference to its object
// (and expanded as one). False: `value` is to be written as it stands.
bool AnswerWriter::WriteTyped(const SortedJson& value, int depth, std::string& out) {
    bool blob = value["type"] == "Blob";
    const SortedJson& id = value["id"];
    const SortedJson& className = value["className"];
    if (depth > 0 && id.is_string() && className.is_string()) {
        auto objectId = ParseWireId(id.get<std::string>());
        if (objectId && WriteBlob(*objectId, className.get<std::string>(), depth, out)) {
            return true;
        }
    }
    if (!blob) return false;
    // Just these three members are written; anything else in the stored blob is left out.
    out.append("{\"className\":").append(className.dump());
    out.append(",\"id\":").append(id.dump()).append(",\"type\":\"Reference\"}");
    return true;
}

// Returns false before writing anything, so the caller can fall back to the plain reference. With
// depth 2 and a chain A, B, C, D, A is written with 2, B with 1 and C with 0, where D stays a
// reference.
bool AnswerWriter::WriteBlob(int64_t id, const std::string& className, int depth,
                             std::string& out) {
    if (_seen.count(id)) return false;  // written already, or not to be written
    // Counts the attempt before reading, which also bounds the reads spent on unreadable targets.
    // An expanded reference counts twice, here and in WriteObject.
    Count(1, 0);
    auto object = _read(id);
    bool readable = object && object->className == className && _mayRead(*object);
    _seen[id] = readable;
    if (!readable) return false;
    // Marked before its data is written: references back to it stay references.
    WriteObject(*object, depth - 1, out);
    // Reopens the object just written to add "type" as its last member; this relies on WriteObject
    // ending with exactly one "}".
    out.pop_back();  // the closing brace
    out.append(",\"type\":\"Blob\"}");
    return true;
}

}  // namespace Kestrix::Server
