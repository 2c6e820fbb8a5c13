#pragma once
// Turns one protocol request into its envelope: checks the application id and the session
// token, parses the parameters, runs the service and catches every refusal.
//
// Thread safety: Handle may be called from any number of threads at once.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Json.h"
#include "server/service/ErrorCode.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

struct ServiceRequest {
    std::string_view service;               // the last path segment, e.g. "object.get"
    std::optional<std::string_view> appId;  // header X_ZUL_APP_ID
    std::optional<std::string_view> token;  // header X_ZUL_TOKEN
    std::string_view data;                  // the request's JSON text (may be empty)
};

struct ServiceResponse {
    ErrorCode error = ErrorCode::NoError;
    std::string body;  // the envelope, compact JSON
};

// How long a session lasts, and the clock requests are served by.
struct SessionRules {
    static constexpr int64_t DEFAULT_LIFETIME = 180 * 24 * 3600;
    int64_t lifetimeSeconds = DEFAULT_LIFETIME;  // after the session's last use
    std::function<int64_t()> clock;              // Unix seconds; none: the system's clock
};

class Dispatcher {
  public:
    // `receiptKey` signs the sandbox store's receipts; empty: the key kept in the database.
    Dispatcher(Database& database, std::string appId, SessionRules sessions = {},
               std::string receiptKey = {});

    ServiceResponse Handle(const ServiceRequest& request) const;

    // Every service name of the protocol, supported or not, in the protocol's order.
    static std::vector<std::string_view> ServiceNames();

  private:
    // The user of the session whose token hashes to `tokenHash`; InvalidToken when there is
    // none or it has ended. A use is written only when the recorded one is hours old.
    int64_t SessionUser(Connection& db, const std::string& tokenHash, int64_t now) const;

    Database& _database;
    std::string _appId;
    SessionRules _sessions;
    std::string _receiptKey;  // empty: the key kept in the database
};

// The envelope of a refused request (also for refusals made before dispatching).
std::string ErrorEnvelope(ErrorCode code, const std::string& message);

int64_t UnixNow();

}  // namespace Kestrix::Server
