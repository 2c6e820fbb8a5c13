#pragma once
// Sound output: an effects player for one-shot clips (they overlap, and stop
// together), extra players ("voices") for effects that loop or are stopped by name,
// and one looping music player with volume, pause and resume. Clips are named by
// their path under the sound folder ("click", "announcer/b12", "announcer/de/b12").
// The headless output plays nothing and remembers what it was asked to play, which
// is what tests and autoplay check.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Singleton.h"

namespace Kestrix {

class AudioOutput : public ProcessWide<AudioOutput> {
  public:
    static constexpr const char* LOG_TAG = "AudioOutput";
    virtual ~AudioOutput() = default;

    // The clip's length in seconds, or a negative value when there is no such clip.
    virtual float ClipLength(const std::string& clip) = 0;
    // Plays the clip once on the effects player.
    virtual void PlayOneShot(const std::string& clip) = 0;
    // Stops everything the effects player is playing.
    virtual void StopOneShots() = 0;
    // Plays the clip on a player of its own; the voice's id, or 0 when nothing plays.
    virtual int PlayVoice(const std::string& clip, bool loop) = 0;
    virtual void StopVoice(int voice) = 0;
    virtual bool VoicePlaying(int voice) const = 0;

    // Starts the track looping at `volume` (from its start, even when it is the
    // current one); false when there is no such track.
    virtual bool PlayMusic(const std::string& track, float volume) = 0;
    virtual void SetMusicVolume(float volume) = 0;
    virtual float MusicVolume() const = 0;
    virtual void PauseMusic() = 0;
    virtual void ResumeMusic() = 0;
};

class HeadlessAudioOutput final : public AudioOutput {
  public:
    // Every clip and track exists and lasts this long, unless declared missing.
    static constexpr float CLIP_LENGTH = 0.5f;

    float ClipLength(const std::string& clip) override {
        if (_missing.contains(clip)) return -1;
        auto it = _lengths.find(clip);
        return it == _lengths.end() ? CLIP_LENGTH : it->second;
    }
    void PlayOneShot(const std::string& clip) override { _effects.push_back(clip); }
    void StopOneShots() override { ++_oneShotStops; }
    int PlayVoice(const std::string& clip, bool /*loop*/) override {
        _effects.push_back(clip);
        _voices.insert(++_lastVoice);
        return _lastVoice;
    }
    void StopVoice(int voice) override { _voices.erase(voice); }
    bool VoicePlaying(int voice) const override { return _voices.contains(voice); }

    bool PlayMusic(const std::string& track, float volume) override {
        if (_missing.contains("music/" + track)) return false;
        _track = track;
        _volume = volume;
        _musicPaused = false;
        return true;
    }
    void SetMusicVolume(float volume) override { _volume = volume; }
    float MusicVolume() const override { return _volume; }
    void PauseMusic() override { _musicPaused = true; }
    void ResumeMusic() override { _musicPaused = false; }

    // Test set-up: a clip (or "music/<track>") that does not exist; a clip's length.
    void SetMissing(const std::string& clip) { _missing.insert(clip); }
    void SetClipLength(const std::string& clip, float seconds) { _lengths[clip] = seconds; }

    const std::vector<std::string>& Effects() const { return _effects; }
    void ClearEffects() { _effects.clear(); }
    const std::string& Track() const { return _track; }
    bool MusicPaused() const { return _musicPaused; }
    size_t PlayingVoices() const { return _voices.size(); }
    int OneShotStops() const { return _oneShotStops; }

  private:
    std::vector<std::string> _effects;
    std::set<std::string> _missing;
    std::map<std::string, float> _lengths;
    std::set<int> _voices;
    int _lastVoice = 0;
    int _oneShotStops = 0;
    std::string _track;
    float _volume = 1;
    bool _musicPaused = false;
};

}  // namespace Kestrix
