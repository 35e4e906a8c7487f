#include "plugins/numbered_text_operations.h"
#include "callbacks/host_function_address.h"

#include <cstring>
#include <string>
#include <vector>

#include "callbacks/host_api_table.h"
#include "editing/content_scaling.h"
#include "model/view_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "shell/document_window.h"
#include "shell/resource_tables.h"
#include "ui/program_languages.h"
#include "model/preference_records.h"
#include "model/item_operations.h"
#include "model/text_records.h"
#include "plugins/item_entries.h"
#include "text/text_selection_display.h"
#include "plugins/preference_field_entries.h"
#include "text/text_formats.h"
#include "typography/font_lists.h"
#include "typography/document_hyphenation.h"
#include "typography/hyphenation_methods.h"
#include "text/composition_records.h"
#include "platform/graphics_port.h"
#include "text/reflow.h"
#include "text/font_refresh.h"
#include "model/item_invalidation.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_selection.h"
#include "text/text_chain.h"
#include "typography/font_change.h"
#include "typography/font_names.h"
#include "typography/kerning_tables.h"
#include "typography/missing_fonts.h"

namespace {

constexpr std::uint16_t kStyleBitsCompared = 0xE01F;

// The entries of a name list, taken by its count; false for a damaged list.
bool ReadEntries(Handle list, std::vector<FontNameEntry>* entries) {
    const std::int16_t count = GetFontListCount(list);
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < count; i++) {
        FontNameEntry entry;
        if (ReadFontEntry(list, &entry, &offset) != 0) return false;
        entries->push_back(entry);
    }
    return true;
}

void CopyName(const char* from, char* to) {
    const std::size_t n = strnlen(from, kFontNameSize - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

std::int32_t LookupFontName(std::int16_t* id, char* name, std::int32_t mode, Handle list) {
    if (id == nullptr || name == nullptr || mode < 1 || mode > 7) return 0;
    if (list == kNoHandle) list = GetInstalledFontNameList();
    if (list == kNoHandle || GetHandleSize(list) < kFontNameListHeaderSize) return 0;
    std::vector<FontNameEntry> entries;
    if (!ReadEntries(list, &entries)) return 0;
    const std::string wanted(name, strnlen(name, kFontNameSize - 1));
    auto byFamily = [&](const FontNameEntry& e) { return wanted == e.familyName; };
    auto byPostScript = [&](const FontNameEntry& e) { return wanted == e.postScriptName; };
    auto byId = [&](const FontNameEntry& e) { return e.id == *id; };
    auto find = [&](auto matches) -> const FontNameEntry* {
        for (const FontNameEntry& e : entries)
            if (matches(e)) return &e;
        return nullptr;
    };
    const FontNameEntry* found = nullptr;
    switch (mode) {
        case 1:
        case 6:
            found = find(byFamily);
            break;
        case 2:
        case 7:
            found = find(byPostScript);
            break;
        case 3:
            found = find(byPostScript);
            if (!found) found = find(byFamily);
            break;
        default:
            found = find(byId);
            break;
    }
    if (!found) return 0;
    switch (mode) {
        case 4:
            CopyName(found->familyName, name);
            return 1;
        case 5:
            CopyName(found->postScriptName[0] ? found->postScriptName : found->familyName, name);
            return 1;
        case 6:
            if (!found->postScriptName[0]) return 0;
            CopyName(found->postScriptName, name);
            break;
        case 7:
            if (!found->familyName[0]) return 0;
            CopyName(found->familyName, name);
            break;
        default:
            break;
    }
    *id = found->id;
    return 1;
}

Handle ListUsedFonts() {
    if (!HostDocumentIsOpen()) return kNoHandle;
    struct Pair {
        std::int16_t font;
        std::uint16_t style;
    };
    std::vector<Pair> pairs;
    const std::int32_t count = CountCharFormats(CurrentDocumentSlot);
    for (std::int32_t i = 0; i < count; i++) {
        CharFormatRecord format{};
        if (!GetCharFormatRecord(CurrentDocumentSlot, i, &format) || format.useCount == 0) continue;
        const std::int16_t font = format.attributes.font;
        const std::uint16_t style = format.attributes.style;
        bool listed = false;
        for (const Pair& p : pairs)
            if (p.font == font && (p.style & kStyleBitsCompared) == (style & kStyleBitsCompared)) listed = true;
        if (!listed) pairs.push_back({font, style});
    }
    Handle list = AllocateHandle(static_cast<std::int32_t>(pairs.size() * sizeof(Pair)));
    if (list == kNoHandle) return kNoHandle;
    if (!pairs.empty()) std::memcpy(DerefHandle(list), pairs.data(), pairs.size() * sizeof(Pair));
    return list;
}

namespace {

constexpr std::int32_t kHyphenationLanguages = 100;
constexpr std::int32_t kFirstModuleMethod = 4;

bool DocumentChoosesMethods() { return OpenDocumentWindowCount >= 2 && CurrentDocument != nullptr; }

}  // namespace

std::int32_t GetHyphenationMethod(std::int32_t language) {
    if (language < 0 || language >= kHyphenationLanguages) return 0;
    const bool documentOpen = DocumentChoosesMethods();
    const DocumentSettings* settings = documentOpen ? &CurrentDocument->settings : GetDefaultDocumentPreferences();
    const Handle records = documentOpen ? CurrentDocument->hyphenationMethods : GetPreferenceMethodList();
    const std::int32_t size = records != kNoHandle ? GetHandleSize(records) : 0;
    constexpr auto kRecord = static_cast<std::int32_t>(sizeof(HyphenationMethodRecord));
    for (std::int32_t at = 0; at + kRecord <= size; at += kRecord) {
        HyphenationMethodRecord record;
        std::memcpy(&record, DerefHandleAs<const std::uint8_t>(records) + at, sizeof record);
        if (record.language != language) continue;
        std::int32_t number = kFirstModuleMethod;
        for (const RegisteredHyphenationMethod& method : RegisteredHyphenationMethods()) {
            if (!HasMethodNumber(method, language)) continue;
            if (method.methodId == record.methodId) return number;
            number++;
        }
        return 0;
    }
    std::uint32_t enhanced[4] = {};
    bool expanded = false;
    if (settings != nullptr) {
        GetEnhancedSet(*settings, enhanced);
        expanded = GetExpandedFlag(*settings);
    }
    const bool bit = (enhanced[language / 32] >> (language % 32)) & 1u;
    return 1 + (bit ? 1 : 0) + (language == 0 && expanded ? 1 : 0);
}

std::int32_t SetHyphenationMethod(std::int32_t language, std::int32_t method) {
    if (language < 0 || language >= kHyphenationLanguages) return 0;
    const BuiltInMethods builtIn = GetBuiltInMethods(language);
    // The choice in the Paragraph pane's terms: built-in methods the
    // language has first, then the module methods serving it.
    int value = -1;
    switch (method) {
    case 1:
        if (!builtIn.standard) return 0;
        value = 0;
        break;
    case 2:
        if (!builtIn.enhanced) return 0;
        value = builtIn.standard ? 1 : 0;
        break;
    case 3:
        if (language != 0 || !builtIn.expanded) return 0;
        value = (builtIn.standard ? 1 : 0) + (builtIn.enhanced ? 1 : 0);
        break;
    default: {
        if (method < kFirstModuleMethod) return 0;
        std::int32_t serving = 0;
        for (const RegisteredHyphenationMethod& m : RegisteredHyphenationMethods())
            if (HasMethodNumber(m, language)) serving++;
        if (method - kFirstModuleMethod >= serving) return 0;
        value = builtIn.count() + (method - kFirstModuleMethod);
    }
    }
    MethodChoice choices[kMethodChoiceLanguages];
    LoadMethodChoices(choices);
    // Committed as a change even when it reads back the same, so that a
    // language without an explicit choice gets one.
    choices[language].initial = value == 0 ? 1 : 0;
    choices[language].current = value;
    if (!CommitMethodChoices(choices)) return 0;
    // The document's text is set again at once with the language's method,
    // measured in the document window's port.
    if (DocumentChoosesMethods()) {
        UseCurrentDocumentPort();
        ResetTextFontCache();
        RecomposeAllText(true);
    }
    return 1;
}

TextBoxRecord* HostLocateTextOffset(ItemRecord* box, std::int32_t offset, Fixed* outH, std::int16_t* outLine,
                                    std::uint16_t* outFlag, std::int32_t atEnd) {
    if (box == nullptr) box = CurrentItem;
    if (IsValidItem(box) == 0) return nullptr;
    TextBoxRecord* text = AsTextBox(box);
    const Handle story = GetBoxStory(text);
    if (story == kNoHandle || offset < 0 || offset > GetStoryLength(story)) return nullptr;
    TextBoxRecord* found = nullptr;
    std::int32_t line = 0;
    Fixed h = 0;
    const bool located = LocateTextOffset(text, offset, atEnd != 0, &found, &line, &h);
    if (outFlag != nullptr) *outFlag = located ? 1 : 0;
    if (!located) return nullptr;
    if (outH != nullptr) *outH = h;
    if (outLine != nullptr) *outLine = static_cast<std::int16_t>(line);
    return found;
}

std::int32_t ReplaceTextOfStory(ItemRecord* item, Handle lines, std::int32_t /*value*/) {
    constexpr std::int32_t kBad = -50;
    if (item == nullptr || IsValidItem(item) == 0 || lines == kNoHandle) return kBad;
    TextBoxRecord* box = AsTextBox(item);
    if (box == nullptr) return kBad;
    const std::int32_t size = GetHandleSize(lines);
    constexpr auto kLine = static_cast<std::int32_t>(sizeof(LineRecord));
    if (size <= 0 || size % kLine != 0 || size / kLine > 32767) return kBad;
    const std::int32_t count = size / kLine;
    const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(lines));
    for (std::int32_t i = 0; i < count; i++) {
        std::int32_t start = 0;
        std::memcpy(&start, bytes + std::size_t(i) * kLine + offsetof(LineRecord, start), 4);
        if (start < -1) return kBad;
    }
    Handle table = box->lineTable;
    const auto memoryError = [] {
        const MemoryError error = GetMemoryError();
        return error != 0 ? std::int32_t(error) : std::int32_t(kMemoryFull);
    };
    if (table == kNoHandle) {
        table = AllocateHandleClear(size);
        if (table == kNoHandle) return memoryError();
    } else if (GetHandleSize(table) != size) {
        if (GetHandleSize(table) <= 0) ReallocateHandleData(table, size);
        else ResizeHandle(table, size);
        if (GetHandleSize(table) != size) return memoryError();
    }
    if (size > 0) std::memcpy(DerefHandle(table), DerefHandle(lines), static_cast<std::size_t>(size));
    box->lineTable = table;
    box->lineCount = static_cast<std::int16_t>(count);
    box->recomposeState = 0;
    DropPendingReflow(box);
    return 0;
}

namespace {

// The story of the current text box when the box is a live item.
Handle CurrentTextStory(std::int32_t* length) {
    TextBoxRecord* box = CurrentTextBox;
    if (box == nullptr || IsValidItem(box) == 0) return kNoHandle;
    Handle story = kNoHandle;
    if (!GetStorySelection(box, &story, nullptr, nullptr, length)) return kNoHandle;
    return story;
}

std::int32_t SpecialRunBoundary(std::int32_t offset, std::uint32_t mask, std::int16_t direction) {
    std::int32_t length = 0;
    const Handle story = CurrentTextStory(&length);
    if (story == kNoHandle || offset < 0 || offset > length) return -1;
    return FindSpecialRunBoundary(story, offset, direction, mask);
}

}  // namespace

std::int32_t SelectTextRange(std::int32_t start, std::int32_t end, std::int32_t redraw) {
    std::int32_t length = 0;
    const Handle story = CurrentTextStory(&length);
    if (story == kNoHandle || start < 0 || end < start || end > length) return -50;
    TextBoxRecord* box = CurrentTextBox;
    const StoryRecord* record = DerefStory(story);
    const bool shown = redraw != 0 && record != nullptr && record->selectionDisplayCount > 0;
    if (shown) HideTextSelection(box);
    SetStorySelection(story, start, end);
    if (shown) ShowTextSelection(box);
    return 0;
}

void InvertTextSelection() {
    std::int32_t start = 0, end = 0;
    Handle story = kNoHandle;
    TextBoxRecord* box = CurrentTextBox;
    if (box == nullptr || IsValidItem(box) == 0 || CurrentPort() == nullptr) return;
    if (!GetStorySelection(box, &story, &start, &end, nullptr)) return;
    if (start == end) ToggleTextCaret(story);
    else InvertTextRange(story, start, end);
}

std::int32_t FindSpecialRunStart(std::int32_t offset, std::uint32_t mask) { return SpecialRunBoundary(offset, mask, 0); }

std::int32_t FindSpecialRunEnd(std::int32_t offset, std::uint32_t mask) { return SpecialRunBoundary(offset, mask, 1); }

namespace {

// Whether the item lies on a spread of the current document (anchored
// items included).
bool IsItemOfCurrentDocument(const ItemRecord* item) {
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t s = 1; s <= spreads; s++)
        for (ItemRecord* at = GetSpreadFirstItem(s, false); at; at = GetNextItem(at, false))
            if (at == item) return true;
    return false;
}

}  // namespace

namespace {

// Whether a box of the current document shows the story, and its length.
bool IsStoryOfCurrentDocument(Handle story, std::int32_t* length) {
    if (story == kNoHandle || !CurrentDocument) return false;
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t s = 1; s <= spreads; s++)
        for (ItemRecord* at = GetSpreadFirstItem(s, false); at; at = GetNextItem(at, false))
            if (AsTextBox(at) != nullptr && GetBoxStory(at) == story)
                return GetStorySelection(at, nullptr, nullptr, nullptr, length);
    return false;
}

bool IsModuleSpecialWord(std::uint32_t word) {
    return !IsOwnSpecialKind(word) && (word & kSpecialContinuation) == 0;
}

}  // namespace

std::int32_t InsertSpecialCharacter(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t dataLength,
                                    const void* data, const CharAttributeSet* attributes) {
    std::int32_t length = 0;
    if (!IsStoryOfCurrentDocument(story, &length) || offset < 0 || offset > length || !IsModuleSpecialWord(word) ||
        dataLength < 0 || dataLength > 32767 || (dataLength > 0 && data == nullptr))
        return -50;
    return InsertSpecialRun(story, offset, word, dataLength, data, attributes);
}

std::int32_t DeleteSpecialCharacter(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t /*reserved*/) {
    std::int32_t length = 0;
    if (!IsStoryOfCurrentDocument(story, &length) || offset < 0 || offset >= length || !IsModuleSpecialWord(word) ||
        GetSpecialKindAt(story, offset) != word)
        return -50;
    return DeleteStoryRange(story, offset, FindGroupEnd(story, offset));
}

std::int32_t SelectTextRanges(std::int32_t document, ItemRecord* box, std::int32_t start, std::int32_t end,
                              std::int32_t otherDocument, ItemRecord* otherBox, std::int32_t position) {
    const std::int16_t savedSlot = CurrentDocumentSlot;
    DocumentRecord* const savedDocument = CurrentDocument;
    ItemRecord* const savedItem = CurrentItem;
    // Makes the slot current and answers whether [from, to] lies in the
    // story of a live text box there.
    const auto fits = [](std::int32_t slot, ItemRecord* item, std::int32_t from, std::int32_t to) {
        if (slot < 0 || slot >= kClipboardDocumentSlot || !IsDocumentSlotInUse(static_cast<std::int16_t>(slot)))
            return false;
        SetCurrentDocument(static_cast<std::int16_t>(slot));
        std::int32_t length = 0;
        return item != nullptr && IsValidItem(item) != 0 && AsTextBox(item) != nullptr &&
               IsItemOfCurrentDocument(item) &&
               GetStorySelection(item, nullptr, nullptr, nullptr, &length) && from >= 0 && from <= to &&
               to <= length;
    };
    const bool valid = fits(document, box, start, end) && fits(otherDocument, otherBox, position, position);
    if (valid) {
        SetCurrentDocument(static_cast<std::int16_t>(document));
        SelectTextInBox(box, start, end, false);
        SetCurrentDocument(static_cast<std::int16_t>(otherDocument));
        SelectTextInBox(otherBox, position, position, false);
    }
    RestoreCurrentDocument(savedSlot, savedDocument, savedItem);
    if (savedItem == nullptr || IsItemRecordInUse(savedItem)) CurrentItem = savedItem;
    return valid ? 0 : -50;
}

std::int32_t GetLanguageList(std::int16_t* count, std::int16_t* languages) {
    if (count == nullptr || languages == nullptr) return static_cast<std::int32_t>(kHostErrorNullResult);
    std::int16_t found = 0;
    for (int language = 0; language < kHyphenationLanguageCount; language++) {
        if (GetHyphenationTable(HyphenationTable::kStandardPatterns, language) == kNoHandle &&
            GetHyphenationTable(HyphenationTable::kEnhancedPatterns, language) == kNoHandle)
            continue;
        languages[found++] = static_cast<std::int16_t>(language);
    }
    if (found == 0) languages[found++] = GetInterfaceLanguage();
    *count = found;
    return 0;
}

std::int32_t GetBoxLines(ItemRecord** boxInOut, std::int32_t* offset, std::int32_t followChain, std::uint8_t* columns,
                         Handle lines) {
    constexpr std::int32_t kBad = -50;
    if (boxInOut == nullptr || offset == nullptr || columns == nullptr) return kBad;
    ItemRecord* item = *boxInOut;
    if (item == nullptr || IsValidItem(item) == 0 || AsTextBox(item) == nullptr) return kBad;
    ReflowChangedText(1);
    if (IsValidItem(item) == 0) return kBad;
    TextBoxRecord* box = AsTextBox(item);
    if (box == nullptr) return kBad;
    if (followChain != 0) {
        std::int32_t length = 0;
        if (!GetStorySelection(box, nullptr, nullptr, nullptr, &length) || *offset < 0 || *offset > length) return kBad;
        TextBoxRecord* at = FindChainStartForStory(GetBoxStory(box));
        if (at == nullptr) return kBad;
        // The last box whose text starts at or before the offset holds it.
        for (ItemRecord* next = GetNextChainBox(at); next != nullptr; next = GetNextChainBox(next)) {
            TextBoxRecord* following = AsTextBox(next);
            if (following == nullptr || following->firstCharOffset > *offset) break;
            at = following;
        }
        box = at;
    }
    const std::int32_t bytes = std::int32_t(box->lineCount) * static_cast<std::int32_t>(sizeof(LineRecord));
    if (lines != kNoHandle) {
        if (bytes > 0 && (box->lineTable == kNoHandle || GetHandleSize(box->lineTable) < bytes)) return kBad;
        if (GetHandleSize(lines) <= 0) ReallocateHandleData(lines, bytes);
        else ResizeHandle(lines, bytes);
        if (GetHandleSize(lines) != bytes) {
            const MemoryError error = GetMemoryError();
            return error != 0 ? std::int32_t(error) : std::int32_t(kMemoryFull);
        }
        if (bytes > 0) std::memcpy(DerefHandle(lines), DerefHandle(box->lineTable), std::size_t(bytes));
    }
    const std::int32_t count = box->columnCount;
    const Fixed gutter = box->gutter;
    std::memcpy(columns, &count, 4);
    std::memcpy(columns + 4, &gutter, 4);
    *boxInOut = box;
    *offset = box->firstCharOffset;
    return 0;
}

std::uint32_t GetBoxLine(ItemRecord* item, std::int32_t index, std::uint8_t* columns, LineRecord* line) {
    if (item == nullptr || IsValidItem(item) == 0 || AsTextBox(item) == nullptr || columns == nullptr ||
        line == nullptr || index < 0)
        return 0;
    ReflowChangedText(1);
    // The reflow may free items: the box is looked at again.
    if (IsValidItem(item) == 0) return 0;
    const TextBoxRecord* box = AsTextBox(item);
    const Handle table = box->lineTable;
    constexpr auto kLine = static_cast<std::int32_t>(sizeof(LineRecord));
    if (box == nullptr || index >= box->lineCount || table == kNoHandle ||
        GetHandleSize(table) < (index + 1) * kLine)
        return 0;
    const std::int32_t count = box->columnCount;
    const Fixed gutter = box->gutter;
    std::memcpy(columns, &count, 4);
    std::memcpy(columns + 4, &gutter, 4);
    std::memcpy(line, DerefHandleAs<std::uint8_t>(table) + std::size_t(index) * kLine, sizeof(LineRecord));
    return 1;
}

void RegisterNumberedTextOperations() {
    struct Entry {
        std::uint32_t number;
        HostFunctionAddress address;
    };
    static const Entry entries[] = {
        {775, HostAddress<&LookupFontName>()},
        {776, HostAddress<&ListUsedFonts>()},
        // The method numbering of the hyphenation entries themselves (fixed
        // built-in numbers, modules from 4), not the Paragraph pane's
        // per-language count.
        {907, HostAddress<&GetHyphenationMethod>()},
        {908, HostAddress<&SetHyphenationMethod>()},
        {435, HostAddress<&HostLocateTextOffset>()},
        {817, HostAddress<&ReplaceTextOfStory>()},
        {854, HostAddress<&SelectTextRange>()},
        {1937, HostAddress<&InvertTextSelection>()},
        {1948, HostAddress<&FindSpecialRunStart>()},
        {1949, HostAddress<&FindSpecialRunEnd>()},
        {1991, HostAddress<&SelectTextRanges>()},
        {1883, HostAddress<&GetLanguageList>()},
        {866, HostAddress<&GetBoxLines>()},
        {932, HostAddress<&InsertSpecialCharacter>()},
        {933, HostAddress<&DeleteSpecialCharacter>()},
        {867, HostAddress<&GetBoxLine>()},
    };
    for (const Entry& e : entries) RegisterHostFunction(e.number, e.address);
    // Numbers that stand for an operation of their area, as paired here.
    static const Entry areaEntries[] = {
        // Other operations of typography and text services.
        {767, HostAddress<&FontNameForId>()},
        {768, HostAddress<&DocumentHasMissingFonts>()},
        {783, HostAddress<&GetFontCountAtLastRebuild>()},
        {1836, HostAddress<&DocumentUsesOwnTables>()},
        // Other operations of text storage, composition and display.
        {851, HostAddress<&CountPendingReflows>()},
        {929, HostAddress<&IsComposingText>()},
    };
    for (const Entry& e : areaEntries) RegisterHostFunction(e.number, e.address);
}
