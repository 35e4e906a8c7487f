#include "shell/book_palette.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "files/books/book_lists.h"
#include "files/books/book_messages.h"
#include "files/books/book_printing.h"
#include "files/books/book_sync.h"
#include "files/books/books.h"
#include "files/books/chapter_numbering.h"
#include "model/document_slots.h"
#include "platform/control_resources.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "print/print_job.h"
#include "shell/document_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/command_line_services.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/file_dialogs.h"
#include "ui/file_type_lists.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"
#include "ui/tool_tips.h"

namespace {

constexpr std::int32_t kRowHeight = 16;
constexpr std::int32_t kMasterColumn = 16;
constexpr std::int32_t kMinimumWidth = 332, kMaximumWidth = 600, kMinimumHeight = 206, kMaximumHeight = 900;
constexpr std::uint32_t kHeaderIds[] = {11, 2, 3, 4};
constexpr std::uint32_t kButtonIds[] = {kBookAddButton, kBookUpButton, kBookDownButton, kBookRemoveButton,
                                        kBookPrintButton, kBookSynchronizeButton};
constexpr std::int16_t kToolTipList = 701;
std::int32_t gPalettesOpened = 0;
sys::DrawObject gBoldFont = 0;

sys::WindowHandle WindowOf(const BookRecord* book) { return static_cast<sys::WindowHandle>(book->window); }
sys::WindowHandle ListOf(const BookRecord* book) { return sys::GetDialogItem(WindowOf(book), kBookList); }
BookRecord* BookOf(sys::WindowHandle window) { return BookOfWindow(static_cast<std::uint32_t>(window)); }

void Enable(sys::WindowHandle palette, std::uint32_t id, bool on) {
    if (const sys::WindowHandle item = sys::GetDialogItem(palette, id)) sys::EnableWindow(item, on);
}

std::vector<std::int32_t> SelectedRows(BookRecord* book) {
    const sys::WindowHandle list = ListOf(book);
    const auto count = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetSelCount, 0, 0));
    std::vector<std::int32_t> rows;
    if (count <= 0) return rows;
    std::vector<std::int32_t> items(static_cast<std::size_t>(count));
    const auto got = static_cast<std::int32_t>(
        sys::SendWindowMessage(list, sys::kListGetSelItems, static_cast<sys::WParam>(count),
                               reinterpret_cast<sys::LParam>(items.data())));
    for (std::int32_t i = 0; i < got; ++i) rows.push_back(items[static_cast<std::size_t>(i)]);
    std::sort(rows.begin(), rows.end());
    return rows;
}

void UpdateButtons(BookRecord* book) {
    const sys::WindowHandle palette = WindowOf(book);
    const std::vector<std::int32_t> selected = SelectedRows(book);
    const auto count = static_cast<std::int32_t>(book->chapters.size());
    const bool one = selected.size() == 1;
    Enable(palette, kBookRemoveButton, !selected.empty());
    Enable(palette, kBookUpButton, one && selected.front() > 0);
    Enable(palette, kBookDownButton, one && selected.front() < count - 1);
    Enable(palette, kBookSynchronizeButton, count >= 2);
    Enable(palette, kBookPrintButton, count >= 1);
    Enable(palette, kBookAddButton, count < kMaxBookChapters);
}

// The rows again after chapters were added, removed or moved. The selection
// stays with its chapters, as the list's own rows keep theirs when rows are
// inserted or deleted: a moved chapter stays selected, a removed one leaves
// no other selected. The list still holds the texts of the rows as they were.
// The chapters' paths as each palette's list last showed them.
std::map<sys::WindowHandle, std::vector<std::string>> gListedPaths;

void FillList(BookRecord* book) {
    const sys::WindowHandle list = ListOf(book);
    if (!list) return;
    std::vector<std::string>& listed = gListedPaths[WindowOf(book)];
    std::vector<std::string> selectedPaths;
    for (const std::int32_t row : SelectedRows(book))
        if (row >= 0 && static_cast<std::size_t>(row) < listed.size())
            selectedPaths.push_back(listed[static_cast<std::size_t>(row)]);
    sys::SendWindowMessage(list, sys::kListResetContent, 0, 0);
    listed.clear();
    for (std::size_t row = 0; row < book->chapters.size(); ++row) {
        sys::SendWindowMessage(list, sys::kListAddString, 0, static_cast<sys::LParam>(row + 1));
        const ChapterRecord& record = book->chapters[row];
        listed.emplace_back(record.path, strnlen(record.path, sizeof record.path));
    }
    for (std::size_t row = 0; row < listed.size(); ++row)
        if (std::find(selectedPaths.begin(), selectedPaths.end(), listed[row]) != selectedPaths.end())
            sys::SendWindowMessage(list, sys::kListSetSel, 1, static_cast<sys::LParam>(row));
    UpdateButtons(book);
}

void RedrawRow(BookRecord* book, std::int32_t row) {
    const sys::WindowHandle list = ListOf(book);
    sys::Rect rect{};
    if (sys::SendWindowMessage(list, sys::kListGetItemRect, static_cast<sys::WParam>(row),
                               reinterpret_cast<sys::LParam>(&rect)) != sys::kListError)
        sys::InvalidateWindowRect(list, &rect, false);
}

// The columns: "M", Document, Pages and Status.
struct Columns {
    std::int32_t master, document, pages, status, right;
};
Columns ColumnsOf(std::int32_t left, std::int32_t right) {
    const std::int32_t width = right - left;
    Columns c{};
    c.master = left;
    c.document = left + kMasterColumn;
    c.status = right - std::max(70, width / 4);
    c.pages = c.status - std::max(60, width / 5);
    c.right = right;
    return c;
}

// The path with leading folders left out until it fits the width.
std::string FittedPath(sys::DeviceContext dc, const std::string& path, std::int32_t width) {
    std::string shown = path;
    std::size_t cut = 0;
    for (;;) {
        sys::DrawSize size{};
        sys::GetTextExtentOf(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
        if (size.cx <= width) return shown;
        const std::size_t next = path.find_first_of("/\\:", cut + 1);
        if (next == std::string::npos) return shown;
        cut = next;
        shown = "..." + path.substr(cut);
    }
}

void DrawChapterRow(BookRecord* book, const sys::DrawItemRecord& d) {
    const sys::DrawRect r{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    const bool selected = (d.itemState & sys::kOwnerDrawStateSelected) != 0;
    const sys::DrawObject back = sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(d.dc, r, back);
    sys::DeleteDrawingObject(back);
    if (!book || d.itemId >= book->chapters.size()) return;
    const ChapterRecord& record = book->chapters[d.itemId];
    const bool master = (record.flags & kChapterMaster) != 0;
    sys::SetBackgroundMode(d.dc, 1);
    sys::SetTextColor(d.dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
    sys::SelectDrawingObject(d.dc, master && gBoldFont ? gBoldFont : sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    const Columns c = ColumnsOf(r.left, r.right);
    auto text = [&](std::int32_t x, const std::string& s) {
        if (!s.empty()) sys::DrawTextOut(d.dc, x + 2, r.top + 1, s.c_str(), static_cast<int>(s.size()));
    };
    if (master) text(c.master, "M");
    text(c.document, FittedPath(d.dc, record.path, c.pages - c.document - 6));
    text(c.pages, ChapterPagesText(record));
    text(c.status, ChapterStatusText(record));
}

// Rows dragged in the list: pressed on one row and let go over another
// moves the row there.
std::int32_t gPressedRow = -1;

std::int32_t RowAt(sys::WindowHandle list, sys::LParam lParam) {
    const auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
    const auto top = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetTopIndex, 0, 0));
    const auto count = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetCount, 0, 0));
    if (count <= 0) return -1;
    return std::clamp(top + std::max<std::int32_t>(0, y) / kRowHeight, 0, count - 1);
}

sys::LResult ListProc(sys::WindowHandle list, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const auto previous = reinterpret_cast<sys::WindowProcedure>(sys::GetWindowLongValue(list, sys::kLongUserData));
    if (message == sys::kMessageLeftButtonDown) {
        const auto x = static_cast<std::int16_t>(lParam & 0xFFFF);
        gPressedRow = (wParam & (sys::kMouseKeyShift | sys::kMouseKeyControl)) || x < kMasterColumn ? -1 : RowAt(list, lParam);
    }
    const sys::LResult result = sys::CallWindowProcedure(previous, list, message, wParam, lParam);
    if (message == sys::kMessageLeftButtonDown && gPressedRow < 0 && (wParam & (sys::kMouseKeyShift | sys::kMouseKeyControl)) == 0 &&
        static_cast<std::int16_t>(lParam & 0xFFFF) < kMasterColumn) {
        // A click in the "M" column makes the clicked row the master, whether
        // or not the row was selected already.
        const auto y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
        const auto top = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetTopIndex, 0, 0));
        const std::int32_t row = y < 0 ? -1 : top + y / kRowHeight;
        BookRecord* book = BookOfWindow(static_cast<std::uint32_t>(sys::GetParentWindow(list)));
        if (book && row >= 0 && row < static_cast<std::int32_t>(book->chapters.size())) {
            MasterChapterClick(book, row);
            if (BookOfWindow(static_cast<std::uint32_t>(sys::GetParentWindow(list))) == book) UpdateButtons(book);
        }
    }
    if (message == sys::kMessageLeftButtonUp && gPressedRow >= 0) {
        const std::int32_t from = gPressedRow, to = RowAt(list, lParam);
        gPressedRow = -1;
        BookRecord* book = BookOfWindow(static_cast<std::uint32_t>(sys::GetParentWindow(list)));
        if (book && to >= 0 && to != from && from < static_cast<std::int32_t>(book->chapters.size())) {
            ChaptersDragged(book, from, to);
            sys::SendWindowMessage(list, sys::kListSetSel, 0, -1);
            sys::SendWindowMessage(list, sys::kListSetSel, 1, to);
            UpdateButtons(book);
        }
    }
    return result;
}

void LayOut(sys::WindowHandle palette) {
    const sys::Rect client = sys::GetClientRect(palette);
    const sys::WindowHandle list = sys::GetDialogItem(palette, kBookList);
    if (!list) return;
    const sys::Rect listRect = sys::GetWindowRect(list);
    const sys::Point origin = sys::ScreenToClient(palette, {listRect.left, listRect.top});
    const std::int32_t width = client.right - origin.x * 2;
    sys::MoveWindow(list, origin.x, origin.y, width, client.bottom - origin.y - origin.x, true);
    const Columns c = ColumnsOf(origin.x, origin.x + width);
    const std::int32_t lefts[] = {c.master, c.document, c.pages, c.status};
    for (int i = 0; i < 4; ++i) {
        const sys::WindowHandle header = sys::GetDialogItem(palette, kHeaderIds[i]);
        if (!header) continue;
        const sys::Rect h = sys::GetWindowRect(header);
        const sys::Point at = sys::ScreenToClient(palette, {h.left, h.top});
        const std::int32_t right = i < 3 ? lefts[i + 1] : c.right;
        sys::MoveWindow(header, lefts[i] + 2, at.y, right - lefts[i] - 2, h.bottom - h.top, true);
    }
}

// Heights snap so that the list shows whole rows.
std::int32_t SnappedHeight(sys::WindowHandle palette, std::int32_t height) {
    const sys::WindowHandle list = sys::GetDialogItem(palette, kBookList);
    if (!list) return height;
    const sys::Rect window = sys::GetWindowRect(palette);
    const sys::Rect listRect = sys::GetWindowRect(list);
    const std::int32_t above = listRect.top - window.top;
    const std::int32_t below = window.bottom - listRect.bottom;
    const std::int32_t rows = std::max(1, (height - above - below - 4) / kRowHeight);
    return above + below + 4 + rows * kRowHeight;
}

void PlacePalette(BookRecord* book) {
    const sys::WindowHandle palette = WindowOf(book);
    const PaletteWindowBlock& block = book->windowBlock;
    const std::int32_t offset = 12 * gPalettesOpened;
    const sys::Rect frame = sys::GetWindowRect(palette);
    std::int32_t left = block.left, top = block.top;
    std::int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (block.left == 200 && block.top == 200) left += offset, top += offset;
    if (block.width != 0 || block.height != 0) {
        const sys::Rect units{0, 0, block.width, block.height};
        const sys::Rect pixels = sys::MapDialogRect(palette, units);
        sys::Rect wanted{0, 0, pixels.right, pixels.bottom};
        AdjustPaletteFrameRect(palette, &wanted);
        width = wanted.right - wanted.left;
        height = wanted.bottom - wanted.top;
    }
    width = std::clamp(width, kMinimumWidth, kMaximumWidth);
    height = std::clamp(SnappedHeight(palette, height), kMinimumHeight, kMaximumHeight);
    sys::SetWindowPosition(palette, 0, left, top, width, height, sys::kPosNoZOrder | sys::kPosNoActivate);
    LayOut(palette);
}

// The place and client size (dialog units) kept in the book's window block.
void StorePlace(BookRecord* book) {
    const sys::WindowHandle palette = WindowOf(book);
    const sys::Rect frame = sys::GetWindowRect(palette);
    const sys::Rect client = sys::GetClientRect(palette);
    const sys::Rect unit = sys::MapDialogRect(palette, {0, 0, 4, 8});
    PaletteWindowBlock block = book->windowBlock;
    block.left = frame.left;
    block.top = frame.top;
    if (unit.right > 0 && unit.bottom > 0) {
        block.width = client.right * 4 / unit.right;
        block.height = client.bottom * 8 / unit.bottom;
    }
    if (std::memcmp(&block, &book->windowBlock, sizeof block) != 0) {
        book->windowBlock = block;
        MarkBookChanged(book);
    }
}

void ListCommand(BookRecord* book, std::uint32_t code) {
    if (code == sys::kListSelChange) {
        UpdateButtons(book);
    } else if (code == sys::kListDoubleClick || code == 0) {
        OpenSelectedChapters(book);
    }
}

void Command(sys::WindowHandle palette, std::uint32_t id, std::uint32_t code) {
    BookRecord* book = BookOf(palette);
    if (!book) return;
    switch (id) {
        case kBookList: ListCommand(book, code); break;
        case kBookAddButton: AddChapterCommand(book); break;
        case kBookPrintButton:
            if (LockBookFile(book, true) == 0) {
                PrintBookChapters(book, (sys::GetKeyState(sys::kKeyMenu) & 0x8000) != 0);
                UnlockBookFile(book);
            }
            break;
        case kBookSynchronizeButton:
            SetCursorById(kCursorIdWait);
            if (LockBookFile(book, true) == 0) {
                SynchronizeBook(book);
                UnlockBookFile(book);
            }
            SetCursorById(kCursorIdArrow);
            break;
        case kBookRemoveButton: RemoveChaptersCommand(book); break;
        case kBookUpButton: MoveChapterCommand(book, true); break;
        case kBookDownButton: MoveChapterCommand(book, false); break;
        default: return;
    }
    if (BookOf(palette)) UpdateButtons(book);
}

void ClosePalette(sys::WindowHandle palette) {
    BookRecord* book = BookOf(palette);
    if (!book) {
        sys::DestroyWindow(palette);
        return;
    }
    if (!MayCloseBook(book)) return;
    StorePlace(book);
    CloseBook(book);
    sys::DestroyWindow(palette);
    if (const sys::WindowHandle document = GetActiveDocumentWindow()) sys::SetFocusWindow(document);
}

void SetButtonIcons(sys::WindowHandle palette, bool on);

sys::LResult PaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageMeasureItem:
            if (lParam) reinterpret_cast<sys::MeasureItemRecord*>(lParam)->itemHeight = kRowHeight;
            return 1;
        case sys::kMessageDrawItem:
            if (lParam) DrawChapterRow(BookOf(window), *reinterpret_cast<const sys::DrawItemRecord*>(lParam));
            return 1;
        case sys::kMessageCommand:
            Command(window, sys::LowWord(wParam), sys::HighWord(wParam));
            return 0;
        case sys::kMessageSize:
            LayOut(window);
            return 0;
        case sys::kMessageGetMinMaxInfo:
            if (lParam) {
                auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
                info->minTrackSize = {kMinimumWidth, kMinimumHeight};
                info->maxTrackSize = {kMaximumWidth, kMaximumHeight};
                return 0;
            }
            break;
        case kMessagePaletteRefresh:
            if (wParam & kUpdatePages) BookPagesChanged();
            return 0;
        case sys::kMessageClose:
            ClosePalette(window);
            return 0;
        case sys::kMessageDestroy:
            SetButtonIcons(window, false);
            gListedPaths.erase(window);
            break;
        default: break;
    }
    return sys::DefaultDialogProcedure(window, message, wParam, lParam);
}

// The buttons' icons, in the order of the button ids 5 to 10.
constexpr std::int16_t kFirstButtonIcon = 8640;

void SetButtonIcons(sys::WindowHandle palette, bool on) {
    for (std::uint32_t id : kButtonIds) {
        const sys::WindowHandle button = sys::GetDialogItem(palette, id);
        if (!button) continue;
        const sys::IconHandle icon =
            on ? LoadIconFromResource(static_cast<std::int16_t>(kFirstButtonIcon + id - kBookAddButton)) : 0;
        const sys::LResult old = sys::SendWindowMessage(button, sys::kButtonSetImage, sys::kImageIcon, static_cast<sys::LParam>(icon));
        if (old) sys::DestroyIcon(static_cast<sys::IconHandle>(old));
    }
}

// The palette window with its controls, hidden until its book is read.
bool CreatePalette(std::uint32_t* window) {
    *window = 0;
    if (!GetFrameWindow()) return true;  // no frame (a tool or a test): the book stays without a palette
    ++gPalettesOpened;
    const sys::WindowHandle palette = CreatePaletteWindow(GetProgramInstance(), kBookPaletteTemplate, GetFrameWindow(),
                                                          &PaletteProc, kBookPaletteTemplate);
    if (!palette) return false;
    if (!gBoldFont) {
        sys::LogicalFont font;
        if (sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockDefaultGuiFont), &font)) {
            font.weight = 700;
            gBoldFont = sys::NewFontFromRecord(font);
        }
    }
    if (const sys::WindowHandle list = sys::GetDialogItem(palette, kBookList)) {
        sys::SetWindowLongValue(list, sys::kLongUserData, sys::GetWindowLongValue(list, sys::kLongProcedure));
        sys::SetWindowLongValue(list, sys::kLongProcedure, reinterpret_cast<std::int64_t>(&ListProc));
    }
    SetButtonIcons(palette, true);
    for (std::uint32_t id : kButtonIds) AttachToolTip(sys::GetDialogItem(palette, id), kBookPaletteTemplate, static_cast<std::uint16_t>(id));
    AttachToolTip(sys::GetDialogItem(palette, 11), kBookPaletteTemplate, 11);
    *window = static_cast<std::uint32_t>(palette);
    return true;
}

void DestroyPalette(std::uint32_t window) { sys::DestroyWindow(static_cast<sys::WindowHandle>(window)); }

void InitialisePalette(BookRecord* book) {
    const sys::WindowHandle palette = WindowOf(book);
    sys::SetWindowText(palette, ChapterFileName(book->path.c_str()));
    FillList(book);
    PlacePalette(book);
    Enable(palette, kBookRemoveButton, false);
    Enable(palette, kBookUpButton, false);
    Enable(palette, kBookDownButton, false);
    sys::ShowWindow(palette, sys::kShowNormal);
}

void ActivatePalette(BookRecord* book) {
    const sys::WindowHandle palette = WindowOf(book);
    if (!palette) return;
    sys::ShowWindow(palette, sys::kShowNormal);
    sys::SetActiveWindow(palette);
}

void AddToSelection(BookRecord* book, std::int32_t row) { sys::SendWindowMessage(ListOf(book), sys::kListSetSel, 1, row); }

// The Save dialog of New Book and the Open dialogs of Add Chapter and of a
// chapter to locate, their OK buttons relabelled and centred once set up.
std::string gOkText;
intptr_t FileDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam, sys::LParam lParam) {
    if (message != sys::kMessageNotify || !lParam) return 0;
    const auto* notify = reinterpret_cast<const sys::FileDialogNotify*>(lParam);
    if (notify->header.code != sys::kFileNotifyInitDone) return 0;
    const sys::WindowHandle dialog = sys::GetParentWindow(page);
    if (!gOkText.empty())
        sys::SendWindowMessage(dialog, sys::kFileDialogSetControlText, 1, reinterpret_cast<sys::LParam>(gOkText.c_str()));
    CenterWindowOverParent(dialog);
    return 0;
}

bool ChooseFile(std::int16_t templateId, const std::string& title, const std::string& okText, std::string* chosen) {
    FileDialogReply reply{};
    gOkText = okText;
    bool good = false;
    if (templateId < 0) {
        FileTypeList* books = GetFileTypeList(618);
        good = RunSaveFileDialog(GetFrameWindow(), 0, title.c_str(), books, &FileDialogHook, nullptr, &reply, nullptr, "");
    } else {
        // Add Chapter offers documents only: the first entry of the Open list.
        FileTypeList documents;
        AddFileTypeEntries(&documents, {GetIndexedString(610, 1)});
        sys::DialogTemplate page;
        const bool havePage = ReadDialogTemplate(templateId, &page);
        good = RunOpenFileDialog(GetFrameWindow(), 0, title.c_str(),
                                 templateId == 265 ? &documents : GetFileTypeList(610), &FileDialogHook,
                                 havePage ? &page : nullptr, &reply, nullptr, nullptr);
    }
    gOkText.clear();
    if (!good || reply.good == 0) return false;
    *chosen = reply.path;
    return true;
}

bool CloseDocumentWindowOfSlot(std::int16_t slot, std::uint16_t code) {
    const sys::WindowHandle window = GetDocumentWindowHandle(slot);
    if (!window) return false;
    CloseDocWindow(window, code);
    return !IsDocumentSlotInUse(slot);
}

void FocusDocument(std::int16_t slot) { FocusDocumentWindow(slot); }

void NewBookCommand(std::uint16_t, CommandOutcome* outcome) {
    CreateNewBook();
    outcome->adjustMenus = true;
}

void OpenBookFile(const FileDialogReply& request) { OpenBook(request); }

bool RunChapterPrint(bool withDialog) {
    return RunPrintCommand(withDialog ? kPrintDialogFirstTab : kPrintAtOnce, kNoHandle, nullptr);
}
std::int16_t* ContinuationWord() { return &PrintRequestState(); }

bool LocateBookFile(const std::string& path, std::string* chosen) {
    return ChooseFile(170, ChapterFileName(path.c_str()), std::string(), chosen);
}

}  // namespace

void InstallBookPalette() {
    BookPaletteHooks hooks;
    hooks.createPalette = &CreatePalette;
    hooks.destroyPalette = &DestroyPalette;
    hooks.initialisePalette = &InitialisePalette;
    hooks.activatePalette = &ActivatePalette;
    hooks.redrawRow = &RedrawRow;
    hooks.rowsChanged = &FillList;
    hooks.selectedRows = &SelectedRows;
    hooks.addToSelection = &AddToSelection;
    hooks.chooseFile = &ChooseFile;
    hooks.closeDocumentWindow = &CloseDocumentWindowOfSlot;
    hooks.focusDocumentWindow = &FocusDocument;
    SetBookPaletteHooks(hooks);
    BookFileHooks files;
    files.locateFile = &LocateBookFile;
    SetBookFileHooks(files);
    BookPrintHooks printing;
    printing.runPrintCommand = &RunChapterPrint;
    printing.continuationWord = &ContinuationWord;
    SetBookPrintHooks(printing);
    RegisterCommandHandler(kCommandNewBook, kCommandNewBook, &NewBookCommand, true, true);
    CommandLineServices services = GetCommandLineServices();
    if (!services.openBookFile) services.openBookFile = &OpenBookFile;
    SetCommandLineServices(services);
    InstallBookLists();
}

sys::WindowHandle FindBookPalette(const char* path) {
    BookRecord* book = FindOpenBook(path ? path : "");
    return book ? WindowOf(book) : 0;
}

bool CloseAllBookPalettes() {
    while (!OpenBooks().empty()) {
        BookRecord* book = OpenBooks().back();
        const sys::WindowHandle palette = WindowOf(book);
        if (palette) {
            sys::SendWindowMessage(palette, sys::kMessageClose, 0, 0);
            // A book that closed is freed: only its place in the list is asked.
            const std::vector<BookRecord*>& open = OpenBooks();
            if (std::find(open.begin(), open.end(), book) != open.end()) return false;
        } else {
            CloseBook(book);
        }
    }
    return true;
}
