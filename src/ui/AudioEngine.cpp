/*
 * Turns cue names into clip names and passes them to the platform output, refusing every play
 * request until the start signal has set _gameStarted and the matching preference is on. One-shots
 * are not tracked, while other effects get an entry in _audioSources that a delayed call or an
 * explicit stop removes through Release. Music has one current track and one volume:
 * FadeMusicToVolume with a positive duration only records the fade, and Tick carries it out frame
 * by frame. The output is looked up for each call, so a fade keeps advancing even when there is
 * none.
 */
#include "ui/AudioEngine.h"

#include <algorithm>

#include "backend/Global.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "profile/Preferences.h"
#include "ui/Localization.h"

namespace Kestrix {
namespace {

// A fade whose remaining time is below this is over (frame times do not add up
// exactly to the fade's duration).
constexpr float FADE_EPSILON = 1e-5f;

AudioOutput* Output() {
    return AudioOutput::TryInstance();
}

}  // namespace

AudioEngine::AudioEngine() {
    // When IsInstance() is false the engine subscribes to nothing, so _gameStarted stays false and
    // its play calls return early.
    if (!IsInstance()) return;
    _startGame = Global::StartGame().Subscribe([this] { OnStartGame(); });
    if (FrameLoop* loop = FrameLoop::TryInstance())
        _tick = loop->OnTick(FrameLoop::ORDER_SCENE, [this](float dt) { Tick(dt); });
}

AudioEngine::~AudioEngine() {
    // The delayed releases capture a plain `this`, so none may remain pending once the engine is
    // gone.
    for (ExtraPlayer& player : _audioSources) player.release.Cancel();
}

void AudioEngine::OnStartGame() {
    _gameStarted = true;
    PlayMusic(MAIN_MENU_MUSIC, MENU_VOLUME);
}

bool AudioEngine::IsEnabled(const std::string& switchKey) {
    return Preferences::GetPref(switchKey);
}

void AudioEngine::SetEnabled(const std::string& switchKey, bool enabled) {
    // Stored first, because ResumeMusic reads the switch again and would return early on the old
    // value.
    Preferences::SetPref(switchKey, enabled);
    // The other two switches are read at the next play request; sounds already playing are left
    // alone.
    if (switchKey != MUSIC_SWITCH) return;
    if (!enabled) {
        PauseMusic();
    } else if (!_musicPlaying.empty()) {
        ResumeMusic();
    }
}

void AudioEngine::NotFound(const std::string& path) const {
    const std::string line = std::string("[") + LOG_TAG + "] Sound not found " + path;
    // The line is both key and message, so each missing path is reported once, not at every play.
    Log::Once(LogLevel::Warning, line, line);
}

void AudioEngine::PlaySoundEffect(const std::string& sound, bool playOneShot, bool loop) {
    if (!_gameStarted || !IsEnabled(EFFECTS_SWITCH)) return;
    AudioOutput* out = Output();
    if (!out) return;
    const float length = out->ClipLength(sound);
    // A negative length is how the output reports a clip it does not have.
    if (length < 0) {
        NotFound("sounds/" + sound);
        return;
    }
    if (playOneShot) {
        out->PlayOneShot(sound);
        return;
    }
    const int voice = out->PlayVoice(sound, loop);
    if (voice == 0) return;
    ExtraPlayer player{sound, voice, loop, {}};
    if (FrameLoop* frames = FrameLoop::TryInstance()) {
        // The callback looks the player up by voice, since entries move or vanish as others are
        // added and released. A looping voice that still plays at this point is kept, and from
        // then on only StopSoundEffect ends it.
        player.release = frames->Delay(length, [this, voice] {
            auto it = std::find_if(_audioSources.begin(), _audioSources.end(),
                                   [voice](const ExtraPlayer& p) { return p.voice == voice; });
            if (it == _audioSources.end()) return;
            AudioOutput* output = Output();
            if (it->loop && output && output->VoicePlaying(voice)) return;
            Release(voice);
        });
    }
    _audioSources.push_back(std::move(player));
}

void AudioEngine::Release(int voice) {
    auto it = std::find_if(_audioSources.begin(), _audioSources.end(),
                           [voice](const ExtraPlayer& p) { return p.voice == voice; });
    if (it == _audioSources.end()) return;
    it->release.Cancel();
    if (AudioOutput* out = Output()) out->StopVoice(voice);
    _audioSources.erase(it);
}

void AudioEngine::StopSoundEffect(const std::string& sound) {
    if (!_gameStarted) return;
    // Release erases from _audioSources, which would invalidate the loop above it, so the voices
    // are collected first.
    std::vector<int> voices;
    for (const ExtraPlayer& player : _audioSources) {
        if (player.clip == sound) voices.push_back(player.voice);
    }
    for (int voice : voices) Release(voice);
}

void AudioEngine::StopOneShotSoundEffect() {
    if (AudioOutput* out = Output()) out->StopOneShots();
}

std::string AudioEngine::AnnouncerClip(const std::string& sound) const {
    AudioOutput* out = Output();
    if (!out) return "";
    const Localization* localization = Localization::TryInstance();
    const std::string language =
        localization ? localization->LanguageCode() : Localization::DEFAULT_LANGUAGE;
    // Default-language recordings sit directly under announcer/, others in a folder named after
    // the language code.
    if (language != Localization::DEFAULT_LANGUAGE) {
        const std::string own = "announcer/" + language + "/" + sound;
        if (out->ClipLength(own) >= 0) return own;
    }
    const std::string english = "announcer/" + sound;
    return out->ClipLength(english) >= 0 ? english : "";
}

void AudioEngine::PlayAnnouncer(const std::string& sound) {
    if (!_gameStarted || !IsEnabled(ANNOUNCER_SWITCH)) return;
    AudioOutput* out = Output();
    if (!out) return;
    const std::string clip = AnnouncerClip(sound);
    if (clip.empty()) {
        NotFound("sounds/announcer/" + sound);
        return;
    }
    out->PlayOneShot(clip);
}

std::string AudioEngine::BallCallName(int ballNumber) {
    static const char* PREFIXES[] = {"b", "i", "n", "g", "o"};
    // Each column covers 15 numbers: ball 7 gives 6 / 15 = 0, "b7", and ball 75 gives 74 / 15 = 4,
    // "o75". The clamp keeps the index inside the table for a number out of range.
    const int column = std::clamp((ballNumber - 1) / 15, 0, 4);
    return PREFIXES[column] + std::to_string(ballNumber);
}

std::string AudioEngine::BingoCallName(int bingosAtOnce) {
    static const char* CALLS[] = {"bingo!", "double bingo!", "triple bingo!", "blackout!"};
    // A count below 1 reads as a single bingo, and 4 or more as a blackout.
    return CALLS[std::clamp(bingosAtOnce, 1, 4) - 1];
}

void AudioEngine::PlayBallCall(int ballNumber) {
    PlayAnnouncer(BallCallName(ballNumber));
}

float AudioEngine::GetAnnouncerSoundLength(const std::string& sound) {
    // The output is checked here because AnnouncerClip also returns an empty name without one,
    // which would be logged as a missing sound. The announcer switch is not consulted, so a muted
    // call still has its length.
    if (!_gameStarted || !Output()) return 0;
    const std::string clip = AnnouncerClip(sound);
    if (clip.empty()) {
        NotFound("sounds/announcer/" + sound);
        return 0;
    }
    return Output()->ClipLength(clip);
}

void AudioEngine::PlayMusic(const std::string& musicName, float volume) {
    if (!_gameStarted || !IsEnabled(MUSIC_SWITCH)) return;
    AudioOutput* out = Output();
    if (!out) return;
    const std::string asset = "music/" + musicName;
    if (asset == _musicPlaying) {
        out->ResumeMusic();
        return;
    }
    _musicPlaying = asset;
    // A new track starts at the current volume, 0 on a fresh engine, so the menu music fades in to
    // 0.5 over half a second.
    if (!out->PlayMusic(musicName, _musicVolume)) {
        NotFound(musicName);
        return;
    }
    if (_musicVolume != volume) FadeMusicToVolume(volume, FADE_SECONDS);
}

void AudioEngine::PauseMusic() {
    if (AudioOutput* out = Output()) out->PauseMusic();
}

void AudioEngine::ResumeMusic() {
    if (!_gameStarted || !IsEnabled(MUSIC_SWITCH)) return;
    if (AudioOutput* out = Output()) out->ResumeMusic();
}

void AudioEngine::FadeMusicToVolume(float volume, float duration) {
    _musicFadeTarget = volume;
    // Handled apart so that Tick never divides by a zero duration.
    if (duration <= 0) {
        _musicFadeRemainingTime = 0;
        _musicVolume = volume;
        if (AudioOutput* out = Output()) out->SetMusicVolume(volume);
        return;
    }
    _musicFadeRemainingTime = duration;
    _musicFadeDuration = duration;
    // Measured from the volume reached so far, so a fade that replaces a running one continues
    // without a jump.
    _musicDeltaVolume = volume - _musicVolume;
}

void AudioEngine::Tick(float frameTime) {
    if (_musicFadeRemainingTime <= 0 || frameTime <= 0) return;
    // The last frame counts only for the time left: with 0.02 s remaining, a 0.1 s frame moves the
    // volume by 0.02 s worth.
    const float step = std::min(frameTime, _musicFadeRemainingTime);
    _musicFadeRemainingTime = std::max(_musicFadeRemainingTime - frameTime, 0.0f);
    _musicVolume += _musicDeltaVolume * step / _musicFadeDuration;
    if (_musicFadeRemainingTime < FADE_EPSILON) {
        _musicFadeRemainingTime = 0;
        // Landing on the stored target removes the rounding error summed up over the frames.
        _musicVolume = _musicFadeTarget;
    }
    if (AudioOutput* out = Output()) out->SetMusicVolume(_musicVolume);
}

}  // namespace Kestrix
