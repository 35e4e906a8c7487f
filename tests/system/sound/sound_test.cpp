#include "system/sound/sound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A RIFF WAVE: a fmt chunk of the encoding and format, then the data chunk
// (its length as claimed, the bytes as given).
std::vector<std::uint8_t> Wave(std::uint16_t encoding, std::uint16_t channels, std::uint16_t bits,
                               const std::string& samples, std::uint32_t claimed) {
    std::vector<std::uint8_t> bytes;
    auto put = [&](const void* p, std::size_t n) {
        bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    auto put32 = [&](std::uint32_t v) { put(&v, 4); };
    auto put16 = [&](std::uint16_t v) { put(&v, 2); };
    put("RIFF", 4);
    put32(static_cast<std::uint32_t>(36 + samples.size()));
    put("WAVE", 4);
    put("fmt ", 4);
    put32(16);
    put16(encoding);
    put16(channels);
    put32(11025);
    put32(11025u * channels * bits / 8);
    put16(static_cast<std::uint16_t>(channels * bits / 8));
    put16(bits);
    put("data", 4);
    put32(claimed);
    put(samples.data(), samples.size());
    return bytes;
}

TEST(WaveSound, PcmWavesAreReadAndOthersRefused) {
    const std::string samples(100, '\x80');
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
        std::size_t sampleBytes;
    };
    std::vector<Case> cases = {
        {"8-bit mono", Wave(1, 1, 8, samples, 100), true, 100},
        {"16-bit stereo", Wave(1, 2, 16, samples, 100), true, 100},
        {"data claiming more than is there", Wave(1, 1, 8, samples, 5000), true, 100},
        {"compressed", Wave(2, 1, 8, samples, 100), false, 0},
        {"24-bit", Wave(1, 1, 24, samples, 100), false, 0},
        {"no channels", Wave(1, 0, 8, samples, 100), false, 0},
    };
    auto notRiff = Wave(1, 1, 8, samples, 100);
    std::memcpy(notRiff.data(), "RIFX", 4);
    cases.push_back({"not RIFF", notRiff, false, 0});
    auto cut = Wave(1, 1, 8, samples, 100);
    cut.resize(30);  // inside the fmt chunk
    cases.push_back({"cut in its format", cut, false, 0});
    for (const Case& c : cases) {
        sys::WaveSound sound;
        EXPECT_EQ(sys::ParseWaveSound(c.bytes.data(), c.bytes.size(), &sound), c.read) << c.name;
        if (c.read) {
            EXPECT_EQ(sound.sampleBytes, c.sampleBytes) << c.name;
        }
    }
    EXPECT_FALSE(sys::ParseWaveSound(nullptr, 0, nullptr));
}

// Audio through SDL's silent driver, or through none at all.
void UseAudioDriver(const char* driver) {
    sys::StopWaveSound();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    setenv("SDL_AUDIODRIVER", driver, 1);
}

TEST(WaveSound, ALoopingSoundPlaysUntilStopped) {
    UseAudioDriver("dummy");
    ASSERT_GT(sys::CountWaveOutputDevices(), 0);
    const auto wave = Wave(1, 1, 8, std::string(2000, '\x90'), 2000);
    ASSERT_TRUE(sys::PlayWaveSound(wave.data(), wave.size(), true));
    EXPECT_TRUE(sys::IsWaveSoundPlaying());
    sys::StopWaveSound();
    EXPECT_FALSE(sys::IsWaveSoundPlaying());
    const std::string garbage = "not a sound at all";
    EXPECT_FALSE(sys::PlayWaveSound(garbage.data(), garbage.size(), false));
    EXPECT_FALSE(sys::IsWaveSoundPlaying());
    UseAudioDriver("");
}

TEST(WaveSound, WithoutAudioOutputNothingPlaysAndNothingFails) {
    UseAudioDriver("no-such-driver");
    EXPECT_EQ(sys::CountWaveOutputDevices(), 0);
    const auto wave = Wave(1, 1, 8, std::string(200, '\x90'), 200);
    EXPECT_FALSE(sys::PlayWaveSound(wave.data(), wave.size(), true));
    EXPECT_FALSE(sys::IsWaveSoundPlaying());
    sys::StopWaveSound();
    UseAudioDriver("");
}

}  // namespace
