#pragma once
// SdlAudioOutput: the game's sound through SDL_mixer — an effects player (one-shot
// clips overlap on a pool of channels), extra players for looping effects, and one
// looping music player with volume, pause and resume.
//
// Clips are WAV files under the sound folder: "<clip>.wav" for effects and announcer
// calls ("click", "announcer/b12"), "music/<track>.wav" for music. A missing clip is
// logged once by name and skipped. Without a sound device the output stays silent
// after one log line: the game goes on.
//
// Thread safety: main thread only (SDL_mixer mixes on its own thread internally).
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
    static constexpr int CHANNELS = 24;

    explicit SdlAudioOutput(std::filesystem::path soundDir);
    ~SdlAudioOutput() override;

    // False when no sound device could be opened (everything then plays silently).
    bool IsOpen() const { return _open; }
    const std::filesystem::path& SoundDir() const { return _dir; }

    void PlayEffect(const std::string& clip, bool loop) override;
    void StopEffects() override;
    void PlayMusic(const std::string& track, float volume) override;
    void SetMusicVolume(float volume) override;
    float MusicVolume() const override { return _volume; }
    void PauseMusic() override;
    void ResumeMusic() override;
    const std::string& Track() const { return _track; }

  private:
    Mix_Chunk* Clip(const std::string& clip);
    void NotFound(const std::string& what);

    std::filesystem::path _dir;
    bool _open = false;
    std::map<std::string, Mix_Chunk*> _clips;  // null: missing
    std::set<std::string> _reported;
    Mix_Music* _music = nullptr;
    std::string _track;
    float _volume = 1;
    bool _paused = false;
};

}  // namespace Kestrix
