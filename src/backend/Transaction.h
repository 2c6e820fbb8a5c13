#pragma once
// Transaction: one exchange with the backend — a service, its parameters and the
// callback that receives the response — and the sending of it.
//
// The transaction manager creates, starts and retries transactions; this class only
// sends one attempt and decodes what comes back. Main thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "backend/TransServiceType.h"
#include "base/TransactionResponse.h"
#include "base/Value.h"

namespace Kestrix {

class Transaction : public std::enable_shared_from_this<Transaction> {
  public:
    static constexpr const char* LOG_TAG = "Transaction";
    static constexpr int32_t MAX_RETRIES = 5;

    using Callback = std::function<void(TransactionResponse)>;

    Transaction(TransactionServiceItem service, ValueMap params, Callback callback = nullptr);

    // The callback that receives every attempt's response.
    void SetCallback(Callback callback) { _callback = std::move(callback); }

    const TransactionServiceItem& Service() const { return _service; }
    const ValueMap& Params() const { return _params; }
    // Number of starts so far.
    int32_t NumRetries() const { return _numRetries; }
    bool CanRetry() const { return _numRetries < MAX_RETRIES; }
    std::chrono::steady_clock::time_point StartTime() const { return _startTime; }

    // Sends one attempt. The callback gets the decoded response (also the server's
    // error envelope on an error status), any other failure as HostNotAvailable,
    // or — at once, without sending — no network as NetworkNotAvailable.
    void Start();

  private:
    void Complete(TransactionResponse response);

    TransactionServiceItem _service;
    ValueMap _params;
    std::chrono::steady_clock::time_point _startTime;
    int32_t _numRetries = 0;
    Callback _callback;
};

}  // namespace Kestrix
