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
    static constexpr int ONE_SHOT_CHANNELS = 16;
    static constexpr int VOICE_CHANNELS = 8;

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

  private:
    Mix_Chunk* Clip(const std::string& clip);
    void NotFound(const std::string& what);

    std::filesystem::path _dir;
    bool _open = false;
    std::map<std::string, Mix_Chunk*> _clips;  // null: missing
    std::map<std::string, float> _lengths;     // seconds; negative: missing
    std::map<int, int> _voiceChannels;         // voice -> its channel
    std::map<int, int> _channelVoices;         // channel -> the voice it plays
    int _lastVoice = 0;
    std::set<std::string> _reported;
    Mix_Music* _music = nullptr;
    std::string _track;
    float _volume = 1;
    bool _paused = false;
};

}  // namespace Kestrix
