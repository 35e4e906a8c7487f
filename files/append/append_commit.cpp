#include "files/append/append_commit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/default_colours.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/measurements_requests.h"
#include "model/spread.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "text/reflow.h"
#include "typography/default_para_styles.h"
#include "typography/style_edit.h"
#include "typography/style_tables.h"
#include "ui/application_preferences.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"

namespace {

AppendCommitHooks Hooks;

constexpr std::int32_t kParaSize = 244;
constexpr std::int32_t kCharSize = 140;
constexpr std::int32_t kDashSize = 252;
constexpr std::uint16_t kReplacingMark = 0x0800;
constexpr std::uint16_t kCharacterTableFlag = 0x2000;

bool DocumentOpen() { return AppendDocumentOpen(); }

Handle Duplicate(Handle h) {
    if (h == kNoHandle) return kNoHandle;
    Handle copy = kNoHandle;
    CopyBytesToNewHandle(DerefHandle(h), &copy, GetHandleSize(h));
    return copy;
}

FourCharCode Code(const char* type) {
    FourCharCode code;
    std::memcpy(&code, type, 4);
    return code;
}

// The defaults' table of a type replaced in the preferences file, written at once.
void WriteDefaultTable(const char* type, std::int16_t id, Handle data) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0 || data == kNoHandle) return;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    Handle resource = LoadResourceFromCurrentFile(Code(type), id);
    SetCurrentResourceFile(current);
    if (resource != kNoHandle) {
        if (!ResizeHandle(resource, GetHandleSize(data))) return;
        std::memcpy(DerefHandle(resource), DerefHandle(data), static_cast<std::size_t>(GetHandleSize(data)));
        SavePreferencesFile(resource);
        return;
    }
    Handle copy = Duplicate(data);
    if (copy == kNoHandle) return;
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    AddResource(copy, Code(type), id, "");
    SetCurrentResourceFile(previous);
    if (GetResourceError() == kResourceOk) SavePreferencesFile(copy);
}

// One table: the document takes a duplicate; without a document the
// defaults take its data.
void Install(Handle edited, Handle* documentField, const char* type, std::int16_t id) {
    if (edited == kNoHandle) return;
    if (DocumentOpen()) {
        Handle copy = Duplicate(edited);
        if (copy == kNoHandle) return;
        if (*documentField) FreeHandle(*documentField);
        *documentField = copy;
    } else {
        WriteDefaultTable(type, id, edited);
    }
}

}  // namespace

void InstallAppendedTable(Handle edited, Handle* documentField, const char* type, std::int16_t id) {
    Install(edited, documentField, type, id);
}

namespace {

std::uint16_t Word(const std::uint8_t* r, std::int32_t at) {
    std::uint16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
void SetWord(std::uint8_t* r, std::int32_t at, std::uint16_t v) { std::memcpy(r + at, &v, 2); }

// Styles that replaced others (Use New) reformat the text of the old ones
// in every spread, last to first; paragraph formats follow the styles that
// moved; then the marks go.
void ReplacedStylesPass(Handle table) {
    if (table == kNoHandle || GetHandleSize(table) < 72) return;
    const bool character = (Word(DerefHandleAs<std::uint8_t>(table), 70) & kCharacterTableFlag) != 0;
    const std::int32_t size = character ? kCharSize : kParaSize;
    const std::int32_t count = GetHandleSize(table) / size;
    if (DocumentOpen()) {
        Handle current = character ? CurrentDocument->characterStyles : CurrentDocument->paragraphStyles;
        Handle charTable = CurrentDocument->characterStyles;
        for (std::int32_t i = 0; i < count; i++) {
            std::uint8_t* record = DerefHandleAs<std::uint8_t>(table) + i * size;
            const std::uint16_t position = Word(record, 68);
            if (!(Word(record, 70) & kReplacingMark) || position == 0) continue;
            const std::int32_t old = position - 1;
            if (current == kNoHandle || old >= GetHandleSize(current) / size) continue;
            std::vector<std::uint8_t> oldRecord(DerefHandleAs<std::uint8_t>(current) + old * size,
                                                DerefHandleAs<std::uint8_t>(current) + (old + 1) * size);
            // The old style's runs carry its number.
            SetWord(oldRecord.data(), 68, position);
            std::vector<std::uint8_t> newRecord(record, record + size);
            for (std::int32_t s = CountSpreadListEntries() - 1; s >= 0; s--)
                if (SpreadRecord* spread = GetSpreadListEntry(s))
                    ReapplyStyleChangeInSpread(spread, charTable, oldRecord.data(),
                                               newRecord.data(), false);
        }
        if (!character) {
            for (std::int32_t i = 0; i < count; i++) {
                const std::uint16_t position = Word(DerefHandleAs<std::uint8_t>(table) + i * size, 68);
                if (position != 0 && position != i + 1)
                    RenumberStyleReferences(static_cast<std::int16_t>(position), static_cast<std::int16_t>(i + 1),
                                            kNoHandle, kNoHandle, true, false);
            }
        }
    }
    for (std::int32_t i = 0; i < count; i++) {
        std::uint8_t* record = DerefHandleAs<std::uint8_t>(table) + i * size;
        SetWord(record, 70, static_cast<std::uint16_t>(Word(record, 70) & ~kReplacingMark));
        SetWord(record, 68, 0);
    }
}

// Dashes & stripes by their kind byte, then by name with regard to case.
void SortDashes(Handle table) {
    const std::int32_t count = table ? GetHandleSize(table) / kDashSize : 0;
    std::vector<std::vector<std::uint8_t>> records;
    for (std::int32_t i = 0; i < count; i++)
        records.emplace_back(DerefHandleAs<std::uint8_t>(table) + i * kDashSize,
                             DerefHandleAs<std::uint8_t>(table) + (i + 1) * kDashSize);
    std::stable_sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        if (a[170] != b[170]) return a[170] < b[170];
        return std::strncmp(reinterpret_cast<const char*>(&a[176]), reinterpret_cast<const char*>(&b[176]), 64) < 0;
    });
    for (std::int32_t i = 0; i < count; i++)
        std::memcpy(DerefHandleAs<std::uint8_t>(table) + i * kDashSize, records[static_cast<std::size_t>(i)].data(), kDashSize);
}

}  // namespace

void SetAppendCommitHooks(const AppendCommitHooks& hooks) { Hooks = hooks; }

void RebuildLineStyleAndColorMenus() {
    for (auto* rebuild : {Hooks.rebuildLineStyleMenu, Hooks.rebuildColorMenu}) {
        if (!rebuild) continue;
        rebuild(kNoDocumentSlot);
        if (DocumentOpen()) rebuild(CurrentDocumentSlot);
    }
}

void CommitTableEdits(TableEditRecord* record, bool commit) {
    const bool document = DocumentOpen();
    // The defaults' own paragraph style list, unless a calling dialog's
    // single style-sheet request brought its own.
    const bool singleStyles = (record->flags & kAppendCallingDialog) && AppendRequestKind(*record) == kAppendStyleSheets;
    bool releaseDefaults = !document && !singleStyles;
    if (commit) {
        const std::int16_t slot = document ? CurrentDocumentSlot : kNoDocumentSlot;
        DocumentRecord* d = CurrentDocument;
        AppendTableSet& t = record->target;
        const std::uint16_t flags = record->flags;
        Handle none = kNoHandle;
        if (flags & kAppendedLists) Install(t.lists, document ? &d->listStyles : &none, "LIST", 1);
        if (flags & kAppendedDashes) {
            SortDashes(t.dashes);
            Install(t.dashes, document ? &d->dashStyles : &none, "LNDF", 1);
            if (Hooks.rebuildLineStyleMenu) {
                Hooks.rebuildLineStyleMenu(kNoDocumentSlot);
                if (document) Hooks.rebuildLineStyleMenu(slot);
            }
            const auto* preferences = reinterpret_cast<const std::uint8_t*>(GetApplicationPreferences());
            if (preferences && (preferences[24] & 0x20) && IsMeasurementsPaletteShown()) UpdateMeasurements(0);
        }
        if ((flags & kAppendedColours) && t.colours) {
            if (t.colourEditCopy) CommitColorListEdit(t.colours);
            t.colours = kNoHandle;
            t.colourEditCopy = 0;
        }
        if (flags & (kAppendedCharStyles | kAppendedParaStyles)) {
            ReplacedStylesPass(t.charStyles);
            Install(t.charStyles, document ? &d->characterStyles : &none, "STYT", 1);
            ReplacedStylesPass(t.paraStyles);
            if (document) {
                Handle copy = Duplicate(t.paraStyles);
                if (copy && CloneParaStyleTabLists(copy) == 0) {
                    if (d->paragraphStyles) DisposeParaStyleList(d->paragraphStyles);
                    d->paragraphStyles = copy;
                } else if (copy) {
                    FreeHandle(copy);
                }
            } else if (t.paraStyles) {
                // The installed list becomes the defaults' and leaves the record.
                if (releaseDefaults) {
                    ReleaseDefaultParaStyles(t.paraStyles, true, true);
                } else {
                    WriteDefaultTable("STYP", 1, t.paraStyles);
                    DisposeParaStyleList(t.paraStyles);
                }
                t.paraStyles = kNoHandle;
            }
            Install(t.fontList1, document ? &d->fontNameTables[0] : &none, "FHDL", 1);
            Install(t.fontList2, document ? &d->fontNameTables[1] : &none, "FHDL", 2);
            if (Hooks.rebuildStyleSheetMenus) {
                Hooks.rebuildStyleSheetMenus(kNoDocumentSlot);
                if (document) Hooks.rebuildStyleSheetMenus(slot);
            }
        }
        if (flags & kAppendedHJs) Install(t.hjs, document ? &d->hjList : &none, "HJHL", 1);
        if (document) {
            MarkDocumentChangedNoPrompt();
            ReflowChangedText(0);
            if (Hooks.invalidateDocumentView) Hooks.invalidateDocumentView();
        }
        std::uint16_t broadcast = 0;
        if (flags & (kAppendedColours | kAppendedCharStyles | kAppendedParaStyles)) broadcast |= 2;
        if (flags & kAppendedLists) broadcast |= 8;
        if (broadcast) QueueUpdateBroadcast(broadcast);
    }
    FreeAppendMaps(record);
    FreeTableSet(&record->target, releaseDefaults);
    FreeTableSet(&record->source, false);
}

bool AppendIntoHjTable(Handle* table) {
    if (!table || *table == kNoHandle) return false;
    TableEditRecord record;
    record.target.hjs = *table;
    InitAppendRequest(&record, kAppendHJs);
    RunAppendCommand(&record);
    const bool appended = (record.flags & kAppendedHJs) && (record.flags & kAppendClosedWithOk);
    // The table stays the dialog's; only the record's own copies go.
    *table = record.target.hjs;
    record.target.hjs = kNoHandle;
    CommitTableEdits(&record, false);
    return appended;
}
