// Collect for Output of a saved document with 200 picture files of 1 GB in
// all (VENNAR_BENCH_COLLECT_MB sets another total), beside `cp -p` of the
// same picture files and the document into a folder of its own, in the same
// run. Both sides start with nothing dirty in the page cache and end with
// `sync`, so each pays for its own writing; each is the median of a few
// rounds. The ratio reported is cp's time over the collect's (target at
// least 0.8): the collect adds the report, the picture registration and
// the progress window to the copying.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_program.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_links.h"
#include "platform/four_char_code.h"
#include "print/collect_output.h"
#include "print/collect_report.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 200;
constexpr int kRounds = 3;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::int64_t TotalBytes() {
    const char* megabytes = std::getenv("VENNAR_BENCH_COLLECT_MB");
    const long mb = megabytes && *megabytes ? std::strtol(megabytes, nullptr, 10) : 1024;
    return static_cast<std::int64_t>(mb > 0 ? mb : 1024) * 1024 * 1024;
}

// Picture files of equal size whose bytes differ from file to file.
std::vector<std::string> MakePictureFiles(const fs::path& folder, std::int64_t total) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    const std::int64_t each = total / kPictures;
    std::vector<char> block(1 << 20);
    for (int i = 0; i < kPictures; ++i) {
        const fs::path path = folder / ("picture" + std::to_string(i) + ".tif");
        for (std::size_t b = 0; b < block.size(); ++b) block[b] = static_cast<char>((b * 31 + i * 7) & 0xFF);
        std::ofstream out(path, std::ios::binary);
        for (std::int64_t left = each; left > 0; left -= static_cast<std::int64_t>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
        if (!out) return {};
        paths.push_back(path.string());
    }
    return paths;
}

// One picture box a file on the document's first page, placed and classified
// as a placed picture is.
void AddPictureBoxes(const std::vector<std::string>& paths) {
    DocumentRecord* d = CurrentDocument;
    SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        auto* box = AsPictureBox(item);
        const Fixed top = bench::Pt(36 + static_cast<int>(i % 20) * 30);
        const Fixed left = bench::Pt(36 + static_cast<int>(i / 20) * 50);
        box->geometry.box = {top, left, top + bench::Pt(28), left + bench::Pt(48)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->pictureContentType = 5;
        PictureFileRecordHead head{};
        head.fileType = MakeFourCharCode("TIFF");
        box->pictureRecord = NewPictureFileRecord(head, paths[i].c_str());
        RelinkItemAfter(box, spread);
    }
}

// `cp -p files... folder`, started without a shell.
bool CopyWithCp(const std::vector<std::string>& files, const fs::path& folder) {
    std::vector<std::string> words = {"cp", "-p"};
    words.insert(words.end(), files.begin(), files.end());
    words.push_back(folder.string());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "cp", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void FreshFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
}

void BM_CollectTwoHundredPictures(benchmark::State& state) {
    const std::string run = bench::MakeRunFolder("vennar-bench-collect");
    const std::int16_t slot = run.empty() ? -1 : bench::StartWithNewDocument(false);
    if (slot < 0) {
        state.SkipWithError("no program to start");
        return;
    }
    SetCurrentDocument(slot);
    CreateScratchFiles();
    const fs::path root = run;
    const std::vector<std::string> pictures = MakePictureFiles(root / "job" / "pictures", TotalBytes());
    if (pictures.size() != kPictures) {
        state.SkipWithError("the picture files were not written");
        return;
    }
    AddPictureBoxes(pictures);
    const std::string document = (root / "job" / "bench.zvd").string();
    if (SaveDocumentToPath(document) != 0) {
        state.SkipWithError("the document was not saved");
        return;
    }
    std::vector<std::string> copied = pictures;
    copied.push_back(document);
    std::vector<double> collects, copies;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            const fs::path out = root / "collected";
            FreshFolder(out);
            ::sync();
            auto start = std::chrono::steady_clock::now();
            CollectState() = 0;
            if (CollectIntoFolder((out / "bench.vtg").string(), kCollectReportOptions) != 0) {
                state.SkipWithError("the collect failed");
                return;
            }
            ::sync();
            collects.push_back(Seconds(start));
            if (!fs::exists(out / "picture199.tif") || !fs::exists(out / "bench.zvd")) {
                state.SkipWithError("the collect copied too little");
                return;
            }
            const fs::path copy = root / "copied";
            FreshFolder(copy);
            ::sync();
            start = std::chrono::steady_clock::now();
            if (!CopyWithCp(copied, copy)) {
                state.SkipWithError("cp failed");
                return;
            }
            ::sync();
            copies.push_back(Seconds(start));
        }
    }
    const double collect = bench::Median(collects), cp = bench::Median(copies);
    state.counters["collect_ms"] = collect * 1000;
    state.counters["cp_ms"] = cp * 1000;
    state.counters["cp_vs_collect"] = collect > 0 ? cp / collect : 0;
    state.counters["megabytes"] = static_cast<double>(TotalBytes() / (1024 * 1024));
}
BENCHMARK(BM_CollectTwoHundredPictures)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
