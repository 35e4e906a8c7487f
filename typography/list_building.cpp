#include "typography/list_building.h"

#include <algorithm>
#include <cstring>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_selection_display.h"
#include "typography/apply_style_sheet.h"
#include "typography/check_story_dialog.h"
#include "text/style_records.h"
#include "typography/style_tables.h"
#include "ui/busy_cursor.h"
#include "ui/framework_errors.h"
#include "ui/cell_list.h"
#include "ui/list_control.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kPasteboardText = 163;
constexpr std::uint16_t kPasteboardPage = 2001;
constexpr std::int32_t kNameLimit = 63;
constexpr std::int32_t kAlertQuestionItem = 3;

// The special-kind word of every character run, in story order.
struct MarkedRun {
    std::int32_t start, end;
    std::uint32_t word;
};

std::vector<MarkedRun> SpecialRunsOf(Handle story) {
    std::vector<MarkedRun> runs;
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* entries = GetCharRuns(story);
    if (!s || !entries) return runs;
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t at = 0;
    for (std::int32_t r = 0; r < s->charRunCount && at < s->length; r++) {
        const TextRunEntry entry = entries[r];
        CharFormatRecord format{};
        const std::uint32_t word = GetCharFormatRecord(slot, entry.format, &format) ? format.attributes.specialKind : 0;
        const std::int32_t end = std::min(s->length, at + std::max<std::int32_t>(0, entry.length));
        if (word != 0 && end > at) {
            // A marker is one character; runs of one kind next to each other
            // stay apart, each character of a marker kind its own.
            if (word == kSpecialContinuation && !runs.empty() && runs.back().end == at && runs.back().word == word) {
                runs.back().end = end;
            } else if (word == kSpecialContinuation) {
                runs.push_back({at, end, word});
            } else {
                for (std::int32_t c = at; c < end; c++) runs.push_back({c, c + 1, word});
            }
        }
        at = end;
        entries = GetCharRuns(story);
        s = DerefStory(story);
    }
    return runs;
}

// The continuation data right after the marker at offset, bounded by its run.
std::string MarkerData(const std::vector<MarkedRun>& runs, Handle story, std::int32_t marker, std::int32_t limit) {
    for (const MarkedRun& run : runs) {
        if (run.start < marker + 1) continue;
        if (run.start != marker + 1 || run.word != kSpecialContinuation) break;
        const std::int32_t length = std::min(run.end - run.start, limit);
        std::string data(static_cast<std::size_t>(length), '\0');
        const std::int32_t read = ReadStoryText(story, run.start, length, data.data());
        data.resize(static_cast<std::size_t>(std::max<std::int32_t>(0, read)));
        return data;
    }
    return {};
}

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

// Calls visit on every text box of the spread that starts its story; a
// visit answering false ends the walk (false then).
template <typename Visit>
bool ForEachStoryHead(SpreadRecord* spread, ItemRecord* from, Visit visit) {
    if (!spread) return true;
    ItemRecord* item = from ? from : ItemAt(spread->next);
    for (; item && item->kind != kItemSpread; item = ItemAt(item->next)) {
        if (ItemAt(item->spread) != spread) break;
        TextBoxRecord* box = item->kind == kItemTextBox ? AsTextBox(item) : nullptr;
        if (!box || ItemAt(box->previousBox) || GetBoxStory(box) == kNoHandle) continue;
        if (!visit(box)) return false;
    }
    return true;
}

// The page number of a box's page, or -1 on the pasteboard.
std::int32_t PageOfBox(TextBoxRecord* box) {
    PageLocation location{};
    LocateItemPage(&location, box, true);
    if (location.pageNumber >= kPasteboardPage || location.pageNumber == 0) return -1;
    return location.pageNumber;
}

void FillPageFields(TextBoxRecord* holder, TextBoxRecord* head, ListEntryRowData* data) {
    std::int32_t page = PageOfBox(holder);
    std::string text;
    if (page >= 0) {
        text = GetPageNumberText(static_cast<std::int16_t>(page));
        data->orderKey = page;
    } else {
        std::int32_t first = PageOfBox(head);
        if (first < 0) {
            const SpreadRecord* spread = SpreadAt(head->spread);
            first = spread ? spread->firstPageNumber : 0;
        }
        text = GetIndexedString(kTexts, kPasteboardText) + GetPageNumberText(static_cast<std::int16_t>(first));
        data->orderKey = first - kPasteboardKeyOffset;
    }
    if (text.size() > static_cast<std::size_t>(kPageTextLimit)) text.resize(kPageTextLimit);
    std::memset(data->pageText, 0, sizeof data->pageText);
    std::memcpy(data->pageText, text.data(), text.size());
}

// The paragraph's text as an entry shows it: special characters replaced as
// for export, line and column breaks and returns as spaces, 255 at most.
std::string EntryText(Handle story, std::int32_t start, std::int32_t end) {
    const std::int32_t length = std::min(end - start, 4 * kEntryTextLimit);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::max(length, 0)) + 1, 0);
    std::int32_t count = length > 0 ? ExtractStoryText(story, start, length, buffer.data(), false) : 0;
    count = std::clamp<std::int32_t>(count, 0, length);
    for (std::int32_t i = 0; i < count; i++)
        if (buffer[i] == 11 || buffer[i] == 12 || buffer[i] == 13) buffer[i] = ' ';
    ConvertTextForExport(buffer.data(), &count);
    for (std::int32_t i = 0; i < count; i++)
        if (buffer[i] == 13) buffer[i] = ' ';
    std::string text(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(std::max(count, 0)));
    if (text.size() > static_cast<std::size_t>(kEntryTextLimit)) text.resize(kEntryTextLimit);
    return text;
}

// Appends the rows' records in their order, the handle growing by 50
// records at a time and cut to its length at the end. The number appended:
// fewer than the rows when the handle could not grow.
std::size_t AppendBookRecords(Handle entries, const std::vector<ListEntryRow>& rows, std::int16_t listIndex) {
    constexpr std::int32_t kRecordBytes = sizeof(BookListEntryRecord);
    constexpr std::int32_t kGrowth = 50 * kRecordBytes;
    std::int32_t used = std::max<std::int32_t>(0, GetHandleSize(entries));
    std::int32_t room = used;
    std::size_t appended = 0;
    for (const ListEntryRow& row : rows) {
        if (used + kRecordBytes > room) {
            Handle grown = entries;
            if (!SetTableSize(&grown, room + kGrowth)) break;
            room += kGrowth;
        }
        BookListEntryRecord record{};
        record.listIndex = listIndex;
        record.level = row.data.level;
        record.storyOffset = row.data.storyOffset;
        record.chapter = row.data.chapter;
        record.itemId = row.data.itemId;
        std::memcpy(record.pageText, row.data.pageText, sizeof row.data.pageText);
        std::memcpy(record.text, row.text.data(), std::min<std::size_t>(row.text.size(), sizeof record.text - 1));
        std::memcpy(DerefHandleAs<std::uint8_t>(entries) + used, &record, kRecordBytes);
        used += kRecordBytes;
        appended++;
    }
    if (room != used) {
        Handle cut = entries;
        SetTableSize(&cut, used);
    }
    return appended;
}

// Walks the document's spreads, with its document pages shown while it does.
struct DocumentPagesShown {
    DocumentRecord* document;
    std::uint8_t masterView;
    explicit DocumentPagesShown(DocumentRecord* d) : document(d), masterView(d ? d->masterView : 0) {
        if (document) document->masterView = 0;
    }
    ~DocumentPagesShown() {
        if (document) document->masterView = masterView;
    }
};

// ---- Building ------------------------------------------------------------------------

std::string gAlertName;

intptr_t ListExistsFilter(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kMessageInitDialog) {
        std::string text = sys::GetDialogItemText(dialog, kAlertQuestionItem);
        if (const std::size_t at = text.find("^1"); at != std::string::npos) text.replace(at, 2, gAlertName);
        sys::SetDialogItemText(dialog, kAlertQuestionItem, text);
    }
    return HandleAlertDialogMessage(dialog, message, wParam, lParam);
}

std::int16_t AskReplaceOrInsert(const char* name) {
    gAlertName = name ? name : "";
    const std::int16_t answer = AlertWithWarningIcon(kListExistsAlert, ListExistsFilter);
    return answer == kBuildReplace || answer == kBuildInsert ? answer : kBuildCancel;
}

bool ParaStyleExists(std::int16_t number) {
    const Handle styles = CurrentDocument ? CurrentDocument->paragraphStyles : kNoHandle;
    return number >= 1 && number <= GetHandleSize(styles) / kParaStyleBytes;
}

std::uint8_t CharAt(Handle story, std::int32_t offset) {
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

std::int16_t InsertText(Handle story, std::int32_t* at, const std::string& text) {
    if (text.empty()) return 0;
    const std::int16_t error = InsertStoryBytes(story, *at, text.data(), static_cast<std::int32_t>(text.size()));
    if (!error) *at += static_cast<std::int32_t>(text.size());
    return error;
}

std::int16_t InsertMarker(Handle story, std::int32_t* at, std::uint32_t word, const std::string& data) {
    const std::int16_t error =
        InsertSpecialRun(story, *at, word, static_cast<std::int32_t>(data.size()), data.data(), nullptr);
    if (!error) *at += 1 + static_cast<std::int32_t>(data.size());
    return error;
}

void ApplyParagraphStyle(Handle story, std::int32_t start, std::int32_t end, std::uint16_t number) {
    SetStorySelection(story, start, end);
    ApplyParaStyleSheet(number, false, true);
}

// Writes the list at *at of the current box's story; *at becomes the
// offset after it. False when the story refused text.
bool WriteList(Handle story, std::int32_t* at, const std::vector<ListEntryRow>& rows, const char* name) {
    std::int32_t position = *at;
    SetStorySelection(story, position, position);
    ApplyParaStyleSheet(0, false, true);
    if (InsertMarker(story, &position, kBuiltListStart, {})) return false;
    for (std::size_t r = 0; r < rows.size(); r++) {
        const ListEntryRow& row = rows[r];
        const std::int32_t paragraphStart = position;
        const std::string page(row.data.pageText, strnlen(row.data.pageText, sizeof row.data.pageText));
        if (InsertMarker(story, &position, kBuiltEntryStart, {})) return false;
        std::string body;
        if (row.data.numbering == 2) body = page + "\t" + row.text;
        else if (row.data.numbering == 1) body = row.text + "\t" + page;
        else body = row.text;
        if (InsertText(story, &position, body)) return false;
        std::string data(1, static_cast<char>(row.data.numbering));
        data += page;
        if (InsertMarker(story, &position, kBuiltEntryEnd, data)) return false;
        if (r + 1 == rows.size()) {
            std::string listName(name ? name : "");
            if (listName.size() > static_cast<std::size_t>(kNameLimit)) listName.resize(kNameLimit);
            if (InsertMarker(story, &position, kBuiltListEnd, listName)) return false;
        }
        const std::int16_t style = ParaStyleExists(row.data.formatAs) ? row.data.formatAs : 1;
        ApplyParagraphStyle(story, paragraphStart, position, static_cast<std::uint16_t>(style));
        if (r + 1 < rows.size() && InsertText(story, &position, "\r")) return false;
    }
    if (rows.empty()) {
        std::string listName(name ? name : "");
        if (listName.size() > static_cast<std::size_t>(kNameLimit)) listName.resize(kNameLimit);
        if (InsertMarker(story, &position, kBuiltListEnd, listName)) return false;
    }
    NoteStoryTextChange(story, *at, std::max<std::int32_t>(1, position - *at), kChangeText);
    *at = position;
    return true;
}

TextBoxRecord* CurrentBuildBox() {
    if (!HasDocument() || !CurrentTextBox || CurrentItem != CurrentTextBox) return nullptr;
    return GetBoxStory(CurrentTextBox) != kNoHandle ? CurrentTextBox : nullptr;
}

}  // namespace

std::size_t EntryRowPosition(const std::vector<ListEntryRow>& rows, const ListEntryRow& row, bool alphabetical) {
    if (alphabetical) {
        std::size_t low = 0, high = rows.size();
        while (low < high) {
            const std::size_t middle = (low + high) / 2;
            if (CompareSystemTextNoCase(rows[middle].text.c_str(), row.text.c_str()) <= 0) low = middle + 1;
            else high = middle;
        }
        return low;
    }
    if (rows.empty() || row.data.orderKey >= rows.back().data.orderKey) return rows.size();
    std::size_t low = 0, high = rows.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (rows[middle].data.orderKey <= row.data.orderKey) low = middle + 1;
        else high = middle;
    }
    return low;
}

std::vector<ListEntryRow> CollectListEntryRows(const ListDefinition& definition, std::int16_t listIndex,
                                               std::int32_t chapter, Handle bookEntries) {
    std::vector<ListEntryRow> rows;
    if (!HasDocument() || definition.entries[0].style == -1) return rows;
    // The entry that applies to each style sheet: the last that names it.
    auto entryFor = [&](std::uint16_t style) -> const ListEntry* {
        const ListEntry* found = nullptr;
        for (const ListEntry& entry : definition.entries) {
            if (entry.style == -1) break;
            if (entry.style > 0 && static_cast<std::uint16_t>(entry.style) == style) found = &entry;
        }
        return found;
    };
    const bool alphabetical = (definition.flags & kListAlphabetical) != 0;
    const bool masterView = CurrentDocument->masterView != 0;
    DocumentPagesShown shown(CurrentDocument);
    std::int16_t spreads = CountViewSpreads();
    // Showing masters keeps a spread of its own after the document's last.
    if (masterView && CurrentDocument->masterViewState != 0) spreads--;
    for (std::int16_t i = 1; i <= spreads; i++) {
        ForEachStoryHead(GetSpreadByIndex(i), nullptr, [&](TextBoxRecord* head) {
            const Handle story = GetBoxStory(head);
            std::vector<std::pair<std::int32_t, std::int32_t>> paragraphs;  // start, end (before its return)
            std::vector<std::uint16_t> styles;
            const StoryRecord* s = DerefStory(story);
            const TextRunEntry* runs = GetParaRuns(story);
            std::int32_t at = 0;
            for (std::int32_t r = 0; s && runs && r < s->paraRunCount; r++) {
                const TextRunEntry run = runs[r];
                ParaFormatRecord format{};
                const std::uint16_t style =
                    GetParaFormatRecord(CurrentDocumentSlot, run.format, &format) ? format.styleSheet : 0;
                const std::int32_t end = std::min(s->length, at + std::max<std::int32_t>(0, run.length));
                if (entryFor(style)) {
                    // A run may hold several paragraphs of one format.
                    std::int32_t from = at;
                    for (std::int32_t c = at; c < end; c++) {
                        if (!EndsParagraph(CharAt(story, c))) continue;
                        paragraphs.emplace_back(from, c);
                        styles.push_back(style);
                        from = c + 1;
                    }
                    if (from < end || (from == end && end == s->length && from > at)) {
                        paragraphs.emplace_back(from, end);
                        styles.push_back(style);
                    }
                }
                at = end;
                s = DerefStory(story);
                runs = GetParaRuns(story);
            }
            for (std::size_t p = 0; p < paragraphs.size(); p++) {
                const auto [start, end] = paragraphs[p];
                ListEntryRow row;
                row.text = EntryText(story, start, end);
                if (row.text.empty()) continue;
                const ListEntry* entry = entryFor(styles[p]);
                row.data.level = std::min<std::uint8_t>(entry->level, 7);
                row.data.numbering = entry->numbering;
                row.data.formatAs = entry->formatAs;
                row.data.storyOffset = start;
                row.data.chapter = chapter;
                TextBoxRecord* holder = FindChainBoxAtOffset(head, start, false);
                if (!holder) holder = head;
                row.data.itemId = holder->itemNumber;
                row.data.firstBox = RefOf(head);
                FillPageFields(holder, head, &row.data);
                rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(EntryRowPosition(rows, row, alphabetical)),
                            std::move(row));
            }
            return true;
        });
    }
    if (bookEntries != kNoHandle) rows.resize(AppendBookRecords(bookEntries, rows, listIndex));
    return rows;
}

void FillListEntryRows(std::int32_t list, const std::vector<ListEntryRow>& rows) {
    SetListRedraw(list, false);
    DeleteAllListRows(list);
    for (const ListEntryRow& row : rows) {
        std::int32_t made = 0;
        if (InsertListRow(list, kPositionLast, &made) != kFrameworkOk) break;
        SetListRowText(list, made, -1, row.text.c_str());
        CellList cells = kNoHandle;
        if (NewControlList(&cells) == kFrameworkOk) {
            AddSpaceCell(cells, kPositionLast, 0, row.data.level * kEntryIndentPixels, 1);
            AddTextCell(cells, kPositionLast, 0, 0, 0, row.text.c_str());
            SetListRowCellList(list, made, cells);
        }
        SetListRowData(list, made, sizeof row.data, &row.data);
    }
    SetListRedraw(list, true);
}

std::vector<ListEntryRow> ReadListEntryRows(std::int32_t list) {
    std::vector<ListEntryRow> rows;
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    for (std::int32_t r = 0; r < count; r++) {
        ListEntryRow row;
        std::int32_t length = 0;
        GetListRowData(list, r, sizeof row.data, &row.data, &length);
        char text[kEntryTextLimit + 1] = {};
        GetListRowText(list, r, sizeof text, text, nullptr);
        row.text = text;
        rows.push_back(std::move(row));
    }
    return rows;
}

void CollectListEntries(std::int32_t list, std::int16_t listIndex, std::int32_t chapter,
                        const ListDefinition& definition, Handle bookEntries) {
    FillListEntryRows(list, CollectListEntryRows(definition, listIndex, chapter, bookEntries));
}

std::string BuiltListNameAt(Handle story, std::int32_t endMarker) {
    return MarkerData(SpecialRunsOf(story), story, endMarker, kNameLimit);
}

bool FindBuiltList(std::int16_t* spread, ItemRecord** item, std::int32_t* offset, std::int32_t* endOffset,
                   const char* name, bool fromStart) {
    if (!HasDocument() || !spread || !item || !offset) return false;
    std::int16_t index = fromStart ? 1 : std::max<std::int16_t>(1, *spread);
    ItemRecord* from = fromStart ? nullptr : *item;
    std::int32_t searchFrom = fromStart ? 0 : std::max(0, *offset);
    const std::int16_t spreads = CountViewSpreads();
    for (; index <= spreads; index++) {
        bool found = false;
        ForEachStoryHead(GetSpreadByIndex(index), from, [&](TextBoxRecord* box) {
            const Handle story = GetBoxStory(box);
            const std::vector<MarkedRun> runs = SpecialRunsOf(story);
            std::int32_t at = searchFrom;
            searchFrom = 0;
            for (;;) {
                auto start = std::find_if(runs.begin(), runs.end(),
                                          [&](const MarkedRun& r) { return r.start >= at && r.word == kBuiltListStart; });
                if (start == runs.end()) return true;
                auto end = std::find_if(start + 1, runs.end(), [](const MarkedRun& r) { return r.word == kBuiltListEnd; });
                if (end == runs.end()) return true;  // no end marker: the rest of the story holds no list
                const std::string data = MarkerData(runs, story, end->start, kNameLimit);
                std::int32_t after = end->start + 1;
                if (end + 1 != runs.end() && (end + 1)->start == after && (end + 1)->word == kSpecialContinuation)
                    after = (end + 1)->end;
                if (name && SameTableName(data.c_str(), name)) {
                    *spread = index;
                    *item = box;
                    *offset = start->start;
                    if (endOffset) *endOffset = after;
                    found = true;
                    return false;
                }
                at = after;
            }
        });
        if (found) return true;
        from = nullptr;
        searchFrom = 0;
    }
    return false;
}

bool BuildListIntoStory(const std::vector<ListEntryRow>& rows, const char* name) {
    TextBoxRecord* box = CurrentBuildBox();
    if (!box) return false;
    HideTextSelection(box);
    std::int16_t spread = 1;
    ItemRecord* found = nullptr;
    std::int32_t start = 0, end = 0;
    std::int16_t answer = kBuildInsert;
    if (FindBuiltList(&spread, &found, &start, &end, name, true)) answer = AskReplaceOrInsert(name);
    if (answer == kBuildCancel) {
        ShowTextSelection(box);
        return false;
    }
    SetCursorById(-1);
    bool built = true;
    if (answer == kBuildInsert) {
        const Handle story = GetBoxStory(box);
        StoryRecord* s = DerefStory(story);
        std::int32_t at = std::min(s->selectionStart, s->selectionEnd);
        const std::int32_t last = std::max(s->selectionStart, s->selectionEnd);
        if (last > at) DeleteTextAndPlaceCaret(story, at, last, false, true);
        s = DerefStory(story);
        at = std::min(at, s->length);
        // The list takes paragraphs of its own.
        if (at < s->length && CharAt(story, at) != 13) InsertStoryBytes(story, at, "\r", 1);
        if (at > 0 && CharAt(story, at - 1) != 13) {
            InsertStoryBytes(story, at, "\r", 1);
            at++;
        }
        built = WriteList(story, &at, rows, name);
        SetStorySelection(story, at, at);
    } else {
        while (built) {
            TextBoxRecord* target = AsTextBox(found);
            if (!target) break;
            if (target != CurrentTextBox) SelectStoryBox(target);
            const Handle story = GetBoxStory(target);
            DeleteTextAndPlaceCaret(story, start, end, false, true);
            std::int32_t at = start;
            built = WriteList(story, &at, rows, name);
            SetStorySelection(story, at, at);
            box = target;
            start = at;
            if (!FindBuiltList(&spread, &found, &start, &end, name, false)) break;
        }
    }
    UpdateInsertionCharFormat(GetBoxStory(box));
    MarkDocumentModified();
    ReflowChangedText(0);
    ShowTextSelection(box);
    SetCursorById(kCursorIdArrow);
    return built;
}

bool BuildListIntoStory(std::int32_t list, const char* name) { return BuildListIntoStory(ReadListEntryRows(list), name); }

// ---- Books ---------------------------------------------------------------------------

namespace {

constexpr std::int16_t kChapterCannotOpen = 144;
constexpr std::int16_t kCancelled = 32767;
ListsBookHooks gBookHooks;

// The definition of that name in the current document's lists.
bool FindDocumentList(const std::string& name, ListDefinition* out) {
    const Handle table = HasDocument() ? CurrentDocument->listStyles : kNoHandle;
    const std::int32_t count = GetHandleSize(table) > 0 ? GetHandleSize(table) / kListDefinitionSize : 0;
    for (std::int32_t i = 0; i < count; i++) {
        const ListDefinition definition = DerefHandleAs<ListDefinition>(table)[i];
        const std::string own(definition.name, strnlen(definition.name, sizeof definition.name));
        if (SameTableName(own.c_str(), name.c_str())) {
            *out = definition;
            return true;
        }
    }
    return false;
}

// The number in `into` of the paragraph style sheet that has the name of
// number `style` in `from`; 1 (Normal) when it has none.
std::int16_t MappedStyle(Handle from, Handle into, std::int16_t style) {
    char name[64] = {};
    std::int16_t index = style;
    if (style < 1 || into == kNoHandle || !LookupStyleSheetOfKind(from, true, name, &index, kLookupByNumber)) return 1;
    index = 0;
    if (!LookupStyleSheetOfKind(into, true, name, &index, kLookupByName)) return 1;
    return static_cast<std::int16_t>(index + 1);
}

// The current document, item and text box, made current again however the
// collection ends.
class CurrentKept {
public:
    CurrentKept()
        : slot_(HasDocument() ? CurrentDocumentSlot : static_cast<std::int16_t>(-1)), document_(CurrentDocument),
          item_(CurrentItem), textBox_(CurrentTextBox) {}
    ~CurrentKept() {
        if (slot_ >= 0) SetCurrentDocument(slot_);
        else CurrentDocumentSlot = -1;
        CurrentDocument = document_;
        CurrentItem = item_;
        CurrentTextBox = textBox_;
    }
    CurrentKept(const CurrentKept&) = delete;
    CurrentKept& operator=(const CurrentKept&) = delete;
    Handle paragraphStyles() const { return slot_ >= 0 && document_ ? document_->paragraphStyles : kNoHandle; }

private:
    std::int16_t slot_;
    DocumentRecord* document_;
    ItemRecord* item_;
    TextBoxRecord* textBox_;
};

}  // namespace

void SetListsBookHooks(const ListsBookHooks& hooks) { gBookHooks = hooks; }
const ListsBookHooks& GetListsBookHooks() { return gBookHooks; }

bool IsBookOpen(BookRecord* book) {
    if (!book || !gBookHooks.openBooks) return false;
    const std::vector<BookRecord*> books = gBookHooks.openBooks();
    return std::find(books.begin(), books.end(), book) != books.end();
}

void ClearBookListEntries(BookListEntries* entries) {
    DisposeHandleAndClear(&entries->records);
    entries->extras.clear();
    entries->collected = false;
}

bool BookListDefinition(BookRecord* book, std::int16_t index, ListDefinition* out) {
    std::memset(out, 0, sizeof *out);
    if (!IsBookOpen(book) || !gBookHooks.listDefinitions || index < 0) return false;
    const Handle table = gBookHooks.listDefinitions(book);
    if (table == kNoHandle || (index + 1) * kListDefinitionSize > GetHandleSize(table)) return false;
    *out = DerefHandleAs<ListDefinition>(table)[index];
    return true;
}

std::int32_t CollectBookListEntries(BookRecord* book, std::int16_t listIndex, bool mapFormatStyles) {
    ListDefinition selected{};
    if (!BookListDefinition(book, listIndex, &selected) || !gBookHooks.listEntries || !gBookHooks.openChapter)
        return 0;
    BookListEntries* entries = gBookHooks.listEntries(book);
    ClearBookListEntries(entries);
    entries->records = AllocateEmptyHandle();
    if (entries->records == kNoHandle) return 0;
    const std::string name(selected.name, strnlen(selected.name, sizeof selected.name));
    const std::int32_t chapters = gBookHooks.chapterCount ? gBookHooks.chapterCount(book) : 0;
    {
        const CurrentKept kept;
        SetCursorById(-1);
        for (std::int32_t chapter = 0; chapter < chapters; chapter++) {
            std::int16_t opened = -1;
            const std::int16_t result = gBookHooks.openChapter(book, chapter, true, &opened);
            if (result != 0) {
                if (result != kCancelled && result != 1) {
                    const std::string file = gBookHooks.chapterName ? gBookHooks.chapterName(book, chapter) : "";
                    SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(file.c_str()), 0, 0);
                    AlertErrorCode(kChapterCannotOpen);
                }
                continue;
            }
            ListDefinition own{};
            if (FindDocumentList(name, &own)) {
                const std::vector<ListEntryRow> rows = CollectListEntryRows(own, listIndex, chapter, entries->records);
                for (const ListEntryRow& row : rows) {
                    const std::int16_t formatAs =
                        mapFormatStyles ? MappedStyle(CurrentDocument->paragraphStyles, kept.paragraphStyles(),
                                                      row.data.formatAs)
                                        : row.data.formatAs;
                    entries->extras.push_back({formatAs, row.data.numbering});
                }
            }
            if (opened >= 0 && gBookHooks.closeCollectedChapter) gBookHooks.closeCollectedChapter(opened);
        }
        SetCursorById(kCursorIdArrow);
    }
    entries->collected = true;
    return static_cast<std::int32_t>(entries->extras.size());
}

std::vector<ListEntryRow> BookListEntryRows(BookRecord* book, std::int16_t listIndex) {
    std::vector<ListEntryRow> rows;
    ListDefinition definition{};
    if (!BookListDefinition(book, listIndex, &definition) || !gBookHooks.listEntries) return rows;
    const BookListEntries* entries = gBookHooks.listEntries(book);
    const std::int32_t count = std::max<std::int32_t>(0, GetHandleSize(entries->records)) /
                               static_cast<std::int32_t>(sizeof(BookListEntryRecord));
    const bool alphabetical = (definition.flags & kListAlphabetical) != 0;
    for (std::int32_t i = 0; i < count; i++) {
        const BookListEntryRecord record = DerefHandleAs<BookListEntryRecord>(entries->records)[i];
        if (record.listIndex != listIndex) continue;
        ListEntryRow row;
        row.text.assign(record.text, strnlen(record.text, sizeof record.text));
        row.data.level = record.level;
        std::memcpy(row.data.pageText, record.pageText, sizeof row.data.pageText - 1);
        row.data.storyOffset = record.storyOffset;
        row.data.chapter = record.chapter;
        row.data.itemId = record.itemId;
        row.data.formatAs = 1;
        if (static_cast<std::size_t>(i) < entries->extras.size()) {
            row.data.formatAs = entries->extras[static_cast<std::size_t>(i)].formatAs;
            row.data.numbering = entries->extras[static_cast<std::size_t>(i)].numbering;
        }
        // Records come chapter by chapter, each in its list's order.
        row.data.orderKey = 0;
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(EntryRowPosition(rows, row, alphabetical)), std::move(row));
    }
    return rows;
}

void ShowBookListEntries(std::int32_t list, BookRecord* book, std::int16_t listIndex) {
    FillListEntryRows(list, BookListEntryRows(book, listIndex));
}
