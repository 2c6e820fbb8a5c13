#pragma once
// Process-wide components reached through a class-level Instance.
//
// The first object constructed registers itself; a second one logs an error and is
// not registered. Destruction unregisters, so a test world can build and tear down
// a fresh set of components.
#include <string>

#include "platform/Log.h"

namespace Kestrix {

template <class T>
class ProcessWide {
  public:
    ProcessWide(const ProcessWide&) = delete;
    ProcessWide& operator=(const ProcessWide&) = delete;

    // The registered object, or nullptr after logging an error.
    static T* Instance() {
        if (!s_instance)
            Log::Error(std::string("[") + T::LOG_TAG + "] Instance requested before it exists");
        return static_cast<T*>(s_instance);
    }
    // The registered object or nullptr, without a log line.
    static T* TryInstance() { return static_cast<T*>(s_instance); }
    bool IsInstance() const { return s_instance == this; }

  protected:
    ProcessWide() {
        if (s_instance) {
            Log::Error(std::string("[") + T::LOG_TAG +
                       "] A second instance was created; keeping the first");
        } else {
            s_instance = this;
        }
    }
    ~ProcessWide() {
        if (s_instance == this) s_instance = nullptr;
    }

  private:
    // Stored as the base: the derived object is not complete while it registers.
    static inline ProcessWide* s_instance = nullptr;
};

}  // namespace Kestrix
