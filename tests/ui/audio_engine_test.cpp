// AudioEngine: the start signal, the three switches, effects and their extra
// players, announcer calls in the interface language, music and its fades.
#include <gtest/gtest.h>

#include "backend/Global.h"
#include "platform/Log.h"
#include "platform/ProcessState.h"
#include "platform/headless/HeadlessPlatform.h"
#include "profile/Preferences.h"
#include "ui/AudioEngine.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// Drives an AudioEngine over the headless platform, whose audio output records the track, the
// volume and the effects for the tests to read back. The engine stays silent until Start raises
// the global start signal, so a test stores its settings first, raises the signal, then calls the
// engine. Fades advance with platform steps, which Settle or the test itself supplies. The log
// goes to a memory sink, and TearDown resets the process-wide state so that nothing reaches the
// next test.
class AudioEngineTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetSink(&log); }
    void TearDown() override { ProcessState::ResetAll(); }

    void Start() { Global::StartGame().Raise(); }
    // Lets the running fade finish.
    void Settle() {
        // The cap of 120 steps, 12 simulated seconds, turns a fade that never ends into a failed
        // expectation instead of a hang.
        for (int i = 0; i < 120 && audio.Fading(); ++i) platform.Step(0.1f);
    }
    const std::vector<std::string>& Played() const { return platform.audio.Effects(); }

    MemoryLogSink log;
    HeadlessPlatform platform;
    Localization localization;
    AudioEngine audio;
};

TEST_F(AudioEngineTest, NothingPlaysBeforeTheStartSignalThenTheMenuTrackFadesIn) {
    audio.PlaySoundEffect("click");
    audio.PlayAnnouncer("bingo!");
    // Requests made before the signal are dropped, not queued: after Start the track is main_menu,
    // not paris.
    audio.PlayMusic("paris", 0.25f);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(platform.audio.Track(), "");
    EXPECT_EQ(audio.GetAnnouncerSoundLength("go"), 0);

    Start();
    EXPECT_EQ(platform.audio.Track(), "main_menu");
    // No frame has passed since the signal, so the track is loaded at once but still at the fade's
    // starting volume.
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0);
    Settle();
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), AudioEngine::MENU_VOLUME);
    EXPECT_FLOAT_EQ(audio.GetAnnouncerSoundLength("go"), HeadlessAudioOutput::CLIP_LENGTH);
}

TEST_F(AudioEngineTest, AFadeMovesLinearlyAndStopsOnTime) {
    Start();
    Settle();
    // Sets a known starting volume, so the expected steps below don't depend on MENU_VOLUME.
    audio.FadeMusicToVolume(0.25f, 0.5f);
    Settle();
    // 0.25 -> 0.0625 over 0.5 s at 0.1 s frames: five equal steps, then still.
    audio.FadeMusicToVolume(0.0625f, 0.5f);
    // The distance is 0.25 - 0.0625 = 0.1875, so each of the five frames takes off 0.0375: 0.25,
    // then 0.2125, then 0.175 and so on.
    const float expected[] = {0.2125f, 0.175f, 0.1375f, 0.1f, 0.0625f};
    for (float volume : expected) {
        platform.Step(0.1f);
        EXPECT_NEAR(platform.audio.MusicVolume(), volume, 1e-6f);
    }
    EXPECT_FALSE(audio.Fading());
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.0625f);
    platform.Step(0.1f);
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.0625f);
}

TEST_F(AudioEngineTest, AFrameLongerThanTheRestOfTheFadeLandsOnTheTarget) {
    Start();
    Settle();
    audio.FadeMusicToVolume(0.0f, 0.5f);
    platform.Step(0.3f);
    // After 0.3 s of 0.5 s, 40% of the way remains: a menu volume of 0.5 gives 0.5 * 0.4 = 0.2.
    EXPECT_NEAR(platform.audio.MusicVolume(), 0.2f, 1e-6f);
    // Only 0.2 s of the fade is left. Without a clamp this one-second frame would carry the volume
    // from 0.2 down to -0.8.
    platform.Step(1.0f);
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.0f);
    EXPECT_FALSE(audio.Fading());
}

TEST_F(AudioEngineTest, TheCurrentTrackResumesAtItsVolumeAnotherFadesToItsOwn) {
    Start();
    Settle();
    audio.FadeMusicToVolume(AudioEngine::EXIT_DIALOG_VOLUME, 0.5f);
    Settle();
    audio.PauseMusic();
    // This track is already loaded, so the call merely lifts the pause; the 0.5 passed here is
    // ignored and no fade starts.
    audio.PlayMusic("main_menu", 0.5f);
    EXPECT_FALSE(platform.audio.MusicPaused());
    EXPECT_FALSE(audio.Fading());
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.0625f);

    audio.PlayMusic("paris", AudioEngine::ROUND_VOLUME);
    EXPECT_EQ(platform.audio.Track(), "paris");
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.0625f);  // from the fade's volume ...
    Settle();
    EXPECT_FLOAT_EQ(platform.audio.MusicVolume(), 0.25f);  // ... to the round's
}

TEST_F(AudioEngineTest, AMissingTrackOrSoundIsLoggedAndSkipped) {
    platform.audio.SetMissing("music/atlantis");
    platform.audio.SetMissing("whistle");
    platform.audio.SetMissing("announcer/hooray");
    Start();
    audio.PlayMusic("atlantis", 0.25f);
    audio.PlaySoundEffect("whistle");
    audio.PlayAnnouncer("hooray");
    // The failed PlayMusic must leave the running track in place rather than stop it first.
    EXPECT_EQ(platform.audio.Track(), "main_menu");
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(log.Count("[AUDIOENGINE] Sound not found atlantis"), 1);
    EXPECT_EQ(log.Count("[AUDIOENGINE] Sound not found sounds/whistle"), 1);
    EXPECT_EQ(log.Count("[AUDIOENGINE] Sound not found sounds/announcer/hooray"), 1);
    EXPECT_EQ(audio.GetAnnouncerSoundLength("hooray"), 0);
}

TEST_F(AudioEngineTest, EachSwitchSilencesItsOwnKindAndPersists) {
    Start();
    audio.SetEnabled(AudioEngine::EFFECTS_SWITCH, false);
    audio.PlaySoundEffect("click");
    audio.PlayAnnouncer("go");
    // Announcer clips are recorded in the same list as effects, so one comparison shows that the
    // click was dropped and the call was not.
    EXPECT_EQ(Played(), std::vector<std::string>{"announcer/go"});
    // The default of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(platform.store.GetInt("effectsEnabled", -1), 0);

    audio.SetEnabled(AudioEngine::ANNOUNCER_SWITCH, false);
    audio.SetEnabled(AudioEngine::EFFECTS_SWITCH, true);
    platform.audio.ClearEffects();
    audio.PlayBallCall(12);
    audio.PlaySoundEffect("click");
    EXPECT_EQ(Played(), std::vector<std::string>{"click"});
    EXPECT_FALSE(Preferences::GetPref("AnnouncerEnabled"));

    audio.SetEnabled(AudioEngine::MUSIC_SWITCH, false);
    EXPECT_TRUE(platform.audio.MusicPaused());
    // With the switch off, neither call may lift the pause, and PlayMusic doesn't even change the
    // track, so main_menu is what waits when the switch goes back on.
    audio.ResumeMusic();
    audio.PlayMusic("paris", 0.25f);
    EXPECT_TRUE(platform.audio.MusicPaused());
    EXPECT_EQ(platform.audio.Track(), "main_menu");
    audio.SetEnabled(AudioEngine::MUSIC_SWITCH, true);
    EXPECT_FALSE(platform.audio.MusicPaused());
    EXPECT_TRUE(AudioEngine::IsEnabled("musicEnabled"));
}

TEST_F(AudioEngineTest, ASwitchStoredOffIsOffFromTheStart) {
    platform.store.SetInt("musicEnabled", 0);
    Start();
    EXPECT_EQ(platform.audio.Track(), "");
}

TEST_F(AudioEngineTest, ExtraPlayersAreReleasedAfterTheirClipUnlessTheyLoop) {
    Start();
    // The last argument is the loop flag: slot_spin has it and outlives its clip length, slot_stop
    // doesn't and is released.
    audio.PlaySoundEffect("slot_spin", false, true);
    audio.PlaySoundEffect("slot_stop", false, false);
    EXPECT_EQ(audio.ExtraPlayerCount(), 2u);
    EXPECT_EQ(platform.audio.PlayingVoices(), 2u);
    platform.Advance(HeadlessAudioOutput::CLIP_LENGTH + 0.1f);
    EXPECT_EQ(audio.ExtraPlayerCount(), 1u);  // the loop still plays
    audio.StopSoundEffect("slot_spin");
    EXPECT_EQ(audio.ExtraPlayerCount(), 0u);
    EXPECT_EQ(platform.audio.PlayingVoices(), 0u);
    audio.StopOneShotSoundEffect();
    EXPECT_EQ(platform.audio.OneShotStops(), 1);
}

TEST_F(AudioEngineTest, BallCallsByColumnAndBingoCallsByCount) {
    // Columns span 15 numbers, so the samples sit on their edges: 15 is still b, 16 is the first
    // i, and 45, 60 and 75 close n, g and o.
    const std::pair<int, const char*> balls[] = {{1, "b1"},   {7, "b7"},   {15, "b15"}, {16, "i16"},
                                                 {45, "n45"}, {60, "g60"}, {75, "o75"}};
    for (const auto& [ball, name] : balls) EXPECT_EQ(AudioEngine::BallCallName(ball), name);
    EXPECT_EQ(AudioEngine::BingoCallName(1), "bingo!");
    EXPECT_EQ(AudioEngine::BingoCallName(2), "double bingo!");
    EXPECT_EQ(AudioEngine::BingoCallName(3), "triple bingo!");
    EXPECT_EQ(AudioEngine::BingoCallName(4), "blackout!");
}

TEST_F(AudioEngineTest, TheAnnouncerSpeaksTheInterfaceLanguageElseEnglish) {
    // The tables can be empty because the engine needs just the language code to build the clip's
    // path.
    localization.SetTables("de", {}, Localization::Table{});
    platform.audio.SetMissing("announcer/de/perfect");
    Start();
    audio.PlayBallCall(16);
    // The fallback is decided clip by clip: this one has no German recording, while i16 before it
    // still plays in German.
    audio.PlayAnnouncer("perfect");
    EXPECT_EQ(Played(), (std::vector<std::string>{"announcer/de/i16", "announcer/perfect"}));

    localization.SetTables("tl", {}, Localization::Table{});
    platform.audio.SetMissing("announcer/tl/b3");
    platform.audio.ClearEffects();
    // The language changed after the start signal, so the engine must look it up at each call, not
    // once at the start.
    audio.PlayBallCall(3);
    EXPECT_EQ(Played(), std::vector<std::string>{"announcer/b3"});
}

}  // namespace
}  // namespace Kestrix
