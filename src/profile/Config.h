#pragma once
// Config: the configuration object (server class "_Config"). Its internal map carries
// "api_available" and "api_min_version" (read by the transaction layer's
// configuration check) and "static_data", the reference or blob of the static data
// object.
#include <memory>

#include "profile/ObjectBase.h"

namespace Kestrix {

class StaticObject;

class Config : public ObjectBase {
  public:
    static constexpr const char* CLASS_NAME = "_Config";
    static constexpr const char* STATIC_DATA_KEY = "static_data";

    Config() : ObjectBase(CLASS_NAME) {}

    // The configuration the configuration check accepted; none before (or after a
    // failed check).
    static inline std::shared_ptr<Config> SharedInstance;

    // CreateStaticData of the shared configuration; none without one.
    static std::shared_ptr<StaticObject> StaticData();
    // The static data object named under "static_data": a blob becomes the full
    // object, a reference the cached or a new unfetched one. None, after an error
    // line, when the entry is not a map or does not name a static data object.
    std::shared_ptr<StaticObject> CreateStaticData() const;
};

}  // namespace Kestrix
