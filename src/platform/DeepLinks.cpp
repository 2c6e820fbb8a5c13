#include "platform/DeepLinks.h"

#include "platform/ProcessState.h"

namespace Kestrix {

// Out of line, so every program that takes links links this file and its registration.
DeepLinks::Data& DeepLinks::State() {
    static Data data;
    return data;
}

namespace {
const ProcessState::Registration registration{"DeepLinks", ProcessState::RANK_PLATFORM,
                                              &DeepLinks::Reset};
}  // namespace

}  // namespace Kestrix
