/*
 * Environment variables are read afresh on each call and nothing is cached: the first one that is
 * set and not empty decides the folder, and a fixed path built into the program is the last
 * resort.
 */
#include "platform/Paths.h"

#include <cstdlib>

namespace Kestrix {

std::filesystem::path Paths::DataDirectory() {
    // The second test treats a variable that is set but empty as unset; without it the result
    // would be the relative path "kestrix".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "kestrix";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "kestrix";
    }
    return std::filesystem::path("kestrix-data");
}

std::filesystem::path Paths::ConfigDirectory() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "kestrix";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".config" / "kestrix";
    }
    return std::filesystem::path("kestrix-config");
}

std::filesystem::path Paths::ContentDirectory() {
    if (const char* dir = std::getenv("KESTRIX_CONTENT_DIR"); dir && *dir) return dir;
#ifdef KESTRIX_SOURCE_DIR
    return std::filesystem::path(KESTRIX_SOURCE_DIR) / "content";
#else
    return std::filesystem::path("content");
#endif
}

}  // namespace Kestrix
