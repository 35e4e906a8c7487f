#include "plugins/numbered_document_operations.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_options.h"
#include "files/host_function_tables.h"
#include "colour/print_settings.h"
#include "editing/library_edit.h"
#include "files/library/library_file.h"
#include "files/library/library_palette_state.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_transfer.h"
#include "model/memory_purge.h"
#include "model/table_editing.h"
#include "model/table_grid.h"
#include "model/text_records.h"
#include "model/spread.h"
#include "pictures/transformed_drawing.h"
#include "print/item_drawing.h"
#include "print/page_survey.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "model/item_services.h"
#include "model/view_state.h"
#include "platform/offscreen.h"
#include "plugins/document_entries.h"
#include "plugins/include/vennar_plugin.h"
#include "plugins/item_entries.h"
#include "plugins/preference_field_entries.h"
#include "plugins/published_copies.h"
#include "shell/document_window.h"
#include "system/draw/draw.h"
#include "text/text_drawing.h"
#include "ui/file_dialogs.h"

namespace {

constexpr std::int32_t kBadArgument = -50;
constexpr std::uint16_t kEpsKeepFileOpen = 0x0008;

// The module's transform, copied out of its memory; null stays null.
const TransformRecord* CopiedTransform(const TransformRecord* given, TransformRecord* local) {
    if (!given) return nullptr;
    std::memcpy(local, given, sizeof *local);
    return local;
}

bool IsRegionObject(std::uint32_t object) {
    return sys::GetDrawingObjectKind(static_cast<sys::DrawObject>(object)) == sys::kObjectRegion;
}

// The copy of the document table a module reads; taken again at each call.
std::vector<DocumentRecord>& TableSnapshot() {
    static std::vector<DocumentRecord> snapshot;
    return snapshot;
}

// The EPS export flag is the host state word that 620 reads and 621 sets.
void SetEpsExportFlag() {
    HostFunctionAddress set = 621;
    if (ResolveHostFunctions(0, &set, 1) == 0 && set != 0) reinterpret_cast<std::uint32_t (*)(std::uint32_t)>(set)(1);
}

// A spread of the current document's list (masters too), or null.
SpreadRecord* LiveSpread(ItemRecord* item) {
    if (!item || !HostDocumentIsOpen()) return nullptr;
    const std::int32_t count = CountSpreadListEntries();
    for (std::int32_t i = 0; i < count; i++)
        if (SpreadRecord* spread = GetSpreadListEntry(i); spread && static_cast<ItemRecord*>(spread) == item) return spread;
    return nullptr;
}

// A handle a module hands over as a list: none, or a live handle with its
// data (an emptied handle cannot be told from no handle, and is refused).
bool IsListHandle(Handle handle) {
    if (handle == kNoHandle) return true;
    GetHandleSize(handle);
    return GetMemoryError() == kMemoryOk;
}

// A slot that holds a document (the clipboard's too), not a library.
bool IsDocumentSlot(std::int32_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount) return false;
    const auto s = static_cast<std::int16_t>(slot);
    return IsDocumentSlotInUse(s) && !IsLibrarySlot(s);
}


}  // namespace

std::uint32_t GetDocumentInfoEntry(char* name, std::int16_t* folder, std::int32_t* file, std::uint8_t* hasFile) {
    if (!name || !folder || !file || !hasFile) return kPluginNullResult;
    name[0] = 0;
    *folder = 0;
    *file = 0;
    *hasFile = 0;
    if (!HostDocumentIsOpen() || !CurrentDocument) return 0;
    std::string title = GetDocumentWindowTitle(CurrentDocumentSlot);
    const std::size_t cut = title.find_last_of("/\\");
    if (cut != std::string::npos) title.erase(0, cut + 1);
    const std::size_t n = title.size() < 255 ? title.size() : 255;
    std::memcpy(name, title.data(), n);
    name[n] = 0;
    const std::uint16_t directory = CurrentDocument->documentDirectory;
    const std::uint16_t reference = CurrentDocument->documentFileRef;
    const std::uint16_t flags = CurrentDocument->documentFlags;
    *folder = static_cast<std::int16_t>(directory);
    *file = reference;
    *hasFile = reference != 0 && (flags & kDocumentFlagNoFile) == 0 ? 1 : 0;
    return 0;
}

std::uint32_t IsFacingMasterPageEntry(std::int32_t page) {
    if (!HostDocumentIsOpen() || page < 1 || page > 0x7FFF) return 0;
    const PageEntry* entry = FindPageEntry(static_cast<std::int16_t>(page), true);
    PageLocation location{};
    if (!entry || !LocatePage(&location, static_cast<std::int16_t>(page), true)) return 0;
    const std::int32_t leftOfSpine = CurrentDocument->settings.facing;
    return IsFacingMasterSpread(entry->master) && static_cast<std::int32_t>(location.column) >= leftOfSpine ? 1 : 0;
}

std::uint32_t GetDocumentWindowTableEntry(std::uintptr_t* out) {
    if (!out) return kPluginNullResult;
    std::vector<DocumentRecord>& snapshot = TableSnapshot();
    snapshot.resize(kDocumentSlotCount);
    for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++)
        std::memcpy(&snapshot[static_cast<std::size_t>(slot)], GetDocumentRecord(slot), sizeof(DocumentRecord));
    *out = reinterpret_cast<std::uintptr_t>(snapshot.data());
    return 0;
}

std::uint32_t RunLibraryEntryCommandEntry(std::int32_t library, std::int32_t entry, std::int32_t command,
                                          std::int32_t) {
    if (command != kLibraryCut && command != kLibraryCopy && command != kLibraryPaste && command != kLibraryDelete)
        return 0;
    if (!IsLibraryOpen(library)) return 0;
    const std::int32_t count = CountLibraryEntriesOf(library);
    if (entry < 1 || entry > count) return 0;
    const auto slot = static_cast<std::int16_t>(library);
    const std::int16_t source = CurrentDocumentSlot;
    ItemRecord* item = CurrentItem;
    if (command == kLibraryPaste &&
        (!HostDocumentIsOpen() || !item || source < 0 || source >= kClipboardDocumentSlot || source == slot))
        return 0;
    if (command != kLibraryCopy && IsLibraryReadOnly(slot, false)) return 0;
    LibrarySelection& selection = GetLibrarySelection();
    const LibrarySelection before = selection;
    selection = {slot, static_cast<std::int16_t>(entry)};
    const bool done = LibraryEditCommand(static_cast<std::int16_t>(command), source, false);
    // Paste leaves the pasted entry selected; the others the former selection.
    if (!done || command != kLibraryPaste) GetLibrarySelection() = before;
    // The library's commands leave the library current: the module's
    // document and item come back.
    if (source >= 0) {
        SetCurrentDocument(source);
        SetCurrentItem(item);
    }
    return done ? 1 : 0;
}

std::int32_t ParseEpsHeaderEntry(ItemRecord* box, std::uint32_t mode, EpsInfoRecord* out) {
    PictureBoxRecord* picture = AsPictureBox(ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(box)));
    if (!picture || !out) return kBadArgument;
    EpsInfoRecord info{};
    const std::int16_t result =
        ParseEpsHeader(picture, static_cast<std::uint16_t>(mode & 0xFFFF & ~kEpsKeepFileOpen), &info);
    std::memcpy(out, &info, sizeof info);
    return result;
}

Handle DrawTransformedRasterEntry(Handle picture, const TransformRecord* transform, std::uint32_t screen,
                                  std::int32_t depth, const RGBColor* fill, std::uint32_t region,
                                  std::uint32_t disposeSource, std::int32_t paletteFlag) {
    if (!IsOffscreenBuffer(picture)) return kNoHandle;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) return kNoHandle;
    if (region != 0 && !IsRegionObject(region)) return kNoHandle;
    TransformRecord local;
    SetIdentityTransform(&local);
    CopiedTransform(transform, &local);
    RGBColor colour{};
    if (fill) std::memcpy(&colour, fill, sizeof colour);
    return TransformRasterBufferForModule(picture, local, screen != 0, static_cast<std::int16_t>(depth),
                                          fill ? &colour : nullptr, static_cast<sys::DrawObject>(region),
                                          disposeSource != 0, static_cast<std::int16_t>(paletteFlag));
}

Handle DrawTransformedPictureEntry(Handle picture, GraphicsPort* port, const TransformRecord* transform,
                                   std::uint32_t screen, const RGBColor* fill, Handle mask, std::int32_t mode,
                                   std::uint32_t produce, std::uint32_t secondFormat) {
    if (!IsOffscreenBuffer(picture)) return kNoHandle;
    if (mask != kNoHandle && (mask == picture || !IsOffscreenBuffer(mask))) return kNoHandle;
    // A port a module names could be any memory: only the current one.
    if (port && port != CurrentPort()) return kNoHandle;
    if (mode < -0x8000 || mode > 0x7FFF) return kNoHandle;
    TransformRecord local;
    SetIdentityTransform(&local);
    CopiedTransform(transform, &local);
    RGBColor colour{};
    if (fill) std::memcpy(&colour, fill, sizeof colour);
    ShapeRegion clip{};
    if (mask != kNoHandle) clip = ShapeRegion{kShapeRegionMask, 0, mask};
    return DrawTransformedPixels(picture, port, local, screen != 0, fill ? &colour : nullptr, clip,
                                 static_cast<std::int16_t>(mode), produce != 0,
                                 static_cast<std::int16_t>(secondFormat != 0 ? 2 : 1));
}

std::uint32_t StartEpsPageEntry(std::int32_t kind, const std::int32_t* area, Fixed scale, std::int32_t,
                                const FileDialogReply* reply) {
    if (!area || !reply) return kPluginNullResult;
    FixedRect rect;
    std::memcpy(&rect, area, sizeof rect);
    FileDialogReply copy;
    std::memcpy(&copy, reply, sizeof copy);
    if ((kind != kPreviewNone && kind != kPreviewTiff) || rect.bottom <= rect.top || rect.right <= rect.left ||
        scale <= 0 || strnlen(copy.path, sizeof copy.path) == sizeof copy.path)
        return kPluginValueOutOfRange;
    PageOutputRecord* output = GetPageOutputRecord();
    PrintSettingsRecord* settings = PrintSettings();
    HostOptionRecord* options = GetHostOptionRecord();
    if (!output || !settings || !options || !options->cell2) return kPluginLimitBelowCount;
    *options->cell2 = 1;
    output->previewKind = static_cast<std::uint16_t>(kind);
    output->area = rect;
    settings->scale = scale;
    LastFileDialogReply() = copy;
    SetEpsExportFlag();
    return 0;
}

std::uint32_t StartEpsPageFromRecordEntry(std::int32_t kind, const std::int32_t* area, Fixed scale, std::int32_t page,
                                          const ModuleFileSpecRecord* record) {
    if (!record || record->good == 0) return kPluginNullResult;
    FileDialogReply reply{};
    if (const FileError error = ReplyFromModuleFileSpec(*record, &reply)) return static_cast<std::uint32_t>(error);
    return StartEpsPageEntry(kind, area, scale, page, &reply);
}

std::int32_t OutputItemsToPostScriptEntry(ItemRecord* item, const FixedRect* area, std::uint32_t keepSpots,
                                          std::uint32_t separations, std::uint32_t colourDevice, std::int32_t output,
                                          PrintJobRecord* callerJob) {
    SpreadRecord* spread = LiveSpread(item);
    if (!spread || !area || output < 0 || output > 2) return kBadArgument;
    FixedRect rect;
    std::memcpy(&rect, area, sizeof rect);
    PrintJobRecord given{};
    if (callerJob) std::memcpy(&given, callerJob, sizeof given);
    Handle lists[4] = {given.fontPairs, given.fontNames, given.spotPlates, given.customColors};
    for (int i = 0; i < 4; i++) {
        if (!IsListHandle(lists[i])) return kBadArgument;
        for (int j = 0; j < i; j++)
            if (lists[i] != kNoHandle && lists[i] == lists[j]) return kBadArgument;
    }
    if (!GetPrintJobRecord()) return -1;
    bool made[4] = {};
    for (int i = 0; i < 4; i++) {
        if (lists[i] != kNoHandle) continue;
        // The font name list starts with its 16-bit count.
        lists[i] = AllocateHandleClear(i == 1 ? 2 : 0);
        made[i] = true;
        if (lists[i] == kNoHandle) {
            for (int j = 0; j < i; j++)
                if (made[j]) FreeHandle(lists[j]);
            return kMemoryFull;
        }
    }
    // A job under way keeps its record and lists: the survey runs in a
    // cleared record, and the job's record comes back after it.
    PrintJobRecord* job = GetPrintJobRecord();
    PrintJobRecord running;
    std::memcpy(&running, job, sizeof running);
    std::memset(static_cast<void*>(job), 0, sizeof *job);
    job->fontPairs = lists[0];
    job->fontNames = lists[1];
    job->spotPlates = lists[2];
    job->customColors = lists[3];

    const Fixed scale = CurrentDocument->settings.viewScale;
    if (scale != kFixedOne) SetDocViewScale(kFixedOne);
    const std::int16_t device = PrintDeviceKind();
    PrintDeviceKind() = kDevicePostScript;
    SetPsStreamError(0);
    SurveySpreadResources(spread, &rect, keepSpots == 0, separations != 0, colourDevice != 0, true,
                          static_cast<std::int16_t>(output));
    const std::int16_t error = GetPsStreamError();
    PrintDeviceKind() = device;
    if (scale != kFixedOne) SetDocViewScale(scale);

    // The lists leave the host's record: the caller's go back to it, the
    // ones made here are freed.
    job = GetPrintJobRecord();
    PrintJobRecord result;
    std::memcpy(&result, job, sizeof result);
    job->fontPairs = job->fontNames = job->spotPlates = job->customColors = kNoHandle;
    ClearPrintJobRecord();
    std::memcpy(static_cast<void*>(job), &running, sizeof running);
    const Handle after[4] = {result.fontPairs, result.fontNames, result.spotPlates, result.customColors};
    for (int i = 0; i < 4; i++)
        if (made[i]) FreeHandle(after[i]);
    if (made[0]) result.fontPairs = kNoHandle;
    if (made[1]) result.fontNames = kNoHandle;
    if (made[2]) result.spotPlates = kNoHandle;
    if (made[3]) result.customColors = kNoHandle;
    result.surveyPort = 0;
    if (callerJob) std::memcpy(callerJob, &result, sizeof result);
    return error;
}

std::int32_t RemoveTableCellsEntry(ItemRecord* table, const std::int16_t* range) {
    ItemRecord* item = ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(table));
    std::int16_t columns = 0, rows = 0;
    if (!item || !GetTableGroup(item) || !IsItemOfDocument(item, CurrentDocumentSlot) || !range ||
        GetTableDims(item, &columns, &rows) == 0)
        return kBadArgument;
    std::int16_t r[4];
    std::memcpy(r, range, sizeof r);
    if (r[0] < 0 || r[1] < 0 || r[2] < r[0] || r[3] < r[1] || r[2] >= columns || r[3] >= rows) return kBadArgument;
    const bool allColumns = r[0] == 0 && r[2] == columns - 1;
    const bool allRows = r[1] == 0 && r[3] == rows - 1;
    if (allColumns == allRows) return kBadArgument;
    const std::int16_t error =
        allColumns ? DeleteTableRows(item, r[1], static_cast<std::int16_t>(r[3] - r[1] + 1))
                   : DeleteTableColumns(item, r[0], static_cast<std::int16_t>(r[2] - r[0] + 1));
    if (error == 0) MarkDocumentModified();
    return error;
}

namespace {

// The source and target a module names for a copy, resolved to live items
// of the two documents; false when either is refused.
bool ResolveCopyOperands(std::int32_t sourceSlot, ItemRecord*& item, std::int32_t targetSlot, ItemRecord*& target) {
    if (!IsDocumentSlot(sourceSlot) || !IsDocumentSlot(targetSlot)) return false;
    item = ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(item));
    if (!IsItemOfDocument(item, static_cast<std::int16_t>(sourceSlot)) || item->kind == kItemSpread ||
        item->group != kNoItem || IsAnchoredItem(item))
        return false;
    target = ReferencedLiveItem(reinterpret_cast<std::uintptr_t>(target));
    return IsItemOfDocument(target, static_cast<std::int16_t>(targetSlot)) &&
           (target->kind == kItemSpread || (target->group == kNoItem && !IsAnchoredItem(target)));
}

}  // namespace

ItemRecord* CheckedCopyItemToDocument(std::int32_t sourceSlot, ItemRecord* item, std::int32_t targetSlot,
                                      ItemRecord* target) {
    if (!ResolveCopyOperands(sourceSlot, item, targetSlot, target)) return nullptr;
    const auto destination = static_cast<std::int16_t>(targetSlot);
    ItemRecord* copy = CopyItemToDocument(static_cast<std::int16_t>(sourceSlot), item, destination, target);
    if (copy) GetDocumentRecord(destination)->changeFlags = kChangedPrompt;
    return copy;
}

ItemRecord* CopyItemsBetweenDocumentsEntry(std::int32_t sourceSlot, ItemRecord* item, std::int32_t targetSlot,
                                           ItemRecord* target, std::uint32_t withDefaults) {
    if (!ResolveCopyOperands(sourceSlot, item, targetSlot, target)) return nullptr;
    const auto source = static_cast<std::int16_t>(sourceSlot);
    const auto destination = static_cast<std::int16_t>(targetSlot);
    ItemRecord* copy = TransferItemThroughHooks(source, item, destination, target, withDefaults != 0, false);
    if (copy) GetDocumentRecord(destination)->changeFlags = kChangedPrompt;
    return copy;
}

std::uint32_t DrawTextWithTransformEntry(std::int32_t count, const std::uint8_t* characters, std::int32_t,
                                         const CharAttributeSet* attributes, Fixed h, Fixed v,
                                         const TransformRecord* transform) {
    if (count < 0 || count > 0x7FFF || (count > 0 && !characters) || !attributes || !CurrentPort()) return 0;
    CharAttributeSet format;
    std::memcpy(&format, attributes, sizeof format);
    const std::vector<std::uint8_t> text(characters, characters + count);
    TransformRecord local;
    DrawLooseCharacters(text.data(), count, format, h, v, CopiedTransform(transform, &local));
    return 1;
}

std::int32_t PurgeSpreadItemsEntry(std::int32_t spread) {
    if (!HostDocumentIsOpen() || spread < 1 || spread > CountViewSpreads()) return 0;
    return PurgeSpreadComposedLines(GetSpreadByIndex(static_cast<std::int16_t>(spread)));
}

void RegisterNumberedDocumentOperations() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {822, HostAddress<&GetDocumentInfoEntry>()},
        {1013, HostAddress<&IsFacingMasterPageEntry>()},
        {996, HostAddress<&GetDocumentWindowTableEntry>()},
        {1004, HostAddress<&RunLibraryEntryCommandEntry>()},
        {619, HostAddress<&ParseEpsHeaderEntry>()},
        {797, HostAddress<&DrawTransformedRasterEntry>()},
        {799, HostAddress<&DrawTransformedPictureEntry>()},
        {623, HostAddress<&StartEpsPageEntry>()},
        {622, HostAddress<&StartEpsPageFromRecordEntry>()},
        {1137, HostAddress<&OutputItemsToPostScriptEntry>()},
        {832, HostAddress<&RemoveTableCellsEntry>()},
        {1122, HostAddress<&CopyItemsBetweenDocumentsEntry>()},
        {1555, HostAddress<&DrawTextWithTransformEntry>()},
        {1129, HostAddress<&PurgeSpreadItemsEntry>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
