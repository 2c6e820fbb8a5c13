/*
 * Keeps the table of factories in a function-local static, so it is built on first use and a
 * registration can come at any point of the start-up.
 */
#include "profile/ClassMap.h"

#include <map>

namespace Kestrix {
namespace {

std::map<std::string, ClassMap::Factory>& Factories() {
    static std::map<std::string, ClassMap::Factory> factories;
    return factories;
}

}  // namespace

void ClassMap::Register(const std::string& className, Factory factory) {
    Factories()[className] = std::move(factory);
}

const ClassMap::Factory* ClassMap::Find(const std::string& className) {
    auto it = Factories().find(className);
    // The pointer leads into the map: registering other names leaves it valid, Clear does not.
    return it == Factories().end() ? nullptr : &it->second;
}

void ClassMap::Clear() {
    Factories().clear();
}

}  // namespace Kestrix
