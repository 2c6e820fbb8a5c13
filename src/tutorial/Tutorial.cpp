#include "tutorial/Tutorial.h"

#include "platform/Log.h"

namespace Kestrix {

std::unique_ptr<Tutorial> Tutorial::Create() {
    Log::Once(LogLevel::Warning, "tutorial-unavailable",
              "[Tutorial] The first-time tutorial is not available; playing an ordinary round");
    return nullptr;
}

}  // namespace Kestrix
