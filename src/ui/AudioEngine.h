#pragma once
// AudioEngine: the game's sound effects, announcer calls and music, played through
// the platform's audio output and governed by the player's three switches (local
// preferences). Nothing plays before the global start signal. Announcer calls are
// spoken in the interface language where there is a recording for it, in English
// otherwise. Music moves between volumes by linear fades advanced every frame.
//
// Thread safety: main thread only.
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/FrameLoop.h"
#include "platform/Singleton.h"

namespace Kestrix {

class AudioEngine : public ProcessWide<AudioEngine> {
  public:
    static constexpr const char* LOG_TAG = "AUDIOENGINE";

    // Effect cues.
    static constexpr const char* CLICK = "click";
    static constexpr const char* INCORRECT = "incorrect";
    static constexpr const char* LEVEL_UP = "level_up";
    static constexpr const char* LOW_TIME = "low_time";
    static constexpr const char* OPEN_CHEST = "open_chest";
    static constexpr const char* MEDAL = "medal";
    static constexpr const char* NOT_ACTIVE = "not_active";
    static constexpr const char* PICKUP_KEY = "pickup_key";
    static constexpr const char* POWERUP_RECHARGE = "powerup_recharge";
    static constexpr const char* SELECT_TAB = "select_tab";
    static constexpr const char* USE_POWERUP = "use_powerup";
    static constexpr const char* SCORE_COUNTER_END = "score_counter_end";
    static constexpr const char* SCORE_COUNTER_START = "score_counter_start";
    static constexpr const char* SLOT_SPIN = "slot_spin";
    static constexpr const char* SLOT_STOP = "slot_stop";
    static constexpr const char* SLOT_WIN = "slot_win";

    // Music tracks and their volumes.
    static constexpr const char* MAIN_MENU_MUSIC = "main_menu";
    static constexpr float MENU_VOLUME = 0.5f;
    static constexpr float ROUND_VOLUME = 0.25f;
    static constexpr float EXIT_DIALOG_VOLUME = 0.0625f;
    static constexpr float FADE_SECONDS = 0.5f;

    // The player's switches, by their preference keys.
    static constexpr const char* EFFECTS_SWITCH = "effectsEnabled";
    static constexpr const char* ANNOUNCER_SWITCH = "AnnouncerEnabled";
    static constexpr const char* MUSIC_SWITCH = "musicEnabled";

    AudioEngine();
    ~AudioEngine();

    // An effect by cue name: once on the effects player, or on an extra player of its
    // own (released after the clip's length unless it loops and still plays).
    void PlaySoundEffect(const std::string& sound, bool playOneShot = true, bool loop = false);
    // Stops every extra player playing `sound`.
    void StopSoundEffect(const std::string& sound);
    void StopOneShotSoundEffect();

    // An announcer call ("b12", "bingo!", "ready", ...), once on the effects player.
    void PlayAnnouncer(const std::string& sound);
    // The call of a ball: its column letter and number ("b7", "o75").
    void PlayBallCall(int ballNumber);
    // Seconds of an announcer call; 0 before the start signal or when it is missing.
    float GetAnnouncerSoundLength(const std::string& sound);

    // The track ("main_menu", a city's name) at `volume`; the current track is resumed
    // at its current volume instead.
    void PlayMusic(const std::string& musicName, float volume);
    void PauseMusic();
    void ResumeMusic();
    // Moves the music volume linearly to `volume` over `duration` seconds.
    void FadeMusicToVolume(float volume, float duration);
    // Advances the music fade by one frame.
    void Tick(float frameTime);

    // A switch's state, and switching it (stored in the preferences at once). Music
    // switched off pauses the track; switched on, it plays again.
    static bool IsEnabled(const std::string& switchKey);
    void SetEnabled(const std::string& switchKey, bool enabled);

    // Lookup tables of the round's sounds.
    static std::string BallCallName(int ballNumber);
    static std::string BingoCallName(int bingosAtOnce);

    bool GameStarted() const { return _gameStarted; }
    float MusicVolume() const { return _musicVolume; }
    bool Fading() const { return _musicFadeRemainingTime > 0; }
    const std::string& MusicPlaying() const { return _musicPlaying; }
    size_t ExtraPlayerCount() const { return _audioSources.size(); }

  private:
    struct ExtraPlayer {
        std::string clip;
        int voice = 0;
        bool loop = false;
        DelayedCall release;
    };

    void OnStartGame();
    void Release(int voice);
    // The announcer's clip for the interface language, else the English one; empty
    // when neither exists.
    std::string AnnouncerClip(const std::string& sound) const;
    void NotFound(const std::string& path) const;

    bool _gameStarted = false;
    std::vector<ExtraPlayer> _audioSources;
    std::string _musicPlaying;
    float _musicVolume = 0;
    float _musicDeltaVolume = 0;
    float _musicFadeDuration = 0;
    float _musicFadeRemainingTime = 0;
    float _musicFadeTarget = 0;
    Subscription _startGame;
    Subscription _tick;
};

}  // namespace Kestrix
