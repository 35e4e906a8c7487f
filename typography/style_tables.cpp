#include "typography/style_tables.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "platform/four_char_code.h"
#include "platform/resource_manager.h"
#include "text/character_classes.h"
#include "text/text_formats.h"
#include "typography/default_para_styles.h"
#include "typography/list_definitions.h"
#include "ui/preferences_store.h"
#include "ui/palette.h"

namespace {

DocumentRecord* Current() { return CurrentDocumentSlot >= 0 ? GetDocumentRecord(CurrentDocumentSlot) : nullptr; }

std::int32_t StyleRecordSize(Handle table) { return IsCharStyleTable(table) ? kCharStyleBytes : kParaStyleBytes; }

Handle LoadDefaultTable(bool isParagraph, bool withTabs) {
    return isParagraph ? LoadDefaultParaStyles(withTabs, false)
                       : LoadResourceByType(MakeFourCharCode("STYT"), 1);
}

void ReleaseDefaultTable(Handle table, bool isParagraph) {
    if (isParagraph) ReleaseDefaultParaStyles(table, false, false);
    else if (table != kNoHandle) ReleaseResourceHandle(table);
}

// Names end at their NUL or after 63 characters; a caller's name may be shorter than a record's field.
void CopyName(char* out, const char* name) {
    const std::size_t length = strnlen(name, kStyleNameBytes - 1);
    std::memcpy(out, name, length);
    out[length] = 0;
}

}  // namespace

bool SameTableName(const char* a, const char* b) {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (std::int32_t i = 0; i < kStyleNameBytes; i++) {
        const auto x = static_cast<std::uint8_t>(a[i]), y = static_cast<std::uint8_t>(b[i]);
        if (lower[x] != lower[y]) return false;
        if (x == 0) return true;
    }
    return true;
}

std::uint8_t* LookupStyleSheet(Handle table, char* name, std::int16_t* index, std::int16_t mode) {
    return LookupStyleSheetOfKind(table, StyleRecordSize(table) == kParaStyleBytes, name, index, mode);
}

std::uint8_t* LookupStyleSheetOfKind(Handle table, bool isParagraph, char* name, std::int16_t* index,
                                     std::int16_t mode) {
    if (index == nullptr) return nullptr;
    const std::int32_t size = isParagraph ? kParaStyleBytes : kCharStyleBytes;
    const std::int32_t count = GetHandleSize(table) / size;
    if (mode == kLookupByName) {
        for (std::int32_t i = 0; name != nullptr && i < count; i++) {
            auto* record = DerefHandleAs<std::uint8_t>(table) + i * size;
            if (SameTableName(reinterpret_cast<const char*>(record), name)) {
                *index = static_cast<std::int16_t>(i);
                return record;
            }
        }
        *index = static_cast<std::int16_t>(count);
        return nullptr;
    }
    if (mode == kLookupByNumber) --*index;
    else if (mode != kLookupByIndex) return nullptr;
    if (*index < 0 || *index >= count) return nullptr;
    auto* record = DerefHandleAs<std::uint8_t>(table) + *index * size;
    if (name != nullptr) CopyName(name, reinterpret_cast<const char*>(record));
    return record;
}

namespace {

// The current document's table of the kind, or with no document the
// defaults, loaded for the call (loaded says so: the caller releases them).
Handle CurrentStyleTable(bool isParagraph, bool keep, bool* loaded) {
    if (DocumentRecord* document = Current()) return isParagraph ? document->paragraphStyles : document->characterStyles;
    *loaded = true;
    return LoadDefaultTable(isParagraph, keep);
}

}  // namespace

bool GetStyleSheetByIndex(std::int16_t index, std::uint8_t** record, Handle table, bool isParagraph) {
    if (record) *record = nullptr;
    bool loaded = false;
    if (table == kNoHandle) table = CurrentStyleTable(isParagraph, record != nullptr, &loaded);
    std::int16_t at = index;
    std::uint8_t* found = table != kNoHandle ? LookupStyleSheetOfKind(table, isParagraph, nullptr, &at, kLookupByIndex) : nullptr;
    if (record) *record = found;
    if (loaded && (record == nullptr || found == nullptr)) ReleaseDefaultTable(table, isParagraph);
    return found != nullptr;
}

bool FindStyleSheetByName(const char* name, std::uint8_t** record, std::int16_t* index, Handle table,
                          bool isParagraph) {
    if (record) *record = nullptr;
    bool loaded = false;
    if (table == kNoHandle) table = CurrentStyleTable(isParagraph, record != nullptr, &loaded);
    char buffer[kStyleNameBytes] = {};
    if (name) CopyName(buffer, name);
    std::int16_t at = 0;
    std::uint8_t* found = LookupStyleSheetOfKind(table, isParagraph, buffer, &at, kLookupByName);
    if (index) *index = at;
    if (record) *record = found;
    if (loaded && (record == nullptr || found == nullptr)) ReleaseDefaultTable(table, isParagraph);
    return found != nullptr;
}

std::int32_t CountStyleSheets(bool isParagraph) {
    if (DocumentRecord* document = Current()) {
        return GetHandleSize(isParagraph ? document->paragraphStyles : document->characterStyles) /
               (isParagraph ? kParaStyleBytes : kCharStyleBytes);
    }
    const Handle table = LoadDefaultTable(isParagraph, false);
    const std::int32_t count = GetHandleSize(table) / (isParagraph ? kParaStyleBytes : kCharStyleBytes);
    ReleaseDefaultTable(table, isParagraph);
    return count;
}

bool AddStyleSheet(std::int16_t* index, const void* record, bool isParagraph) {
    if (!record) return false;
    // The clipboard's document is no document here: as in the Style Sheets
    // dialog, the defaults take the style without one. They live in the
    // preferences file: none open, nothing could keep it.
    DocumentRecord* document = CurrentDocumentSlot == kClipboardDocumentSlot ? nullptr : Current();
    if (!document && GetPreferencesFileReference() == 0) return false;
    const std::int32_t size = isParagraph ? kParaStyleBytes : kCharStyleBytes;
    alignas(4) std::uint8_t copy[kParaStyleBytes];
    std::memcpy(copy, record, static_cast<size_t>(size));
    auto* header = reinterpret_cast<StyleSheetHeader*>(copy);
    auto* paragraph = isParagraph ? reinterpret_cast<ParaStyleRecord*>(copy) : nullptr;
    // The defaults are loaded for the call, the paragraph ones with their
    // tab lists when the new style brings one, and written back after.
    const bool withTabs = paragraph && paragraph->tabs != kNoHandle;
    Handle defaults = kNoHandle;
    if (!document) {
        defaults = LoadDefaultTable(isParagraph, withTabs);
        if (defaults == kNoHandle) return false;
    }
    auto release = [&](bool write) {
        if (defaults == kNoHandle) return;
        if (isParagraph) {
            ReleaseDefaultParaStyles(defaults, write, withTabs);
            return;
        }
        if (write) SavePreferencesFile(defaults);
        ReleaseResourceHandle(defaults);
    };
    Handle& table = document ? (isParagraph ? document->paragraphStyles : document->characterStyles) : defaults;
    const std::int32_t count = GetHandleSize(table) / size;
    // A style added without a next style is followed by itself (its own
    // number); -1 (0xFFFF) becomes 0.
    if (header->nextStyle == 0) header->nextStyle = static_cast<std::int16_t>(count + 1);
    else if (header->nextStyle == -1) header->nextStyle = 0;
    char name[kStyleNameBytes] = {};
    CopyName(name, header->name);
    std::int16_t at = 0;
    if (table != kNoHandle && LookupStyleSheetOfKind(table, isParagraph, name, &at, kLookupByName)) {
        release(false);
        return false;
    }
    if (paragraph) {
        if (paragraph->tabs != kNoHandle && CloneHandleInPlace(&paragraph->tabs) != 0) {
            release(false);
            return false;
        }
        // The count is that of the stops the list holds, whatever the
        // record said, so that no reader goes past the list.
        paragraph->tabCount =
            static_cast<std::uint16_t>(paragraph->tabs != kNoHandle ? GetHandleSize(paragraph->tabs) / 8 : 0);
        // A default style's list gets a PTAB of its own when written back.
        if (!document) paragraph->tabResource = 0;
    }
    if (!SetTableSize(&table, (count + 1) * size)) {
        if (paragraph) DisposeHandleAndClear(&paragraph->tabs);
        release(false);
        return false;
    }
    std::memcpy(DerefHandleAs<std::uint8_t>(table) + count * size, copy, static_cast<size_t>(size));
    if (index) *index = static_cast<std::int16_t>(count);
    release(true);
    // Style sheet menus and palettes refresh.
    QueueUpdateBroadcast(2);
    return true;
}

bool IsStyleSheetUsed(std::int16_t number, bool isCharacter) {
    if (DocumentRecord* document = Current()) {
        const std::int16_t slot = CurrentDocumentSlot;
        if (isCharacter) {
            for (std::int32_t i = 0; i < CountCharFormats(slot); i++) {
                CharFormatRecord format;
                if (GetCharFormatRecord(slot, i, &format) && format.styleSheet == static_cast<std::uint16_t>(number))
                    return true;
            }
        } else {
            for (std::int32_t i = 0; i < CountParaFormats(slot); i++) {
                ParaFormatRecord format;
                if (GetParaFormatRecord(slot, i, &format) && format.styleSheet == static_cast<std::uint16_t>(number))
                    return true;
            }
            const std::int32_t lists = GetHandleSize(document->listStyles) / kListDefinitionSize;
            for (std::int32_t i = 0; i < lists; i++) {
                const ListDefinition& list = DerefHandleAs<ListDefinition>(document->listStyles)[i];
                for (const ListEntry& entry : list.entries) {
                    if (entry.style == -1) break;
                    if (entry.style == number || entry.formatAs == number) return true;
                }
            }
        }
    }
    StyleInUseQuery query{{0, 0}, static_cast<std::uint16_t>(number), static_cast<std::uint8_t>(isCharacter ? 0 : 1), 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackStyleSheetInUse, &query);
    return query.answer != 0;
}

HJRecord* LookupHJRecord(Handle table, char* name, std::int16_t* index, std::int16_t mode) {
    if (table == kNoHandle) {
        DocumentRecord* document = Current();
        if (document == nullptr) return nullptr;
        table = document->hjList;
    }
    const std::int32_t count = GetHandleSize(table) / kHJBytes;
    if (mode == kLookupByName) {
        for (std::int32_t i = 0; name != nullptr && i < count; i++) {
            HJRecord* record = DerefHandleAs<HJRecord>(table) + i;
            if (SameTableName(record->name, name)) {
                if (index) *index = static_cast<std::int16_t>(i);
                return record;
            }
        }
        return nullptr;
    }
    if (index == nullptr || *index < 0 || *index >= count) return nullptr;
    HJRecord* record = DerefHandleAs<HJRecord>(table) + *index;
    if (name != nullptr) CopyName(name, record->name);
    return record;
}

bool IsHJNameFree(Handle table, Handle hjRecord, std::int16_t* index) {
    const std::int32_t count = GetHandleSize(table) / kHJBytes;
    if (GetHandleSize(hjRecord) >= kHJBytes) {
        const char* name = DerefHandleAs<HJRecord>(hjRecord)->name;
        for (std::int32_t i = 0; i < count; i++) {
            if (SameTableName(DerefHandleAs<HJRecord>(table)[i].name, name)) {
                if (index) *index = static_cast<std::int16_t>(i);
                return false;
            }
        }
    }
    if (index) *index = static_cast<std::int16_t>(count);
    return true;
}

std::int32_t CountCurrentHjSets() {
    if (DocumentRecord* document = Current()) return GetHandleSize(document->hjList) / kHJBytes;
    const Handle table = LoadResourceByType(MakeFourCharCode("HJHL"), 1);
    const std::int32_t count = GetHandleSize(table) / kHJBytes;
    if (table != kNoHandle) ReleaseResourceHandle(table);
    return count;
}

void UpdateHjUseFlag(DocumentRecord* document) {
    if (!document) return;
    const Handle hjs = document->hjList;
    bool hyphenates = false;
    for (std::int32_t r = 0; r < GetHandleSize(hjs) / kHJBytes && !hyphenates; r++)
        hyphenates = DerefHandleAs<std::uint8_t>(hjs)[r * kHJBytes + 14] != 0;
    if (hyphenates) document->settings.layoutFlags |= kLayoutHjHyphenates;
    else document->settings.layoutFlags &= static_cast<std::uint16_t>(~kLayoutHjHyphenates);
}

MemoryError CloneParaStyleTabLists(Handle table) {
    MemoryError last = 0;
    const std::int32_t count = GetHandleSize(table) / kParaStyleBytes;
    for (std::int32_t i = 0; i < count; i++) {
        const Handle tabs = DerefHandleAs<ParaStyleRecord>(table)[i].tabs;
        if (tabs == kNoHandle) continue;
        const std::int32_t size = GetHandleSize(tabs);
        Handle copy = kNoHandle;
        MemoryError error = kMemoryOk;
        if (size > 0) {
            error = CopyBytesToNewHandle(DerefHandle(tabs), &copy, size);
        } else {
            copy = AllocateEmptyHandle();
            if (copy == kNoHandle) error = GetMemoryError();
        }
        ParaStyleRecord& record = DerefHandleAs<ParaStyleRecord>(table)[i];
        if (error != kMemoryOk || copy == kNoHandle) {
            // The original belongs to the table it was cloned from: this
            // record goes without tabs rather than sharing it.
            record.tabs = kNoHandle;
            record.tabCount = 0;
            last = error != kMemoryOk ? error : kMemoryFull;
            continue;
        }
        record.tabs = copy;
    }
    return last;
}

void DisposeParaStyleList(Handle table) {
    const std::int32_t count = GetHandleSize(table) / kParaStyleBytes;
    for (std::int32_t i = 0; i < count; i++) {
        ParaStyleRecord& record = DerefHandleAs<ParaStyleRecord>(table)[i];
        DisposeHandleAndClear(&record.tabs);
    }
    FreeHandle(table);
}

void DisposeTabListTable(Handle table) {
    const std::int32_t count = GetHandleSize(table) / static_cast<std::int32_t>(sizeof(TabListEntry));
    for (std::int32_t i = 0; i < count; i++) DisposeHandleAndClear(&DerefHandleAs<TabListEntry>(table)[i].stops);
    FreeHandle(table);
}
