#pragma once
// The configuration object ("_Config") and the static data object ("_StaticObject") that
// carries the game's content. Both are readable by everybody and written only here.
#include <cstdint>
#include <string>

#include "server/Json.h"
#include "server/storage/Storage.h"

namespace Kestrix::Server {

// The API version this server speaks, and the oldest client version it accepts.
inline constexpr const char* API_VERSION = "1.2";

// Creates both objects from `content` unless they exist. True when it created them.
bool SeedContent(Connection& db, const Json& content, const std::string& appId, int64_t now);
// Replaces the static data with `content` (creating both objects when missing), raising the
// static data object's version.
void ImportContent(Connection& db, const Json& content, const std::string& appId, int64_t now);
bool IsSeeded(Connection& db);

}  // namespace Kestrix::Server
