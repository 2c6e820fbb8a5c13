#pragma once
#include <filesystem>

namespace Kestrix {

class Paths {
  public:
    // The player's data folder: $XDG_DATA_HOME/kestrix, else ~/.local/share/kestrix,
    // else ./kestrix-data. Not created here.
    static std::filesystem::path DataDirectory();
    // The player's settings folder: $XDG_CONFIG_HOME/kestrix, else ~/.config/kestrix,
    // else ./kestrix-config. Not created here.
    static std::filesystem::path ConfigDirectory();
    // The read-only asset folder: $KESTRIX_CONTENT_DIR, else the source tree's content/.
    static std::filesystem::path ContentDirectory();
};

}  // namespace Kestrix
