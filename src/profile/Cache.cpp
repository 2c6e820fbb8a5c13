#include "profile/Cache.h"

#include <memory>
#include <vector>

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/ObjectBase.h"

namespace Kestrix {

std::unordered_map<std::string, ObjectPtr>& Cache::Objects() {
    static std::unordered_map<std::string, ObjectPtr> objects;
    return objects;
}

void Cache::Init() {
    ReleaseObjectsHeldOnlyByTheCache();
    Objects().clear();
}

void Cache::AddObject(ObjectPtr entry, const std::string& key) {
    Log::Verbose(std::string(LOG_TAG) + " Adding key (" + key + ") to cache policy (Memory)");
    Objects()[key] = std::move(entry);
}

ObjectPtr Cache::GetObject(const std::string& key) {
    auto it = Objects().find(key);
    if (it == Objects().end()) {
        Log::Verbose(std::string(LOG_TAG) + " Cache miss for key(" + key + ")");
        return nullptr;
    }
    Log::Verbose(std::string(LOG_TAG) + " Cache hit for key(" + key + ")");
    return it->second;
}

void Cache::RemoveObject(const std::string& key) {
    Log::Debug(std::string(LOG_TAG) + " Clearing cache for (" + key + ")");
    Objects().erase(key);
}

void Cache::ForEachObject(const std::function<void(const ObjectPtr&)>& visit) {
    for (const auto& [key, object] : Objects()) visit(object);
}

void Cache::Clear() {
    Log::Debug(std::string(LOG_TAG) + " Clearing entire cache");
    ReleaseObjectsHeldOnlyByTheCache();
    Objects().clear();
}

// The objects reachable from the cache through objects' holds form a graph. An object
// with more owners (shared pointers) than holds inside that graph is held from
// outside; it and everything it reaches must survive. The rest survive only through
// the cache or through cycles among themselves: they let go of their data, so that
// emptying the map frees them. Nothing here takes a strong hold while counting.
void Cache::ReleaseObjectsHeldOnlyByTheCache() {
    struct Node {
        long owners = 0;  // shared owners, as counted when first met
        long holds = 0;   // holds from the cache and from objects of the graph
        bool reachable = false;
        std::weak_ptr<ObjectBase> object;
    };
    std::unordered_map<const ObjectBase*, Node> nodes;
    std::vector<const ObjectBase*> pending;
    const auto count = [&](const ObjectPtr& object) {
        if (!object) return;
        auto [it, added] = nodes.try_emplace(object.get());
        ++it->second.holds;
        if (added) {
            it->second.owners = object.use_count();
            it->second.object = object;
            pending.push_back(object.get());
        }
    };
    for (const auto& [key, object] : Objects()) count(object);
    while (!pending.empty()) {
        const ObjectBase* object = pending.back();
        pending.pop_back();
        object->ForEachHeldObject(count);
    }

    const auto reach = [&](const ObjectPtr& object) {
        if (!object) return;
        Node& node = nodes.at(object.get());
        if (node.reachable) return;
        node.reachable = true;
        pending.push_back(object.get());
    };
    for (auto& [object, node] : nodes) {
        if (node.owners > node.holds && !node.reachable) {
            node.reachable = true;
            pending.push_back(object);
        }
    }
    while (!pending.empty()) {
        const ObjectBase* object = pending.back();
        pending.pop_back();
        object->ForEachHeldObject(reach);
    }

    // Kept alive here until every one of them has let go, then freed together.
    std::vector<ObjectPtr> unreachable;
    for (auto& [object, node] : nodes) {
        if (!node.reachable) unreachable.push_back(node.object.lock());
    }
    for (const ObjectPtr& object : unreachable) object->ReleaseHeldObjects();
}

namespace {
// After the holders of objects (rank above): the cache then frees objects in cycles too.
// An empty cache is left alone: clearing it would only log.
void ClearUnlessEmpty() {
    if (Cache::Count() > 0) Cache::Clear();
}
const ProcessState::Registration registration{"Cache", ProcessState::RANK_PROFILE + 1,
                                              &ClearUnlessEmpty};
}  // namespace

}  // namespace Kestrix
