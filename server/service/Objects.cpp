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

int32_t MemberBits(const Json& acl, const std::string& app, const std::string& member) {
    auto appEntry = acl.find(app);
    if (appEntry == acl.end() || !appEntry->is_object()) return 0;
    auto bits = appEntry->find(member);
    if (bits == appEntry->end() || !bits->is_number_integer()) return 0;
    return bits->get<int32_t>();
}

Json ParseStored(const std::string& text) {
    return Json::parse(text);
}

}  // namespace

bool IsKnownClass(const std::string& className) {
    return FindClass(className) != nullptr;
}

bool IsClientCreatable(const std::string& className) {
    const ClassRule* rule = FindClass(className);
    return rule && rule->clientCreatable;
}

int32_t Acl::Grants(const Json& acl, const std::string& appId, std::optional<int64_t> userId) {
    if (!acl.is_object()) return 0;
    int32_t bits = MemberBits(acl, "0", "0") | MemberBits(acl, appId, "0");
    if (userId) {
        std::string user = WireId(*userId);
        bits |= MemberBits(acl, "0", user) | MemberBits(acl, appId, user);
    }
    return bits;
}

bool Acl::IsWellFormed(const Json& acl) {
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

Json ToWire(const StoredObject& object) {
    return Json{{"id", WireId(object.id)},          {"className", object.className},
                {"data", ParseStored(object.data)}, {"internal", ParseStored(object.internal)},
                {"acl", ParseStored(object.acl)},   {"version", object.version},
                {"created_at", object.createdAt},   {"updated_at", object.updatedAt}};
}

Json Reference(int64_t id, const std::string& className) {
    return Json{{"id", WireId(id)}, {"className", className}, {"type", "Reference"}};
}

bool IsReferenceShaped(const Json& value) {
    if (!value.is_object()) return false;
    auto id = value.find("id");
    auto className = value.find("className");
    auto type = value.find("type");
    if (id == value.end() || className == value.end() || type == value.end()) return false;
    return *type == "Reference" || *type == "Blob";
}

void ExpandReferences(Json& data, int depth, const ObjectReader& read, const ReadCheck& mayRead) {
    if (depth <= 0) return;
    if (data.is_array()) {
        for (auto& element : data) ExpandReferences(element, depth, read, mayRead);
        return;
    }
    if (!data.is_object()) return;
    if (!IsReferenceShaped(data)) {
        for (auto& [key, member] : data.items()) ExpandReferences(member, depth, read, mayRead);
        return;
    }
    if (data["type"] != "Reference" || !data["id"].is_string() || !data["className"].is_string()) {
        return;
    }
    auto id = ParseWireId(data["id"].get<std::string>());
    if (!id) return;
    auto object = read(*id);
    if (!object || object->className != data["className"] || !mayRead(*object)) return;
    Json blob = ToWire(*object);
    ExpandReferences(blob["data"], depth - 1, read, mayRead);
    blob["type"] = "Blob";
    data = std::move(blob);
}

}  // namespace Kestrix::Server
