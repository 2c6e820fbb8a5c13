// Pictures by name in the asset folder: which file a name finds, and that a load
// answers on a later frame.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Assets.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

namespace fs = std::filesystem;

class FolderAssets : public ::testing::Test {
  protected:
    FolderAssets()
        : _dir(fs::temp_directory_path() / ("kestrix_assets_" + std::to_string(::getpid()))) {
        for (const char* file :
             {"art/coin.svg", "art/hud/chip.png", "art/cities/paris_background.svg", "art/both.svg",
              "art/cities/both.png", "secret.svg"}) {
            fs::create_directories((_dir / file).parent_path());
            std::ofstream(_dir / file) << "<svg/>";
        }
    }
    ~FolderAssets() override { fs::remove_all(_dir); }

    std::string Resolve(const std::string& name) const {
        const fs::path file = FolderAssetStore::ResolvePicture(_dir / "art", name);
        return file.empty() ? "" : fs::relative(file, _dir / "art").string();
    }

    fs::path _dir;
};

TEST_F(FolderAssets, NamesFindTheirFiles) {
    struct Case {
        const char* name;
        const char* file;  // "" when none is found
    } cases[] = {
        {"coin", "coin.svg"},
        {"coin.png", "coin.svg"},  // the extension a name is given does not matter
        {"hud/chip", "hud/chip.png"},
        {"paris_background", "cities/paris_background.svg"},  // a city's streamed picture
        {"paris_background.png", "cities/paris_background.svg"},
        {"both", "both.svg"},  // the art folder first
        {"missing", ""},
        {"", ""},
        {"../secret", ""},  // nothing outside the folder
        {"/etc/passwd", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.name), c.file) << c.name;
}

TEST_F(FolderAssets, ALoadAnswersOnALaterFrameAndLogsAMissingPicture) {
    MemoryLogSink log;
    Log::SetSink(&log);
    FrameLoop loop;
    FolderAssetStore store(_dir);
    int found = 0, missing = 0;
    store.LoadSprite("paris_background", [&](bool ok) { ok ? ++found : ++missing; });
    store.LoadSprite("rome_background", [&](bool ok) { ok ? ++found : ++missing; });
    EXPECT_EQ(found + missing, 0);
    loop.Tick(1.0f / 60);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(log.Contains("[AssetStore] Picture not found: rome_background"));
    ProcessState::ResetAll();
}

}  // namespace
}  // namespace Kestrix
