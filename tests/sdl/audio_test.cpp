// Sound through SDL_mixer, written to a file by SDL's disk audio driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "Offscreen.h"
#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/sdl/AudioOutput.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// Each test plays through a real SdlAudioOutput whose device is SDL's disk driver, so the sound
// ends up in a raw file named after the test. SetUp chooses driver and file before the test body
// builds its output. Tests that measure sound end the output's scope first and then scan the file
// with Loudest; the others ask the output itself or count lines in the log sink.
class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetSink(&log);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        file = Testing::ArtifactDirectory() / (std::string("audio_") + test->name() + ".raw");
        std::filesystem::create_directories(file.parent_path());
        // A file left by an earlier run goes first; otherwise Loudest could measure old sound when
        // this run writes none.
        std::filesystem::remove(file);
        // SDL reads the driver's name when its audio starts, so both variables must be set before
        // a test builds its output. The final 1 replaces a value that is already set.
        SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
        SDL_setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override {
        // Audio opened later in this process goes to the silent dummy driver instead of this
        // test's file.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        ProcessState::ResetAll();
    }

    // The loudest 16-bit sample the device was given.
    int Loudest() const {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        int loudest = 0;
        // Stops before a trailing odd byte, which is half a sample. A missing or empty file gives
        // 0.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The low byte comes first. The cast to unsigned keeps it from being sign-extended
            // over the high byte: 0x18, 0xFC make 0xFC18, which is -1000, a loudness of 1000.
            const int16_t s = static_cast<int16_t>((static_cast<uint8_t>(bytes[i + 1]) << 8) |
                                                   static_cast<uint8_t>(bytes[i]));
            loudest = std::max(loudest, std::abs(static_cast<int>(s)));
        }
        return loudest;
    }

    // Waits in real time: SDL pulls the mixed sound on its own audio thread while this one sleeps.
    static void Play(float seconds) {
        std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
    }

    MemoryLogSink log;
    std::filesystem::path file;
};

TEST_F(AudioTest, AnEffectReallyPlays) {
    {
        // The inner block destroys the output before Loudest opens the file.
        SdlAudioOutput out(KESTRIX_SOUND_DIR);
        ASSERT_TRUE(out.IsOpen());
        out.PlayOneShot("daub_down");
        Play(0.35f);
    }
    // 2000 is about 6% of a 16-bit sample's full range of 32767.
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

// The one-shot and the voice ask for the same missing clip and must share a single log line; music
// is looked up in its own folder and gets its own.
TEST_F(AudioTest, AMissingClipIsLoggedOnceAndSkipped) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    out.PlayOneShot("no_such_clip");
    out.PlayVoice("no_such_clip", false);
    out.PlayMusic("no_such_track", 0.5f);
    EXPECT_EQ(log.Count("Sound not found sounds/no_such_clip"), 1);
    EXPECT_EQ(log.Count("Sound not found music/no_such_track"), 1);
    // The volume asked for is kept even though the track was not found.
    EXPECT_FLOAT_EQ(out.MusicVolume(), 0.5f);
}

TEST_F(AudioTest, LoadedClipsStayWithinTheirMemoryBudget) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    ASSERT_TRUE(out.IsOpen());
    const std::string letters = "bingo";
    for (int number = 1; number <= 75; ++number) {
        // Fifteen numbers to a letter: 15 gives 14 / 15 = 0, "b"; 16 gives 1, "i"; 75 gives 4,
        // "o".
        out.PlayOneShot("announcer/" + letters.substr(static_cast<size_t>((number - 1) / 15), 1) +
                        std::to_string(number));
        out.StopOneShots();
    }
    // Rules out that the budget was kept only because clips were not found.
    EXPECT_EQ(log.Count("Sound not found"), 0);
    EXPECT_GT(out.ClipBytes(), 0u);
    EXPECT_LE(out.ClipBytes(), SdlAudioOutput::CLIP_BUDGET_BYTES);
    // A clip let go plays again: loaded anew.
    out.PlayOneShot("announcer/b1");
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

TEST_F(AudioTest, ClipLengthsComeFromTheWaveFiles) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    const float click = out.ClipLength("click");
    EXPECT_GT(click, 0.03f);
    EXPECT_LT(click, 0.2f);
    EXPECT_GT(out.ClipLength("level_up"), click);
    EXPECT_LT(out.ClipLength("no_such_clip"), 0);
    // A name that points outside the sound directory gets the same negative answer as a missing
    // clip.
    EXPECT_LT(out.ClipLength("../CMakeCache"), 0);
}

TEST_F(AudioTest, AVoicePlaysUntilItIsStopped) {
    SdlAudioOutput out(KESTRIX_SOUND_DIR);
    ASSERT_TRUE(out.IsOpen());
    const int voice = out.PlayVoice("slot_spin", true);
    // 0 means that no voice was started, as the missing clip at the end shows.
    ASSERT_NE(voice, 0);
    Play(0.6f);  // longer than the clip: it loops
    EXPECT_TRUE(out.VoicePlaying(voice));
    out.StopVoice(voice);
    EXPECT_FALSE(out.VoicePlaying(voice));
    EXPECT_EQ(out.PlayVoice("no_such_clip", false), 0);
}

TEST_F(AudioTest, TheAnnouncerCallsABallInTheInterfaceLanguage) {
    if (!std::filesystem::exists(std::filesystem::path(KESTRIX_SOUND_DIR) / "announcer" / "de"))
        GTEST_SKIP() << "built without espeak-ng";
    {
        SdlAudioOutput out(KESTRIX_SOUND_DIR);
        ASSERT_TRUE(out.IsOpen());
        Localization localization;
        localization.SetTables("de", {}, Localization::Table{});
        // The engine is handed neither the output nor the localization; both are set up before it
        // is built.
        AudioEngine audio;
        Global::StartGame().Raise();
        // With the music paused, the loudness measured below comes from the call and not from a
        // track.
        audio.PauseMusic();
        audio.PlayBallCall(12);
        Play(0.8f);
    }
    EXPECT_GT(Loudest(), 2000);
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
        // EXPECT with the name lets one run list every missing file instead of stopping at the
        // first.
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string(cue) + ".wav"))) << cue;
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "music" / "main_menu.wav"));
    if (!std::filesystem::exists(dir / "announcer")) GTEST_SKIP() << "built without espeak-ng";
    // English in announcer/, every other language with a voice in announcer/<code>/.
    for (const char* language : {"", "de", "es", "fr", "it", "ja", "ko", "pt", "ru", "tr", "zh"}) {
        for (const char* call :
             {"b1", "i30", "n31", "g60", "o75", "bingo!", "double bingo!", "triple bingo!",
              "blackout!", "ready", "go", "times_up", "perfect"}) {
            // English has the empty code, which adds no folder: announcer/b1.wav beside
            // announcer/de/b1.wav.
            EXPECT_TRUE(std::filesystem::exists(dir / "announcer" / language /
                                                (std::string(call) + ".wav")))
                << language << " " << call;
        }
    }
}

}  // namespace
}  // namespace Kestrix
