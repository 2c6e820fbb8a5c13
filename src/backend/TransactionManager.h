#pragma once
// TransactionManager: every exchange with the backend, one at a time.
//
// Request() appends a transaction to a first-in-first-out queue and returns. The
// head of the queue is the current transaction: it is sent, and on success removed,
// the next one is sent, and only then is its caller called back (so a follow-up
// request made from a callback lands behind anything already queued). A failed
// attempt is started again at once, up to five starts; then the failure becomes an
// Api error notification instead of an answer:
//   - NetworkNotAvailable / HostNotAvailable: the transaction stays current and
//     everything queued waits behind it until RetryLastTransaction;
//   - any other code: the whole queue is dropped (Reset).
// Codes AccessDenied and InvalidToken also forget the stored login before retrying.
// Reset drops the queue; answers that arrive for dropped transactions are ignored.
// Callers therefore hear exactly once of each transaction that succeeds, and never
// of one that fails for good.
//
// The session token (`Token`) comes from the local key-value store ("ZULAuthToken")
// at Init, is replaced by any response that carries one, and is sent in the
// "X_ZUL_TOKEN" header only when it is not empty. A token that could not travel in
// a header (see GenericResponse::IsAcceptableToken) is never taken: an envelope
// carrying one is malformed, and a stored one is ignored.
//
// An error-status answer (4xx, 5xx) that carries the server's error envelope is that
// error, retried or raised by its code like any other; one without an envelope, a
// redirect, or an answer over the size limit is a HostNotAvailable failure.
//
// One instance, created on first use. Main thread only: requests are made from game
// code and callbacks, answers arrive through the frame loop.
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "backend/ErrorCodes.h"
#include "backend/TransServiceType.h"
#include "backend/Transaction.h"
#include "base/TransactionResponse.h"

namespace Kestrix {

class TransactionManager {
  public:
    static constexpr const char* LOG_TAG = "TransactionManager";
    static constexpr const char* API_VERSION = "1.2";
    static constexpr const char* TOKEN_KEY = "ZULAuthToken";
    static constexpr const char* APP_ID_HEADER = "X_ZUL_APP_ID";
    static constexpr const char* TOKEN_HEADER = "X_ZUL_TOKEN";
    static constexpr int32_t MAX_RETRIES = Transaction::MAX_RETRIES;
    // How much of an undecodable answer the error line shows.
    static constexpr size_t LOGGED_TEXT_BYTES = 1024;

    using Callback = std::function<void(TransactionResponse)>;
    // Outcome of the configuration check: success, or failure with a message.
    using ConfigurationBlock = std::function<void(bool succeeded, const std::string& message)>;

    static TransactionManager& Instance();
    static TransactionManager* TryInstance() { return _instance.get(); }
    // Destroys the instance and empties the class-level state (a fresh test world).
    static void DestroyInstance();

    static const std::map<TransServiceType, TransactionServiceItem>& TransactionService() {
        return TransactionServiceTable();
    }
    // The base URL followed by "1.2/"; service names are appended to it.
    static inline std::string Endpoint;
    // The session token; empty when there is none.
    static inline std::string Token;

    // Once, from Api::Init: sets the endpoint, loads the token, starts the
    // configuration check. Success of the check calls Api::ApiLoaded.
    void Init(const std::string& endpointInit);
    // Queues a transaction; `callback` (may be empty) gets the response.
    void Request(TransServiceType serviceType, ValueMap params = {}, Callback callback = nullptr);
    // Starts the current transaction again (the server-error dialog's buttons).
    void RetryLastTransaction();
    // Clears the suspension, drops the current transaction and empties the queue.
    void Reset();

    // Fetches the configuration object and checks that this client's API version is
    // still served. The outcome sets the suspension (failure suspends) before
    // `block` hears of it.
    void ValidateConfigurationWithBlock(ConfigurationBlock block);

    // Decodes the text a service answered with (see the envelope rules in
    // TransactionResponse.h): empty text is DataNotFound, undecodable text or an
    // envelope without data and without an error is Generic. Takes over a token
    // that the envelope carries. Never throws. Undecodable text is logged as its
    // first LOGGED_TEXT_BYTES bytes and its length.
    static TransactionResponse FinishProcessingTransaction(std::string_view text,
                                                           const TransactionServiceItem& service);
    // Decodes a failed request: an error-status answer whose body is an envelope
    // with an error (as the server sends them) is that error, decoded as above;
    // anything else is HostNotAvailable with `transportError`.
    static TransactionResponse FinishProcessingFailure(std::string_view errorBody,
                                                       std::string transportError,
                                                       const TransactionServiceItem& service);
    // A response the client makes itself (no data, the current time), with its
    // non-fatal crash report.
    static TransactionResponse ClientFailure(ErrorCodes code, std::string message);

    bool IsInitialized() const { return _isInitialized; }
    bool IsSuspended() const { return _isSuspended; }
    size_t QueueLength() const { return _queue.size(); }
    const Transaction* CurrentTransaction() const { return _currentTransaction.get(); }

  private:
    TransactionManager() = default;

    void EnqueueTransaction(std::shared_ptr<Transaction> transaction);
    void PumpQueue();
    void FinishTransaction();
    void OnTransactionResponse(const std::shared_ptr<Transaction>& transaction,
                               const Callback& callerCallback, TransactionResponse response);
    void OnFinalFailure(int32_t code);
    static void TakeOverToken(const std::string& token);
    static TransactionResponse FromEnvelope(GenericResponse envelope);

    bool _isInitialized = false;
    bool _isSuspended = false;
    std::deque<std::shared_ptr<Transaction>> _queue;
    std::shared_ptr<Transaction> _currentTransaction;

    static inline std::unique_ptr<TransactionManager> _instance;
};

}  // namespace Kestrix
