/*
 * Turns the configuration's "static_data" entry into an object through ObjectBase's reference
 * resolution, and drops the shared configuration on a process reset.
 */
#include "profile/Config.h"

#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "profile/StaticObject.h"

namespace Kestrix {

std::shared_ptr<StaticObject> Config::StaticData() {
    return SharedInstance ? SharedInstance->CreateStaticData() : nullptr;
}

std::shared_ptr<StaticObject> Config::CreateStaticData() const {
    // Read straight from Internal, because GetInternal would throw on an unfetched configuration.
    const Value* entry = Internal.Find(STATIC_DATA_KEY);
    std::shared_ptr<StaticObject> object;
    if (entry && entry->IsMap()) {
        try {
            // An object of another class casts to none and so ends at the error line below, as a
            // thrown error does.
            object =
                std::dynamic_pointer_cast<StaticObject>(CreateAndDetermineTypeOfObject(*entry));
        } catch (const ObjectBaseError& e) {
            Log::Error(e.what());
        }
    }
    if (!object) Log::Error("Config: Unable to convert static data to dictionary ");
    return object;
}

namespace {
const ProcessState::Registration registration{"Config", ProcessState::RANK_PROFILE + 2,
                                              [] { Config::SharedInstance.reset(); }};
}  // namespace

}  // namespace Kestrix
