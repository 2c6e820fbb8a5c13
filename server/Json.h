#pragma once
// The server's two JSON types.
//
// Json keeps member order: the game's content relies on "map order" (chest items, slot
// machine rows), so content files and everything built from them use it. Its look-ups are
// linear, so it is never used for what clients send.
//
// SortedJson keeps members sorted, with logarithmic look-ups: requests and the objects
// clients store are parsed into it, so no request costs more than O(n log n) to read.
// Answers are composed as text (AnswerWriter, server/service/Objects.h), so stored objects
// travel back exactly as stored, without being parsed again unless references are to be
// expanded.
#include <nlohmann/json.hpp>

namespace Kestrix::Server {

using Json = nlohmann::ordered_json;
using SortedJson = nlohmann::json;

}  // namespace Kestrix::Server
