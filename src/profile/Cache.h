#pragma once
// Cache: the identity cache of persistent objects — one process-wide map, in memory
// only, from cache key ("cZU|" + class name + "|" + id) to the one client object of
// that server object. It holds the objects for the life of the process; logout
// empties it.
//
// Objects hold each other through their data (a profile refers to its games, an
// object may even refer to itself), so emptying the map alone would leave such
// cycles alive for ever. Clear therefore also frees every object that only the cache
// and other such objects hold: they let go of their data first. Objects that anything
// else still holds (a pointer kept by a caller, a request in flight) stay as they
// are, data and references intact, together with everything they reach — so callers
// let go of the objects they are done with before clearing.
//
// Class-level state, main thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

#include "base/Value.h"

namespace Kestrix {

class Cache {
  public:
    static constexpr const char* LOG_TAG = "[Cache]";

    // Starts with an empty map (the start-up calls it once); objects held only by
    // the cache are freed as by Clear.
    static void Init();
    static void AddObject(ObjectPtr entry, const std::string& key);
    // The cached object, or nullptr.
    static ObjectPtr GetObject(const std::string& key);
    static void RemoveObject(const std::string& key);
    // Empties the map and frees the objects nothing else holds (see above).
    static void Clear();
    static size_t Count() { return Objects().size(); }
    // Visits every cached object (diagnostics and tests; the cache must not be changed
    // meanwhile).
    static void ForEachObject(const std::function<void(const ObjectPtr&)>& visit);

  private:
    static std::unordered_map<std::string, ObjectPtr>& Objects();
    static void ReleaseObjectsHeldOnlyByTheCache();
};

}  // namespace Kestrix
