#pragma once
// StaticObject: the static data object (server class "_StaticObject"). Its data map
// holds the game's data sets by name ("Globals", "Cities", ...); GameDataManager
// parses them.
#include "profile/ObjectBase.h"

namespace Kestrix {

class StaticObject : public ObjectBase {
  public:
    static constexpr const char* CLASS_NAME = "_StaticObject";

    StaticObject() : ObjectBase(CLASS_NAME) {}
};

}  // namespace Kestrix
