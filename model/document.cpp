#include "model/document.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "geometry/paths/path_hit_test.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document_defaults.h"
#include "model/document_slots.h"
#include "model/item_services.h"
#include "model/spread_layout.h"
#include "platform/folders.h"

DocumentRecord* CurrentDocument = nullptr;
std::int16_t CurrentDocumentSlot = -1;
std::int16_t DocumentSlotBeingRead = -1;
ItemRecord* CurrentItem = nullptr;
std::int32_t OpenDocumentWindowCount = 0;
std::uint8_t WindowListChanged = 0;
DocumentRecord* ClipboardDocument = nullptr;
bool HiddenDocumentMode = false;
std::int16_t NewDocumentCounter = 1;

namespace {

// Each record sits two bytes into a cell of 936 bytes: the port takes the
// first 118 bytes, so the 4-byte fields after it and the settings block
// fall on 4-byte boundaries.
constexpr std::size_t kCellSize = 936;
constexpr std::size_t kRecordLead = 2;
static_assert(kCellSize >= sizeof(DocumentRecord) + kRecordLead && kCellSize % 4 == 0);
static_assert((offsetof(DocumentRecord, self) + kRecordLead) % 4 == 0);
static_assert((offsetof(DocumentRecord, settings) + kRecordLead) % 4 == 0);

std::uint8_t* Cells() {
    // Allocated once and never moved, so a record's address holds for the
    // life of the program.
    static std::uint8_t* cells = [] {
        auto* block = static_cast<std::uint8_t*>(
            AllocatePointerClear(static_cast<std::int32_t>(kCellSize * kDocumentSlotCount + 4)));
        if (!block) return block;
        const auto misalignment = reinterpret_cast<std::uintptr_t>(block) % 4;
        return misalignment == 0 ? block : block + (4 - misalignment);
    }();
    return cells;
}

PrintSlotRecord* PrintSlots() {
    static PrintSlotRecord* slots = static_cast<PrintSlotRecord*>(
        AllocatePointerClear(static_cast<std::int32_t>(sizeof(PrintSlotRecord) * kDocumentSlotCount)));
    return slots;
}

}  // namespace

PrintSlotRecord* GetPrintSlotRecord(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount || !PrintSlots()) return nullptr;
    return PrintSlots() + slot;
}

void MarkLibrarySlot(std::int16_t slot, std::uint32_t libraryWindow) {
    if (PrintSlotRecord* record = GetPrintSlotRecord(slot)) record->libraryWindow = libraryWindow;
}

bool IsLibrarySlot(std::int16_t slot) {
    const PrintSlotRecord* record = GetPrintSlotRecord(slot);
    return record && record->libraryWindow != 0;
}

DocumentRecord* GetDocumentTable() { return GetDocumentRecord(0); }

DocumentRecord* GetDocumentRecord(std::int16_t slot) {
    // The slot first: a slot out of range must not make the table.
    if (slot < 0 || slot >= kDocumentSlotCount) return nullptr;
    std::uint8_t* const cells = Cells();
    if (!cells) return nullptr;
    return reinterpret_cast<DocumentRecord*>(cells + static_cast<std::size_t>(slot) * kCellSize + kRecordLead);
}

bool IsDocumentSlotInUse(std::int16_t slot) {
    DocumentRecord* record = GetDocumentRecord(slot);
    return record && record->self != 0;
}

std::int16_t GetDocumentSlot(const DocumentRecord* record) {
    if (!record || !Cells()) return -1;
    const std::ptrdiff_t offset = reinterpret_cast<const std::uint8_t*>(record) - Cells() - kRecordLead;
    if (offset < 0 || offset % static_cast<std::ptrdiff_t>(kCellSize) != 0) return -1;
    const std::ptrdiff_t index = offset / static_cast<std::ptrdiff_t>(kCellSize);
    return index < kDocumentSlotCount ? static_cast<std::int16_t>(index) : -1;
}

std::int16_t CreateHiddenDocumentWindow(std::int16_t slot, const char* windowName) {
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!record) return -1;
    CurrentDocumentSlot = slot;
    CurrentDocument = record;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    if (PrintSlotRecord* print = GetPrintSlotRecord(slot)) std::memset(print, 0, sizeof *print);
    record->self = static_cast<std::uint32_t>(slot) + 1;
    AttachDocumentWindow(slot, windowName);
    const std::int16_t result = LoadDocumentDefaults(record);
    OpenDocumentWindowCount++;
    WindowListChanged = 1;
    return result;
}

DocumentRecord* MarkDocumentChangedNoPrompt() {
    if (CurrentDocument) CurrentDocument->changeFlags |= kChangedNoPrompt;
    return CurrentDocument;
}

DocumentRecord* MarkDocumentModified() {
    if (CurrentDocument) CurrentDocument->changeFlags = kChangedPrompt;
    return CurrentDocument;
}

namespace {

// Geometry computes as the version of the current document that made it.
GeometrySettings ReadGeometrySettings() {
    GeometrySettings settings{kNewestGeometryVersion, kFixedOne, static_cast<std::int16_t>(OpenDocumentWindowCount),
                              false};
    if (CurrentDocument && CurrentDocumentSlot >= 0) {
        settings.fileVersion = static_cast<std::int16_t>(CurrentDocument->settings.documentVersion);
        settings.viewScale = CurrentDocument->settings.viewScale;
        settings.keepsHorizontalWrapEdges =
            (CurrentDocument->settings.compatibilityFlags & kCompatibilityNewerWrapEdges) != 0;
    }
    return settings;
}

// The folders code finds files beside the current document.
std::uint16_t ReadDocumentFolder() {
    if (CurrentDocumentSlot < 0 || !CurrentDocument || CurrentDocument == ClipboardDocument) return 0;
    return CurrentDocument->documentDirectory;
}

// Lines and rules are drawn with the current document's dashes and stripes.
Handle CurrentDashStyles() { return CurrentDocument ? CurrentDocument->dashStyles : kNoHandle; }

}  // namespace

void InitDocumentTable() {
    ShutDownDocumentTable();
    SetGeometrySettingsReader(ReadGeometrySettings);
    SetDocumentFolderReader(ReadDocumentFolder);
    SetPathBeingDrawnReader(DocumentDrawingPathItem);
    SetDashStyleListProvider(CurrentDashStyles);
    NewDocumentCounter = 1;
    HiddenDocumentMode = false;
    if (PrintSlots()) std::memset(PrintSlots(), 0, sizeof(PrintSlotRecord) * kDocumentSlotCount);
    SpreadLayoutHooks hooks = GetSpreadLayoutHooks();
    if (!hooks.isLibrarySlot) {
        hooks.isLibrarySlot = IsLibrarySlot;
        SetSpreadLayoutHooks(hooks);
    }
    CreateHiddenDocumentWindow(kClipboardDocumentSlot, nullptr);
    ClipboardDocument = GetDocumentRecord(kClipboardDocumentSlot);
}

void ShutDownDocumentTable() {
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++) {
        if (!IsDocumentSlotInUse(slot)) continue;
        SetCurrentDocument(slot);
        DisposeDocument(GetDocumentRecord(slot));
    }
    CurrentDocument = nullptr;
    CurrentDocumentSlot = -1;
    CurrentItem = nullptr;
    ClipboardDocument = nullptr;
    OpenDocumentWindowCount = 0;
}

std::int32_t CountSpreadListEntries() {
    if (!CurrentDocument) return 0;
    return GetHandleSize(CurrentDocument->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
}

SpreadRecord* GetSpreadListEntry(std::int32_t slotIndex) {
    if (!CurrentDocument || slotIndex < 0 || slotIndex >= CountSpreadListEntries()) return nullptr;
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    return list ? SpreadAt(list[slotIndex]) : nullptr;
}
