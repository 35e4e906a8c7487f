#include "typography/lists_palette.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_selection_display.h"
#include "typography/check_story_dialog.h"
#include "typography/list_building.h"
#include "typography/style_tables.h"
#include "ui/application_preferences.h"
#include "ui/control_handlers.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

constexpr std::int16_t kTexts = 500;
constexpr std::int16_t kTitleText = 232;
constexpr std::int16_t kNoListsText = 242;
constexpr std::int16_t kCurrentDocumentText = 243;
constexpr std::int16_t kLocateFailed = 165;
constexpr std::int16_t kChapterCannotOpen = 144;
constexpr std::int16_t kCancelled = 32767;
constexpr std::size_t kShownByte = 30;
constexpr std::uint8_t kShownBit = 0x40;
constexpr std::uint32_t kButtonTimerMs = 200;
constexpr std::int32_t kDefinitionDataBytes = kListDefinitionSize - 66;  // flags and entries
constexpr std::int16_t kNone = -2;

struct PaletteState {
    std::uint32_t windowId = 0;
    sys::WindowHandle window = 0;
    sys::WindowProcedure previous = nullptr;
    std::int16_t shownDocument = kNone;
    bool enabled = false;
    bool collecting = false;  // a book's chapters are being opened for its entries
    std::int32_t filling = 0;  // the pop-ups are being filled: their selections are not the user's
    std::int32_t rowHeight = 16;
    sys::DrawObject entriesFont = 0;  // the system font at the list's row height
};
PaletteState* gState = nullptr;

// While the palette fills its pop-ups, the selections it makes there
// collect nothing (a book's collection opens every chapter).
class Filling {
public:
    Filling() { gState->filling++; }
    ~Filling() { gState->filling--; }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;
};

bool HasDocument() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot && CurrentDocument != nullptr;
}

std::string Text(std::int16_t index) { return GetIndexedString(kTexts, index); }

void SetEnabled(std::int32_t item, bool enabled) { SetControlState(item, enabled ? kControlEnabled : kControlDisabled); }

std::int32_t RowCount(std::int32_t list) {
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    return count;
}

std::int32_t Selected(std::int32_t list) {
    std::int32_t row = -1;
    GetListSelection(list, &row);
    return row;
}

std::string RowText(std::int32_t list, std::int32_t row) {
    char text[kEntryTextLimit + 1] = {};
    GetListRowText(list, row, sizeof text, text, nullptr);
    return text;
}

// The definition behind a row of the names pop-up; false for "No Lists".
bool DefinitionOfRow(std::int32_t row, ListDefinition* out) {
    std::int32_t length = 0;
    std::memset(out, 0, sizeof *out);
    if (row < 0 || GetListRowData(kListsPaletteNames, row, kDefinitionDataBytes, &out->flags, &length) != kFrameworkOk ||
        length != kDefinitionDataBytes)
        return false;
    const std::string name = RowText(kListsPaletteNames, row);
    std::memcpy(out->name, name.data(), std::min<std::size_t>(name.size(), 63));
    return true;
}

bool SelectedDefinition(ListDefinition* out) { return DefinitionOfRow(Selected(kListsPaletteNames), out); }

// The book of a row of the sources pop-up; null for Current Document and a
// book no longer open.
BookRecord* BookOfRow(std::int32_t row) {
    BookRecord* book = nullptr;
    std::int32_t length = 0;
    if (row <= 0 || GetListRowData(kListsPaletteSource, row, sizeof book, &book, &length) != kFrameworkOk ||
        length != static_cast<std::int32_t>(sizeof book))
        return nullptr;
    return IsBookOpen(book) ? book : nullptr;
}

BookRecord* SourceBook() { return BookOfRow(Selected(kListsPaletteSource)); }

std::int16_t SelectedListIndex() { return static_cast<std::int16_t>(Selected(kListsPaletteNames)); }

// The book's entries of the selected list: re-collected (mapped to the
// current document's style sheets when asked), or shown from its records.
void CollectFromBook(BookRecord* book, bool collect, bool mapFormatStyles) {
    ListDefinition definition{};
    if (!SelectedDefinition(&definition)) {
        DeleteAllListRows(kListsPaletteEntries);
        return;
    }
    const std::uint32_t window = gState->windowId;
    if (collect) {
        gState->collecting = true;
        CollectBookListEntries(book, SelectedListIndex(), mapFormatStyles);
        gState->collecting = false;
    }
    // The chapters' windows came and went: the palette is the current window again.
    if (PushCurrentWindow(window) != kFrameworkOk) return;
    ShowBookListEntries(kListsPaletteEntries, book, SelectedListIndex());
    PopCurrentWindow();
}

void UpdateBuildButton() {
    const bool textBox = HasDocument() && CurrentItem && CurrentItem == CurrentTextBox && CurrentItem->kind == kItemTextBox;
    SetEnabled(kListsPaletteBuild, gState && gState->enabled && textBox && RowCount(kListsPaletteEntries) > 0);
}

void ClearEntries() {
    DeleteAllListRows(kListsPaletteEntries);
    SetDialogItemText(kListsPaletteFind, "");
    UpdateBuildButton();
}

void CollectSelected() {
    ListDefinition definition{};
    if (BookRecord* book = SourceBook()) CollectFromBook(book, true, false);
    else if (HasDocument() && SelectedDefinition(&definition))
        CollectListEntries(kListsPaletteEntries, static_cast<std::int16_t>(Selected(kListsPaletteNames)), 0, definition,
                           kNoHandle);
    else DeleteAllListRows(kListsPaletteEntries);
    UpdateBuildButton();
}

// The names pop-up from the source's definitions (the current document's,
// or a book's from its master chapter); selects the row of that name when
// given and present, else the first. False when the source has none.
bool FillNames(const std::string& select) {
    const Filling filling;
    SetListRedraw(kListsPaletteNames, false);
    DeleteAllListRows(kListsPaletteNames);
    BookRecord* book = SourceBook();
    const ListsBookHooks& books = GetListsBookHooks();
    const Handle table = book ? (books.listDefinitions ? books.listDefinitions(book) : kNoHandle)
                              : HasDocument() ? CurrentDocument->listStyles : kNoHandle;
    const std::int32_t count = GetHandleSize(table) > 0 ? GetHandleSize(table) / kListDefinitionSize : 0;
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < count; i++) {
        const ListDefinition definition = DerefHandleAs<ListDefinition>(table)[i];
        const std::string name(definition.name, strnlen(definition.name, 63));
        std::int32_t row = 0;
        if (InsertListRow(kListsPaletteNames, kPositionLast, &row) != kFrameworkOk) break;
        SetListRowText(kListsPaletteNames, row, -1, name.c_str());
        SetListRowData(kListsPaletteNames, row, kDefinitionDataBytes, &definition.flags);
        if (!select.empty() && SameTableName(name.c_str(), select.c_str())) chosen = row;
    }
    if (count == 0) InsertListRowWithText(kListsPaletteNames, kPositionLast, -1, Text(kNoListsText).c_str());
    SelectListRow(kListsPaletteNames, 0);
    SelectListRow(kListsPaletteNames, chosen);
    SetListRedraw(kListsPaletteNames, true);
    return count > 0;
}

void AppendBookRow(BookRecord* book) {
    const ListsBookHooks& books = GetListsBookHooks();
    std::int32_t row = 0;
    if (InsertListRow(kListsPaletteSource, kPositionLast, &row) != kFrameworkOk) return;
    SetListRowText(kListsPaletteSource, row, -1, books.bookName ? books.bookName(book).c_str() : "");
    SetListRowData(kListsPaletteSource, row, sizeof book, &book);
}

// The whole palette from the current state: the sources (Current Document,
// then the open books), the names and the entries; the source is the
// current document, else the first book; everything disabled with neither.
void FillAll() {
    gState->shownDocument = HasDocument() ? CurrentDocumentSlot : kNone;
    Filling filling;
    DeleteAllListRows(kListsPaletteSource);
    InsertListRowWithText(kListsPaletteSource, kPositionLast, -1, Text(kCurrentDocumentText).c_str());
    const ListsBookHooks& books = GetListsBookHooks();
    const std::vector<BookRecord*> open = books.openBooks ? books.openBooks() : std::vector<BookRecord*>{};
    for (BookRecord* book : open) AppendBookRow(book);
    SelectListRow(kListsPaletteSource, HasDocument() || open.empty() ? 0 : 1);
    gState->enabled = HasDocument() || !open.empty();
    const bool any = FillNames("");
    for (std::int32_t item : {kListsPaletteSource, kListsPaletteNames, kListsPaletteFind, kListsPaletteUpdate,
                              kListsPaletteEntries})
        SetEnabled(item, gState->enabled);
    SetEnabled(kListsPaletteNames, gState->enabled && any);
    SetEnabled(kListsPaletteUpdate, gState->enabled && any);
    SetDialogItemText(kListsPaletteFind, "");
    // A book shows the entries it holds, when it has collected them.
    BookRecord* book = SourceBook();
    const ListsBookHooks& hooks = GetListsBookHooks();
    if (book && hooks.listEntries && hooks.listEntries(book)->collected) CollectFromBook(book, false, false);
    else CollectSelected();
    UpdateBuildButton();
}

// Typing in Find: the first row whose text begins with the typed text.
void FindTyped() {
    char typed[kEntryTextLimit + 1] = {};
    GetDialogItemText(kListsPaletteFind, typed, sizeof typed);
    const std::size_t length = std::strlen(typed);
    if (length == 0) {
        SelectListRow(kListsPaletteEntries, -1);
        return;
    }
    const std::int32_t count = RowCount(kListsPaletteEntries);
    for (std::int32_t row = 0; row < count; row++) {
        const std::string text = RowText(kListsPaletteEntries, row);
        if (text.size() < length) continue;
        if (CompareSystemTextNoCase(text.substr(0, length).c_str(), typed) != 0) continue;
        SelectListRow(kListsPaletteEntries, row);
        ScrollListToSelection(kListsPaletteEntries);
        return;
    }
}

TextBoxRecord* FindBoxById(std::uint32_t id) {
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t i = 1; i <= spreads; i++) {
        SpreadRecord* spread = GetSpreadByIndex(i);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (ItemAt(item->spread) != spread) break;
            if (item->kind == kItemTextBox && item->itemNumber == id) return AsTextBox(item);
        }
    }
    return nullptr;
}

// Double-click: the entry's box becomes current, its text is scrolled into
// view and selected while it still lies within the story.
void GoToEntry(std::int32_t row) {
    if (row < 0) return;
    ListEntryRowData data{};
    std::int32_t length = 0;
    if (GetListRowData(kListsPaletteEntries, row, sizeof data, &data, &length) != kFrameworkOk) return;
    // From a book the entry's chapter is opened (or brought forward) first.
    if (BookRecord* book = SourceBook()) {
        const ListsBookHooks& books = GetListsBookHooks();
        const std::uint32_t window = gState->windowId;
        std::int16_t opened = -1;
        const std::int16_t result = books.openChapter ? books.openChapter(book, data.chapter, false, &opened) : -1;
        if (result != 0) {
            if (result != kCancelled && result != 1) {
                const std::string file = books.chapterName ? books.chapterName(book, data.chapter) : "";
                SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(file.c_str()), 0, 0);
                AlertErrorCode(kChapterCannotOpen);
            }
            return;
        }
        if (!gState || gState->windowId != window) return;
    }
    if (!HasDocument() || CurrentDocument->masterView) return;
    TextBoxRecord* holder = FindBoxById(data.itemId);
    TextBoxRecord* head = holder ? GetChainHead(holder) : nullptr;
    if (!head || GetBoxStory(head) == kNoHandle) {
        AlertErrorCode(kLocateFailed);
        return;
    }
    const Handle story = GetBoxStory(head);
    const StoryRecord* s = DerefStory(story);
    // The selection shown goes with the entry: hidden where it was (the
    // same story too) and shown again once the entry's text is selected.
    if (CurrentTextBox) HideTextSelection(CurrentTextBox);
    const bool within = s && data.storyOffset <= s->length;
    // The box that shows the entry's text becomes the current item and
    // the current text box both, so Build and typing go to it.
    TextBoxRecord* shown = within ? FindChainBoxAtOffset(head, data.storyOffset, false) : nullptr;
    SelectStoryBox(shown ? shown : head);
    if (within) {
        std::int32_t end = data.storyOffset;
        for (std::uint8_t c = 0; end < s->length && ReadStoryText(story, end, 1, &c) == 1 && c != 13;) end++;
        ScrollTextRangeIntoView(CurrentTextBox, data.storyOffset, end);
        SetStorySelection(story, data.storyOffset, end);
    }
    ShowTextSelection(CurrentTextBox);
    UpdateBuildButton();
}

void PressedBuild() {
    ListDefinition definition{};
    if (!SelectedDefinition(&definition)) return;
    std::uint16_t keys = 0;
    GetModifierKeys(&keys);
    if (!(keys & kModifierAlt)) {
        // A book's entries take the style sheets of the document built into.
        if (BookRecord* book = SourceBook()) CollectFromBook(book, true, true);
        else CollectSelected();
    }
    if (RowCount(kListsPaletteEntries) == 0) return;
    const std::string name(definition.name, strnlen(definition.name, 63));
    BuildListIntoStory(kListsPaletteEntries, name.c_str());
    UpdateBuildButton();
}

void Updated(std::uint16_t flags) {
    // The chapters a collection opens and closes are not the user's documents.
    if (gState->collecting) return;
    const std::int16_t now = HasDocument() ? CurrentDocumentSlot : kNone;
    if (now != gState->shownDocument) {
        FillAll();
        return;
    }
    if ((flags & kUpdateLists) && !SourceBook()) {
        const std::string former = RowText(kListsPaletteNames, Selected(kListsPaletteNames));
        const bool any = FillNames(former);
        SetEnabled(kListsPaletteNames, gState->enabled && any);
        SetEnabled(kListsPaletteUpdate, gState->enabled && any);
        CollectSelected();
        return;
    }
    UpdateBuildButton();
}

// ---- Size -------------------------------------------------------------------------------

void LayOutEntries(std::int32_t width, std::int32_t height) {
    sys::Rect bounds{};
    if (GetControlBounds(kListsPaletteEntries, &bounds) != kFrameworkOk) return;
    const std::int32_t margin = bounds.left;
    const std::int32_t listHeight = SnapEntriesHeight(height - bounds.top - margin, gState->rowHeight);
    SetControlBounds(kListsPaletteEntries, {bounds.left, bounds.top, std::max(bounds.left + 40, width - margin), bounds.top + listHeight},
                     true);
}

sys::LResult PaletteWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const sys::WindowProcedure previous = gState ? gState->previous : nullptr;
    if (gState && window == gState->window) {
        if (message == sys::kMessageGetMinMaxInfo && lParam != 0) {
            auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
            info->minTrackSize = {kListsPaletteMinWidth, kListsPaletteMinHeight};
            info->maxTrackSize = {kListsPaletteMaxWidth, kListsPaletteMaxHeight};
            return 0;
        }
        if (message == sys::kMessageSize && PushCurrentWindow(gState->windowId) == kFrameworkOk) {
            LayOutEntries(static_cast<std::int32_t>(lParam & 0xFFFF), static_cast<std::int32_t>((lParam >> 16) & 0xFFFF));
            PopCurrentWindow();
        }
    }
    return previous ? sys::CallWindowProcedure(previous, window, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

void SetShown(bool shown) {
    auto* record = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    if (!record) return;
    if (shown) record[kShownByte] |= kShownBit;
    else record[kShownByte] = static_cast<std::uint8_t>(record[kShownByte] & ~kShownBit);
}

void Initialise() {
    MoveCurrentWindowToStoredPlace(kListsPaletteTemplate);
    SetTopWindowTitle(Text(kTitleText).c_str());
    GetCurrentWindowHandle(&gState->window);
    std::int32_t row = 0, height = 0;
    InsertListRow(kListsPaletteEntries, kPositionLast, &row);
    GetListRowHeight(kListsPaletteEntries, 0, &height);
    DeleteAllListRows(kListsPaletteEntries);
    gState->rowHeight = std::max<std::int32_t>(1, height);
    // The entries show the system font at the list's row height.
    sys::LogicalFont font{};
    sys::WindowHandle entries = 0;
    if (sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockSystemFont), &font) &&
        GetControlWindow(kListsPaletteEntries, &entries) == kFrameworkOk && entries) {
        font.height = gState->rowHeight;
        gState->entriesFont = sys::NewFontFromRecord(font);
        if (gState->entriesFont)
            sys::SendWindowMessage(entries, sys::kMessageSetFont, static_cast<sys::WParam>(gState->entriesFont), 1);
    }
    if (gState->window) {
        const sys::Rect client = sys::GetClientRect(gState->window);
        LayOutEntries(client.right - client.left, client.bottom - client.top);
        gState->previous = sys::SetWindowProcedure(gState->window, PaletteWindowProc);
    }
    FillAll();
    std::uint32_t timer = 0;
    StartWindowTimer(kButtonTimerMs, 0, &timer);
}

void ItemHit(DialogEventRecord* event) {
    switch (event->item) {
        case kListsPaletteSource:
            if (event->data1 != kHitSelectionChanged) break;
            if (gState->filling) return;
            {
                const bool any = FillNames("");
                SetEnabled(kListsPaletteNames, gState->enabled && any);
                SetEnabled(kListsPaletteUpdate, gState->enabled && any);
            }
            ClearEntries();
            return;
        case kListsPaletteNames:
            if (event->data1 != kHitSelectionChanged) break;
            if (gState->filling) return;
            SetDialogItemText(kListsPaletteFind, "");
            // A book shows the entries it holds for that list.
            if (BookRecord* book = SourceBook()) {
                CollectFromBook(book, false, false);
                UpdateBuildButton();
            } else {
                CollectSelected();
            }
            return;
        case kListsPaletteUpdate:
            CollectSelected();
            UpdateBuildButton();
            return;
        case kListsPaletteBuild: PressedBuild(); return;
        case kListsPaletteEntries:
            if (event->data1 == kHitDoubleClick) GoToEntry(Selected(kListsPaletteEntries));
            return;
        default: break;
    }
    event->result = kEventNotHandled;
}

}  // namespace

std::int32_t SnapEntriesHeight(std::int32_t available, std::int32_t rowHeight) {
    constexpr std::int32_t kBorder = 4;
    rowHeight = std::max<std::int32_t>(1, rowHeight);
    const std::int32_t rows = std::max<std::int32_t>(1, (available - kBorder) / rowHeight);
    return rows * rowHeight + kBorder;
}

void RefreshListsPaletteNames() {
    if (!gState || gState->windowId == 0 || PushCurrentWindow(gState->windowId) != kFrameworkOk) return;
    // The Lists dialog edits the document's lists, not a book's.
    if (SourceBook()) {
        PopCurrentWindow();
        return;
    }
    if (gState->shownDocument == (HasDocument() ? CurrentDocumentSlot : kNone)) {
        const std::string former = RowText(kListsPaletteNames, Selected(kListsPaletteNames));
        const bool any = FillNames(former);
        SetEnabled(kListsPaletteNames, gState->enabled && any);
        SetEnabled(kListsPaletteUpdate, gState->enabled && any);
        bool kept = false;
        if (any) {
            for (std::int32_t row = 0; row < RowCount(kListsPaletteNames) && !kept; row++)
                kept = row == Selected(kListsPaletteNames) && SameTableName(RowText(kListsPaletteNames, row).c_str(), former.c_str());
        }
        if (kept) CollectSelected();
        else ClearEntries();
    } else {
        FillAll();
    }
    PopCurrentWindow();
}

void ListsPaletteBookOpened(BookRecord* book) {
    if (!gState || gState->windowId == 0 || PushCurrentWindow(gState->windowId) != kFrameworkOk) return;
    // A palette with nothing to show takes the book as its source.
    if (!gState->enabled) {
        FillAll();
    } else {
        const Filling filling;
        AppendBookRow(book);
    }
    PopCurrentWindow();
}

void ListsPaletteBookClosed(BookRecord* book) {
    if (!gState || gState->windowId == 0 || PushCurrentWindow(gState->windowId) != kFrameworkOk) return;
    const std::int32_t selected = Selected(kListsPaletteSource);
    bool wasSource = false;
    Filling filling;
    for (std::int32_t row = RowCount(kListsPaletteSource) - 1; row > 0; row--) {
        BookRecord* held = nullptr;
        std::int32_t length = 0;
        if (GetListRowData(kListsPaletteSource, row, sizeof held, &held, &length) != kFrameworkOk || held != book) continue;
        wasSource = wasSource || row == selected;
        DeleteListRow(kListsPaletteSource, row);
    }
    // Its entries leave with it; the palette shows what is left.
    if (wasSource || (!HasDocument() && RowCount(kListsPaletteSource) <= 1)) FillAll();
    PopCurrentWindow();
}

void ListsPaletteProc(DialogEventRecord* event) {
    event->result = kEventHandled;
    switch (event->event) {
        case kEventTemplateQuery: {
            auto* answer = reinterpret_cast<TemplateQueryAnswer*>(event->data1);
            answer->templateId = kListsPaletteTemplate;
            answer->kind = kWindowPalette;
            return;
        }
        case kEventAfterCreation:
            delete gState;
            gState = new PaletteState;
            GetCurrentWindowId(&gState->windowId);
            SetShown(true);
            return;
        case kEventCreateControls:
            CreatePopupControl(kListsPaletteSource, 5, 0, nullptr);
            CreatePopupControl(kListsPaletteNames, 6, 0, nullptr);
            CreateEditField(kListsPaletteFind, 0, 0, kUnitText, 0, 0, 0);
            CreatePushButton(kListsPaletteUpdate, 0, 0);
            CreatePushButton(kListsPaletteBuild, 0, 0);
            CreateListBoxControl(kListsPaletteEntries, 0, nullptr);
            return;
        case kEventInitialise:
            if (gState) Initialise();
            return;
        case kEventItemHit:
            if (gState) ItemHit(event);
            return;
        case 4:  // the Find field's text changed
        case kEventItemChanged:
            if (gState && event->item == kListsPaletteFind) FindTyped();
            else event->result = kEventNotHandled;
            return;
        case kEventUpdate:
            if (gState) Updated(static_cast<std::uint16_t>(event->data1));
            return;
        case kEventTimer:
            if (gState) UpdateBuildButton();
            if (auto* timer = reinterpret_cast<TimerEventData*>(event->data1)) timer->rearm = kButtonTimerMs;
            return;
        case kEventCloseRequest: SetShown(false); return;
        case kEventWindowEnds:
            StoreWindowData(static_cast<std::uint32_t>(kListsPaletteTemplate), PackedCurrentWindowPlace());
            if (gState) {
                if (gState->window && gState->previous && sys::IsWindow(gState->window))
                    sys::SetWindowProcedure(gState->window, gState->previous);
                if (gState->entriesFont) {
                    sys::WindowHandle entries = 0;
                    if (GetControlWindow(kListsPaletteEntries, &entries) == kFrameworkOk && entries)
                        sys::SendWindowMessage(entries, sys::kMessageSetFont, 0, 0);
                    sys::DeleteDrawingObject(gState->entriesFont);
                }
                delete gState;
                gState = nullptr;
            }
            return;
        default: event->result = kEventNotHandled; return;
    }
}
