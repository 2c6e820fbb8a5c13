#pragma once
#include <filesystem>

namespace Kestrix {

class Paths {
  public:
    // The player's data folder: $XDG_DATA_HOME/kestrix, else ~/.local/share/kestrix,
    // else ./kestrix-data. Not created here.
    static std::filesystem::path DataDirectory();
    // The read-only asset folder: $KESTRIX_CONTENT_DIR, else the source tree's content/.
    static std::filesystem::path ContentDirectory();
};

}  // namespace Kestrix
