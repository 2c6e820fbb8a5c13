/*
 * Sends one service request and reports its outcome through a single callback. Start checks that
 * the network and the client are there, writes the parameters as JSON and hands them to
 * SimpleHttpClient; TransactionManager turns the result into a response. Each path ends in
 * Complete.
 */
#include "backend/Transaction.h"

#include "backend/Api.h"
#include "backend/SimpleHttpClient.h"
#include "backend/TransactionManager.h"
#include "base/ValueJson.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"

namespace Kestrix {

Transaction::Transaction(TransactionServiceItem service, ValueMap params, Callback callback)
    : _service(std::move(service)), _params(std::move(params)), _callback(std::move(callback)) {}

void Transaction::Start() {
    _startTime = std::chrono::steady_clock::now();
    // Counts every send including the first, so the value is 1 after the first Start.
    ++_numRetries;
    Log::Tagged(LogLevel::Verbose, LOG_TAG,
                "--- Send: " + _service.Verb + " " + _service.Name + " ---");

    const HttpClient* http = HttpClient::TryInstance();
    // With no platform client at all, this check is passed over and the next one decides. Both
    // early failures call back before Start returns.
    if (http && !http->IsNetworkReachable()) {
        Complete(TransactionManager::ClientFailure(ErrorCodes::NetworkNotAvailable,
                                                   "Network connection not available"));
        return;
    }
    SimpleHttpClient* client = SimpleHttpClient::TryInstance();
    if (!client) {
        Complete(TransactionManager::ClientFailure(ErrorCodes::HostNotAvailable,
                                                   "No HTTP client in the scene"));
        return;
    }

    // Stays empty without parameters, and the URL then gets no "data" part. Otherwise it becomes
    // an object such as {"id":"a","n":1}.
    std::string text;
    if (!_params.empty()) {
        text.reserve(256);
        text += '{';
        bool first = true;
        for (const auto& [key, value] : _params) {
            if (!first) text += ',';
            first = false;
            AppendJsonString(text, key);
            text += ':';
            AppendJsonText(text, value);
        }
        text += '}';
    }
    SimpleHttpClient::Headers headers{{TransactionManager::APP_ID_HEADER, Api::ApplicationId}};
    // Before a login there is no token, and the header is left out instead of being sent empty.
    if (!TransactionManager::Token.empty()) {
        headers.emplace_back(TransactionManager::TOKEN_HEADER, TransactionManager::Token);
    }

    // Keeps this transaction alive until the answer arrives, even if its creator lets go of it. It
    // must already be owned by a shared_ptr, or shared_from_this throws.
    auto self = shared_from_this();
    client->SendRequest(
        TransactionManager::Endpoint + _service.Name, _service.Verb, headers, text,
        [self](SimpleHttpClient::Result result) {
            if (result.failed) {
                // The error body goes along because it may hold the server's own error envelope.
                self->Complete(TransactionManager::FinishProcessingFailure(
                    result.errorBody, std::move(result.error), self->_service));
                return;
            }
            self->Complete(
                TransactionManager::FinishProcessingTransaction(result.text, self->_service));
            if (result.text.empty()) {
                Log::Tagged(LogLevel::Warning, LOG_TAG,
                            "Received empty response from transaction: " + self->_service.Name);
            }
        });
}

void Transaction::Complete(TransactionResponse response) {
    // The callback is called but not given up, so a transaction that is started again can report
    // again.
    if (_callback) _callback(std::move(response));
}

}  // namespace Kestrix
