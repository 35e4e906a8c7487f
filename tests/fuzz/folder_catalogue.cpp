// Arbitrary bytes as a stored folder database (an FLDB resource of the
// preferences file): the catalogue is built over it, the database opened
// when it is sound, every list walked and read, an update run (over no
// folder on disk) with a client that answers from the bytes, and the level
// cancelled. The stored bytes must come out as they went in.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "fuzz_support.h"
#include "plugins/folder_catalogue.h"
#include "plugins/module_table.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int32_t kCallback = 250;
const std::uint8_t* gData = nullptr;
std::size_t gSize = 0;
std::size_t gAt = 0;

// The client answers every request with the next input byte.
std::uint32_t Client(void* record) {
    auto* request = static_cast<FolderDbRequest*>(record);
    const std::uint8_t byte = gSize ? gData[gAt++ % gSize] : 0;
    request->answer = byte & 3;
    request->key = byte;
    std::memcpy(request->groupName, "Group", 6);
    std::memcpy(request->matchName, byte & 4 ? "a" : "b", 2);
    request->sortKeys[0] = byte >> 4;
    return 0;
}

void WalkItems(Handle db, std::uint16_t first) {
    char text[300];
    std::int32_t k1, k2, k3, k4;
    std::uint32_t stamp;
    std::uint16_t folder, group;
    int n = 0;
    for (std::uint16_t item = first; item != 0 && n < 300; item = FolderDbGetNextItem(db, item), ++n) {
        FolderDbGetItemInfo(db, item, &k1, &k2, &k3, &stamp, &k4, &folder, &group);
        FolderDbGetItemName(db, item, 1, sizeof text, text);
        FolderDbGetItemUserValue(db, item);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    static const bool ready = [] {
        CreateModuleTable(1);
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        RegisterCallback(kCallback, &Client, kSubscriptionActive, 100, &tag);
        return true;
    }();
    (void)ready;
    if (overlay.Reference() <= 0 || !overlay.Set(kFolderDbType, 128, data, size)) return 0;
    gData = data;
    gSize = size;
    gAt = 0;
    GetPreferencesFileState().reference = overlay.Reference();
    DisposeFolderCatalogue();

    FolderCatalogueEntry entry{};
    if (FolderDbFind(0xFFFFFFFFu) == -1 && FolderDbReadEntry(0, &entry) && entry.clientCode != 0) {
        const Handle db = FolderDbOpen(entry.clientCode, kCallback, 1);
        if (db != kNoHandle) {
            char text[300];
            std::uint32_t kind, v1, v2;
            int n = 0;
            for (std::uint16_t f = FolderDbGetFirstFolder(db); f != 0 && n < 300;
                 f = FolderDbGetNextFolder(db, f), ++n) {
                FolderDbGetFolderInfo(db, f, &kind, sizeof text, text);
                // No folder of the disk is scanned.
                if (text[0]) FolderDbSetFolderInfo(db, f, 0, nullptr);
            }
            n = 0;
            for (std::uint16_t t = FolderDbGetFirstFileType(db); t != 0 && n < 300;
                 t = FolderDbGetNextFileType(db, t), ++n)
                FolderDbGetFileTypeInfo(db, t, &v1, &v2, text);
            n = 0;
            for (std::uint16_t g = FolderDbGetFirstGroup(db); g != 0 && n < 300;
                 g = FolderDbGetNextGroup(db, g), ++n) {
                FolderDbGetGroupName(db, g, sizeof text, text);
                FolderDbGetGroupMatchName(db, g, sizeof text, text);
                FolderDbGetGroupKey(db, g);
                WalkItems(db, FolderDbGetGroupFirstItem(db, g));
            }
            WalkItems(db, FolderDbGetFirstUngroupedItem(db));
            FolderDbFindGroup(db, "a");
            for (std::uint16_t id = 1; id < 64; ++id) FolderDbGetRecord(db, id, sizeof text, text);
            FolderDbUpdate(db);
            WalkItems(db, FolderDbGetFirstUngroupedItem(db));
            FolderDbAddFolder(db);
            FolderDbClose(db, 0);
        }
    }
    DisposeFolderCatalogue();
    GetPreferencesFileState().reference = 0;

    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(overlay.Reference());
    const Handle stored = LoadResourceFromCurrentFile(kFolderDbType, 128);
    SetCurrentResourceFile(previous);
    if (stored == kNoHandle || static_cast<std::size_t>(GetHandleSize(stored)) != size ||
        (size && std::memcmp(DerefHandle(stored), data, size) != 0))
        __builtin_trap();  // the stored database was changed
    return 0;
}
