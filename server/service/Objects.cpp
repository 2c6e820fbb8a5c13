#include "server/service/Objects.h"

#include <array>
#include <charconv>
#include <string_view>

namespace Kestrix::Server {
namespace {

struct ClassRule {
    std::string_view name;
    bool clientCreatable;
};

constexpr std::array<ClassRule, 5> CLASSES{{
    {ClassNames::CONFIG, false},
    {ClassNames::STATIC_OBJECT, false},
    {ClassNames::APP_USER, false},
    {ClassNames::USER_DATA, false},
    {ClassNames::GAME, true},
}};

const ClassRule* FindClass(const std::string& className) {
    for (const auto& rule : CLASSES) {
        if (rule.name == className) return &rule;
    }
    return nullptr;
}

int32_t MemberBits(const SortedJson& acl, const std::string& app, const std::string& member) {
    auto appEntry = acl.find(app);
    if (appEntry == acl.end() || !appEntry->is_object()) return 0;
    auto bits = appEntry->find(member);
    if (bits == appEntry->end() || !bits->is_number_integer()) return 0;
    return bits->get<int32_t>();
}

void Expand(SortedJson& data, int depth, const ObjectReader& read, const ReadCheck& mayRead);

// The wire form of `object` as a document, its data expanded to `depth`.
SortedJson WireDocument(const StoredObject& object, int depth, const ObjectReader& read,
                        const ReadCheck& mayRead) {
    SortedJson data = SortedJson::parse(object.data);
    Expand(data, depth, read, mayRead);
    return SortedJson{{"id", WireId(object.id)},
                      {"className", object.className},
                      {"data", std::move(data)},
                      {"internal", SortedJson::parse(object.internal)},
                      {"acl", SortedJson::parse(object.acl)},
                      {"version", object.version},
                      {"created_at", object.createdAt},
                      {"updated_at", object.updatedAt}};
}

void Expand(SortedJson& data, int depth, const ObjectReader& read, const ReadCheck& mayRead) {
    if (depth <= 0) return;
    if (data.is_array()) {
        for (auto& element : data) Expand(element, depth, read, mayRead);
        return;
    }
    if (!data.is_object()) return;
    if (!IsReferenceShaped(data)) {
        for (auto& [key, member] : data.items()) Expand(member, depth, read, mayRead);
        return;
    }
    if (data["type"] != "Reference" || !data["id"].is_string() || !data["className"].is_string()) {
        return;
    }
    auto id = ParseWireId(data["id"].get<std::string>());
    if (!id) return;
    auto object = read(*id);
    if (!object || object->className != data["className"] || !mayRead(*object)) return;
    SortedJson blob = WireDocument(*object, depth - 1, read, mayRead);
    blob["type"] = "Blob";
    data = std::move(blob);
}

}  // namespace

bool IsKnownClass(const std::string& className) {
    return FindClass(className) != nullptr;
}

bool IsClientCreatable(const std::string& className) {
    const ClassRule* rule = FindClass(className);
    return rule && rule->clientCreatable;
}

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
            auto value = bits.get<int64_t>();
            if (value < 0 || value > ACL_ALL) return false;
        }
    }
    return true;
}

Json Acl::OwnerOnly(const std::string& appId, int64_t userId) {
    return Json{{appId, Json{{WireId(userId), ACL_ALL}}}};
}

Json Acl::PublicRead(const std::string& appId, std::optional<int64_t> ownerId) {
    Json acl{{"0", Json{{"0", ACL_READ}}}};
    if (ownerId) acl[appId] = Json{{WireId(*ownerId), ACL_ALL}};
    return acl;
}

std::string WireId(int64_t id) {
    return std::to_string(id);
}

std::optional<int64_t> ParseWireId(const std::string& text) {
    int64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

Json Reference(int64_t id, const std::string& className) {
    return Json{{"id", WireId(id)}, {"className", className}, {"type", "Reference"}};
}

bool IsReferenceShaped(const SortedJson& value) {
    if (!value.is_object()) return false;
    auto id = value.find("id");
    auto className = value.find("className");
    auto type = value.find("type");
    if (id == value.end() || className == value.end() || type == value.end()) return false;
    return *type == "Reference" || *type == "Blob";
}

std::string WireText(const StoredObject& object, int depth, const ObjectReader& read,
                     const ReadCheck& mayRead) {
    // Only data that mentions a reference is parsed; the rest is copied as stored, which
    // keeps its member order (the static data's order matters to the game).
    bool mayHoldReferences = object.data.find("\"Reference\"") != std::string::npos;
    if (depth > 0 && mayHoldReferences) {
        return WireDocument(object, depth, read, mayRead).dump();
    }
    std::string text;
    text.reserve(object.data.size() + object.internal.size() + object.acl.size() + 160);
    text.append("{\"id\":\"").append(WireId(object.id)).append("\",\"className\":");
    text.append(SortedJson(object.className).dump());
    text.append(",\"data\":").append(object.data);
    text.append(",\"internal\":").append(object.internal);
    text.append(",\"acl\":").append(object.acl);
    text.append(",\"version\":").append(std::to_string(object.version));
    text.append(",\"created_at\":").append(std::to_string(object.createdAt));
    text.append(",\"updated_at\":").append(std::to_string(object.updatedAt)).append("}");
    return text;
}

std::string WireText(const StoredObject& object) {
    return WireText(object, 0, nullptr, nullptr);
}

}  // namespace Kestrix::Server
