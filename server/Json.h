#pragma once
// The server's JSON type: keeps member order, as the game's data sets and objects rely
// on "map order" (chest items, slot-machine rows, the first member of a query answer).
#include <nlohmann/json.hpp>

namespace Kestrix::Server {

using Json = nlohmann::ordered_json;

}  // namespace Kestrix::Server
