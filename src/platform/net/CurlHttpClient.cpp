/*
 * Runs HTTP requests on one libcurl multi handle. Send configures an easy handle, stores it with
 * its Transfer in _transfers and adds it to the multi handle. Poll drives the transfers, during
 * which OnHeader and OnBody fill the Transfer, then turns finished ones into HttpResults and calls
 * their completions. Easy handles are reused through _idle, and a Transfer must keep its address
 * while libcurl holds pointers into it.
 */
#include "platform/net/CurlHttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <vector>

#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {
namespace {

// The static's initializer runs once however many clients are constructed, and the constructor
// calls this before it creates its multi handle.
void InitCurlOnce() {
    static const bool initialized = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)initialized;
}

// Names match without regard to case, so a caller's "content-type" counts as Content-Type. The
// casts are needed because tolower is undefined for negative char values.
bool HasHeader(const HttpRequest& request, std::string_view name) {
    return std::any_of(request.headers.begin(), request.headers.end(), [&](const auto& header) {
        return header.first.size() == name.size() &&
               std::equal(name.begin(), name.end(), header.first.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    });
}

}  // namespace

// Holds what libcurl points to during a request: the callbacks' target, the error buffer and the
// header list, which libcurl does not copy.
struct CurlHttpClient::Transfer {
    Completion done;
    curl_slist* headers = nullptr;
    std::string body;
    std::string statusLine;
    size_t maxBodyBytes = 0;
    bool tooLarge = false;  // the body passed maxBodyBytes: the transfer was abandoned
    char errorBuffer[CURL_ERROR_SIZE] = {};

    ~Transfer() { curl_slist_free_all(headers); }

    // Returning less than was given makes libcurl abandon the transfer.
    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 100
        // and 90 bytes held, a chunk of 10 is kept and one of 11 abandons the transfer.
        if (n > transfer->maxBodyBytes - transfer->body.size()) {
            transfer->tooLarge = true;
            return 0;
        }
        transfer->body.append(data, n);
        return n;
    }
    std::string TooLargeText() const {
        return "The answer is larger than the limit of " + std::to_string(maxBodyBytes) + " bytes";
    }
    // Keeps the status line of the final response (a 100 Continue comes first).
    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
                line.remove_suffix(1);
            static_cast<Transfer*>(self)->statusLine = std::string(line);
        }
        return size * count;
    }
};

CurlHttpClient::CurlHttpClient() {
    InitCurlOnce();
    _multi = curl_multi_init();
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        _tick = loop->OnTick(ORDER_NET, [this](float) { Poll(); });
    }
}

// Transfers still in flight are dropped without calling their completions. Each easy handle leaves
// the multi handle before its cleanup, the header lists are freed only after the handles that use
// them, and the multi handle goes last.
CurlHttpClient::~CurlHttpClient() {
    _tick.Reset();
    CURLM* multi = static_cast<CURLM*>(_multi);
    for (auto& [easy, transfer] : _transfers) {
        curl_multi_remove_handle(multi, static_cast<CURL*>(easy));
        curl_easy_cleanup(static_cast<CURL*>(easy));
    }
    _transfers.clear();
    for (void* easy : _idle) curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_multi_cleanup(multi);
}

void CurlHttpClient::Send(HttpRequest request, Completion done) {
    CURL* easy = nullptr;
    if (_idle.empty()) {
        easy = curl_easy_init();
    } else {
        easy = static_cast<CURL*>(_idle.back());
        _idle.pop_back();
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->done = std::move(done);
    transfer->maxBodyBytes = request.maxBodyBytes;

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    // An announced length over the limit fails before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // Zero or less sets no overall time limit.
    if (request.timeoutSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.timeoutSeconds * 1000));
    }

    if (request.verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        // Verbs such as PUT are sent as a POST with the verb's name replaced, so they carry a body
        // in the same way.
        if (request.verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The size must be set before the body is copied: otherwise libcurl measures the body as a
        // C string and cuts it at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
    }

    for (const auto& [name, value] : request.headers) {
        transfer->headers = curl_slist_append(transfer->headers, (name + ": " + value).c_str());
    }
    // No "Expect: 100-continue" round trip for large bodies, and no form content type
    // that the caller did not ask for.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    // A name with nothing after the colon tells libcurl to leave out the header it would add by
    // itself.
    if (request.verb != "GET" && !HasHeader(request, "Content-Type")) {
        transfer->headers = curl_slist_append(transfer->headers, "Content-Type:");
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);

    // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to libcurl
    // above stay valid.
    _transfers.emplace(easy, std::move(transfer));
    curl_multi_add_handle(static_cast<CURLM*>(_multi), easy);
}

void CurlHttpClient::Poll() {
    CURLM* multi = static_cast<CURLM*>(_multi);
    if (_transfers.empty()) return;
    int running = 0;
    // OnHeader and OnBody run inside this call. Finished transfers are taken from the message
    // queue below, so the running count is not needed.
    curl_multi_perform(multi, &running);

    std::vector<std::pair<std::unique_ptr<Transfer>, HttpResult>> finished;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Handle and result are copied out now because the message does not survive
        // curl_multi_remove_handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        auto it = _transfers.find(easy);
        if (it == _transfers.end()) continue;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        _transfers.erase(it);

        HttpResult result;
        // The size limit is checked first because a stop from OnBody reaches libcurl as a write
        // error, whose text would hide the real reason.
        if (transfer->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            result.failed = true;
            result.error = transfer->TooLargeText();
        } else if (code != CURLE_OK) {
            result.failed = true;
            result.error = curl_easy_strerror(code);
            if (transfer->errorBuffer[0] != '\0')
                result.error += std::string(": ") + transfer->errorBuffer;
        } else {
            // Answers such as 404 or 500 take this branch too: the exchange itself worked, and the
            // caller judges the status.
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            result.status = static_cast<int>(status);
            result.statusLine = transfer->statusLine;
            result.body = std::move(transfer->body);
        }
        transfer->body = std::string();  // a failed transfer's partial body goes at once
        curl_multi_remove_handle(multi, easy);
        if (_idle.size() < MAX_IDLE_HANDLES) {
            // The reset clears this request's options, including the pointers into its Transfer,
            // so none of them reach the next request.
            curl_easy_reset(easy);
            _idle.push_back(easy);
        } else {
            curl_easy_cleanup(easy);
        }
        finished.emplace_back(std::move(transfer), std::move(result));
    }

    // Delivered after libcurl's bookkeeping: a completion may send the next request.
    for (auto& [transfer, result] : finished) {
        // A try for each completion lets the remaining results be delivered after one throws. The
        // list is local, so a completion that calls Send does not disturb this loop.
        try {
            if (transfer->done) transfer->done(std::move(result));
        } catch (const std::exception& e) {
            Log::Tagged(LogLevel::Error, LOG_TAG,
                        std::string("A response handler failed: ") + e.what());
        }
    }
}

void CurlHttpClient::WaitForActivity(int timeoutMs) {
    if (_transfers.empty()) return;
    // This only sleeps; results are delivered by the next Poll.
    curl_multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, timeoutMs, nullptr);
}

}  // namespace Kestrix
