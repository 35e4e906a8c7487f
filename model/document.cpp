#include "model/document.h"

#include <cstring>

#include "shell/model_services_shell.h"

DocumentRecord* CurrentDocument = nullptr;
std::int16_t CurrentDocumentSlot = -1;
ItemRecord* CurrentItem = nullptr;
std::int32_t OpenDocumentWindowCount = 0;
DocumentRecord* ClipboardDocument = nullptr;
bool HiddenDocumentMode = false;
std::int16_t NewDocumentCounter = 1;

namespace {

DocumentRecord* Table() {
    // Allocated once and never moved, so a record's address holds for the
    // life of the program.
    static DocumentRecord* table = [] {
        auto* block = static_cast<DocumentRecord*>(
            AllocatePointerClear(static_cast<std::int32_t>(sizeof(DocumentRecord) * kDocumentSlotCount)));
        return block;
    }();
    return table;
}

}  // namespace

DocumentRecord* GetDocumentTable() { return Table(); }

DocumentRecord* GetDocumentRecord(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount || !Table()) return nullptr;
    return &Table()[slot];
}

bool IsDocumentSlotInUse(std::int16_t slot) {
    DocumentRecord* record = GetDocumentRecord(slot);
    return record && record->self != 0;
}

std::int16_t GetDocumentSlot(const DocumentRecord* record) {
    if (!record || !Table()) return -1;
    const std::ptrdiff_t index = record - Table();
    return index >= 0 && index < kDocumentSlotCount ? static_cast<std::int16_t>(index) : -1;
}

std::int16_t CreateHiddenDocumentWindow(std::int16_t slot, const char* windowName) {
    DocumentRecord* record = GetDocumentRecord(slot);
    if (!record) return -1;
    CurrentDocumentSlot = slot;
    CurrentDocument = record;
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    record->self = static_cast<std::uint32_t>(slot) + 1;
    AttachDocumentWindow(slot, windowName);
    const std::int16_t result = LoadDocumentDefaults(record);
    OpenDocumentWindowCount++;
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

void InitDocumentTable() {
    ShutDownDocumentTable();
    NewDocumentCounter = 1;
    HiddenDocumentMode = false;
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
