// Model purging and tables, each beside a baseline in the same run:
// PurgeMemory of 64 MB of picture data (each 1 MB picture written to the
// scratch file and its memory freed) against writing the same 64 x 1 MB,
// from 64 buffers of their own, through the file layer to a new temporary
// file (target: at most 1.5 times), and CreateTable of 30 x 30 cells
// against DuplicateItemRecord of 900 boxes (at most 2 times). The ratios
// are reported as counters.
// The purge is timed in this thread's processor time, which holds the
// kernel's work for the writes and the freeing but not the waits of a busy
// machine's disk or other processes; the counter is the median purge over
// the median write of ten rounds, so that one slow round (the first
// extension of a file, a writeback stall) does not decide it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench_program.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/memory_purge.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/table_grid.h"
#include "pictures/picture_box.h"
#include "platform/file_manager.h"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
constexpr int kPictures = 64;
constexpr std::int32_t kPictureBytes = 1 << 20;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

SpreadRecord* Setup() {
    static bool done = false;
    if (!done) {
        bench::MakeRunFolder("vennar-bench-purge");
        InitDocumentTable();
        CreateScratchFiles();
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        ApplyDocumentSetup(true, "Bench", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1);
        done = true;
    }
    return GetSpreadByIndex(1);
}

ItemRecord* AddItem(SpreadRecord* spread, std::uint8_t kind, FixedRect rect) {
    ItemRecord* item = AllocItemRecord(kind, true);
    item->kind = kind;
    item->shape = kShapeRectangle;
    item->geometry.box = rect;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, spread);
    return item;
}

void PurgeAgainstFileWrites(benchmark::State& state) {
    SpreadRecord* spread = Setup();
    std::vector<std::uint8_t> bytes(kPictureBytes);
    for (std::size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<std::uint8_t>(i * 31);
    std::vector<PictureBoxRecord*> boxes;
    for (int i = 0; i <= kPictures; i++) {
        auto* box = AsPictureBox(AddItem(spread, kItemPictureBox, {Pt(72), Pt(72), Pt(100), Pt(100)}));
        CopyBytesToNewHandle(bytes.data(), &box->content, i < kPictures ? kPictureBytes : 16);
        MarkPictureRecentlyUsed(box);  // the last, small one is the recent data and stays
        boxes.push_back(box);
    }
    // The baseline writes bytes of their own for each picture, as the purge
    // does: one megabyte written 64 times would stay in the processor's cache.
    std::vector<std::vector<std::uint8_t>> copies(kPictures, bytes);
    const std::string path = std::string(std::getenv("TMPDIR")) + "/baseline";
    std::vector<double> purges, writes;
    auto purgeSide = [&] {
        const double start = bench::ThreadSeconds();
        const std::int32_t freed = PurgeMemory(kPictures * (kPictureBytes + 8) - 4096);
        purges.push_back(bench::ThreadSeconds() - start);
        if (freed < kPictures * kPictureBytes) {
            state.SkipWithError("the pictures were not purged");
            return false;
        }
        return true;
    };
    auto writeSide = [&] {
        CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0);
        const std::uint32_t flags = SetFileCreateFlags(kCreateTemporary | kCreateDeleteOnClose);
        std::int16_t file = 0;
        const FileError opened = OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionExclusive, &file);
        SetFileCreateFlags(flags);
        if (opened != kFileOk) {
            state.SkipWithError("the baseline file cannot be made");
            return false;
        }
        bool written = true;
        const double start = bench::ThreadSeconds();
        for (int i = 0; i < kPictures && written; i++) {
            std::int32_t count = kPictureBytes;
            written = WriteToFile(file, &count, copies[static_cast<std::size_t>(i)].data()) == kFileOk &&
                      count == kPictureBytes;
        }
        writes.push_back(bench::ThreadSeconds() - start);
        CloseFileReference(file);
        if (!written) state.SkipWithError("the baseline write failed");
        return written;
    };
    bool purgeFirst = true;
    for (auto _ : state) {
        // The sides take turns at going first, so that neither always
        // finds the memory and the file system as the other left them.
        const bool done = purgeFirst ? purgeSide() && writeSide() : writeSide() && purgeSide();
        if (!done) break;
        purgeFirst = !purgeFirst;

        state.PauseTiming();
        for (PictureBoxRecord* box : boxes) {
            LoadPictureData(box, 0);
            FreeItemDiskCopy(box, kItemPictureData);
        }
        MarkPictureRecentlyUsed(boxes.back());
        state.ResumeTiming();
    }
    const double purge = bench::Median(purges), write = bench::Median(writes);
    state.counters["purge_ms"] = purge * 1e3;
    state.counters["write_ms"] = write * 1e3;
    state.counters["purge_over_write"] = write > 0 ? purge / write : 0;
}
BENCHMARK(PurgeAgainstFileWrites)->Unit(benchmark::kMillisecond)->Iterations(10);

void CreateTableAgainstDuplicates(benchmark::State& state) {
    SpreadRecord* spread = Setup();
    double tableTime = 0, copyTime = 0;
    const GridLineLook line{Pt(1), 0, 1, 0};
    for (auto _ : state) {
        ItemRecord* box = AddItem(spread, kItemPlain, {Pt(72), Pt(72), Pt(672), Pt(672)});
        const auto start = Clock::now();
        std::int16_t error = 0;
        GroupRecord* table = CreateTable(box, nullptr, 30, 30, line, line, nullptr, &error);
        tableTime += Seconds(start);
        benchmark::DoNotOptimize(table);

        ItemRecord* model = AddItem(spread, kItemPlain, {Pt(72), Pt(72), Pt(92), Pt(92)});
        std::vector<ItemRecord*> copies;
        const auto copyStart = Clock::now();
        for (int i = 0; i < 900; i++) {
            ItemRecord* copy = nullptr;
            DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, model, &copy);
            RelinkItemAfter(copy, spread);
            copies.push_back(copy);
        }
        copyTime += Seconds(copyStart);

        state.PauseTiming();
        for (ItemRecord* copy : copies) DisposeItem(copy, false);
        DisposeItem(model, false);
        if (table) {
            std::vector<ItemRecord*> members;
            for (std::int16_t m = 0; m < table->memberCount; m++) members.push_back(GetGroupMember(table, m));
            DissolveGroup(table);
            for (ItemRecord* member : members) DisposeItem(member, false);
        }
        state.ResumeTiming();
    }
    state.counters["table_over_copies"] = copyTime > 0 ? tableTime / copyTime : 0;
}
BENCHMARK(CreateTableAgainstDuplicates)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
