#include "system/sound/sound.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sys {

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The one sound that plays: its samples, where the device has got to, and
// whether it starts again at the end. The device's thread reads it under
// the device lock.
struct Player {
    SDL_AudioDeviceID device = 0;
    std::vector<std::uint8_t> samples;
    std::size_t position = 0;
    bool loop = false;
    bool finished = true;
    std::uint8_t silence = 0;
};

Player& ThePlayer() {
    static Player player;
    return player;
}

void FillAudio(void* data, Uint8* stream, int length) {
    auto* player = static_cast<Player*>(data);
    std::size_t wanted = static_cast<std::size_t>(length);
    while (wanted > 0) {
        if (player->position >= player->samples.size()) {
            if (!player->loop || player->samples.empty()) break;
            player->position = 0;
        }
        const std::size_t n = std::min(wanted, player->samples.size() - player->position);
        std::memcpy(stream, player->samples.data() + player->position, n);
        player->position += n;
        stream += n;
        wanted -= n;
    }
    if (wanted > 0) {
        std::memset(stream, player->silence, wanted);
        player->finished = true;
    }
}

// Audio is started on first use; false when the machine has none.
bool AudioAvailable() {
    if (SDL_WasInit(SDL_INIT_AUDIO) != 0) return true;
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

}  // namespace

bool ParseWaveSound(const void* bytes, std::size_t size, WaveSound* out) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    WaveSound sound;
    bool haveFormat = false;
    for (std::size_t at = 12; at + 8 <= size;) {
        const std::uint8_t* chunk = p + at;
        const std::size_t length = Read32(chunk + 4);
        const std::size_t available = size - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (length < 16 || length > available) return false;
            if (Read16(chunk + 8) != 1) return false;  // PCM only
            sound.channels = Read16(chunk + 10);
            sound.samplesPerSecond = Read32(chunk + 12);
            sound.bitsPerSample = Read16(chunk + 22);
            if (sound.channels < 1 || sound.channels > 2 || sound.samplesPerSecond == 0 ||
                (sound.bitsPerSample != 8 && sound.bitsPerSample != 16)) {
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            sound.samples = chunk + 8;
            sound.sampleBytes = std::min(length, available);
            *out = sound;
            return true;
        }
        if (length > available) return false;
        at += 8 + length + (length & 1);
    }
    return false;
}

int CountWaveOutputDevices() {
    if (!AudioAvailable()) return 0;
    const int count = SDL_GetNumAudioDevices(0);
    return count < 0 ? 0 : count;
}

std::uint32_t GetWaveOutputCapabilities(int) { return 0; }

bool PlayWaveSound(const void* bytes, std::size_t size, bool loop) {
    StopWaveSound();
    WaveSound sound;
    if (!ParseWaveSound(bytes, size, &sound) || CountWaveOutputDevices() == 0) return false;
    Player& player = ThePlayer();
    player.samples.assign(sound.samples, sound.samples + sound.sampleBytes);
    player.position = 0;
    player.loop = loop;
    player.finished = false;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(sound.samplesPerSecond);
    wanted.format = sound.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(sound.channels);
    wanted.samples = 512;
    wanted.callback = FillAudio;
    wanted.userdata = &player;
    SDL_AudioSpec obtained{};
    // SDL converts to what the device takes.
    player.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (player.device == 0) {
        player.finished = true;
        player.samples.clear();
        return false;
    }
    player.silence = obtained.silence;
    SDL_PauseAudioDevice(player.device, 0);
    return true;
}

void StopWaveSound() {
    Player& player = ThePlayer();
    if (player.device != 0) {
        SDL_CloseAudioDevice(player.device);  // waits for the device's thread
        player.device = 0;
    }
    player.finished = true;
    player.samples.clear();
}

bool IsWaveSoundPlaying() {
    Player& player = ThePlayer();
    if (player.device == 0) return false;
    SDL_LockAudioDevice(player.device);
    const bool playing = !player.finished;
    SDL_UnlockAudioDevice(player.device);
    return playing;
}

}  // namespace sys
