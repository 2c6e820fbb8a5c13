#pragma once
// The embedded backend: the server library started inside the game's process on an
// ephemeral loopback port, with its SQLite file in a folder of the caller's
// choosing, and seeded from the game's content on first start.
#include <filesystem>
#include <memory>
#include <string>

#include "server/Backend.h"

namespace Kestrix {

// The started backend (its BaseUrl is "http://127.0.0.1:PORT/"), or nullptr with
// `error` set. The folder is created when missing. Every acknowledged write
// survives a killed process, so a game killed after a save was answered keeps it.
std::unique_ptr<Server::Backend> StartEmbeddedBackend(const std::filesystem::path& dataDir,
                                                      const std::string& contentFile,
                                                      std::string& error);

}  // namespace Kestrix
