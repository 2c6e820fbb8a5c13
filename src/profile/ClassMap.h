#pragma once
// ClassMap: server class name -> the client class to make for it.
//
// Class-level state, main thread only. ObjectBase::RegisterClasses fills it at
// start-up; Clear() empties it for a fresh test world.
#include <functional>
#include <memory>
#include <string>

#include "base/Value.h"

namespace Kestrix {

class ClassMap {
  public:
    // Makes a fresh object of the class; may return nullptr when it cannot.
    using Factory = std::function<ObjectPtr()>;

    static void Register(const std::string& className, Factory factory);
    template <class T>
    static void Register(const std::string& className) {
        Register(className, [] { return std::make_shared<T>(); });
    }
    // The factory for `className`, or nullptr when it is not registered.
    static const Factory* Find(const std::string& className);
    static bool Contains(const std::string& className) { return Find(className) != nullptr; }
    static void Clear();
};

}  // namespace Kestrix
