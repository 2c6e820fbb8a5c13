#include "profile/Cache.h"

#include "platform/Log.h"

namespace Kestrix {

std::unordered_map<std::string, ObjectPtr>& Cache::Objects() {
    static std::unordered_map<std::string, ObjectPtr> objects;
    return objects;
}

void Cache::Init() {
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
    Objects().clear();
}

}  // namespace Kestrix
