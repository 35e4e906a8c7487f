#include "shell/tool_defaults.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "colour/default_colours.h"
#include "model/document.h"
#include "model/document_defaults.h"
#include "platform/resource_manager.h"
#include "shell/tools.h"
#include "typography/style_tables.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

ToolDefaultsEntry* Entries(Handle directory) { return ToolDefaultsEntries(directory); }

constexpr std::int32_t kZoomRecordSize = sizeof(ZoomToolRecord);

// The index of the tool's entry, searched from the last; -1 when none (or
// the directory is damaged).
std::int32_t FindEntry(Handle directory, std::int16_t tool) {
    const std::int32_t count = CountToolDefaultEntries(directory);
    for (std::int32_t i = count - 1; i >= 0; i--)
        if (Entries(directory)[i].tool == static_cast<std::uint16_t>(tool)) return i;
    return -1;
}

// The preferences file when it is open, else the program's own resources:
// either way the search goes on down the chain to the factory set.
std::int16_t ApplicationFile() {
    const std::int16_t preferences = GetPreferencesFileReference();
    return preferences != 0 ? preferences : GetProgramResourceFile();
}

// Makes a file current for the lifetime of the object.
class CurrentFileScope {
public:
    explicit CurrentFileScope(std::int16_t file) : kept_(GetCurrentResourceFile()) { SetCurrentResourceFile(file); }
    ~CurrentFileScope() { SetCurrentResourceFile(kept_); }
    CurrentFileScope(const CurrentFileScope&) = delete;
    CurrentFileScope& operator=(const CurrentFileScope&) = delete;

private:
    std::int16_t kept_;
};

Handle CopyOf(Handle handle) {
    if (handle == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(DerefHandle(handle), &copy, GetHandleSize(handle)) != 0) return kNoHandle;
    return copy;
}

// Copies a stored default into an item-sized block; false when the stored
// bytes are fewer than the tool's kind keeps.
bool Unpack(Handle stored, std::int16_t tool, std::uint8_t kind, std::uint8_t* block) {
    const std::int32_t need = StoredToolDefaultSize(tool, kind);
    if (stored == kNoHandle || GetHandleSize(stored) < need) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(stored);
    if (tool == kToolZoom) {
        std::memcpy(block, bytes, kZoomRecordSize);
        return true;
    }
    std::memcpy(block, bytes, kToolDefaultHeadSize);
    std::memcpy(block + 296, bytes + kToolDefaultHeadSize, static_cast<std::size_t>(need - kToolDefaultHeadSize));
    // A default stored before the runaround block, or a picture box's
    // clipping, became one settings record. A default keeps no tagged data,
    // so nothing of the picture is carried over beside the record.
    const std::uint16_t storedLayout = StoredItemLayout(block);
    UpgradeStoredItemLayout(block);
    if (kind == kItemPictureBox) UpgradeStoredPictureTail(block, storedLayout);
    reinterpret_cast<ItemRecord*>(block)->recordLayout = 0;
    // A default owns no data and stands in no list: handles and links that
    // a file brings are meaningless here and must never be used.
    auto* item = reinterpret_cast<ItemRecord*>(block);
    item->content = kNoHandle;
    item->taggedData = kNoHandle;
    item->runaroundPath = kNoHandle;
    item->runaroundReference = 0;
    item->embeddedObject = 0;
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) item->geometry.path = kNoHandle;
    if (kind == kItemTextBox) {
        auto* box = static_cast<TextBoxRecord*>(item);
        box->nextBox = box->previousBox = kNoItem;
    } else if (kind == kItemPictureBox) {
        auto* box = static_cast<PictureBoxRecord*>(item);
        box->pictureRecord = kNoHandle;
        box->clippingPath = kNoHandle;
        box->clippingReference = 0;
        box->contentTaggedData = kNoHandle;
    }
    return true;
}

void Pack(const void* item, std::int16_t tool, std::uint8_t kind, Handle stored) {
    auto* bytes = DerefHandleAs<std::uint8_t>(stored);
    const auto* source = static_cast<const std::uint8_t*>(item);
    if (tool == kToolZoom) {
        std::memcpy(bytes, source, kZoomRecordSize);
        return;
    }
    const std::int32_t size = StoredToolDefaultSize(tool, kind);
    std::memcpy(bytes, source, kToolDefaultHeadSize);
    std::memcpy(bytes + kToolDefaultHeadSize, source + 296, static_cast<std::size_t>(size - kToolDefaultHeadSize));
    std::memcpy(bytes + offsetof(ItemRecord, recordLayout), &kItemRecordLayout, 2);
}

// The stored default is made the size the item's kind keeps: a default
// stored first for another kind would otherwise be read past its end.
bool FitStored(Handle stored, std::int32_t size) {
    return GetHandleSize(stored) == size || ResizeHandle(stored, size);
}

std::uint8_t KindOfBlock(const void* item, std::int16_t tool) {
    if (tool == kToolZoom) return 0;
    const std::uint8_t kind = static_cast<const ItemRecord*>(item)->kind;
    return kind < kItemKindCount ? kind : GetToolItemKind(tool);
}

std::uint16_t EntryKind(std::int16_t tool, std::uint8_t kind) {
    return tool == kToolZoom ? kZoomEntryKind : kind;
}

std::int16_t SaveToDocument(const void* item, std::int16_t tool) {
    Handle& directory = CurrentDocument->toolDefaults;
    if (directory == kNoHandle) {
        directory = AllocateHandleClear(4);
        if (directory == kNoHandle) return GetMemoryError();
    }
    const std::int32_t count = CountToolDefaultEntries(directory);
    if (count < 0) return kResourceUnreadable;
    const std::uint8_t kind = KindOfBlock(item, tool);
    const std::int32_t size = StoredToolDefaultSize(tool, kind);
    std::int32_t index = FindEntry(directory, tool);
    if (index < 0) {
        if (!ResizeHandle(directory, 4 + 8 * (count + 1))) return GetMemoryError();
        index = count;
        Entries(directory)[index] = {static_cast<std::uint16_t>(tool), EntryKind(tool, kind), 0};
        const std::int32_t grown = count + 1;
        std::memcpy(DerefHandle(directory), &grown, 4);
    }
    Handle stored = static_cast<Handle>(Entries(directory)[index].handle);
    if (stored == kNoHandle) {
        stored = AllocateHandleClear(size);
        if (stored == kNoHandle) return GetMemoryError();
        Entries(directory)[index].handle = static_cast<std::uint32_t>(stored);
    } else if (!FitStored(stored, size)) {
        return GetMemoryError();
    }
    Pack(item, tool, kind, stored);
    return 0;
}

std::int16_t SaveToPreferences(const void* item, std::int16_t tool) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kResourceFileNotOpen;
    const CurrentFileScope scope(preferences);
    Handle directory = LoadResourceFromCurrentFile(kToolDefaultsType, kToolDefaultsDirectoryId);
    if (directory == kNoHandle) {
        // A file without tool defaults gets the factory set first.
        if (Handle copied = LoadToolDefaults(false); copied != kNoHandle) FreeHandle(copied);
        SetCurrentResourceFile(preferences);
        directory = LoadResourceFromCurrentFile(kToolDefaultsType, kToolDefaultsDirectoryId);
        if (directory == kNoHandle) return kResourceNotFound;
    }
    const std::int32_t count = CountToolDefaultEntries(directory);
    if (count < 0) return kResourceUnreadable;  // a damaged directory is left as it is
    const std::uint8_t kind = KindOfBlock(item, tool);
    const std::int32_t size = StoredToolDefaultSize(tool, kind);
    bool directoryChanged = false;
    if (FindEntry(directory, tool) < 0) {
        if (!ResizeHandle(directory, 4 + 8 * (count + 1))) return GetMemoryError();
        Entries(directory)[count] = {static_cast<std::uint16_t>(tool), EntryKind(tool, kind), 0};
        const std::int32_t grown = count + 1;
        std::memcpy(DerefHandle(directory), &grown, 4);
        directoryChanged = true;
    }
    Handle stored = LoadResourceFromCurrentFile(kToolDefaultsType, tool);
    if (stored == kNoHandle) {
        stored = AllocateHandleClear(size);
        if (stored == kNoHandle) return GetMemoryError();
        AddResource(stored, kToolDefaultsType, tool, GetToolName(tool));
        if (const ResourceError error = GetResourceError()) {
            FreeHandle(stored);
            return error;
        }
    } else if (!FitStored(stored, size)) {
        return GetMemoryError();
    }
    Pack(item, tool, kind, stored);
    MarkResourceChanged(stored);
    if (directoryChanged) MarkResourceChanged(directory);
    const std::int16_t error = SavePreferencesFile();
    ReleaseResourceHandle(stored);
    ReleaseResourceHandle(directory);
    return error;
}

// Building a default calls itself for the base tools; this bounds it when
// the base defaults are missing too.
int gBuildDepth = 0;
// Set when a read found its default but had no memory for the block.
bool gReadOutOfMemory = false;

void* NewDefaultBlock(std::int32_t size) {
    void* block = AllocatePointerClear(size);
    if (!block) gReadOutOfMemory = true;
    return block;
}

// A stored default in a block of its own, or none when it is missing, short
// or damaged.
void* UnpackStoredDefault(Handle stored, std::int16_t tool, std::uint8_t kind, std::int32_t blockSize) {
    if (stored == kNoHandle || GetHandleSize(stored) < StoredToolDefaultSize(tool, kind)) return nullptr;
    auto* block = static_cast<std::uint8_t*>(NewDefaultBlock(blockSize));
    if (block && !Unpack(stored, tool, kind, block)) {
        FreePointer(block);
        return nullptr;
    }
    return block;
}

void* BuildToolDefault(std::int16_t tool, std::int16_t source) {
    const std::uint8_t kind = GetToolItemKind(tool);
    if (kind == kItemSpread || kind == kItemGroup || tool == kToolZoom) return nullptr;
    auto* block = static_cast<std::uint8_t*>(AllocatePointerClear(kItemRecordSize[kind]));
    if (!block) return nullptr;
    // The content part of a box comes from the plain rectangle of its kind.
    const std::int16_t contentTool =
        kind == kItemTextBox ? kToolRectangleTextBox : kind == kItemPictureBox ? kToolRectanglePictureBox : -1;
    if (contentTool >= 0) {
        if (contentTool == tool) {
            // The plain rectangle of a kind has nothing to be built from:
            // the factory's stands in for a missing or damaged one.
            FreePointer(block);
            return source == kToolDefaultsFactory ? nullptr : ReadToolDefaultItem(tool, kToolDefaultsFactory);
        }
        auto* from = static_cast<std::uint8_t*>(ObtainToolDefaultItem(contentTool, source));
        if (!from) {
            FreePointer(block);
            return nullptr;
        }
        std::memcpy(block + 296, from + 296, static_cast<std::size_t>(kItemStoredSize[kind] - 296));
        FreePointer(from);
    }
    std::int16_t base = -1;
    switch (GetToolShape(tool)) {
    case kShapePathLineHidden: base = 49; break;
    case kShapeRectangle: base = kToolRectangleTextBox; break;
    case kShapeRoundedRect:
    case kShapeConcaveRect:
    case kShapeBevelledRect: base = 32; break;
    case kShapeOval: base = 35; break;
    case kShapePathBoxHidden:
    case kShapePathBox: base = 36; break;
    case kShapeModuleRect: base = kToolFirstUserBox; break;
    default: return block;  // the straight and Bezier lines have no base
    }
    if (base == tool) {
        FreePointer(block);
        return nullptr;
    }
    auto* from = static_cast<std::uint8_t*>(ObtainToolDefaultItem(base, source));
    if (!from) {
        FreePointer(block);
        return nullptr;
    }
    std::memcpy(block, from, kToolDefaultHeadSize);
    FreePointer(from);
    block[42] = kind;
    block[43] = GetToolShape(tool);
    return block;
}

}  // namespace

std::int32_t StoredToolDefaultSize(std::int16_t tool, std::uint8_t kind) {
    if (tool == kToolZoom) return kZoomRecordSize;
    if (kind >= kItemKindCount) kind = kItemPlain;
    return kToolDefaultHeadSize + kItemStoredSize[kind] - 296;
}

bool ToolDefaultsAtDocumentLevel() {
    return OpenDocumentWindowCount >= 2 && CurrentDocument != nullptr && CurrentDocument->self != 0;
}

Handle LoadToolDefaults(bool fromPreferences) {
    if (fromPreferences) {
        const CurrentFileScope scope(ApplicationFile());
        Handle directory = CopyOf(LoadResourceByType(kToolDefaultsType, kToolDefaultsDirectoryId));
        const std::int32_t count = CountToolDefaultEntries(directory);
        if (count < 0) {
            if (directory != kNoHandle) FreeHandle(directory);
            return kNoHandle;
        }
        ResizeHandle(directory, 4 + 8 * count);  // only what the count names
        for (std::int32_t i = count - 1; i >= 0; i--) {
            Handle stored = CopyOf(LoadResourceByType(kToolDefaultsType, static_cast<std::int16_t>(Entries(directory)[i].tool)));
            Entries(directory)[i].handle = static_cast<std::uint32_t>(stored);
        }
        return directory;
    }
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return kNoHandle;
    const CurrentFileScope scope(GetProgramResourceFile());
    Handle directory = CopyOf(LoadResourceFromCurrentFile(kToolDefaultsType, kToolDefaultsDirectoryId));
    const std::int32_t count = CountToolDefaultEntries(directory);
    if (count < 0) {
        if (directory != kNoHandle) FreeHandle(directory);
        return kNoHandle;
    }
    // What the file holds already gives way to the factory set.
    auto replace = [&](Handle handle, std::int16_t id, const char* name) {
        if (Handle old = LoadResourceFromCurrentFile(kToolDefaultsType, id); old != kNoHandle) {
            RemoveResource(old);
            FreeHandle(old);
        }
        AddResource(handle, kToolDefaultsType, id, name);
        return GetResourceError() == kResourceOk;
    };
    SetCurrentResourceFile(preferences);
    if (!replace(directory, kToolDefaultsDirectoryId, kToolDefaultsDirectoryName)) {
        FreeHandle(directory);
        return kNoHandle;
    }
    for (std::int32_t i = 0; i < count; i++) {
        const auto tool = static_cast<std::int16_t>(Entries(directory)[i].tool);
        SetCurrentResourceFile(GetProgramResourceFile());
        Handle stored = CopyOf(LoadResourceFromCurrentFile(kToolDefaultsType, tool));
        Entries(directory)[i].handle = static_cast<std::uint32_t>(stored);
        SetCurrentResourceFile(preferences);
        if (stored != kNoHandle && !replace(stored, tool, GetToolName(tool))) {
            FreeHandle(stored);
            Entries(directory)[i].handle = 0;
        }
    }
    // The directory is on disk at once, the entries with the next write.
    MarkResourceChanged(directory);
    WriteResourceData(directory);
    UpdateResourceFile(preferences);
    Handle answer = CopyOf(directory);
    ReleaseResourceHandle(directory);
    return answer;
}

std::int16_t SaveToolDefaults(void* item, std::int16_t tool, bool freeItem) {
    if (!item) return -50;
    const std::int16_t error = ToolDefaultsAtDocumentLevel() ? SaveToDocument(item, tool) : SaveToPreferences(item, tool);
    if (freeItem) FreePointer(item);
    return error;
}

void* ReadToolDefaultItem(std::int16_t tool, std::int16_t source) {
    const std::uint8_t kind = GetToolItemKind(tool);
    const std::int32_t blockSize = tool == kToolZoom ? kZoomRecordSize : kItemRecordSize[kind];
    if (source == kToolDefaultsFromDocument) {
        if (!CurrentDocument) return nullptr;
        const Handle directory = CurrentDocument->toolDefaults;
        const std::int32_t index = FindEntry(directory, tool);
        if (index < 0) return nullptr;
        return UnpackStoredDefault(static_cast<Handle>(Entries(directory)[index].handle), tool, kind, blockSize);
    }
    const CurrentFileScope scope(source == kToolDefaultsFromPreferences ? ApplicationFile() : GetProgramResourceFile());
    const Handle directory = LoadResourceByType(kToolDefaultsType, kToolDefaultsDirectoryId);
    if (FindEntry(directory, tool) < 0) return nullptr;
    return UnpackStoredDefault(LoadResourceByType(kToolDefaultsType, tool), tool, kind, blockSize);
}

void* ObtainToolDefaultItem(std::int16_t tool, std::int16_t source) {
    gReadOutOfMemory = false;
    if (void* block = ReadToolDefaultItem(tool, source)) return block;
    if (gReadOutOfMemory) {
        AlertErrorCode(-108);
        return nullptr;
    }
    if (gBuildDepth >= 4) return nullptr;
    gBuildDepth++;
    void* block = BuildToolDefault(tool, source);
    gBuildDepth--;
    if (!block) return nullptr;
    const bool document = ToolDefaultsAtDocumentLevel();
    if ((source == kToolDefaultsFromDocument && document) || (source == kToolDefaultsFromPreferences && !document))
        SaveToolDefaults(block, tool, false);
    return block;
}

void* GetToolDefaultsRecord(std::int16_t tool) {
    return ObtainToolDefaultItem(tool, ToolDefaultsAtDocumentLevel() ? kToolDefaultsFromDocument
                                                                     : kToolDefaultsFromPreferences);
}

Handle ListToolDefaultIds() {
    Handle directory = kNoHandle;
    if (ToolDefaultsAtDocumentLevel()) {
        directory = CurrentDocument->toolDefaults;
    } else {
        const CurrentFileScope scope(ApplicationFile());
        directory = LoadResourceByType(kToolDefaultsType, kToolDefaultsDirectoryId);
    }
    const std::int32_t count = std::max<std::int32_t>(CountToolDefaultEntries(directory), 0);
    Handle list = AllocateHandleClear(2 + 2 * count);
    if (list == kNoHandle) return kNoHandle;
    auto* ids = DerefHandleAs<std::uint16_t>(list);
    ids[0] = static_cast<std::uint16_t>(count);
    for (std::int32_t i = 0; i < count; i++) ids[1 + i] = Entries(directory)[i].tool;
    return list;
}

namespace {

// Every new document starts from the default colours, these tool defaults
// and the H&J use flag of its H&J list.
const bool gDocumentDefaultsInstalled = [] {
    SetDocumentDefaultsHooks({NewDocumentColorList, LoadToolDefaults, FreeToolDefaultsDirectory, UpdateHjUseFlag});
    return true;
}();

}  // namespace
