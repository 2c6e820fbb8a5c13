/*
 * Sends purchase, save and settle requests through the TransactionManager and turns each response,
 * or the Api's error event, into an Answer for the caller. Callbacks wait in a shared State under
 * a number, and the request handlers carry just that number and a weak reference. A response that
 * arrives after the backend is gone, or after its number was answered, is dropped.
 */
#include "economy/StoreBackend.h"

#include <map>

#include "backend/Api.h"
#include "backend/TransactionManager.h"
#include "platform/Log.h"

namespace Kestrix {

// The callbacks waiting for an answer, each under its own number; a backend error
// notification answers them all with NoAnswer.
struct TransactionStoreBackend::State {
    std::map<int, Callback> waiting;
    int next = 0;
    Subscription errors;

    int Wait(Callback done) {
        waiting[next] = std::move(done);
        return next++;
    }
    // A number missing from the map was answered already, for example by GiveUp, and this check
    // keeps a callback from running twice. The entry is erased before the callback runs, so the
    // callback may add a new one.
    void Answer(int id, StoreBackend::Answer answer) {
        auto it = waiting.find(id);
        if (it == waiting.end()) return;
        Callback done = std::move(it->second);
        waiting.erase(it);
        if (done) done(std::move(answer));
    }
    // The backend's error notification: a request refused for good (the server's refusal
    // of a receipt is one) is Refused, an unreachable backend NoAnswer.
    void GiveUp(Api::ErrorNotification notification) {
        // Starts as NoAnswer, the default of Result.
        StoreBackend::Answer answer;
        if (notification == Api::ErrorNotification::ErrorUnrecoverable) {
            answer.Result = StoreBackend::Answer::Kind::Refused;
            answer.Message = "the backend refused the request";
        }
        // The notification names no request, so all the waiting callbacks get the same answer. The
        // map is emptied first: a callback that starts a new request here must not have it
        // answered by this error.
        auto all = std::move(waiting);
        waiting.clear();
        for (auto& [id, done] : all) {
            if (done) done(answer);
        }
    }
};

namespace {

const std::string* Text(const TransactionResponse& response, const char* name) {
    if (!response.Data) return nullptr;
    const Value* value = response.Data->Find(name);
    return value ? value->TryText() : nullptr;
}

}  // namespace

TransactionStoreBackend::TransactionStoreBackend() : _state(std::make_shared<State>()) {
    // A strong reference would make the State own a subscription whose handler owns the State, and
    // neither would ever be freed.
    std::weak_ptr<State> weak = _state;
    _state->errors =
        Api::Instance().ErrorEvent.Subscribe([weak](Api::ErrorNotification notification) {
            if (auto state = weak.lock()) state->GiveUp(notification);
        });
}

TransactionStoreBackend::~TransactionStoreBackend() = default;

void TransactionStoreBackend::Purchase(const std::string& productKey, Callback done) {
    std::weak_ptr<State> weak = _state;
    // Registered before the request is sent, so that a response finds its callback however early
    // it comes.
    int id = _state->Wait(std::move(done));
    TransactionManager::Instance().Request(
        TransServiceType::StoreSandboxPurchase, ValueMap{{"product", productKey}},
        [weak, id](TransactionResponse response) {
            auto state = weak.lock();
            if (!state) return;
            const std::string* receipt = Text(response, "receipt");
            Answer answer;
            // A receipt of exactly 1024 bytes is taken; an empty one or one of 1025 bytes is
            // refused.
            if (receipt && !receipt->empty() && receipt->size() <= MAX_RECEIPT_BYTES) {
                answer.Result = Answer::Kind::Done;
                answer.Receipt = *receipt;
            } else {
                Log::Error(std::string(LOG_TAG) + " The sandbox store answered without a receipt");
                answer.Result = Answer::Kind::Refused;
                answer.Message = "no receipt";
            }
            state->Answer(id, std::move(answer));
        });
}

void TransactionStoreBackend::SaveReceipt(const std::string& receipt, const std::string& productKey,
                                          Callback done) {
    Record(ValueMap{{"receipt", receipt}, {"product", productKey}}, std::move(done));
}

void TransactionStoreBackend::SettleReceipt(const std::string& receipt,
                                            const std::string& productKey, Callback done) {
    Record(ValueMap{{"receipt", receipt}, {"product", productKey}, {"settle", true}},
           std::move(done));
}

// Saving and settling differ only in the "settle" parameter. A response of whatever content counts
// as Done, since failures arrive through GiveUp, and "duplicate" counts only as a true boolean.
void TransactionStoreBackend::Record(ValueMap params, Callback done) {
    std::weak_ptr<State> weak = _state;
    int id = _state->Wait(std::move(done));
    TransactionManager::Instance().Request(
        TransServiceType::StoreSaveReceipt, std::move(params),
        [weak, id](TransactionResponse response) {
            auto state = weak.lock();
            if (!state) return;
            Answer answer;
            answer.Result = Answer::Kind::Done;
            const Value* duplicate = response.Data ? response.Data->Find("duplicate") : nullptr;
            answer.Duplicate = duplicate && duplicate->IsBool() && duplicate->AsBool();
            state->Answer(id, std::move(answer));
        });
}

}  // namespace Kestrix
