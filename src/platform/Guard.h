#pragma once
// Containment at the engine's dispatch points: an exception escaping a frame tick,
// a delayed call, a routine, a component or a tap handler is logged as an error and
// the frame goes on, so one failed operation never takes the game down.
#include <exception>
#include <string>
#include <utility>

#include "platform/Log.h"

namespace Kestrix {

template <class F>
void Guarded(const char* where, F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const std::exception& e) {
        Log::Error(std::string("[Engine] ") + where + " stopped: " + e.what());
    } catch (...) {
        Log::Error(std::string("[Engine] ") + where + " stopped by an unknown error");
    }
}

}  // namespace Kestrix
