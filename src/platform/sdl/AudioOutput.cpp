/*
 * Plays sound effects, voices and music through SDL_mixer, and does without sound when no device
 * opens. Effects and voices both fetch their clip from one cache, which loads a file on first use,
 * remembers failures and lets go of the clips played longest ago once it is over budget. One-shots
 * may cut off the oldest one-shot when their channels are full, whereas a voice is refused; voices
 * get numbers of their own because channels are reused. Music bypasses the cache and holds one
 * track at a time. Clip lengths are read straight from the files, so they are available without a
 * device.
 */
#include "platform/sdl/AudioOutput.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "platform/Log.h"

namespace Kestrix {
namespace {

// The mix: every sound of the game is mono, none above 44.1 kHz. Clips are kept in
// this format (SDL converts the mix for the device), so a clip takes twice its
// samples' count in bytes.
constexpr int FREQUENCY = 44100;

// SDL_mixer converts a clip to the mix's format in a buffer several times the
// converted size (room for the conversion's steps) and keeps all of it: give the
// rest back. Its buffer comes from SDL_malloc and goes back through SDL_free.
void FitBuffer(Mix_Chunk& chunk) {
    // Only a buffer that the chunk owns may be resized. If the resize fails, the old buffer is
    // still valid and is kept.
    if (!chunk.allocated || !chunk.abuf || chunk.alen == 0) return;
    if (auto* fitted = static_cast<Uint8*>(SDL_realloc(chunk.abuf, chunk.alen)))
        chunk.abuf = fitted;
}

int MixVolume(float volume) {
    // Adding 0.5 rounds to the nearest step: with a maximum of 128, a volume of 0.7 gives 90.1 and
    // so 90. Values outside 0 to 1 are clamped first.
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

bool IsSafeClipName(const std::string& name) {
    // A leading slash is refused because joining an absolute path to the sound folder would
    // discard the folder. Subfolders such as "announcer/b12" pass.
    return !name.empty() && name.find("..") == std::string::npos && name.front() != '/';
}

constexpr int ONE_SHOT_GROUP = 1;
constexpr int VOICE_GROUP = 2;

uint32_t Le32(const unsigned char* p) {
    // Lowest byte first: 44 AC 00 00 in hex gives 44100. The top byte is made unsigned before its
    // shift, which could otherwise reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Seconds of PCM sound in a RIFF/WAVE file: data bytes / bytes per second. Negative
// when the file is missing or is not such a file; at most 64 chunks are looked at.
float WavSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[12];
    if (!in.read(reinterpret_cast<char*>(header), 12) ||
        std::string(reinterpret_cast<char*>(header), 4) != "RIFF" ||
        std::string(reinterpret_cast<char*>(header) + 8, 4) != "WAVE")
        return -1;
    uint32_t byteRate = 0;
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char head[8];
        if (!in.read(reinterpret_cast<char*>(head), 8)) return -1;
        const std::string id(reinterpret_cast<char*>(head), 4);
        const uint32_t size = Le32(head + 4);
        if (id == "fmt " && size >= 16) {
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), 16)) return -1;
            byteRate = Le32(fmt + 8);
            // Skips what is left of the format chunk; chunks are padded to an even length. A size
            // of 18 skips 2 more bytes, a size of 17 skips 1 and the padding byte.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (id == "data") {
            // The sound data itself is not read: 176400 bytes at 88200 bytes per second give 2
            // seconds. Data that comes before any format chunk has no rate and counts as a
            // failure.
            return byteRate > 0 ? static_cast<float>(size) / static_cast<float>(byteRate) : -1;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
    return -1;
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
    // Channels 0 to 15 form the one-shot group and 16 to 23 the voice group, so effects can't take
    // a voice's channel.
    Mix_AllocateChannels(ONE_SHOT_CHANNELS + VOICE_CHANNELS);
    Mix_GroupChannels(0, ONE_SHOT_CHANNELS - 1, ONE_SHOT_GROUP);
    Mix_GroupChannels(ONE_SHOT_CHANNELS, ONE_SHOT_CHANNELS + VOICE_CHANNELS - 1, VOICE_GROUP);
    if (!std::filesystem::exists(_dir / "announcer")) {
        Log::Tagged(LogLevel::Warning, LOG_TAG,
                    "No announcer calls under " + _dir.string() +
                        " (espeak-ng was missing at build time): the announcer is silent");
    }
}

SdlAudioOutput::~SdlAudioOutput() {
    if (!_open) return;
    // Playback is halted before the music and clips are freed, and both are freed while the mixer
    // is still open.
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
    // The insert succeeds only the first time, which limits the log to one line for each name.
    if (_reported.insert(what).second)
        Log::Tagged(LogLevel::Warning, LOG_TAG, "Sound not found " + what);
}

Mix_Chunk* SdlAudioOutput::Clip(const std::string& clip) {
    auto it = _clips.find(clip);
    if (it != _clips.end()) {
        // Marks the clip as just used, which is what protects it from being let go early. The
        // counter gives an order of plays, not a time.
        it->second.lastPlayed = ++_plays;
        return it->second.chunk;
    }
    Mix_Chunk* chunk = nullptr;
    if (IsSafeClipName(clip)) {
        const std::filesystem::path file = _dir / (clip + ".wav");
        chunk = std::filesystem::exists(file) ? Mix_LoadWAV(file.c_str()) : nullptr;
    }
    if (!chunk) NotFound("sounds/" + clip);
    // A failed load is stored too, as null, so later plays don't go back to the disk.
    _clips.emplace(clip, Loaded{chunk, ++_plays});
    if (chunk) {
        FitBuffer(*chunk);
        _clipBytes += chunk->alen;
        // The new clip is passed along because it isn't playing yet and could otherwise be chosen
        // for removal before the caller starts it.
        KeepWithinBudget(chunk);
    }
    return chunk;
}

bool SdlAudioOutput::Playing(const Mix_Chunk* chunk) const {
    for (int channel = 0; channel < ONE_SHOT_CHANNELS + VOICE_CHANNELS; ++channel) {
        // A channel keeps its last chunk pointer after the sound ends, so the pointer counts only
        // while the channel is playing.
        if (Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) return true;
    }
    return false;
}

void SdlAudioOutput::KeepWithinBudget(const Mix_Chunk* keep) {
    // Each round frees the least recently played clip that can go, until the total fits. In 16-bit
    // mono at 44100 Hz a second takes 88200 bytes, so the 12 MB hold about 142 seconds. Entries
    // for missing clips have no memory to give back and stay.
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

float SdlAudioOutput::ClipLength(const std::string& clip) {
    auto it = _lengths.find(clip);
    if (it != _lengths.end()) return it->second;
    const float seconds = IsSafeClipName(clip) ? WavSeconds(_dir / (clip + ".wav")) : -1.0f;
    // Failures are cached as well, so a file is opened at most once for its length.
    return _lengths.emplace(clip, seconds).first->second;
}

void SdlAudioOutput::PlayOneShot(const std::string& clip) {
    if (!_open) return;
    Mix_Chunk* chunk = Clip(clip);
    if (!chunk) return;
    int channel = Mix_GroupAvailable(ONE_SHOT_GROUP);
    // With all 16 channels busy, the one-shot that started longest ago is replaced.
    if (channel < 0) channel = Mix_GroupOldest(ONE_SHOT_GROUP);
    if (channel >= 0) Mix_PlayChannel(channel, chunk, 0);
}

void SdlAudioOutput::StopOneShots() {
    if (_open) Mix_HaltGroup(ONE_SHOT_GROUP);
}

int SdlAudioOutput::PlayVoice(const std::string& clip, bool loop) {
    if (!_open) return 0;
    Mix_Chunk* chunk = Clip(clip);
    if (!chunk) return 0;
    const int channel = Mix_GroupAvailable(VOICE_GROUP);
    // A loop count of -1 repeats until stopped, 0 plays once. Zero as the result means that
    // nothing was started, since voice numbers begin at 1.
    if (channel < 0 || Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return 0;
    // A voice that ended by itself is still in the maps. Its entry has to go when the channel is
    // reused: if voice 3 ended on channel 16 and voice 7 now plays there, stopping 3 must not
    // silence 7.
    if (auto old = _channelVoices.find(channel); old != _channelVoices.end())
        _voiceChannels.erase(old->second);
    _channelVoices[channel] = ++_lastVoice;
    _voiceChannels[_lastVoice] = channel;
    return _lastVoice;
}

void SdlAudioOutput::StopVoice(int voice) {
    auto it = _voiceChannels.find(voice);
    if (it == _voiceChannels.end()) return;
    if (_open) Mix_HaltChannel(it->second);
    _channelVoices.erase(it->second);
    _voiceChannels.erase(it);
}

bool SdlAudioOutput::VoicePlaying(int voice) const {
    auto it = _voiceChannels.find(voice);
    // A finished voice may still have its entry, so the channel itself is asked.
    return _open && it != _voiceChannels.end() && Mix_Playing(it->second) != 0;
}

bool SdlAudioOutput::PlayMusic(const std::string& track, float volume) {
    _volume = volume;
    const std::filesystem::path file = _dir / "music" / (track + ".wav");
    // Without a device the result still tells whether the track could be found.
    if (!_open) return IsSafeClipName(track) && std::filesystem::exists(file);
    Mix_VolumeMusic(MixVolume(volume));
    // Asking for the current track again doesn't restart it; only the volume changes, unless the
    // music had stopped.
    if (track == _track && _music) {
        if (!Mix_PlayingMusic()) Mix_PlayMusic(_music, -1);
        return true;
    }
    Mix_HaltMusic();
    if (_music) Mix_FreeMusic(_music);
    _music = nullptr;
    // Set even if loading fails. The check on the loaded music above then lets the next request
    // try again.
    _track = track;
    if (IsSafeClipName(track) && std::filesystem::exists(file)) _music = Mix_LoadMUS(file.c_str());
    if (!_music) {
        NotFound("music/" + track);
        return false;
    }
    Mix_PlayMusic(_music, -1);
    // A pause outlasts a change of track: the new one is started and held at once, until
    // ResumeMusic.
    if (_paused) Mix_PauseMusic();
    return true;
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
