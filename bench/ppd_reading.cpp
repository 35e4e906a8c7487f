// Reading PPD files.
//
// Reading: ReadPpdFileAtPath over a corpus of PPD files (the folder named by
// VENNAR_PPD_CORPUS, else the installed printer packages' files) beside a
// plain in-process read of the same files (open, read the whole file into a
// buffer, close), both in this process, alternated in the same run, with the
// keyword table loaded once before the timing. The counter "ratio" is the
// reader's time over the plain read's; it should stay at most 5.
// Scanning: a second ScanPpdFolders over 200 unchanged files should take at
// most 5 % of the first, which read them all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <strings.h>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/ppd_reader.h"
#include "system/module/module.h"

namespace fs = std::filesystem;

namespace {

bool Ready() {
    static const bool ready = InitResourceManager(sys::GetProgramModulePath().c_str()) > 0;
    return ready;
}

const std::vector<std::string>& Corpus() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        std::vector<std::string> roots;
        if (const char* corpus = std::getenv("VENNAR_PPD_CORPUS")) roots.push_back(corpus);
        else roots = {"/usr/share/ppd", "/usr/share/cups/model", "/usr/share/ghostscript"};
        for (const std::string& root : roots) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
                 it.increment(error))
                if (it->is_regular_file() && strcasecmp(it->path().extension().c_str(), ".ppd") == 0)
                    found.push_back(it->path().string());
        }
        return found;
    }();
    return files;
}

// The whole file into a buffer that is kept between files, as a reader
// that only reads would do; its size, or -1.
std::int64_t ReadWholeFile(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::int64_t total = 0;
    for (;;) {
        if (buffer.size() < static_cast<std::size_t>(total) + 65536) buffer.resize(static_cast<std::size_t>(total) + 65536);
        const ssize_t got = ::read(fd, buffer.data() + total, buffer.size() - static_cast<std::size_t>(total));
        if (got <= 0) break;
        total += got;
    }
    ::close(fd);
    return total;
}

void BM_ReadPpdFiles(benchmark::State& state) {
    if (!Ready() || Corpus().empty()) {
        state.SkipWithError("no resources or no PPD files");
        return;
    }
    Handle keywords = kNoHandle;
    RetainPpdReader();
    // One untimed pass loads the keyword table and brings the files into the
    // page cache for both sides.
    std::vector<char> buffer;
    std::int64_t bytes = 0;
    for (const std::string& file : Corpus()) {
        PpdReadResult result;
        ReadPpdFileAtPath(file, result, &keywords);
        PoolDispose(result.record);
        bytes += std::max<std::int64_t>(0, ReadWholeFile(file, buffer));
    }
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const std::string& file : Corpus()) {
            PpdReadResult result;
            ReadPpdFileAtPath(file, result, &keywords);
            PoolDispose(result.record);
        }
        auto middle = std::chrono::steady_clock::now();
        std::int64_t read = 0;
        for (const std::string& file : Corpus()) read += ReadWholeFile(file, buffer);
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer.data());
        auto end = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(middle - start).count();
        plain += std::chrono::duration<double>(end - middle).count();
    }
    ReleasePpdReader();
    const double n = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(Corpus().size());
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["reader_ms"] = ours / n * 1e3;
    state.counters["read_ms"] = plain / n * 1e3;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Corpus().size()));
}
BENCHMARK(BM_ReadPpdFiles)->Unit(benchmark::kMillisecond);

// The first and the second scan of 200 small files in a system folder of their own.
void BM_RescanUnchangedFolder(benchmark::State& state) {
    if (!Ready()) {
        state.SkipWithError("no resources");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / ("vennar-bench-ppd-" + std::to_string(getpid()));
    fs::create_directories(folder / "system");
    for (int i = 0; i < 200; ++i)
        std::ofstream(folder / "system" / ("p" + std::to_string(i) + ".ppd"))
            << "*PPD-Adobe: \"4.3\"\n*FileVersion: \"1.0\"\n*ModelName: \"Printer " << i
            << "\"\n*PageSize A4/A4: \"a4\"\n*PageRegion A4: \"a4\"\n*ImageableArea A4: \"18 18 577 824\"\n"
               "*PaperDimension A4: \"595 842\"\n";
    double first = 0, second = 0;
    for (auto _ : state) {
        const std::string preferences = (folder / "preferences.rsrc").string();
        fs::remove(preferences);
        CreateResourceFileByName(preferences.c_str());
        std::int16_t reference = 0;
        OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference);
        BeginDescriptionEdit();
        SetPpdFolder(kSystemPpdFolder, (folder / "system").string());
        EndDescriptionEdit(true);
        for (int pass = 0; pass < 2; ++pass) {
            const auto start = std::chrono::steady_clock::now();
            ScanPpdFolders();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            (pass == 0 ? first : second) += seconds;
        }
        CloseResourceFile(reference);
    }
    state.counters["second_share"] = first > 0 ? second / first : 0;
    fs::remove_all(folder);
}
BENCHMARK(BM_RescanUnchangedFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
