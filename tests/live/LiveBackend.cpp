/*
 * Runs a backend over a database in its own temporary folder, and builds Career options that
 * connect to it. The folder lives as long as the object; the service can be replaced in between.
 */
#include "LiveBackend.h"

#include <random>

#include "platform/net/CurlHttpClient.h"

namespace Kestrix::Testing {
namespace {

std::filesystem::path NewFolder() {
    std::random_device entropy;
    // Two random draws keep parallel runs out of each other's folders.
    auto folder = std::filesystem::temp_directory_path() /
                  ("kestrix-live-" + std::to_string(entropy()) + std::to_string(entropy()));
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

LiveBackend::LiveBackend() : _folder(NewFolder()) {
    _backend = Server::Backend::StartLocal((_folder / "kestrix.db").string(), KESTRIX_CONTENT_FILE);
}

LiveBackend::~LiveBackend() {
    // Stopped before the folder goes, since the service has the database in it.
    _backend.reset();
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
}

void LiveBackend::Restart() {
    // Assigning alone would start the second service while the first still had the file.
    _backend.reset();
    _backend = Server::Backend::StartLocal((_folder / "kestrix.db").string(), KESTRIX_CONTENT_FILE);
}

Career::Options LiveBackend::CareerOptions(const std::string& player, uint32_t seed) const {
    Career::Options options;
    options.round.cards = 4;
    options.round.seed = seed;
    options.baseUrl = BaseUrl();
    options.player = player;
    // A slot shared by both callbacks: makeHttpClient fills it, waitForNetwork reads it. It
    // doesn't own the client.
    auto curl = std::make_shared<CurlHttpClient*>(nullptr);
    options.makeHttpClient = [curl] {
        auto client = std::make_unique<CurlHttpClient>();
        *curl = client.get();
        return client;
    };
    options.waitForNetwork = [curl] {
        if (*curl) (*curl)->WaitForActivity(5);
    };
    return options;
}

}  // namespace Kestrix::Testing
