#pragma once
// StoreBackend: the purchase service's exchanges with the backend — a test purchase from
// the backend's sandbox store (answered with a signed receipt; no money moves), the
// receipt's recording against the player ("store.save_receipt") and, once the goods are
// saved in the player's profile, its settlement (the receipt is then used up). Each callback runs
// at most once; when no answer comes (the backend unreachable, the transaction given up)
// it runs with NoAnswer if it runs at all, and the purchase stays pending.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/Value.h"

namespace Kestrix {

class StoreBackend {
  public:
    struct Answer {
        enum class Kind { Done, Refused, NoAnswer };
        Kind Result = Kind::NoAnswer;
        std::string Receipt;     // a purchase's receipt
        bool Duplicate = false;  // a saved receipt was recorded before (a lost answer's retry)
        std::string Message;     // why it was refused
    };
    using Callback = std::function<void(Answer)>;

    virtual ~StoreBackend() = default;
    virtual void Purchase(const std::string& productKey, Callback done) = 0;
    virtual void SaveReceipt(const std::string& receipt, const std::string& productKey,
                             Callback done) = 0;
    // Done also when it was settled before (a retry whose answer was lost).
    virtual void SettleReceipt(const std::string& receipt, const std::string& productKey,
                               Callback done) = 0;
};

// Over the transaction protocol. A request the server refuses ends, after the transaction
// layer's retries, as the unrecoverable backend error notification: what this backend was
// waiting for is then Refused; an unreachable backend's notifications answer NoAnswer.
class TransactionStoreBackend final : public StoreBackend {
  public:
    static constexpr const char* LOG_TAG = "[StoreBackend]";
    // Receipts and product keys longer than this in an answer are not taken.
    static constexpr size_t MAX_RECEIPT_BYTES = 1024;

    TransactionStoreBackend();
    ~TransactionStoreBackend() override;
    void Purchase(const std::string& productKey, Callback done) override;
    void SaveReceipt(const std::string& receipt, const std::string& productKey,
                     Callback done) override;
    void SettleReceipt(const std::string& receipt, const std::string& productKey,
                       Callback done) override;

  private:
    void Record(ValueMap params, Callback done);
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace Kestrix
