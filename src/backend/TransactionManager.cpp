/*
 * Sends backend requests one after another and turns the answer texts into responses. Request
 * wraps the caller's callback so that an answer passes through OnTransactionResponse, which
 * finishes the transaction, starts it again or hands it to OnFinalFailure. While a transaction is
 * current it is also the front of the queue: PumpQueue sets this up, FinishTransaction or Reset
 * undoes it. The static decoders need no instance; the state they change is the static Token and
 * its stored copy. Init has to come first, since it sets the endpoint and queues the configuration
 * check that settles the suspension.
 */
#include "backend/TransactionManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "backend/Api.h"
#include "backend/CrashReporting.h"
#include "backend/Session.h"
#include "backend/Util.h"
#include "platform/Clock.h"
#include "platform/KeyValueStore.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/Config.h"

namespace Kestrix {
namespace {

std::string Count(size_t n) {
    return std::to_string(n);
}

// Elapsed time as hh:mm:ss.fffffff.
std::string FormatDuration(std::chrono::steady_clock::duration elapsed) {
    // Ticks of 100 ns give the seven decimals: 1.5 s is 15,000,000 ticks, shown as
    // 00:00:01.5000000. Hours are not wrapped into days, so 30 hours read 30:00:00.0000000.
    const long long ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
    const long long totalSeconds = ticks / 10'000'000;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%07lld", totalSeconds / 3600,
                  totalSeconds / 60 % 60, totalSeconds % 60, ticks % 10'000'000);
    return buffer;
}

size_t SkipBlanks(std::string_view text, size_t i) {
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

// `text` with the text value of every "token" member (any letter case) replaced by
// "***": a response that cannot be decoded is logged, and its session token must not be.
std::string RedactTokens(std::string_view text) {
    // The search runs on a lower-case copy of equal length, so a position found there is valid in
    // `text`, whose own letters are the ones written out.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string out;
    size_t copied = 0;
    // For {"Token": "ab"} the name is found at 1, the colon at 8 and the opening quote at 10. The
    // text before 10 is copied, "***" is written and copying resumes at 14, which gives {"Token":
    // "***"}.
    for (size_t name = lower.find("\"token\""); name != std::string::npos;
         name = lower.find("\"token\"", name + 1)) {
        size_t i = SkipBlanks(text, name + 7);
        if (i >= text.size() || text[i] != ':') continue;
        i = SkipBlanks(text, i + 1);
        // A value that is not a text stays as it is. A match inside a value already replaced is
        // skipped through `i < copied`; otherwise the length `i - copied` below would wrap around.
        if (i >= text.size() || text[i] != '"' || i < copied) continue;
        // A backslash skips two bytes, so an escaped quote does not end the value. If the closing
        // quote is missing, `end` runs to the end of the text or one past it, and the min below
        // limits it; the whole remainder is then replaced, which also covers a token that
        // LoggableText cut in half.
        size_t end = i + 1;
        while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        out.append(text.substr(copied, i - copied)).append("\"***\"");
        copied = std::min(end + 1, text.size());
    }
    return out.append(text.substr(copied));
}

// What an error line shows of an undecodable answer: its first LOGGED_TEXT_BYTES
// bytes (not cutting a UTF-8 sequence) with the tokens redacted, and the length of a
// longer one.
std::string LoggableText(std::string_view text) {
    constexpr size_t LIMIT = TransactionManager::LOGGED_TEXT_BYTES;
    if (text.size() <= LIMIT) return RedactTokens(text);
    size_t cut = LIMIT;
    // text[cut] is the first byte left out. While it is a continuation byte the cut moves back,
    // three times at most because a UTF-8 sequence has up to four bytes. A three-byte character
    // starting at 1022 moves the cut from 1024 to 1022.
    for (int i = 0; i < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++i)
        --cut;
    return RedactTokens(text.substr(0, cut)) + "... (" + std::to_string(text.size()) +
           " bytes in all)";
}

// Returns at once for a response without an error, so FromEnvelope can pass successes here
// unchecked.
void ReportFailure(const TransactionResponse& response) {
    if (!response.Error.IsError()) return;
    CrashReporting::ReportNonFatal("Transaction failed: " + response.Error.Message + " (" +
                                   ErrorCodeName(response.Error.ErrorCode) + ")");
}

// The configuration value as the check reads it: texts as they are, booleans and
// numbers in their JSON form; none when absent or of another kind.
std::optional<std::string> ConfigText(const Config& config, const std::string& key) {
    const Value* value = config.Internal.Find(key);
    if (!value || value->IsNull()) {
        config.GetInternal(key);  // logs the missing key
        return std::nullopt;
    }
    // Booleans become words so that the comparison with "false" in the configuration check works
    // for a JSON boolean as well as for a text.
    if (value->IsBool()) return std::string(value->AsBool() ? "true" : "false");
    return ConvertValue<std::string>(*value);
}

}  // namespace

// Creates the manager when there is none. Code that must not bring it back after DestroyInstance,
// such as the wrapper in Request, asks TryInstance instead.
TransactionManager& TransactionManager::Instance() {
    if (!_instance) _instance.reset(new TransactionManager());
    return *_instance;
}

// Endpoint and Token are static and outlive the instance, so they are emptied separately. The
// token saved under TOKEN_KEY is not removed.
void TransactionManager::DestroyInstance() {
    _instance.reset();
    Endpoint.clear();
    Token.clear();
}

// Takes effect once per instance; a second call logs an error and changes nothing.
void TransactionManager::Init(const std::string& endpointInit) {
    if (_isInitialized) {
        Log::Tagged(LogLevel::Error, LOG_TAG, "TransactionManager.init called more than once");
        return;
    }
    // No separator is inserted, so `endpointInit` has to bring its own trailing slash: "base/"
    // becomes "base/1.2/".
    Endpoint = endpointInit + API_VERSION + "/";
    _queue.clear();
    _currentTransaction.reset();
    _isInitialized = true;
    const KeyValueStore* store = KeyValueStore::TryInstance();
    Token = store ? store->GetString(TOKEN_KEY, "") : "";
    // The token is settled before the check below is queued, because queuing can send at once.
    // Only the length of a refused token goes to the log.
    if (!GenericResponse::IsAcceptableToken(Token)) {
        Log::Tagged(
            LogLevel::Warning, LOG_TAG,
            "Ignoring a stored token that cannot be sent (" + Count(Token.size()) + " bytes)");
        Token.clear();
    }
    // The check is the first entry of the queue just emptied, so requests made while it is in
    // flight wait behind it.
    ValidateConfigurationWithBlock([](bool succeeded, const std::string& message) {
        if (succeeded) {
            Api& api = Api::Instance();
            if (api.ApiLoaded) api.ApiLoaded();
        } else {
            Log::Tagged(LogLevel::Warning, LOG_TAG, "Init request failed. error:" + message);
        }
    });
    Log::Tagged(LogLevel::Debug, LOG_TAG, "Initialized with endpoint: " + Endpoint);
}

// A service type that is not in the table makes `at` throw std::out_of_range before anything is
// queued. The wrapper keeps `callback` and lends it by reference, so it is still there after any
// number of retries.
void TransactionManager::Request(TransServiceType serviceType, ValueMap params, Callback callback) {
    auto transaction =
        std::make_shared<Transaction>(TransactionService().at(serviceType), std::move(params));
    // The transaction does not own itself: a dropped one lives only as long as the
    // request still in flight for it.
    std::weak_ptr<Transaction> weak = transaction;
    transaction->SetCallback([weak, callback = std::move(callback)](TransactionResponse response) {
        // Holding `self` keeps the transaction alive for the whole call, and with it this wrapper
        // and `callback`, even after FinishTransaction has dropped the manager's references. Once
        // the manager is destroyed, the answer is discarded.
        auto self = weak.lock();
        TransactionManager* manager = TryInstance();
        if (self && manager) manager->OnTransactionResponse(self, callback, std::move(response));
    });
    EnqueueTransaction(std::move(transaction));
}

// Does nothing without a current transaction. The start count is not set back here, so when the
// attempts are used up, one more failure goes straight to OnFinalFailure.
void TransactionManager::RetryLastTransaction() {
    if (!_currentTransaction) return;
    Log::Tagged(LogLevel::Warning, LOG_TAG,
                "Retrying last transaction, " + Count(_queue.size()) + " objects(s) remain");
    // Start can report a missing network before it returns, and an error handler may then call
    // Reset; the local copy keeps the object alive until Start is done.
    auto current = _currentTransaction;
    current->Start();
}

// An answer that arrives afterwards no longer matches _currentTransaction and is ignored.
// Endpoint, Token and the initialized flag stay as they are.
void TransactionManager::Reset() {
    _isSuspended = false;
    _currentTransaction.reset();
    _queue.clear();
}

void TransactionManager::EnqueueTransaction(std::shared_ptr<Transaction> transaction) {
    _queue.push_back(std::move(transaction));
    Log::Tagged(LogLevel::Verbose, LOG_TAG,
                "Enqueued transaction, " + Count(_queue.size()) + " object(s) remain");
    // A size of 1 means the queue was empty and nothing is current, so no earlier transaction will
    // pump this one later. In a longer queue the start is left to OnTransactionResponse.
    if (_queue.size() == 1 && !_isSuspended) PumpQueue();
}

// The front entry stays in the queue while it is current, so QueueLength counts it and
// EnqueueTransaction can tell that something is under way.
void TransactionManager::PumpQueue() {
    if (_queue.empty()) return;
    Log::Tagged(LogLevel::Verbose, LOG_TAG,
                "Pumping queue, " + Count(_queue.size()) + " object(s) remain");
    if (_currentTransaction) {
        throw std::logic_error(
            "Invalid PumpQueue action. _currentTransaction is not null, call _finishTransaction "
            "first!");
    }
    _currentTransaction = _queue.front();
    auto current = _currentTransaction;
    current->Start();
}

void TransactionManager::FinishTransaction() {
    if (!_currentTransaction) {
        throw std::logic_error(
            "Invalid FinishTransaction action. Called finishTransaction with currentOperation as "
            "nil!");
    }
    // The start time belongs to the transaction, so it is read before the last line lets go of it.
    // The current transaction is the front entry, which is why pop_front removes the right one.
    const auto elapsed = std::chrono::steady_clock::now() - _currentTransaction->StartTime();
    _queue.pop_front();
    Log::Tagged(LogLevel::Verbose, LOG_TAG,
                "Finished transaction in " + FormatDuration(elapsed) + " sec, " +
                    Count(_queue.size()) + " object(s) remain");
    _currentTransaction.reset();
}

void TransactionManager::OnTransactionResponse(const std::shared_ptr<Transaction>& transaction,
                                               const Callback& callerCallback,
                                               TransactionResponse response) {
    // Answers to dropped transactions end here, before they can pop another entry or clear the
    // login.
    if (transaction != _currentTransaction) {
        if (response.Error.IsError())
            Log::Tagged(LogLevel::Debug, LOG_TAG, "Transaction was cancelled");
        return;
    }
    const int32_t code = response.Error.ErrorCode;
    if (code == 0) {
        // The order matters. If the caller ran between these two steps with the queue empty, a
        // request made there would become current by itself and PumpQueue would then throw.
        FinishTransaction();
        PumpQueue();
        if (callerCallback) callerCallback(std::move(response));
        return;
    }
    // The login is cleared before the retry below, so the next attempt goes out without the
    // rejected token.
    if (code == ToCode(ErrorCodes::AccessDenied) || code == ToCode(ErrorCodes::InvalidToken)) {
        Session::RemoveCachedAccessToken();
        Token.clear();
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Removed invalid cached token");
    }
    // The transaction stays current between attempts, so nothing overtakes it. After the first
    // start the log says "retry: 2 of 5"; after the fifth, 5 < 5 is false and the failure is
    // final.
    if (transaction->CanRetry()) {
        Log::Tagged(
            LogLevel::Debug, LOG_TAG,
            "Retrying transaction (retry: " + std::to_string(transaction->NumRetries() + 1) +
                " of " + std::to_string(MAX_RETRIES) + ", " + Count(_queue.size()) +
                " object(s) remain in queue");
        transaction->Start();
        return;
    }
    OnFinalFailure(code);
}

void TransactionManager::OnFinalFailure(int32_t code) {
    Api::ErrorNotification notification;
    if (code == ToCode(ErrorCodes::NetworkNotAvailable)) {
        notification = Api::ErrorNotification::ErrorNetworkUnavailable;
    } else if (code == ToCode(ErrorCodes::HostNotAvailable)) {
        notification = Api::ErrorNotification::ErrorApiUnavailable;
    } else {
        // Reset comes before OnError, so a handler that makes a new request finds the queue empty
        // and the request starts at once.
        Reset();
        notification = Api::ErrorNotification::ErrorUnrecoverable;
    }
    Api::Instance().OnError(notification);
    CrashReporting::ReportNonFatal("Transaction failed. (" + ErrorCodeName(code) + ")");
}

TransactionResponse TransactionManager::ClientFailure(ErrorCodes code, std::string message) {
    TransactionResponse response;
    response.Error = Error(ToCode(code), std::move(message));
    // There is no envelope to take a server time from, so the client's own clock supplies it.
    response.Time = DateUtil::GetUTCTimeStampInSeconds();
    ReportFailure(response);
    return response;
}

// Without a store the token still serves this run but is not kept for the next one.
void TransactionManager::TakeOverToken(const std::string& token) {
    Token = token;
    if (KeyValueStore* store = KeyValueStore::TryInstance()) {
        store->SetString(TOKEN_KEY, token);
        store->Save();
    }
}

// Answers turned down here never reach FromEnvelope, so they leave Token unchanged.
TransactionResponse TransactionManager::FinishProcessingTransaction(
    std::string_view text, const TransactionServiceItem& service) {
    Log::Tagged(LogLevel::Verbose, Transaction::LOG_TAG,
                "--- Complete: " + service.Verb + " " + service.Name + " ---");
    TransactionResponse out;
    if (text.empty()) {
        Log::Tagged(LogLevel::Warning, LOG_TAG, "No data received from server");
        out.Error = Error(ToCode(ErrorCodes::DataNotFound), "No data received from server");
        ReportFailure(out);
        return out;
    }
    std::string reason;
    auto envelope = GenericResponse::Read(text, &reason);
    const Error unreadable(ToCode(ErrorCodes::Generic),
                           "Error trying to parse response from server");
    if (!envelope) {
        Log::Tagged(LogLevel::Error, LOG_TAG,
                    "Error " + reason +
                        " trying to parse response from server. Received string was: " +
                        LoggableText(text));
        out.Error = unreadable;
        ReportFailure(out);
        return out;
    }
    // With no data and Error 0 the response would pass for a success with nothing in it. With no
    // data and a positive Error, say 7, it goes on and keeps that code.
    if (!envelope->Data && envelope->Error <= 0) {
        out.Error = unreadable;
        ReportFailure(out);
        return out;
    }
    return FromEnvelope(std::move(*envelope));
}

TransactionResponse TransactionManager::FinishProcessingFailure(
    std::string_view errorBody, std::string transportError, const TransactionServiceItem& service) {
    if (!errorBody.empty()) {
        auto envelope = GenericResponse::Read(errorBody, nullptr);
        // A failed request must not turn into a success, so an envelope with Error 0 is not
        // accepted here even when it has data.
        if (envelope && envelope->Error > 0) {
            Log::Tagged(LogLevel::Verbose, Transaction::LOG_TAG,
                        "--- Complete: " + service.Verb + " " + service.Name + " ---");
            return FromEnvelope(std::move(*envelope));
        }
    }
    return ClientFailure(ErrorCodes::HostNotAvailable, std::move(transportError));
}

// A readable envelope with data or an error: the response callers get.
TransactionResponse TransactionManager::FromEnvelope(GenericResponse envelope) {
    TransactionResponse out;
    if (envelope.Data) {
        ConvertResponseData(*envelope.Data);
        out.Data = std::move(envelope.Data);
    }
    out.Error = Error(envelope.Error, std::move(envelope.Message));
    out.Token = std::move(envelope.Token);
    out.Time = envelope.Time;
    // Error envelopes can carry a token too. It is taken over while decoding, before
    // OnTransactionResponse sees the code, so AccessDenied or InvalidToken still clears it
    // afterwards.
    if (!out.Token.empty()) TakeOverToken(out.Token);
    ReportFailure(out);
    return out;
}

void TransactionManager::ValidateConfigurationWithBlock(ConfigurationBlock block) {
    Request(TransServiceType::ConfigGet, {},
            [block = std::move(block)](TransactionResponse response) {
                TransactionManager& manager = Instance();
                if (response.Error.IsError() || !response.Data) {
                    manager._isSuspended = true;
                    if (block) block(false, response.Error.Message);
                    return;
                }
                std::string failure;
                // Stands for the failures below, except that a service marked unavailable changes
                // it to ErrorUnrecoverable.
                auto notification = Api::ErrorNotification::ErrorInvalidApiVersion;
                std::shared_ptr<Config> config;
                try {
                    // An exception and an object of another class both leave `config` null, and
                    // both count as a failed load.
                    config = std::dynamic_pointer_cast<Config>(
                        ObjectBase::UpdateOrCreateObject(Value(std::move(*response.Data))));
                } catch (const ObjectBaseError& e) {
                    Log::Tagged(LogLevel::Error, LOG_TAG, e.what());
                }
                // Assigned even when null, so a failed load also removes the configuration held
                // before.
                Config::SharedInstance = config;
                if (!config) {
                    failure = "Global Data config failed to load";
                } else {
                    // A missing api_available fails the check, but a missing api_min_version
                    // passes: it compares as version 0, and 1.2 is above that. A minimum of "1.2"
                    // passes too, while "1.3" fails.
                    const auto available = ConfigText(*config, "api_available");
                    if (!available || available->empty()) {
                        failure = "Global Data get API version failed";
                    } else if (*available == "false") {
                        failure = "API Unavailable";
                        notification = Api::ErrorNotification::ErrorUnrecoverable;
                    } else if (Util::CompareVersions(API_VERSION,
                                                     ConfigText(*config, "api_min_version")) < 0) {
                        failure = "API version out-of-date";
                    }
                }
                // Set before `block` and OnError run, so requests made from them already meet the
                // new state.
                manager._isSuspended = !failure.empty();
                if (failure.empty()) {
                    if (block) block(true, "");
                    return;
                }
                Log::Tagged(LogLevel::Error, LOG_TAG, failure);
                if (block) block(false, response.Error.Message);
                Api::Instance().OnError(notification);
            });
}

namespace {
// Constructed during static initialization, so DestroyInstance is registered without a call from
// elsewhere.
const ProcessState::Registration registration{"TransactionManager", ProcessState::RANK_BACKEND,
                                              &TransactionManager::DestroyInstance};
}  // namespace

}  // namespace Kestrix
