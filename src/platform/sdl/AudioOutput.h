#pragma once
// SdlAudioOutput: the game's sound through SDL_mixer — an effects player (one-shot
// clips overlap on a group of channels and stop together), extra players (voices) on
// a second group for effects that loop or are stopped by name, and one looping music
// player with volume, pause and resume.
//
// Clips are WAV files under the sound folder: "<clip>.wav" for effects and announcer
// calls ("click", "announcer/b12", "announcer/de/b12"), "music/<track>.wav" for
// music. A clip's length is read from its WAV header. A missing clip is
// logged once by name and skipped. Without a sound device the output stays silent
// after one log line: the game goes on.
//
// Loaded clips are kept for their next play within a budget of memory (a clip grows
// several times its file's size once converted to the mix's format; the seventy-five
// announcer calls of one language alone took some 90 MB): past it, the clips played
// longest ago that are not playing now are let go, and loaded again when next played.
//
// Thread safety: main thread only (SDL_mixer mixes on its own thread internally).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace Kestrix {

class SdlAudioOutput final : public AudioOutput {
  public:
    static constexpr int ONE_SHOT_CHANNELS = 16;
    static constexpr int VOICE_CHANNELS = 8;
    static constexpr size_t CLIP_BUDGET_BYTES = 4u << 20;

    explicit SdlAudioOutput(std::filesystem::path soundDir);
    ~SdlAudioOutput() override;

    // False when no sound device could be opened (everything then plays silently).
    bool IsOpen() const { return _open; }
    const std::filesystem::path& SoundDir() const { return _dir; }

    float ClipLength(const std::string& clip) override;
    void PlayOneShot(const std::string& clip) override;
    void StopOneShots() override;
    int PlayVoice(const std::string& clip, bool loop) override;
    void StopVoice(int voice) override;
    bool VoicePlaying(int voice) const override;
    bool PlayMusic(const std::string& track, float volume) override;
    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return _volume; }
    void PauseMusic() override;
    void ResumeMusic() override;
    const std::string& Track() const { return _track; }
    // Bytes of the clips kept loaded now.
    size_t ClipBytes() const { return _clipBytes; }

  private:
    struct Loaded {
        Mix_Chunk* chunk = nullptr;  // null: missing
        uint64_t lastPlayed = 0;
    };
    Mix_Chunk* Clip(const std::string& clip);
    void KeepWithinBudget(const Mix_Chunk* keep);
    bool Playing(const Mix_Chunk* chunk) const;
    void NotFound(const std::string& what);

    std::filesystem::path _dir;
    bool _open = false;
    std::map<std::string, Loaded> _clips;
    size_t _clipBytes = 0;
    uint64_t _plays = 0;
    std::map<std::string, float> _lengths;  // seconds; negative: missing
    std::map<int, int> _voiceChannels;      // voice -> its channel
    std::map<int, int> _channelVoices;      // channel -> the voice it plays
    int _lastVoice = 0;
    std::set<std::string> _reported;
    Mix_Music* _music = nullptr;
    std::string _track;
    float _volume = 1;
    bool _paused = false;
};

}  // namespace Kestrix
