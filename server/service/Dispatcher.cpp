#include "server/service/Dispatcher.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "server/ops/ServerLog.h"
#include "server/service/Crypto.h"
#include "server/service/Params.h"
#include "server/service/SandboxStore.h"
#include "server/service/Services.h"

namespace Kestrix::Server {
namespace {

using Handler = std::string (*)(const SortedJson&, RequestContext&);

// A session's last use is recorded at most once in this many seconds.
constexpr int64_t TOUCH_INTERVAL = 24 * 3600;

struct ServiceEntry {
    std::string_view name;
    Handler handler;  // nullptr: part of the protocol, but not offered by this server
    // The session is checked when the service first asks for the user, which it does before
    // it writes anything (at the latest before its answer goes out), so that the check can
    // travel with the service's first read: one round trip for both.
    bool checksSessionLate = false;
};

constexpr std::array<ServiceEntry, 26> SERVICES{{
    {"session.start", nullptr},
    {"session.link", nullptr},
    {"session.logout", Services::SessionLogout},
    {"object.get", Services::ObjectGet, true},
    {"object.multi_get", Services::ObjectMultiGet, true},
    {"object.set", Services::ObjectSet, true},
    {"object.delete", nullptr},
    {"object.query", Services::ObjectQuery, true},
    {"message.add", nullptr},
    {"message.get", Services::MessageGet},
    {"message.delete", nullptr},
    {"file.add", nullptr},
    {"config.get", Services::ConfigGet, true},
    {"graph.subscribe", nullptr},
    {"graph.notify", nullptr},
    {"user.register", Services::UserRegister},
    {"push.register_device", nullptr},
    {"push.send_notification", nullptr},
    {"push.subscribe", nullptr},
    {"push.unsubscribe", nullptr},
    {"store.save_receipt", Services::StoreSaveReceipt},
    {"leaderboard.track", nullptr},
    {"leaderboard.global", nullptr},
    {"leaderboard.query", nullptr},
    // This server's own: test purchases, the game's analytics and crash reports.
    {"store.sandbox_purchase", Services::StoreSandboxPurchase},
    {"analytics.add", Services::AnalyticsAdd},
}};

const ServiceEntry* FindService(std::string_view name) {
    for (const auto& entry : SERVICES) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

// The success envelope around `data`, which is JSON text already.
std::string Envelope(const std::string& data, const std::string& token, int64_t now) {
    std::string text = R"({"error":0,"message":"","token":)" + Json(token).dump() +
                       ",\"time\":" + std::to_string(now) + ",\"data\":";
    return text.append(data).append("}");
}

const ServiceEntry& RequireService(std::string_view service) {
    const ServiceEntry* entry = FindService(service);
    if (!entry) {
        throw ServiceError(ErrorCode::Generic, "unknown service \"" + std::string(service) + "\"");
    }
    if (!entry->handler) {
        throw ServiceError(ErrorCode::Generic,
                           "service \"" + std::string(service) + "\" is not supported");
    }
    return *entry;
}

}  // namespace

int64_t UnixNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::string ErrorEnvelope(ErrorCode code, const std::string& message) {
    return Json{{"error", static_cast<int32_t>(code)},
                {"message", message},
                {"token", ""},
                {"time", UnixNow()}}
        .dump();
}

Dispatcher::Dispatcher(Database& database, std::string appId, SessionRules sessions,
                       std::string receiptKey)
    : _database(database),
      _appId(std::move(appId)),
      _sessions(std::move(sessions)),
      _receiptKey(std::move(receiptKey)) {
    if (!_sessions.clock) _sessions.clock = UnixNow;
    // Made now, so the first purchase finds it; read again by every store request (servers
    // sharing one database settle on the one stored, even when they raced to make it).
    if (_receiptKey.empty()) SandboxStore::LoadOrCreateKey(*_database.Acquire());
}

int64_t Dispatcher::SessionUser(Connection& db, const std::string& tokenHash, int64_t now) const {
    auto session = db.FindSession(tokenHash);
    if (!session) throw ServiceError(ErrorCode::InvalidToken, "the session token is not valid");
    int64_t idle = now - session->lastUsedAt;
    if (idle > _sessions.lifetimeSeconds) {
        db.Transaction([&](Connection& tx) { tx.DeleteSession(tokenHash); });
        throw ServiceError(ErrorCode::InvalidToken, "the session has ended: sign in again");
    }
    // Recording every use would turn every read into a write; a use recorded up to this
    // late ends the session at most this much early.
    int64_t recordEvery = std::clamp<int64_t>(_sessions.lifetimeSeconds / 16, 1, TOUCH_INTERVAL);
    if (idle >= recordEvery) {
        db.Transaction([&](Connection& tx) { tx.TouchSession(tokenHash, now); });
    }
    return session->userId;
}

std::vector<std::string_view> Dispatcher::ServiceNames() {
    std::vector<std::string_view> names;
    for (const auto& entry : SERVICES) names.push_back(entry.name);
    return names;
}

ServiceResponse Dispatcher::Handle(const ServiceRequest& request) const {
    try {
        if (request.appId != std::string_view(_appId)) {
            throw ServiceError(ErrorCode::AccessDenied, "unknown application id");
        }
        const ServiceEntry& service = RequireService(request.service);
        SortedJson params = Params::ParseRequest(request.data);
        auto lease = _database.Acquire();
        RequestContext context{.db = *lease, .appId = _appId, .now = _sessions.clock()};
        context.receiptKey = _receiptKey;
        if (request.token && !request.token->empty()) {
            std::string tokenHash = Sha256Hex(*request.token);
            context.tokenHash = tokenHash;
            auto check = [this, &lease, tokenHash, now = context.now] {
                return SessionUser(*lease, tokenHash, now);
            };
            if (service.checksSessionLate) {
                lease->ReadSessionAhead(tokenHash);
                context.checkSession = check;
            } else {
                context.userId = check();
            }
        }
        std::string data;
        try {
            data = service.handler(params, context);
        } catch (const ServiceError&) {
            context.UserId();  // a token that is not valid is the answer, whatever else failed
            throw;
        }
        context.UserId();  // no answer goes out on a token that was not checked
        return {ErrorCode::NoError, Envelope(data, context.newToken, context.now)};
    } catch (const ServiceError& error) {
        return {error.Code(), ErrorEnvelope(error.Code(), error.what())};
    } catch (const StorageBusy& error) {
        ServerLog::Error("Storage", error.what());
        return {ErrorCode::Generic,
                ErrorEnvelope(ErrorCode::Generic, "the server is busy: try again")};
    } catch (const StorageError& error) {
        ServerLog::Error("Storage", error.what());
        return {ErrorCode::Generic, ErrorEnvelope(ErrorCode::Generic, "storage failure")};
    } catch (const std::exception& error) {
        ServerLog::Error("Dispatcher", error.what());
        return {ErrorCode::Generic, ErrorEnvelope(ErrorCode::Generic, "internal error")};
    }
}

}  // namespace Kestrix::Server
