// Sound output: a RIFF WAVE sound held in memory played through the
// machine's audio output, looping or once, without waiting for it. A
// machine without audio output has no wave device; playing then does
// nothing and says so, and nothing else fails.
//
// Used by the shredding animation of deleted items.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

// A PCM wave: its format and where its samples lie in the bytes given.
struct WaveSound {
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
};

// Reads a RIFF WAVE of PCM samples; false when the bytes are not one, or
// one of another encoding. A data chunk that claims more than the bytes
// hold is cut to what is there.
bool ParseWaveSound(const void* bytes, std::size_t size, WaveSound* out);

// The number of wave output devices (0 without audio output).
int CountWaveOutputDevices();
// Capability bit of a device that plays synchronously only.
constexpr std::uint32_t kWaveCapsSynchronous = 0x10;
std::uint32_t GetWaveOutputCapabilities(int device);

// Starts playing a copy of the sound on device 0, stopping any sound that
// plays; false when there is no device or the bytes are not a wave.
bool PlayWaveSound(const void* bytes, std::size_t size, bool loop);
void StopWaveSound();
// True while a sound plays (a looping sound until stopped).
bool IsWaveSoundPlaying();

}  // namespace sys
