// The folder catalogue's update over 20,000 unchanged files of one folder,
// timed in the same run beside find(1) listing the same files with their
// modification times (`find DIR -name '*.dat' -printf '%T@ %f\n'`). The
// counter "ratio" is find's time over the update's: at least 0.5 means the
// update takes no more than twice what the bare listing takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "callbacks/callback_registry.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "plugins/folder_catalogue.h"
#include "plugins/module_table.h"
#include "system/module/module.h"
#include "ui/preferences_store.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kCallback = 250;
constexpr int kFiles = 20000;

std::uint32_t FileUngrouped(void* record) {
    auto* request = static_cast<FolderDbRequest*>(record);
    if (request->kind == kFolderDbNewFile) request->answer = kFolderDbFileUngrouped;
    return 0;
}

double RunFind(const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "find '" + folder.string() + "' -name '*.dat' -printf '%T@ %f\\n'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    char line[256];
    std::size_t lines = 0;
    while (fgets(line, sizeof line, pipe)) ++lines;
    pclose(pipe);
    benchmark::DoNotOptimize(lines);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_UpdateUnchangedFolder(benchmark::State& state) {
    if (InitResourceManager(sys::GetProgramModulePath().c_str()) <= 0 && GetProgramResourceFile() == 0) {
        state.SkipWithError("no resources");
        return;
    }
    const fs::path root = fs::temp_directory_path() / ("vennar-bench-catalogue-" + std::to_string(getpid()));
    fs::create_directories(root / "files");
    for (int i = 0; i < kFiles; ++i) std::ofstream(root / "files" / ("file" + std::to_string(i) + ".dat")) << i;
    const std::string preferences = (root / "preferences.rsrc").string();
    CreateResourceFileByName(preferences.c_str());
    std::int16_t reference = 0;
    OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference);
    GetPreferencesFileState().reference = reference;
    CreateModuleTable(1);
    SetCurrentModuleIndex(0);
    std::uint16_t tag = 0;
    RegisterCallback(kCallback, &FileUngrouped, kSubscriptionActive, 100, &tag);

    const Handle db = FolderDbCreate(0x48434E42, kCallback, 0);
    const std::uint16_t folder = FolderDbAddFolder(db);
    FolderDbSetFolderInfo(db, folder, kFolderKindAbsolute, (root / "files").c_str());
    FolderDbAddFileType(db, ".dat");
    if (!FolderDbUpdate(db)) state.SkipWithError("the first update failed");

    double ours = 0, find = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(FolderDbUpdate(db));
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        find += RunFind(root / "files");
    }
    std::int32_t items = 0;
    for (std::uint16_t i = FolderDbGetFirstUngroupedItem(db); i != 0; i = FolderDbGetNextItem(db, i)) ++items;
    const double n = static_cast<double>(state.iterations());
    state.counters["items"] = items;
    state.counters["update_ms"] = ours / n * 1e3;
    state.counters["find_ms"] = find / n * 1e3;
    state.counters["ratio"] = ours > 0 ? find / ours : 0;

    FolderDbClose(db, 0);
    DisposeFolderCatalogue();
    DisposeModuleTable();
    GetPreferencesFileState().reference = 0;
    CloseResourceFile(reference);
    fs::remove_all(root);
}
BENCHMARK(BM_UpdateUnchangedFolder)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
