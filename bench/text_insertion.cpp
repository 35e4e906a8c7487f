// Story insertion: 1 MB typed one character at a time at random places,
// then read back whole and in small pieces.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "text/story.h"

namespace {

constexpr std::int32_t kMegabyte = 1 << 20;

void BM_InsertOneMegabyteAtRandomPlaces(benchmark::State& state) {
    InitDocumentTable();
    CreateScratchFiles();
    for (auto _ : state) {
        Handle story = NewStory(kClipboardDocumentSlot);
        std::mt19937 random(1);
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t i = 0; i < kMegabyte; i++) {
            const std::int32_t at = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(i + 1));
            InsertStoryChar(story, at, static_cast<std::uint8_t>('a' + i % 26));
        }
        const auto inserted = std::chrono::steady_clock::now();
        std::string text(kMegabyte, '\0');
        benchmark::DoNotOptimize(ReadStoryText(story, 0, kMegabyte, text.data()));
        const auto readWhole = std::chrono::steady_clock::now();
        char piece[16];
        for (std::int32_t i = 0; i < kMegabyte / 16; i++)
            benchmark::DoNotOptimize(ReadStoryText(story, static_cast<std::int32_t>(random() % (kMegabyte - 16)), 16, piece));
        const auto readPieces = std::chrono::steady_clock::now();
        // A character walk, as composition reads the text.
        std::uint32_t sum = 0;
        for (std::int32_t i = 0; i < kMegabyte; i++) {
            std::uint8_t c = 0;
            ReadStoryText(story, i, 1, &c);
            sum += c;
        }
        benchmark::DoNotOptimize(sum);
        const auto walked = std::chrono::steady_clock::now();
        auto ns = [](auto a, auto b) { return std::chrono::duration<double, std::nano>(b - a).count(); };
        state.counters["ns_per_insert"] = ns(start, inserted) / kMegabyte;
        state.counters["ns_per_byte_read_whole"] = ns(inserted, readWhole) / kMegabyte;
        state.counters["ns_per_16_byte_read"] = ns(readWhole, readPieces) / (kMegabyte / 16);
        state.counters["ns_per_walked_character"] = ns(readPieces, walked) / kMegabyte;
        state.counters["pages"] = DerefStory(story)->pageCount;
        DisposeStory(story);
    }
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
}
BENCHMARK(BM_InsertOneMegabyteAtRandomPlaces)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
