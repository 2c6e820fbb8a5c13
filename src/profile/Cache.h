#pragma once
// Cache: the identity cache of persistent objects — one process-wide map, in memory
// only, from cache key ("cZU|" + class name + "|" + id) to the one client object of
// that server object. It holds the objects for the life of the process; logout
// empties it.
//
// Class-level state, main thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "profile/Value.h"

namespace Kestrix {

class Cache {
  public:
    static constexpr const char* LOG_TAG = "[Cache]";

    // Starts with an empty map (the start-up calls it once).
    static void Init();
    static void AddObject(ObjectPtr entry, const std::string& key);
    // The cached object, or nullptr.
    static ObjectPtr GetObject(const std::string& key);
    static void RemoveObject(const std::string& key);
    static void Clear();
    static size_t Count() { return Objects().size(); }
    // Visits every cached object (diagnostics and tests; the cache must not be changed
    // meanwhile).
    static void ForEachObject(const std::function<void(const ObjectPtr&)>& visit);

  private:
    static std::unordered_map<std::string, ObjectPtr>& Objects();
};

}  // namespace Kestrix
