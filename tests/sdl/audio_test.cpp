// Sound through SDL_mixer, written to a file by SDL's disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "Offscreen.h"
#include "platform/Log.h"
#include "platform/sdl/AudioOutput.h"

namespace Kestrix {
namespace {

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetSink(&log);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        file = Testing::ArtifactDirectory() / (std::string("audio_") + test->name() + ".raw");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::remove(file);
        SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
        SDL_setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        Log::Reset();
    }

    // The loudest 16-bit sample the device was given.
    int Loudest() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        int loudest = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const int16_t s = static_cast<int16_t>((static_cast<uint8_t>(bytes[i + 1]) << 8) |
                                                   static_cast<uint8_t>(bytes[i]));
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        return loudest;
    }

    static void Play(float seconds) {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
    }

    MemoryLogSink log;
    std::filesystem::path file;
};

TEST_F(AudioTest, AnEffectReallyPlays) {
    {
        SdlAudioOutput out(KESTRIX_SOUND_DIR);
        ASSERT_TRUE(out.IsOpen());
        out.PlayEffect("daub_down", false);
        Play(0.35f);
    }
    EXPECT_GT(Loudest(), 2000);
}

TEST_F(AudioTest, SilenceWhenNothingPlays) {
    {
        SdlAudioOutput out(KESTRIX_SOUND_DIR);
        ASSERT_TRUE(out.IsOpen());
        Play(0.2f);
    }
    EXPECT_LT(Loudest(), 10);
}

TEST_F(AudioTest, AMissingClipIsLoggedOnceAndSkipped) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    out.PlayEffect("no_such_clip", false);
    out.PlayEffect("no_such_clip", false);
    out.PlayMusic("no_such_track", 0.5f);
    EXPECT_EQ(log.Count("Sound not found sounds/no_such_clip"), 1);
    EXPECT_EQ(log.Count("Sound not found music/no_such_track"), 1);
    EXPECT_FLOAT_EQ(out.MusicVolume(), 0.5f);
}

TEST_F(AudioTest, LoadedClipsStayWithinTheirMemoryBudget) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    ASSERT_TRUE(out.IsOpen());
    const std::string letters = "bingo";
    for (int number = 1; number <= 75; ++number) {
        out.PlayEffect("announcer/" + letters.substr(static_cast<size_t>((number - 1) / 15), 1) +
                           std::to_string(number),
                       false);
        out.StopEffects();
    }
    EXPECT_EQ(log.Count("Sound not found"), 0);
    EXPECT_GT(out.ClipBytes(), 0u);
    EXPECT_LE(out.ClipBytes(), SdlAudioOutput::CLIP_BUDGET_BYTES);
    // A clip let go plays again: loaded anew.
    out.PlayEffect("announcer/b1", false);
    EXPECT_EQ(log.Count("Sound not found"), 0);
}

TEST_F(AudioTest, MusicLoopsAtItsVolumeAndPauses) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    out.PlayMusic("main_menu", 0.25f);
    EXPECT_EQ(out.Track(), "main_menu");
    out.SetMusicVolume(0.0625f);
    EXPECT_FLOAT_EQ(out.MusicVolume(), 0.0625f);
    out.PauseMusic();
    out.ResumeMusic();
    EXPECT_EQ(log.Count("Sound not found"), 0);
}

TEST(AudioSounds, EveryEffectCueAndAnnouncerCallWasMade) {
    const std::filesystem::path dir = KESTRIX_SOUND_DIR;
    for (const char* cue : {"click",
                            "incorrect",
                            "level_up",
                            "low_time",
                            "open_chest",
                            "medal",
                            "not_active",
                            "pickup_key",
                            "powerup_recharge",
                            "select_tab",
                            "use_powerup",
                            "score_counter_end",
                            "score_counter_start",
                            "slot_spin",
                            "slot_stop",
                            "slot_win",
                            "daub_down",
                            "daub_up",
                            "daub_invalid",
                            "pickup_chest",
                            "pickup_coins"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(cue) + ".wav"))) << cue;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "music" / "main_menu.wav"));
    if (!std::filesystem::exists(dir / "announcer")) GTEST_SKIP() << "built without espeak-ng";
    for (const char* call : {"b1", "i30", "n31", "g60", "o75", "bingo!", "double bingo!",
                             "triple bingo!", "blackout!", "ready", "go", "times_up", "perfect"}) {
        EXPECT_TRUE(std::filesystem::exists(dir / "announcer" / (std::string(call) + ".wav")))
            << call;
    }
}

}  // namespace
}  // namespace Kestrix
