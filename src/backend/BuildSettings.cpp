#include "backend/BuildSettings.h"

#include "platform/ProcessState.h"

namespace Kestrix {

// Defined here, not inline, so every program that reads them links this registration.
std::string BuildSettings::BaseUrl = DEFAULT_BASE_URL;
size_t BuildSettings::MaxAnswerBytes = HttpRequest::DEFAULT_MAX_BODY_BYTES;

void BuildSettings::Reset() {
    BaseUrl = DEFAULT_BASE_URL;
    MaxAnswerBytes = HttpRequest::DEFAULT_MAX_BODY_BYTES;
}

namespace {
const ProcessState::Registration registration{"BuildSettings", ProcessState::RANK_BACKEND,
                                              &BuildSettings::Reset};
}  // namespace

}  // namespace Kestrix
