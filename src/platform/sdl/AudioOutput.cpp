#include "platform/sdl/AudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/Log.h"

namespace Kestrix {
namespace {

// The mix: every sound of the game is mono, none above 44.1 kHz. Clips are kept in
// this format (SDL converts the mix for the device), so a clip takes twice its
// samples' count in bytes.
constexpr int FREQUENCY = 44100;

int MixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

bool IsSafeClipName(const std::string& name) {
    return !name.empty() && name.find("..") == std::string::npos && name.front() != '/';
}

// SDL_mixer converts a clip to the mix's format in a buffer several times the
// converted size (room for the conversion's steps) and keeps all of it: give the
// rest back. Its buffer comes from SDL_malloc and goes back through SDL_free.
void FitBuffer(Mix_Chunk& chunk) {
    if (!chunk.allocated || !chunk.abuf || chunk.alen == 0) return;
    if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk.abuf, chunk.alen)))
        chunk.abuf = fitted;
}

}  // namespace

SdlAudioOutput::SdlAudioOutput(std::filesystem::path soundDir) : _dir(std::move(soundDir)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudioDevice(FREQUENCY, AUDIO_S16SYS, 1, 1024, nullptr, 0) != 0) {
        Log::Tagged(LogLevel::Warning, LOG_TAG,
                    std::string("No sound device, playing silent: ") + SDL_GetError());
        return;
    }
    _open = true;
    Mix_AllocateChannels(CHANNELS);
    if (!std::filesystem::exists(_dir / "announcer")) {
        Log::Tagged(LogLevel::Warning, LOG_TAG,
                    "No announcer calls under " + _dir.string() +
                        " (espeak-ng was missing at build time): the announcer is silent");
    }
}

SdlAudioOutput::~SdlAudioOutput() {
    if (!_open) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (_music) Mix_FreeMusic(_music);
    for (auto& [name, loaded] : _clips) {
        if (loaded.chunk) Mix_FreeChunk(loaded.chunk);
    }
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::NotFound(const std::string& what) {
    if (_reported.insert(what).second)
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Sound not found " + what);
}

Mix_Chunk* SdlAudioOutput::Clip(const std::string& clip) {
    auto it = _clips.find(clip);
    if (it != _clips.end()) {
        it->second.lastPlayed = ++_plays;
        return it->second.chunk;
    }
    Mix_Chunk* chunk = nullptr;
    if (IsSafeClipName(clip)) {
        const std::filesystem::path file = _dir / (clip + ".wav");
        chunk = std::filesystem::exists(file) ? Mix_LoadWAV(file.c_str()) : nullptr;
    }
    if (!chunk) NotFound("sounds/" + clip);
    if (chunk) FitBuffer(*chunk);
    _clips.emplace(clip, Loaded{chunk, ++_plays});
    if (chunk) {
        _clipBytes += chunk->alen;
        KeepWithinBudget(chunk);
    }
    return chunk;
}

bool SdlAudioOutput::Playing(const Mix_Chunk* chunk) const {
    for (int channel = 0; channel < CHANNELS; ++channel) {
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) return true;
    }
    return false;
}

void SdlAudioOutput::KeepWithinBudget(const Mix_Chunk* keep) {
    while (_clipBytes > CLIP_BUDGET_BYTES) {
        auto oldest = _clips.end();
        for (auto it = _clips.begin(); it != _clips.end(); ++it) {
            const Mix_Chunk* chunk = it->second.chunk;
            if (!chunk || chunk == keep || Playing(chunk)) continue;
            if (oldest == _clips.end() || it->second.lastPlayed < oldest->second.lastPlayed)
                oldest = it;
        }
        if (oldest == _clips.end()) return;  // all playing: over budget until they end
        _clipBytes -= oldest->second.chunk->alen;
        Mix_FreeChunk(oldest->second.chunk);
        _clips.erase(oldest);
    }
}

void SdlAudioOutput::PlayEffect(const std::string& clip, bool loop) {
    if (!_open) return;
    if (Mix_Chunk* chunk = Clip(clip)) Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
}

void SdlAudioOutput::StopEffects() {
    if (_open) Mix_HaltChannel(-1);
}

void SdlAudioOutput::PlayMusic(const std::string& track, float volume) {
    _volume = volume;
    if (!_open) return;
    Mix_VolumeMusic(MixVolume(volume));
    if (track == _track && _music) {
        if (!Mix_PlayingMusic()) Mix_PlayMusic(_music, -1);
        return;
    }
    Mix_HaltMusic();
    if (_music) Mix_FreeMusic(_music);
    _music = nullptr;
    _track = track;
    const std::filesystem::path file = _dir / "music" / (track + ".wav");
    if (IsSafeClipName(track) && std::filesystem::exists(file)) _music = Mix_LoadMUS(file.c_str());
    if (!_music) {
        NotFound("music/" + track);
        return;
    }
    Mix_PlayMusic(_music, -1);
    if (_paused) Mix_PauseMusic();
}

void SdlAudioOutput::SetMusicVolume(float volume) {
    _volume = volume;
    if (_open) Mix_VolumeMusic(MixVolume(volume));
}

void SdlAudioOutput::PauseMusic() {
    _paused = true;
    if (_open) Mix_PauseMusic();
}

void SdlAudioOutput::ResumeMusic() {
    _paused = false;
    if (_open) Mix_ResumeMusic();
}

}  // namespace Kestrix
