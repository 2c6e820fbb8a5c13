#pragma once
// Acl: the access list of a persistent object — for each application id, the policy
// bits of each member (a user id, or "0" for everybody). The application id "0"
// stands for every application.
#include <cstdint>
#include <optional>
#include <string>

#include "base/Value.h"
#include "base/ValueMap.h"

namespace Kestrix {

class Acl {
  public:
    enum class AclPolicy : int32_t { Read = 1, Write = 2, Delete = 4, Admin = 8 };
    static constexpr int32_t ALL_POLICIES = 15;
    static constexpr const char* EVERYBODY = "0";
    static const char* PolicyName(AclPolicy policy);

    using MemberMap = OrderedMap<int32_t>;

    OrderedMap<MemberMap> Acls;
    bool Dirty = false;  // changed since the last successful save

    // The list of a new object: {application id: {current user id: 15}}, marked
    // changed, when a user is logged in; otherwise empty and unchanged.
    static Acl Default();

    // ORs `policy` into application id -> `userId` and marks the list changed; a
    // user without id changes nothing.
    void Add(const std::optional<std::string>& userId, int32_t policy);
    // ORs `policy` into "0" -> "0" and marks the list changed.
    void AddGlobal(int32_t policy);
    // Everybody of every application holds all bits of `policy`, or the user does
    // in this application. With no user only the first can hold.
    bool HasAccess(const std::optional<std::string>& userId, int32_t policy) const;
    bool HasAccess(const std::optional<std::string>& userId, AclPolicy policy) const {
        return HasAccess(userId, static_cast<int32_t>(policy));
    }
    void ClearDirty() { Dirty = false; }

    // The wire form: {app id: {member: bits}}.
    ValueMap ToValue() const;

  private:
    int32_t Bits(const std::string& appId, const std::string& member) const;
};

}  // namespace Kestrix
