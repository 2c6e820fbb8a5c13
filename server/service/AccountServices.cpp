// user.register, session.logout and message.get.
#include "server/service/Crypto.h"
#include "server/service/ErrorCode.h"
#include "server/service/Objects.h"
#include "server/service/Params.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

// Registrations tried when a new account's ids or identity turn out taken meanwhile.
constexpr int REGISTER_ATTEMPTS = 4;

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

// A new account, signed in. Its objects, its identity and its session are made up front and
// written in a transaction of four inserts that wait for no answer (one round trip on
// PostgreSQL); an identity registered meanwhile (or an id that is taken) fails it with
// StorageConflict, and nothing of it is kept.
std::string CreateAccount(const std::string& anonHash, const std::string& displayName,
                          RequestContext& context) {
    StoredObject appUser;
    appUser.id = NewObjectId();
    appUser.className = ClassNames::APP_USER;
    appUser.data = "{}";
    appUser.version = 1;
    appUser.createdAt = appUser.updatedAt = context.now;
    NameAppUser(appUser, displayName, context);

    StoredObject userData;
    userData.id = NewObjectId();
    userData.className = ClassNames::USER_DATA;
    userData.data = "{}";
    userData.acl = Acl::OwnerOnly(context.appId, appUser.id).dump();
    userData.version = 1;
    userData.createdAt = userData.updatedAt = context.now;

    std::string token = NewToken();
    std::string tokenHash = Sha256Hex(token);
    context.db.Transaction([&](Connection& tx) {
        tx.InsertObjectAs(appUser);
        tx.InsertObjectAs(userData);
        tx.InsertAccount(Account{anonHash, appUser.id, userData.id});
        tx.InsertSession(tokenHash, appUser.id, context.now);
    });
    context.newToken = token;
    return SignInAnswer(appUser, userData, context);
}

// Signs a registered account in: its last login becomes now, and a new session token is
// issued. The answer is written after the commit (off the writer, for SQLite).
std::string SignIn(const Account& account, RequestContext& context) {
    std::optional<StoredObject> appUser, userData;
    context.db.Transaction([&](Connection& tx) {
        appUser = tx.GetObject(account.appUserId);
        userData = tx.GetObject(account.userDataId);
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
    });
    return SignInAnswer(*appUser, *userData, context);
}

std::string RegisterOnce(const std::string& anonHash, const std::string& displayName,
                         RequestContext& context) {
    // An account, once made, stays as it is: it is read outside the transaction.
    auto account = context.db.FindAccount(anonHash);
    if (!account) return CreateAccount(anonHash, displayName, context);
    return SignIn(*account, context);
}

}  // namespace

namespace Services {

std::string UserRegister(const SortedJson& params, RequestContext& context) {
    const SortedJson& user = Params::RequireObject(params, "user");
    std::string anon = Params::RequireString(user, "anon");
    if (anon.empty()) throw ServiceError(ErrorCode::InvalidData, "parameter \"anon\" is empty");
    std::string displayName = Params::OptionalString(user, "game").value_or("");
    std::string anonHash = Sha256Hex(anon);
    for (int attempt = 1;; ++attempt) {
        try {
            return RegisterOnce(anonHash, displayName, context);
        } catch (const StorageConflict&) {
            // A registration of the same identity committed first (the next attempt signs in
            // to its account), or a new id was taken.
            if (attempt == REGISTER_ATTEMPTS) throw;
        }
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
