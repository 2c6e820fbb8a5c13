#include "ui/AudioEngine.h"

#include <algorithm>

#include "platform/Audio.h"
#include "platform/FrameLoop.h"
#include "profile/Preferences.h"

namespace Kestrix {
namespace {

Routine FadeVolume(float target, float seconds) {
    AudioOutput* out = AudioOutput::TryInstance();
    if (!out) co_return;
    const float start = out->MusicVolume();
    float elapsed = 0;
    while (elapsed < seconds) {
        co_await NextFrame();
        FrameLoop* loop = FrameLoop::TryInstance();
        out = AudioOutput::TryInstance();
        if (!loop || !out) co_return;
        elapsed += loop->LastFrameTime();
        const float t = seconds > 0 ? std::min(1.0f, elapsed / seconds) : 1.0f;
        out->SetMusicVolume(start + (target - start) * t);
    }
    if (out) out->SetMusicVolume(target);
}

}  // namespace

void AudioEngine::PlaySoundEffect(const std::string& sound, bool /*playOneShot*/, bool loop) {
    if (!Preferences::GetPref("effectsEnabled")) return;
    if (AudioOutput* out = AudioOutput::TryInstance()) out->PlayEffect(sound, loop);
}

void AudioEngine::PlayAnnouncer(const std::string& call) {
    if (!Preferences::GetPref("AnnouncerEnabled")) return;
    if (AudioOutput* out = AudioOutput::TryInstance()) out->PlayEffect("announcer/" + call, false);
}

void AudioEngine::PlayMusic(const std::string& musicName, float volume) {
    if (!Preferences::GetPref("musicEnabled")) return;
    if (AudioOutput* out = AudioOutput::TryInstance()) out->PlayMusic(musicName, volume);
}

void AudioEngine::FadeMusic(float volume, float seconds) {
    _fade.Stop();
    if (FrameLoop* loop = FrameLoop::TryInstance())
        _fade = loop->Start(FadeVolume(volume, seconds));
}

void AudioEngine::PauseMusic() {
    if (AudioOutput* out = AudioOutput::TryInstance()) out->PauseMusic();
}

void AudioEngine::ResumeMusic() {
    if (AudioOutput* out = AudioOutput::TryInstance()) out->ResumeMusic();
}

}  // namespace Kestrix
