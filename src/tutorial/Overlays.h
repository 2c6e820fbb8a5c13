#pragma once
// What the two hint overlays share: loading one by name under the root layout object.
#include <functional>
#include <string>

#include "platform/scene/Node.h"

namespace Kestrix::Overlays {

// Loads template `name` and places it under the root layout object ("RootCanvas"),
// then calls `placed` with it, or with nullptr after logging (with `tag`) when the
// template is missing or there is no root layout object. Completes on a later frame.
void Load(const std::string& name, const std::string& tag, std::function<void(Node*)> placed);

}  // namespace Kestrix::Overlays
