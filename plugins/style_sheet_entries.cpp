#include "plugins/style_sheet_entries.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <optional>

#include "callbacks/host_api_table.h"
#include "model/document.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "platform/four_char_code.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "plugins/preference_field_entries.h"
#include "shell/document_menus.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_selection_display.h"
#include "typography/apply_style_sheet.h"
#include "typography/default_para_styles.h"
#include "typography/style_edit.h"
#include "typography/style_tables.h"
#include "ui/palette.h"
#include "ui/preferences_store.h"
#include "ui/program_languages.h"

namespace {

std::int32_t RecordSize(bool isParagraph) { return isParagraph ? kParaStyleBytes : kCharStyleBytes; }

// Copies the record out; a paragraph style's copy gets its own tab list.
// False when that list cannot be copied (the copy then holds none, never
// the style's own).
bool CopyOut(const std::uint8_t* record, void* out, bool isParagraph) {
    if (!out) return true;
    std::memcpy(out, record, static_cast<std::size_t>(RecordSize(isParagraph)));
    bool copied = true;
    if (isParagraph) {
        auto* copy = static_cast<ParaStyleRecord*>(out);
        Handle tabs = kNoHandle;
        std::memcpy(&tabs, reinterpret_cast<std::uint8_t*>(copy) + offsetof(ParaStyleRecord, tabs), sizeof tabs);
        if (tabs != kNoHandle && CloneHandleInPlace(&tabs) != 0) {
            tabs = kNoHandle;
            copied = false;
        }
        std::memcpy(reinterpret_cast<std::uint8_t*>(copy) + offsetof(ParaStyleRecord, tabs), &tabs, sizeof tabs);
    }
    return copied;
}

template <bool Paragraph>
std::uint32_t AddOfKind(std::int16_t* outIndex, Handle record) {
    return AddStyleSheetEntry(outIndex, record, Paragraph);
}
template <bool Paragraph>
std::uint32_t GetOfKind(std::int32_t index, void* out) {
    return GetStyleSheetEntry(index, out, Paragraph);
}
template <bool Paragraph>
std::uint32_t FindOfKind(const char* name, void* out, std::int16_t* outIndex) {
    return FindStyleSheetEntry(name, out, outIndex, Paragraph);
}
template <bool Paragraph>
std::uint32_t DeleteOfKind(std::int32_t index) {
    return DeleteStyleSheetEntry(index, Paragraph);
}
template <bool Paragraph>
std::uint32_t ReplaceOfKind(std::int32_t index, const void* record, std::uint32_t update) {
    return ReplaceStyleSheetEntry(index, record, Paragraph, update);
}
template <bool Paragraph>
std::uint32_t ApplyOfKind(std::int32_t index, std::uint32_t redraw) {
    return ApplyStyleSheetEntry(index, Paragraph, redraw);
}
template <bool Paragraph>
std::int32_t CountOfKind() {
    return CountStyleSheetEntries(Paragraph);
}
template <bool Paragraph>
std::uint32_t UsedOfKind(std::int32_t number) {
    return IsStyleSheetUsed(static_cast<std::int16_t>(number), !Paragraph) ? 1 : 0;
}

Handle& TableOf(bool isParagraph) {
    return isParagraph ? CurrentDocument->paragraphStyles : CurrentDocument->characterStyles;
}

std::int32_t CountIn(Handle table, bool isParagraph) {
    return table == kNoHandle ? 0 : GetHandleSize(table) / RecordSize(isParagraph);
}

// The paragraph style sheets whose character style was the deleted one keep
// its attributes as their own; those of the later ones follow them down.
void RenumberCharacterStyleOfParagraphs(Handle table, std::int16_t deleted, const CharStyleRecord& gone) {
    for (std::int32_t i = 0; i < CountIn(table, true); i++) {
        ParaStyleRecord record;
        std::uint8_t* at = DerefHandleAs<std::uint8_t>(table) + i * kParaStyleBytes;
        std::memcpy(&record, at, sizeof record);
        if (record.charStyle == deleted) {
            record.charStyle = kOwnCharStyle;
            record.ownChars = gone.attributes;
        } else if (record.charStyle > deleted) {
            record.charStyle = static_cast<std::int16_t>(record.charStyle - 1);
        } else {
            continue;
        }
        std::memcpy(at, &record, sizeof record);
    }
}

// The style sheet numbers of the table's Based On and Next Style fields
// that named the deleted style (set to the marker by the renumbering) name
// none.
void ClearMarkedStyleNumbers(Handle table, bool isParagraph, std::int16_t marker) {
    for (std::int32_t i = 0; i < CountIn(table, isParagraph); i++) {
        StyleSheetHeader header;
        std::uint8_t* at = DerefHandleAs<std::uint8_t>(table) + i * RecordSize(isParagraph);
        std::memcpy(&header, at, sizeof header);
        if (header.basedOn == marker) header.basedOn = 0;
        if (header.nextStyle == marker) header.nextStyle = isParagraph ? 0 : -1;
        std::memcpy(at, &header, sizeof header);
    }
}

// The list definitions' entries for the deleted paragraph style go; those
// of the later ones follow them down.
void RenumberListEntries(Handle lists, std::int16_t deleted) {
    if (lists == kNoHandle) return;
    Handle oldNumbers = kNoHandle, newNumbers = kNoHandle;
    const std::int16_t none = 0;
    CopyBytesToNewHandle(&deleted, &oldNumbers, 2);
    CopyBytesToNewHandle(&none, &newNumbers, 2);
    if (oldNumbers != kNoHandle && newNumbers != kNoHandle) RenumberListStyleReferences(lists, oldNumbers, newNumbers);
    DisposeHandleAndClear(&oldNumbers);
    DisposeHandleAndClear(&newNumbers);
}

// The default style sheets of a kind (STYP 1 with or without their tab
// lists, or STYT 1) for one call, released unchanged unless written back
// to the preferences file, as the Style Sheets dialog keeps them. None for
// a change without a preferences file to keep it.
class DefaultStyles {
public:
    DefaultStyles(bool paragraph, bool withTabs, bool forChange = true) : paragraph_(paragraph), withTabs_(withTabs) {
        if (forChange && GetPreferencesFileReference() == 0) return;
        table_ = paragraph ? LoadDefaultParaStyles(withTabs, false) : LoadResourceByType(MakeFourCharCode("STYT"), 1);
    }
    ~DefaultStyles() { Release(false); }
    DefaultStyles(const DefaultStyles&) = delete;
    DefaultStyles& operator=(const DefaultStyles&) = delete;
    Handle table() const { return table_; }
    void Release(bool writeBack) {
        if (table_ == kNoHandle) return;
        if (paragraph_) {
            ReleaseDefaultParaStyles(table_, writeBack, withTabs_);
        } else {
            if (writeBack) SavePreferencesFile(table_);
            ReleaseResourceHandle(table_);
        }
        table_ = kNoHandle;
    }

private:
    bool paragraph_;
    bool withTabs_;
    Handle table_ = kNoHandle;
};

// Takes a style out of its table; the text and styles that named it are
// marked No Style and the later styles' numbers follow them down.
void RemoveStyleRecord(Handle table, std::int32_t index, std::int32_t count, bool paragraph) {
    const std::int32_t size = RecordSize(paragraph);
    std::uint8_t* records = DerefHandleAs<std::uint8_t>(table);
    std::memmove(records + index * size, records + (index + 1) * size, static_cast<std::size_t>((count - index - 1) * size));
    ResizeHandle(table, (count - 1) * size);
    constexpr auto kMarker = static_cast<std::int16_t>(kNoStyleSheet);
    RenumberStyleReferences(static_cast<std::int16_t>(index + 1), kMarker, table, kNoHandle, paragraph, true);
    ClearMarkedStyleNumbers(table, paragraph, kMarker);
}

std::uint32_t DeleteDefaultStyleSheet(std::int32_t index, bool paragraph) {
    DefaultStyles defaults(paragraph, false);
    const Handle table = defaults.table();
    const std::int32_t size = RecordSize(paragraph);
    const std::int32_t count = CountIn(table, paragraph);
    if (index < 0 || index >= count) return 0;
    std::uint8_t* records = DerefHandleAs<std::uint8_t>(table);
    alignas(4) std::uint8_t gone[kParaStyleBytes];
    std::memcpy(gone, records + index * size, static_cast<std::size_t>(size));
    // A default paragraph style keeps its tab list as a PTAB resource.
    if (paragraph) RemoveDefaultTabList(static_cast<std::int16_t>(reinterpret_cast<ParaStyleRecord*>(gone)->tabResource));
    RemoveStyleRecord(table, index, count, paragraph);
    const auto number = static_cast<std::int16_t>(index + 1);
    if (paragraph) {
        // The default list definitions follow, written back with the table.
        Handle lists = LoadResourceByType(MakeFourCharCode("LIST"), 1);
        if (lists != kNoHandle) {
            RenumberListEntries(lists, number);
            MarkResourceChanged(lists);
        }
        defaults.Release(true);
        if (lists != kNoHandle) ReleaseResourceHandle(lists);
    } else {
        CharStyleRecord record;
        std::memcpy(&record, gone, sizeof record);
        DefaultStyles paragraphs(true, false);
        if (paragraphs.table() != kNoHandle) {
            RenumberCharacterStyleOfParagraphs(paragraphs.table(), number, record);
            paragraphs.Release(true);
        }
        defaults.Release(true);
    }
    QueueUpdateBroadcast(2);
    return 1;
}

// Writes a module's record over a style of a table. A paragraph style keeps
// its tab resource and takes a copy of the module's tab list, whose count is
// that of the stops the list holds, whatever count the record gave; its old
// list is freed. False, and nothing written, when the copy cannot be made.
bool StoreStyleRecord(std::uint8_t* existing, const std::uint8_t* incoming, std::int32_t size, bool paragraph) {
    if (!paragraph) {
        std::memcpy(existing, incoming, static_cast<std::size_t>(size));
        return true;
    }
    ParaStyleRecord now, next;
    std::memcpy(&now, existing, sizeof now);
    std::memcpy(&next, incoming, sizeof next);
    next.tabResource = now.tabResource;
    if (next.tabs != kNoHandle && CloneHandleInPlace(&next.tabs) != 0) return false;
    next.tabCount = static_cast<std::uint16_t>(next.tabs != kNoHandle ? GetHandleSize(next.tabs) / 8 : 0);
    DisposeHandleAndClear(&now.tabs);
    std::memcpy(existing, &next, sizeof next);
    return true;
}

std::uint32_t ReplaceDefaultStyleSheet(std::int32_t index, const void* record, bool paragraph) {
    // A paragraph style's tab list is replaced: the lists are loaded.
    DefaultStyles defaults(paragraph, true);
    const Handle table = defaults.table();
    const std::int32_t size = RecordSize(paragraph);
    if (index < 0 || index >= CountIn(table, paragraph)) return 0;
    alignas(4) std::uint8_t incoming[kParaStyleBytes];
    std::memcpy(incoming, record, static_cast<std::size_t>(size));
    StyleSheetHeader header;
    std::memcpy(&header, incoming, sizeof header);
    header.name[kStyleNameBytes - 1] = 0;
    std::int16_t at = 0;
    if (LookupStyleSheetOfKind(table, paragraph, header.name, &at, kLookupByName) && at != index) return 0;
    header.workingNumber = 0;
    std::memcpy(incoming, &header, sizeof header);
    if (!StoreStyleRecord(DerefHandleAs<std::uint8_t>(table) + index * size, incoming, size, paragraph)) return 0;
    defaults.Release(true);
    return 1;
}

void RedrawDocumentView() {
    if (!UseCurrentDocumentPort()) return;
    ShortRect view{0, 0, 0, 0};
    GetDocViewRect(&view);
    InvalidatePortRect(view);
}

}  // namespace

std::uint32_t AddStyleSheetEntry(std::int16_t* outIndex, Handle record, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (record == kNoHandle || GetHandleSize(record) < RecordSize(paragraph)) return 0;
    alignas(4) std::uint8_t copy[kParaStyleBytes];
    std::memcpy(copy, DerefHandle(record), static_cast<std::size_t>(RecordSize(paragraph)));
    // A module's paragraph style of no language (255) takes the current one.
    if (paragraph) {
        auto* style = reinterpret_cast<ParaStyleRecord*>(copy);
        if (static_cast<std::uint8_t>(style->paragraph.language) == 0xFF)
            style->paragraph.language = static_cast<std::int8_t>(GetInterfaceLanguage());
    }
    return AddStyleSheet(outIndex, copy, paragraph) ? 1 : 0;
}

std::uint32_t GetStyleSheetEntry(std::int32_t index, void* out, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (index < 0 || index > 0x7FFF) return 0;
    // Without a document the defaults are read, their tab lists with them
    // for the copy the caller gets, and released after.
    std::optional<DefaultStyles> defaults;
    if (!HostDocumentIsOpen()) defaults.emplace(paragraph, true, false);
    const Handle table = defaults ? defaults->table() : kNoHandle;
    if (defaults && table == kNoHandle) return 0;
    std::uint8_t* record = nullptr;
    if (!GetStyleSheetByIndex(static_cast<std::int16_t>(index), &record, table, paragraph) || !record) return 0;
    return CopyOut(record, out, paragraph) ? 1 : 0;
}

std::int32_t CountStyleSheetEntries(bool isParagraph) {
    if (HostDocumentIsOpen()) return CountStyleSheets(isParagraph);
    const DefaultStyles defaults(isParagraph, false, false);
    return CountIn(defaults.table(), isParagraph);
}

std::uint32_t GetStyleSheetReferenceEntry(std::int32_t number, void* out, std::uint32_t isParagraph) {
    // Style-sheet numbers are the 1-based ones the text carries; 0 is No Style.
    if (number < 1 || number > 0x7FFF) return 0;
    return GetStyleSheetEntry(number - 1, out, isParagraph);
}

std::uint32_t FindStyleSheetEntry(const char* name, void* out, std::int16_t* outIndex, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (!name) return 0;
    char own[kStyleNameBytes] = {};
    std::strncpy(own, name, sizeof own - 1);
    std::optional<DefaultStyles> defaults;
    if (!HostDocumentIsOpen()) defaults.emplace(paragraph, true, false);
    const Handle table = defaults ? defaults->table() : kNoHandle;
    std::uint8_t* record = nullptr;
    std::int16_t index = 0;
    // A name longer than a name can be is no style's.
    const bool fits = strnlen(name, kStyleNameBytes) < kStyleNameBytes;
    const bool found = fits && (!defaults || table != kNoHandle) &&
                       FindStyleSheetByName(own, &record, &index, table, paragraph) && record;
    if (outIndex) *outIndex = found ? index : static_cast<std::int16_t>(CountStyleSheetEntries(paragraph));
    return found && CopyOut(record, out, paragraph) ? 1 : 0;
}

std::uint32_t DeleteStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph) {
    const bool paragraph = isParagraph != 0;
    if (!HostDocumentIsOpen()) return DeleteDefaultStyleSheet(index, paragraph);
    Handle& table = TableOf(paragraph);
    const std::int32_t size = RecordSize(paragraph);
    const std::int32_t count = CountIn(table, paragraph);
    if (index < 0 || index >= count) return 0;
    std::uint8_t* records = DerefHandleAs<std::uint8_t>(table);
    std::uint8_t gone[kParaStyleBytes];
    std::memcpy(gone, records + index * size, static_cast<std::size_t>(size));
    if (paragraph) {
        ParaStyleRecord record;
        std::memcpy(&record, gone, sizeof record);
        DisposeHandleAndClear(&record.tabs);
    }
    // Text that had the style keeps its formatting under No Style; the
    // later styles' numbers follow them down, in the text, in Based On and
    // Next Style, and (paragraph styles) in the list definitions, whose
    // entries for the deleted style go.
    RemoveStyleRecord(table, index, count, paragraph);
    const auto number = static_cast<std::int16_t>(index + 1);
    if (paragraph) {
        RenumberListEntries(CurrentDocument->listStyles, number);
    } else {
        CharStyleRecord record;
        std::memcpy(&record, gone, sizeof record);
        RenumberCharacterStyleOfParagraphs(CurrentDocument->paragraphStyles, number, record);
    }
    MarkDocumentModified();
    RedrawDocumentView();
    RebuildStyleSheetMenus(-1);
    QueueUpdateBroadcast(2);
    return 1;
}

std::uint32_t ReplaceStyleSheetEntry(std::int32_t index, const void* record, std::uint32_t isParagraph,
                                     std::uint32_t update) {
    const bool paragraph = isParagraph != 0;
    if (!record) return 0;
    if (!HostDocumentIsOpen()) return ReplaceDefaultStyleSheet(index, record, paragraph);
    Handle& table = TableOf(paragraph);
    const std::int32_t size = RecordSize(paragraph);
    if (index < 0 || index >= CountIn(table, paragraph)) return 0;
    std::uint8_t incoming[kParaStyleBytes];
    std::memcpy(incoming, record, static_cast<std::size_t>(size));
    StyleSheetHeader header;
    std::memcpy(&header, incoming, sizeof header);
    header.name[kStyleNameBytes - 1] = 0;
    // Another style of the list with the name would make two of one name.
    std::int16_t at = 0;
    if (LookupStyleSheetOfKind(table, paragraph, header.name, &at, kLookupByName) && at != index) return 0;
    if (paragraph && update) {
        // The text that has the style takes the new one: both records carry
        // the style's number while every spread is re-formatted.
        std::uint8_t* existing = DerefHandleAs<std::uint8_t>(table) + index * size;
        StyleSheetHeader old;
        std::memcpy(&old, existing, sizeof old);
        const std::uint16_t kept = old.workingNumber;
        old.workingNumber = header.workingNumber = static_cast<std::uint16_t>(index + 1);
        std::memcpy(existing, &old, sizeof old);
        std::memcpy(incoming, &header, sizeof header);
        const bool wasLocked = IsHandleLocked(table);
        LockHandle(table);
        for (std::int32_t k = CountSpreadListEntries() - 1; k >= 0; k--)
            if (SpreadRecord* spread = GetSpreadListEntry(k))
                ReapplyStyleChangeInSpread(spread, CurrentDocument->characterStyles,
                                           DerefHandleAs<std::uint8_t>(table) + index * size, incoming, true);
        if (!wasLocked) UnlockHandle(table);
        existing = DerefHandleAs<std::uint8_t>(table) + index * size;
        std::memcpy(&old, existing, sizeof old);
        old.workingNumber = kept;
        std::memcpy(existing, &old, sizeof old);
        ReflowChangedText(0);
    }
    header.workingNumber = 0;
    std::memcpy(incoming, &header, sizeof header);
    if (!StoreStyleRecord(DerefHandleAs<std::uint8_t>(table) + index * size, incoming, size, paragraph)) return 0;
    MarkDocumentModified();
    RedrawDocumentView();
    RebuildStyleSheetMenus(-1);
    QueueUpdateBroadcast(2);
    return 1;
}

std::uint32_t ApplyStyleSheetEntry(std::int32_t index, std::uint32_t isParagraph, std::uint32_t redraw) {
    if (!CurrentItem || index < 0 || index >= CountStyleSheets(isParagraph != 0)) return 0;
    const bool applied = ApplyParaStyleSheet(static_cast<std::uint16_t>(index + 1), redraw == 0, isParagraph != 0);
    // Asked to redraw, the changed text is composed and the selection
    // highlight drawn again before the module goes on.
    if (redraw) {
        ReflowChangedText(0);
        if (CurrentTextBox) ShowTextSelection(CurrentTextBox);
    }
    return applied ? 1 : 0;
}

void RegisterStyleSheetEntries() {
    const struct {
        std::uint32_t number;
        HostFunctionAddress address;
    } entries[] = {
        {1840, HostAddress<&AddStyleSheetEntry>()},   {1849, HostAddress<&AddOfKind<true>>()},
        {1857, HostAddress<&AddOfKind<false>>()},     {1841, HostAddress<&GetStyleSheetEntry>()},
        {1833, HostAddress<&GetStyleSheetReferenceEntry>()},
        {1846, HostAddress<&GetOfKind<true>>()},      {1854, HostAddress<&GetOfKind<false>>()},
        {1863, HostAddress<&FindStyleSheetEntry>()},  {1845, HostAddress<&FindOfKind<true>>()},
        {1853, HostAddress<&FindOfKind<false>>()},    {1862, HostAddress<&ApplyStyleSheetEntry>()},
        {1852, HostAddress<&ApplyOfKind<true>>()},    {1860, HostAddress<&ApplyOfKind<false>>()},
        {1850, HostAddress<&CountOfKind<true>>()},    {1858, HostAddress<&CountOfKind<false>>()},
        {1851, HostAddress<&UsedOfKind<true>>()},     {1859, HostAddress<&UsedOfKind<false>>()},
        {1861, HostAddress<&DeleteStyleSheetEntry>()}, {1848, HostAddress<&DeleteOfKind<true>>()},
        {1856, HostAddress<&DeleteOfKind<false>>()},  {1864, HostAddress<&ReplaceStyleSheetEntry>()},
        {1847, HostAddress<&ReplaceOfKind<true>>()},  {1855, HostAddress<&ReplaceOfKind<false>>()},
    };
    for (const auto& e : entries) RegisterHostFunction(e.number, e.address);
}
