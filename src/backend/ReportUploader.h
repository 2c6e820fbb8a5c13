#pragma once
// ReportUploader: sends the analytics records and crash reports kept in the data
// directory to the backend's "analytics.add" service, in batches of at most
// BATCH_SIZE, once a player is signed in (the records are filed under the session's
// user). A batch leaves its file only when the backend has stored it, so nothing is
// lost when the backend is away; it is tried again later.
//
// It goes around the transaction queue on purpose: an upload never waits in front of
// the game's own requests, and its failures never become the game's error dialogs.
//
// Main thread only; ticks on the frame loop while it lives.
#include <cstddef>
#include <memory>

#include "platform/Event.h"
#include "platform/JsonLinesLog.h"

namespace Kestrix {

class ReportUploader {
  public:
    static constexpr const char* LOG_TAG = "ReportUploader";
    static constexpr const char* SERVICE = "analytics.add";
    static constexpr size_t BATCH_SIZE = 100;
    // A batch's JSON text stays below this (the request carries it percent-encoded).
    static constexpr size_t MAX_BATCH_BYTES = 200 * 1024;
    static constexpr float INTERVAL_SECONDS = 10;

    ReportUploader();

    // Starts a batch now when one is waiting, nothing is in flight and a session
    // exists; false otherwise.
    bool UploadNow();
    bool InFlight() const { return _inFlight; }
    size_t Uploaded() const { return _uploaded; }

  private:
    void Update(float dt);
    JsonLinesLog* NextFile();

    Subscription _tick;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
    float _sinceLast = 0;
    bool _inFlight = false;
    size_t _uploaded = 0;
};

}  // namespace Kestrix
