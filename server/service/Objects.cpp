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

// Appends `text` as a JSON string; only texts that need escapes go through the library.
void AppendString(const std::string& text, std::string& out) {
    bool plain = true;
    for (unsigned char c : text) plain &= c >= 0x20 && c != '"' && c != '\\' && c < 0x7f;
    if (plain) {
        out.append("\"").append(text).append("\"");
    } else {
        out.append(SortedJson(text).dump());
    }
}

// Writes `value` as JSON text, each reference in it that may be expanded written as the
// wire form of its object marked "type": "Blob" (expanded in turn while `depth` lasts).
class ExpandingWriter {
  public:
    ExpandingWriter(const ObjectReader& read, const ReadCheck& mayRead)
        : _read(read), _mayRead(mayRead) {}

    void Write(const SortedJson& value, int depth, std::string& out) const {
        if (value.is_object()) {
            if (WriteBlob(value, depth, out)) return;
            out.push_back('{');
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                AppendString(key, out);
                out.push_back(':');
                Write(member, depth, out);
            }
            out.push_back('}');
        } else if (value.is_array()) {
            out.push_back('[');
            for (size_t i = 0; i < value.size(); ++i) {
                if (i > 0) out.push_back(',');
                Write(value[i], depth, out);
            }
            out.push_back(']');
        } else if (value.is_string()) {
            AppendString(value.get_ref<const std::string&>(), out);
        } else {
            out.append(value.dump());
        }
    }

  private:
    bool WriteBlob(const SortedJson& value, int depth, std::string& out) const {
        if (!IsReferenceShaped(value) || value["type"] != "Reference") return false;
        if (!value["id"].is_string() || !value["className"].is_string()) return false;
        auto id = ParseWireId(value["id"].get<std::string>());
        if (!id) return false;
        auto object = _read(*id);
        if (!object || object->className != value["className"] || !_mayRead(*object)) {
            return false;
        }
        std::string blob = WireText(*object, depth - 1, _read, _mayRead);
        blob.pop_back();  // the closing brace
        out.append(blob).append(",\"type\":\"Blob\"}");
        return true;
    }

    const ObjectReader& _read;
    const ReadCheck& _mayRead;
};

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
    std::string text;
    text.reserve(object.data.size() + object.internal.size() + object.acl.size() + 160);
    text.append("{\"id\":\"").append(WireId(object.id)).append("\",\"className\":");
    text.append(SortedJson(object.className).dump()).append(",\"data\":");
    // Only data that mentions a reference is parsed; the rest is copied as stored, which
    // keeps its member order (the static data's order matters to the game).
    if (depth > 0 && object.data.find("\"Reference\"") != std::string::npos) {
        ExpandingWriter(read, mayRead).Write(SortedJson::parse(object.data), depth, text);
    } else {
        text.append(object.data);
    }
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
