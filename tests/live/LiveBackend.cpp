/*
 * Runs a backend over a database file in a folder of its own and builds the options by which
 * careers reach it through libcurl. The folder lives as long as the object, while the service
 * inside it can be replaced. FirstLineOf stands apart and reads from a bare descriptor.
 */
#include "LiveBackend.h"

#include <poll.h>
#include <unistd.h>

#include <random>

#include "platform/net/CurlHttpClient.h"

namespace Kestrix::Testing {
namespace {

std::filesystem::path NewFolder() {
    std::random_device entropy;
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
    // The service goes first, so its database is no longer in use when the folder is deleted; the
    // error code keeps a failed removal from throwing out of the destructor.
    _backend.reset();
    std::error_code ec;
    std::filesystem::remove_all(_folder, ec);
}

void LiveBackend::Restart() {
    // Without this reset the new service would start on the file before the assignment destroyed
    // the old one.
    _backend.reset();
    _backend = Server::Backend::StartLocal((_folder / "kestrix.db").string(), KESTRIX_CONTENT_FILE);
}

Career::Options LiveBackend::CareerOptions(const std::string& player, uint32_t seed) const {
    return CareerOptionsFor(BaseUrl(), player, seed);
}

Career::Options LiveBackend::CareerOptionsFor(const std::string& baseUrl, const std::string& player,
                                              uint32_t seed) {
    Career::Options options;
    options.round.cards = 4;
    options.round.seed = seed;
    options.baseUrl = baseUrl;
    options.player = player;
    // Both lambdas share this slot, which doesn't own the client: it is null until makeHttpClient
    // runs, and waiting does nothing until then.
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

std::string FirstLineOf(int fd, int seconds) {
    std::string text;
    char buffer[4096];
    // Only silent polls of 100 ms count, so 2 seconds means 20 of them, and arriving data uses up
    // none.
    for (int waited = 0; waited < seconds * 10 && text.find('\n') == std::string::npos;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready == 0) {
            ++waited;
            continue;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    // An unfinished line gives "", and bytes read past the newline are dropped: "a\nb" gives "a".
    const size_t end = text.find('\n');
    return end == std::string::npos ? "" : text.substr(0, end);
}

}  // namespace Kestrix::Testing
