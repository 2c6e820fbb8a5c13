/*
 * Turns both ways the start can fail, an uncreatable folder and an exception from the backend,
 * into a null pointer with a message in `error`.
 */
#include "app/EmbeddedBackend.h"

#include <exception>
#include <system_error>

namespace Kestrix {

std::unique_ptr<Server::Backend> StartEmbeddedBackend(const std::filesystem::path& dataDir,
                                                      const std::string& contentFile,
                                                      std::string& error) {
    std::error_code ec;
    // This overload reports through `ec` instead of throwing, and an existing folder is no error,
    // so later starts pass.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        error = "cannot create the data folder " + dataDir.string() + ": " + ec.message();
        return nullptr;
    }
    try {
        return Server::Backend::StartLocal((dataDir / "kestrix.db").string(), contentFile,
                                           Server::Durability::Normal);
    } catch (const std::exception& e) {
        error = std::string("the embedded backend did not start: ") + e.what();
        return nullptr;
    }
}

}  // namespace Kestrix
