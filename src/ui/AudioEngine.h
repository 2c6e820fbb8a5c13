#pragma once
// AudioEngine: the game's sound effects, announcer calls and music, played through
// the platform's audio output and governed by the player's switches.
#include <string>

#include "platform/Routine.h"
#include "platform/Singleton.h"

namespace Kestrix {

class AudioEngine : public ProcessWide<AudioEngine> {
  public:
    static constexpr const char* LOG_TAG = "AudioEngine";

    // An effect by cue name ("daub_down", "low_time", ...), when effects are on.
    void PlaySoundEffect(const std::string& sound, bool playOneShot = true, bool loop = false);
    // An announcer call ("b12", "bingo!", "Ready", ...), when the announcer is on.
    void PlayAnnouncer(const std::string& call);
    // Starts `musicName` looping at `volume`, when music is on.
    void PlayMusic(const std::string& musicName, float volume);
    // Moves the music volume to `volume` over `seconds`.
    void FadeMusic(float volume, float seconds);
    void PauseMusic();
    void ResumeMusic();

  private:
    RoutineHandle _fade;
};

}  // namespace Kestrix
