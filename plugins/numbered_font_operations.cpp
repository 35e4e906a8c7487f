#include "plugins/numbered_font_operations.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "model/item_services.h"
#include "platform/font_table.h"
#include "plugins/module_sets.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_records.h"
#include "print/postscript_text.h"
#include "typography/font_change.h"
#include "typography/font_lists.h"
#include "typography/font_reconcile.h"
#include "typography/kerning_tables.h"
#include "vennar_plugin.h"

namespace {

Handle gModuleTableSnapshot = kNoHandle;
Handle gModuleSetSnapshot = kNoHandle;

// A new snapshot of the bytes in place of the old one.
std::uint32_t Publish(Handle* held, const std::vector<std::uint8_t>& bytes, Handle* out) {
    if (!out) return kHostErrorNullResult;
    Handle snapshot = kNoHandle;
    if (CopyBytesToNewHandle(bytes.data(), &snapshot, static_cast<std::int32_t>(bytes.size())) != 0)
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(GetMemoryError()));
    DisposeHandleAndClear(held);
    *held = snapshot;
    *out = snapshot;
    return 0;
}

template <typename T>
void Append(std::vector<std::uint8_t>& bytes, T value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

void RebuildFontMenus(std::int16_t flag) { FontsChanged(flag); }
std::int16_t RebuildFontList() { return BuildInstalledFontList(); }
void AddFontsToDocument(Handle list, std::int16_t kind) { ActivateDocumentFonts(list, kind); }

}  // namespace

DocumentRecord* OpenDocumentOf(const DocumentRecord* document, std::int16_t* slot) {
    if (!document) return nullptr;
    for (std::int16_t s = 0; s < kDocumentSlotCount; ++s) {
        if (GetDocumentRecord(s) != document || !IsDocumentSlotInUse(s)) continue;
        if (slot) *slot = s;
        return GetDocumentRecord(s);
    }
    return nullptr;
}

void RebuildFontListAll() {
    RebuildPlatformFontTable(0);
    FontsChanged(0);
}

std::int16_t RemoveKernTableEntry(Handle table, std::int32_t number) {
    // A table the host takes must be whole: its pairs are read as it kerns.
    if (table != kNoHandle && !IsValidKernTable(table)) return kErrorBadPublishedRecord;
    return ReplaceKernTable(table, number);
}

std::uint32_t GetInstalledFaceListEntry(Handle* out) {
    if (!out) return kHostErrorNullResult;
    *out = GetInstalledFontFaceList();
    return 0;
}

std::uint32_t SetInstalledNameListEntry(Handle list) {
    return ReplaceInstalledFontList(list, false) == 0 ? 0 : static_cast<std::uint32_t>(kErrorBadPublishedRecord);
}
std::uint32_t SetInstalledFaceListEntry(Handle list) {
    return ReplaceInstalledFontList(list, true) == 0 ? 0 : static_cast<std::uint32_t>(kErrorBadPublishedRecord);
}

std::int16_t CheckDocumentFontUseEntry(DocumentRecord* document) {
    DocumentRecord* open = OpenDocumentOf(document);
    return open ? ReconcileDocumentFonts(open) : kErrorBadPublishedRecord;
}

void UpdateDocumentFontsEntry(DocumentRecord* document) {
    std::int16_t slot = -1;
    if (OpenDocumentOf(document, &slot)) RecomposeDocumentForFonts(slot);
}

bool FindFontFileNameEntry(const char* name, std::int16_t kind, std::int16_t styleBits, char* path) {
    if (!name || !path) return false;
    return FindFontFilePath(name, kind, styleBits, path);
}

bool WritePsFontTextEntry(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, std::int32_t ss,
                          std::int32_t trapInUse, Fixed trapAmount) {
    if (PrintDeviceKind() <= 0) return true;
    return SetPsFont(fontNumber, face, hSize, vSize, ss != 0, trapInUse != 0, trapAmount);
}

std::uint32_t GetModuleTableEntry(Handle* out) {
    std::vector<std::uint8_t> bytes;
    const std::int16_t count = GetModuleCount();
    Append<std::int16_t>(bytes, count);
    Append<std::uint16_t>(bytes, static_cast<std::uint16_t>(sizeof(ModuleRecord)));
    for (std::int16_t i = 0; i < count; ++i) {
        ModuleRecord record{};
        if (const ModuleRecord* module = GetModuleRecord(i)) std::memcpy(&record, module, sizeof record);
        Append(bytes, record);
    }
    return Publish(&gModuleTableSnapshot, bytes, out);
}

std::uint32_t GetModuleSetTableEntry(Handle* out) {
    std::vector<std::uint8_t> bytes;
    const std::int16_t count = SetsLoaded() ? CountSets() : 0;
    Append<std::int16_t>(bytes, count);
    for (std::int16_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> image;
        const ModuleSet* set = GetSet(i);
        if (!set || BuildSetImage(*set, &image)) image.clear();  // true: no image
        Append<std::uint32_t>(bytes, static_cast<std::uint32_t>(image.size()));
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    return Publish(&gModuleSetSnapshot, bytes, out);
}

void FreeModuleSnapshots() {
    DisposeHandleAndClear(&gModuleTableSnapshot);
    DisposeHandleAndClear(&gModuleSetSnapshot);
}

void RegisterNumberedFontOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {490, HostAddress<&UpdateDocumentFontsEntry>()},
        {764, HostAddress<&AddFontsToDocument>()},
        {766, HostAddress<&CheckDocumentFontUseEntry>()},
        {770, HostAddress<&RebuildFontMenus>()},
        {972, HostAddress<&RemoveKernTableEntry>()},
        {976, HostAddress<&RebuildFontList>()},
        {977, HostAddress<&RebuildFontListAll>()},
        {990, HostAddress<&SetInstalledNameListEntry>()},
        {991, HostAddress<&GetInstalledFaceListEntry>()},
        {992, HostAddress<&SetInstalledFaceListEntry>()},
        {1942, HostAddress<&WritePsFontTextEntry>()},
        {2537, HostAddress<&GetModuleTableEntry>()},
        {2538, HostAddress<&GetModuleSetTableEntry>()},
        {2843, HostAddress<&FindFontFileNameEntry>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
}
