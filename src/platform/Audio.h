#pragma once
// Sound output: one-shot and looping effects, and one looping music player.
// The headless output plays nothing and remembers what it was asked to play, which
// is what tests and autoplay check.
#include <string>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

class AudioOutput : public ProcessWide<AudioOutput> {
  public:
    static constexpr const char* LOG_TAG = "AudioOutput";
    virtual ~AudioOutput() = default;

    virtual void PlayEffect(const std::string& clip, bool loop) = 0;
    virtual void StopEffects() = 0;
    virtual void PlayMusic(const std::string& track, float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float MusicVolume() const = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
};

class HeadlessAudioOutput final : public AudioOutput {
  public:
    void PlayEffect(const std::string& clip, bool /*loop*/) override { _effects.push_back(clip); }
    void StopEffects() override {}
    void PlayMusic(const std::string& track, float volume) override {
        _track = track;
        _volume = volume;
    }
    void SetMusicVolume(float volume) override { _volume = volume; }
    float MusicVolume() const override { return _volume; }
    void PauseMusic() override { _musicPaused = true; }
    void ResumeMusic() override { _musicPaused = false; }

    const std::vector<std::string>& Effects() const { return _effects; }
    void ClearEffects() { _effects.clear(); }
    const std::string& Track() const { return _track; }
    bool MusicPaused() const { return _musicPaused; }

  private:
    std::vector<std::string> _effects;
    std::string _track;
    float _volume = 1;
    bool _musicPaused = false;
};

}  // namespace Kestrix
