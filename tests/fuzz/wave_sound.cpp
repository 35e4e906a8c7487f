// Wave sounds from outside (the sound resources and files a user puts in
// their place): the RIFF reader must refuse what it cannot play and never
// point past the bytes it was given.
#include <cstddef>
#include <cstdint>

#include "system/sound/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sys::WaveSound wave;
    if (!sys::ParseWaveSound(data, size, &wave)) return 0;
    if (wave.sampleBytes && (wave.samples < data || wave.sampleBytes > size ||
                             size_t(wave.samples - data) > size - wave.sampleBytes))
        __builtin_trap();
    // Touch every sample, as the mixer would.
    volatile std::uint8_t sum = 0;
    for (size_t i = 0; i < wave.sampleBytes; ++i) sum = static_cast<std::uint8_t>(sum + wave.samples[i]);
    (void)sum;
    return 0;
}
