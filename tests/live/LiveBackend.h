#pragma once
// LiveBackend: the backend library started in this process on 127.0.0.1 and an
// ephemeral port, over a SQLite file in a temporary folder that outlives restarts
// of the service (Restart keeps the file and takes a new port). Careers against it
// talk through libcurl, as the game does.
#include <filesystem>
#include <memory>
#include <string>

#include "autoplay/Career.h"
#include "server/Backend.h"

namespace Kestrix::Testing {

class LiveBackend {
  public:
    LiveBackend();
    ~LiveBackend();

    std::string BaseUrl() const { return _backend->BaseUrl(); }
    // Stops the service and starts it again on the same database file.
    void Restart();

    // Career options for `player` against this backend (perfect play, 4 cards).
    Career::Options CareerOptions(const std::string& player, uint32_t seed = 1) const;
    // The same against the backend at `baseUrl` (from a process of its own).
    static Career::Options CareerOptionsFor(const std::string& baseUrl, const std::string& player,
                                            uint32_t seed = 1);

  private:
    std::filesystem::path _folder;
    std::unique_ptr<Server::Backend> _backend;
};

// The first line read from `fd` (without its end), or "" when none came within
// `seconds`.
std::string FirstLineOf(int fd, int seconds);

}  // namespace Kestrix::Testing
