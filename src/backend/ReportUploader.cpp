/*
 * Moves stored records to the backend in batches, one request at a time. The tick calls UploadNow
 * at intervals; it copies records from the front of one file, sends them, and the answer's
 * callback removes that many again once they are stored. _inFlight keeps a second batch from
 * reading the same front records meanwhile.
 */
#include "backend/ReportUploader.h"

#include <nlohmann/json.hpp>

#include "backend/Api.h"
#include "backend/SimpleHttpClient.h"
#include "backend/TransactionManager.h"
#include "platform/AnalyticsService.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {

ReportUploader::ReportUploader() {
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(FrameLoop::ORDER_MAIN + 1, [this](float dt) { Update(dt); });
    }
}

void ReportUploader::Update(float dt) {
    _sinceLast += dt;
    if (_sinceLast < INTERVAL_SECONDS) return;
    // Restarts from zero rather than subtracting the interval, so one long frame of 35 seconds
    // leads to one attempt, not three.
    _sinceLast = 0;
    UploadNow();
}

JsonLinesLog* ReportUploader::NextFile() {
    AnalyticsService* service = AnalyticsService::TryInstance();
    if (!service) return nullptr;
    // Crash reports first: they are the rarer and the more urgent.
    for (JsonLinesLog* file : {service->Crashes(), service->Events()}) {
        if (file && file->Count() > 0) return file;
    }
    return nullptr;
}

bool ReportUploader::UploadNow() {
    SimpleHttpClient* http = SimpleHttpClient::TryInstance();
    if (_inFlight || !http || TransactionManager::Token.empty() ||
        TransactionManager::Endpoint.empty())
        return false;
    JsonLinesLog* file = NextFile();
    if (!file) return false;
    nlohmann::json records = nlohmann::json::array();
    size_t bytes = 0;
    for (auto& record : file->Front(BATCH_SIZE)) {
        const size_t size = record.dump().size();
        // The first record is taken whatever its size, or an oversized one would block its file
        // for good. Records of 120000 and 90000 bytes add up to 210000, over the limit of 204800,
        // so the first goes alone.
        if (!records.empty() && bytes + size > MAX_BATCH_BYTES) break;
        bytes += size;
        records.push_back(std::move(record));
    }
    // Must be read before the next statement moves `records` away.
    const size_t count = records.size();
    const std::string text = nlohmann::json{{"records", std::move(records)}}.dump(
        -1, ' ', false, nlohmann::json::error_handler_t::replace);
    SimpleHttpClient::Headers headers = {
        {TransactionManager::APP_ID_HEADER, Api::ApplicationId},
        {TransactionManager::TOKEN_HEADER, TransactionManager::Token}};
    _inFlight = true;
    // The path is kept instead of the pointer, and the file is looked up again when the answer
    // arrives.
    const auto path = file->File();
    http->SendRequest(
        TransactionManager::Endpoint + SERVICE, "POST", headers, text,
        [this, alive = std::weak_ptr<bool>(_alive), path, count](SimpleHttpClient::Result result) {
            // The uploader may be gone by then; `this` must not be used before this test.
            if (alive.expired()) return;
            _inFlight = false;
            if (result.failed) return;  // tried again later
            auto envelope = nlohmann::json::parse(result.text, nullptr, false);
            // {"error":0,"data":{}} counts as stored. A positive or non-integer error, a missing
            // data object or text that is not JSON does not, and the batch stays in its file.
            const bool stored =
                envelope.is_object() &&
                (!envelope.contains("error") || (envelope["error"].is_number_integer() &&
                                                 envelope["error"].get<int64_t>() <= 0)) &&
                envelope.contains("data") && envelope["data"].is_object();
            if (!stored) {
                Log::Tagged(LogLevel::Warning, LOG_TAG,
                            "The backend did not store a batch; kept for later");
                return;
            }
            AnalyticsService* service = AnalyticsService::TryInstance();
            if (!service) return;
            for (JsonLinesLog* f : {service->Crashes(), service->Events()}) {
                if (f && f->File() == path) f->DropFront(count);
            }
            _uploaded += count;
        });
    return true;
}

}  // namespace Kestrix
