/*
 * Grants and checks permission bits held in a map from application to member. Grants OR bits into
 * an entry and mark the list changed, so repeating one keeps earlier bits. Checks go through a
 * lookup that reads a missing entry as 0 and adds nothing.
 */
#include "profile/Acl.h"

#include "backend/Api.h"
#include "backend/Session.h"

namespace Kestrix {

const char* Acl::PolicyName(AclPolicy policy) {
    switch (policy) {
        case AclPolicy::Read:
            return "Read";
        case AclPolicy::Write:
            return "Write";
        case AclPolicy::Delete:
            return "Delete";
        case AclPolicy::Admin:
            return "Admin";
    }
    return "?";
}

Acl Acl::Default() {
    Acl acl;
    const auto userId = Session::CurrentUserId();
    if (userId) acl.Add(userId, ALL_POLICIES);
    return acl;
}

void Acl::Add(const std::optional<std::string>& userId, int32_t policy) {
    if (!userId) return;
    Acls[Api::ApplicationId][*userId] |= policy;
    Dirty = true;
}

void Acl::AddGlobal(int32_t policy) {
    Acls[EVERYBODY][EVERYBODY] |= policy;
    Dirty = true;
}

int32_t Acl::Bits(const std::string& appId, const std::string& member) const {
    const MemberMap* members = Acls.Find(appId);
    const int32_t* bits = members ? members->Find(member) : nullptr;
    return bits ? *bits : 0;
}

bool Acl::HasAccess(const std::optional<std::string>& userId, int32_t policy) const {
    // Compares with the whole request, not with zero: holding 3 does not satisfy a request for 7,
    // while a request for 0 passes. Everybody's bits and the user's are tested apart, never
    // combined.
    if ((Bits(EVERYBODY, EVERYBODY) & policy) == policy) return true;
    return userId && (Bits(Api::ApplicationId, *userId) & policy) == policy;
}

ValueMap Acl::ToValue() const {
    ValueMap out;
    for (const auto& [appId, members] : Acls) {
        ValueMap inner;
        for (const auto& [member, bits] : members) inner.Set(member, Value(bits));
        out.Set(appId, Value(std::move(inner)));
    }
    return out;
}

}  // namespace Kestrix
