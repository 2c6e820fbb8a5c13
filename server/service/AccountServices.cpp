// user.register, session.logout and message.get.
#include "server/service/Crypto.h"
#include "server/service/ErrorCode.h"
#include "server/service/Objects.h"
#include "server/service/Params.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

// Registration of an identity that another request registered at the same moment: the
// objects made here are rolled back and the other request's account is used.
struct RegistrationRace {};

Json UserName(const std::string& displayName) {
    auto blank = displayName.find(' ');
    std::string first = displayName.substr(0, blank);
    std::string last = blank == std::string::npos ? "" : displayName.substr(blank + 1);
    return Json{{"first_name", first}, {"last_name", last}};
}

// The account's public object names itself: its identity (name, last login, how it signs
// in) and its access list hold its id. The anonymous id itself is a credential and is kept
// only as a hash, outside the (public) object.
void NameAppUser(StoredObject& appUser, const std::string& displayName,
                 const RequestContext& context) {
    appUser.internal = Json{{"user", UserName(displayName)},
                            {"login", context.now},
                            {"auth", Json{{"_Random", Reference(appUser.id, appUser.className)}}}}
                           .dump();
    appUser.acl = Acl::PublicRead(context.appId, appUser.id).dump();
}

// Issues the account's new session token.
void StartSession(int64_t appUserId, Connection& tx, RequestContext& context) {
    std::string token = NewToken();
    tx.InsertSession(Sha256Hex(token), appUserId, context.now);
    context.newToken = token;
}

std::string SignInAnswer(const StoredObject& appUser, const StoredObject& userData,
                         RequestContext& context) {
    return "{\"success\":true,\"app_user\":" + context.Wire(appUser, 0) +
           ",\"user_data\":" + context.Wire(userData, 0) + "}";
}

// A new account, signed in. Its objects are written once, whole, and a new user has no
// earlier sessions to end: a registration costs a few statements.
std::string CreateAccount(const std::string& anonHash, const std::string& displayName,
                          Connection& tx, RequestContext& context) {
    StoredObject appUser;
    appUser.className = ClassNames::APP_USER;
    appUser.data = "{}";
    appUser.version = 1;
    appUser.createdAt = appUser.updatedAt = context.now;
    auto nameItself = [&](StoredObject& self) { NameAppUser(self, displayName, context); };
    appUser.id = tx.InsertObject(appUser, nameItself);
    nameItself(appUser);

    StoredObject userData;
    userData.className = ClassNames::USER_DATA;
    userData.data = "{}";
    userData.acl = Acl::OwnerOnly(context.appId, appUser.id).dump();
    userData.version = 1;
    userData.createdAt = userData.updatedAt = context.now;
    userData.id = tx.InsertObject(userData);

    if (!tx.InsertAccount(Account{anonHash, appUser.id, userData.id})) throw RegistrationRace{};
    StartSession(appUser.id, tx, context);
    return SignInAnswer(appUser, userData, context);
}

// Signs a registered account in: its last login becomes now, and a new session token is
// issued.
std::string SignIn(const Account& account, Connection& tx, RequestContext& context) {
    auto appUser = tx.GetObject(account.appUserId);
    auto userData = tx.GetObject(account.userDataId);
    if (!appUser || !userData) {
        throw ServiceError(ErrorCode::Generic, "the account's objects are missing");
    }
    SortedJson internal = SortedJson::parse(appUser->internal);
    internal["login"] = context.now;
    appUser->internal = internal.dump();
    tx.UpdateObject(*appUser);

    // One device, one session: a registration ends the device's earlier ones.
    tx.DeleteSessionsOf(account.appUserId);
    StartSession(account.appUserId, tx, context);
    return SignInAnswer(*appUser, *userData, context);
}

std::string RegisterOnce(const std::string& anonHash, const std::string& displayName,
                         RequestContext& context) {
    std::string answer;
    context.db.Transaction([&](Connection& tx) {
        auto account = tx.FindAccount(anonHash);
        answer = account ? SignIn(*account, tx, context)
                         : CreateAccount(anonHash, displayName, tx, context);
    });
    return answer;
}

}  // namespace

namespace Services {

std::string UserRegister(const SortedJson& params, RequestContext& context) {
    const SortedJson& user = Params::RequireObject(params, "user");
    std::string anon = Params::RequireString(user, "anon");
    if (anon.empty()) throw ServiceError(ErrorCode::InvalidData, "parameter \"anon\" is empty");
    std::string displayName = Params::OptionalString(user, "game").value_or("");
    std::string anonHash = Sha256Hex(anon);
    try {
        return RegisterOnce(anonHash, displayName, context);
    } catch (const RegistrationRace&) {
        // The racing registration has committed its account by now: sign in to it.
        return RegisterOnce(anonHash, displayName, context);
    }
}

std::string SessionLogout(const SortedJson&, RequestContext& context) {
    if (context.tokenHash) {
        context.db.Transaction([&](Connection& tx) { tx.DeleteSession(*context.tokenHash); });
    }
    return R"({"success":true})";
}

std::string MessageGet(const SortedJson& params, RequestContext& context) {
    int64_t user = context.RequireUser();
    std::string id = Params::RequireString(params, "id");
    if (ParseWireId(id) != user) {
        throw ServiceError(ErrorCode::AccessDenied, "messages are only given to their user");
    }
    return R"({"messages":{}})";
}

}  // namespace Services
}  // namespace Kestrix::Server
