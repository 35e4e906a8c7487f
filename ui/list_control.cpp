// Row lists over dialog items of framework windows.
#include "ui/list_control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/menu/menu_tracking.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"
#include "ui/menu_utilities.h"
#include "ui/owner_drawn_menus.h"

namespace {

enum class ListKind : std::uint8_t { kListBox, kList, kPopup };

struct Row {
    std::vector<CellList> cells;  // one per column, kNoHandle when empty
    std::uint32_t entry = 0;                // the row's record in the container, 0 until asked for
    std::vector<std::uint32_t> cellEntries;  // the cells' records, 0 until asked for
    std::vector<std::uint8_t> data;
    std::int32_t value = 0;
    bool enabled = true;
    bool selected = false;
};

struct Column {
    std::uint32_t flags = 0;
    std::int32_t headerItem = 0;
    std::int32_t popupItem = 0;
    ListDrawProc draw = nullptr;
    std::uint32_t cellProc = 0;  // index in the cell procedure registry, 0 the framework's
    std::int16_t state = kControlEnabled;
    std::int32_t left = 0;  // as laid out, client pixels of the list window
    std::int32_t right = 0;
};

struct List {
    ListKind kind = ListKind::kListBox;
    std::uint32_t flags = 0;
    std::int32_t labelItem = 0;
    std::vector<Column> columns{Column{}};
    std::vector<Row> rows;
    std::int32_t topRow = 0;
    bool suspended = false;
    bool allChanged = false;
    std::set<std::int32_t> changed;
    std::uint32_t handler = 0;  // owns the control data with the column table
    sys::WindowHandle window = 0;
    sys::WindowProcedure previous = nullptr;  // the item window's own procedure
    std::int32_t laidOutWidth = -1;          // the width the columns were laid out for
};

using Key = std::pair<std::uint32_t, std::int32_t>;  // window id, item
std::map<Key, List> gLists;
std::map<sys::WindowHandle, Key> gListWindows;
std::vector<ListCellProc> gCellProcs;  // index - 1

// The record a row entry holds.
struct ListRowRecord {
    std::uint32_t handler;  // the list's control handler
    std::uint32_t reserved;
};

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

// container: where the row's records live, kNoHandle when it went with its window.
void DisposeRow(Row& row, DataContainer container) {
    for (CellList c : row.cells)
        if (c != kNoHandle) DisposeCellList(c);
    row.cells.clear();
    if (container != kNoHandle) {
        LastErrorPair saved;
        SaveFrameworkError(&saved);
        for (std::uint32_t e : row.cellEntries)
            if (e) FreeContainerEntry(container, e);
        if (row.entry) FreeContainerEntry(container, row.entry);
        RestoreFrameworkError(saved);
    }
    row.cellEntries.clear();
    row.entry = 0;
}

DataContainer ContainerOf(std::uint32_t windowId) {
    FrameworkWindowRecord* record = FindRecord(windowId);
    return record ? record->container : kNoHandle;
}

void ForgetWindow(List& list) {
    if (list.window == 0) return;
    gListWindows.erase(list.window);
    if (list.previous && sys::IsWindow(list.window)) sys::SetWindowProcedure(list.window, list.previous);
    list.window = 0;
}

// Lists of windows that have gone.
void Sweep() {
    for (auto it = gLists.begin(); it != gLists.end();) {
        if (FindRecord(it->first.first) == nullptr) {
            for (Row& r : it->second.rows) DisposeRow(r, kNoHandle);
            ForgetWindow(it->second);
            it = gLists.erase(it);
        } else {
            ++it;
        }
    }
}

// The list of the current window's item; sets the error when none.
List* Find(std::int32_t item, std::uint32_t* error) {
    *error = 0;
    if (item == -1) {
        *error = Fail(kFrameworkBadArgument);
        return nullptr;
    }
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) {
        *error = Fail(kFrameworkNoWindow);
        return nullptr;
    }
    auto it = gLists.find({record->id, item});
    if (it == gLists.end()) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    return &it->second;
}

Row* RowOf(List* list, std::int32_t row, std::uint32_t* error) {
    if (row < 0 || row >= static_cast<std::int32_t>(list->rows.size())) {
        *error = Fail(kFrameworkRowOutOfRange);
        return nullptr;
    }
    return &list->rows[static_cast<std::size_t>(row)];
}

sys::Rect RowRect(std::int32_t item, const List& list, std::int32_t row) {
    const sys::WindowHandle w = CurrentItemWindow(item);
    const sys::Rect client = w ? sys::GetClientRect(w) : sys::Rect{};
    const std::int32_t top = (row - list.topRow) * kListRowHeight;
    sys::Rect r{0, top, client.Width(), top + kListRowHeight};
    return sys::IntersectRects(r, client);
}

void Repaint(std::int32_t item, List& list, std::int32_t row) {
    if (list.suspended) {
        list.changed.insert(row);
        return;
    }
    const sys::WindowHandle w = CurrentItemWindow(item);
    if (w == 0) return;
    if (list.kind == ListKind::kPopup) {
        // A closed pop-up shows its chosen row in its field.
        sys::InvalidateWindowRect(w, nullptr, false);
        return;
    }
    const sys::Rect r = RowRect(item, list, row);
    if (!r.IsEmpty()) sys::InvalidateWindowRect(w, &r, true);
}

// Rows from first on moved (inserted or deleted rows).
void RepaintFrom(std::int32_t item, List& list, std::int32_t first) {
    const std::int32_t end = static_cast<std::int32_t>(list.rows.size()) + 1;
    if (list.suspended) {
        for (std::int32_t r = first; r < end; ++r) list.changed.insert(r);
        return;
    }
    for (std::int32_t r = first; r < end; ++r) Repaint(item, list, r);
}

void NotifySelection(std::int32_t item) {
    std::int32_t result = 0;
    NotifyItemHit(item, kHitSelectionChanged, 0, &result);
}

sys::LResult ListWindowProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp);

// Writes the column table into the list's control data.
std::uint32_t PublishColumns(std::int32_t item, const List& list) {
    const std::int32_t count = static_cast<std::int32_t>(list.columns.size());
    if (const std::uint32_t e = ResizeControlHandlerData(list.handler, kListColumnTableOffset + 20 * count)) return e;
    void* data = nullptr;
    if (const std::uint32_t e = GetControlHandlerData(list.handler, nullptr, &data)) return e;
    auto* header = static_cast<ListControlHeader*>(data);
    header->item = item;
    header->flags = list.flags;
    header->columnCount = count;
    header->kind = static_cast<std::uint32_t>(list.kind);
    auto* table = reinterpret_cast<ListColumnEntry*>(static_cast<std::uint8_t*>(data) + kListColumnTableOffset);
    for (std::int32_t c = 0; c < count; ++c) {
        const Column& column = list.columns[static_cast<std::size_t>(c)];
        table[c] = ListColumnEntry{column.cellProc, column.flags, column.headerItem, column.popupItem, column.state,
                                   static_cast<std::int16_t>(column.right - column.left)};
    }
    return kFrameworkOk;
}

std::uint32_t Create(std::int32_t item, ListKind kind, std::uint32_t flags, std::int32_t label, ListDrawProc draw) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle window = CurrentItemWindow(item);
    if (window == 0) return Fail(kFrameworkNoControl);
    Sweep();
    const Key key{record->id, item};
    std::uint32_t handler = 0;
    auto old = gLists.find(key);
    if (old != gLists.end()) {
        for (Row& r : old->second.rows) DisposeRow(r, record->container);
        handler = old->second.handler;
        ForgetWindow(old->second);
        gLists.erase(old);
    }
    if (handler == 0) {
        if (const std::uint32_t e = CreateControlHandler(ListControlClassProc, 0, &handler)) return e;
        SetControlHandlerOwner(handler, static_cast<std::int32_t>(handler));
    }
    List fresh;
    fresh.kind = kind;
    fresh.flags = flags;
    fresh.labelItem = label;
    fresh.columns[0].draw = draw;
    fresh.handler = handler;
    if (const std::uint32_t e = PublishColumns(item, fresh)) return e;
    if (const std::uint32_t e = BindDialogControl(handler, item)) return e;
    List& list = gLists[key] = std::move(fresh);
    // The item window paints the rows and takes the clicks.
    list.window = window;
    list.previous = sys::SetWindowProcedure(window, ListWindowProc);
    gListWindows[window] = key;
    sys::InvalidateWindowRect(window, nullptr, true);
    return kFrameworkOk;
}

// Runs f on the row of an operation; the error when the list or row is missing.
template <typename F>
std::uint32_t WithRow(std::int32_t item, std::int32_t row, F f) {
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    Row* r = RowOf(list, row, &e);
    if (!r) return e;
    return f(*list, *r);
}

std::string TextOf(std::int32_t length, const char* text) {
    if (text == nullptr) return {};
    if (length < 0) return text;
    const std::size_t n = strnlen(text, static_cast<std::size_t>(length));
    return std::string(text, n);
}

std::uint32_t SetColumnCells(std::int32_t item, std::int32_t row, std::int32_t column, CellList cells) {
    return WithRow(item, row, [&](List& list, Row& r) -> std::uint32_t {
        if (column < 0 || column >= static_cast<std::int32_t>(list.columns.size())) return Fail(kFrameworkIndexOutOfRange);
        if (r.cells.size() < list.columns.size()) r.cells.resize(list.columns.size(), kNoHandle);
        CellList& slot = r.cells[static_cast<std::size_t>(column)];
        if (slot != kNoHandle && slot != cells) DisposeCellList(slot);
        slot = cells;
        // A cell record already handed out shows the new cells.
        if (static_cast<std::size_t>(column) < r.cellEntries.size() && r.cellEntries[static_cast<std::size_t>(column)]) {
            void* address = nullptr;
            if (GetContainerEntryPtr(CurrentRecord()->container, r.cellEntries[static_cast<std::size_t>(column)], &address) == 0)
                static_cast<ListCellRecord*>(address)->cells = cells;
        }
        Repaint(item, list, row);
        return kFrameworkOk;
    });
}

std::uint32_t SetColumnTextImpl(std::int32_t item, std::int32_t row, std::int32_t column, std::int32_t length,
                                const char* text) {
    CellList cells = kNoHandle;
    if (const std::uint32_t e = NewControlList(&cells)) return e;
    const std::string s = TextOf(length, text);
    if (const std::uint32_t e = AddTextCell(cells, kPositionLast, 0, 0, 0, s.c_str())) {
        DisposeCellList(cells);
        return e;
    }
    const std::uint32_t e = SetColumnCells(item, row, column, cells);
    if (e) DisposeCellList(cells);
    return e;
}

void FillWithColour(sys::DeviceContext dc, const sys::DrawRect& rect, int colour) {
    sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(colour));
    if (!brush) return;
    sys::FillRectWithBrush(dc, rect, brush);
    sys::DeleteDrawingObject(brush);
}

std::int32_t FirstSelected(const List& list) {
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        if (list.rows[i].selected) return static_cast<std::int32_t>(i);
    return -1;
}

// Lays the columns out for the list window's width; nothing when they are
// laid out for that width already, unless forced.
void Layout(std::int32_t item, List& list, bool force) {
    const sys::WindowHandle w = list.window ? list.window : CurrentItemWindow(item);
    const std::int32_t width = w ? sys::GetClientRect(w).Width() : 0;
    if (!force && width == list.laidOutWidth) return;
    list.laidOutWidth = width;
    const std::size_t count = list.columns.size();
    std::vector<std::int32_t> widths(count, -1);
    std::int32_t fixed = 0, sharing = 0;
    for (std::size_t c = 0; c < count; ++c) {
        const Column& column = list.columns[c];
        if (column.state == kControlHidden) {
            widths[c] = 0;
            continue;
        }
        const sys::WindowHandle header = column.headerItem ? CurrentItemWindow(column.headerItem) : 0;
        if (header) {
            widths[c] = sys::GetWindowRect(header).Width();
            fixed += widths[c];
        } else {
            ++sharing;
        }
    }
    const std::int32_t rest = std::max(0, width - fixed);
    std::int32_t x = 0, shared = 0;
    Column* last = nullptr;
    for (std::size_t c = 0; c < count; ++c) {
        Column& column = list.columns[c];
        std::int32_t wc = widths[c];
        if (wc < 0) {
            wc = rest * (shared + 1) / sharing - rest * shared / sharing;
            ++shared;
        }
        column.left = x;
        column.right = x + wc;
        x = column.right;
        if (column.state != kControlHidden) last = &column;
    }
    if (last && last->right < width) last->right = width;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    PublishColumns(item, list);
    RestoreFrameworkError(saved);
}

// A click on a row: it becomes the selection (Control adds or removes it in a
// list of several); a double click also reports item hit 22 with the row.
void Click(std::int32_t item, List& list, std::int32_t x, std::int32_t y, bool twice, bool control) {
    const std::int32_t row = list.topRow + y / kListRowHeight;
    if (y < 0 || row >= static_cast<std::int32_t>(list.rows.size())) return;
    if (!list.rows[static_cast<std::size_t>(row)].enabled) return;
    if (control && (list.flags & kListMultipleSelection))
        SelectListRowRange(item, row, 1, !list.rows[static_cast<std::size_t>(row)].selected);
    else
        SelectListRow(item, row);
    std::int32_t result = 0;
    // A click on a column that has a pop-up of its own lets the window open it
    // for the row; so does the second click of a double click there, which is
    // a click on the cell again, not an opening of the row.
    std::uint32_t error = 0;
    const List* found = Find(item, &error);
    if (found == nullptr) return;  // gone while the selection was told of
    const List& now = *found;
    const auto onPopupColumn = [&](const Column& column) {
        return column.popupItem != 0 && column.state != kControlHidden && x >= column.left && x < column.right;
    };
    if (twice && std::none_of(now.columns.begin(), now.columns.end(), onPopupColumn)) {
        NotifyItemHit(item, kHitDoubleClick, row, &result);
        return;
    }
    for (std::size_t c = 0; c < now.columns.size(); ++c) {
        const Column& column = now.columns[c];
        if (!onPopupColumn(column)) continue;
        if (row >= static_cast<std::int32_t>(now.rows.size()) || !now.rows[static_cast<std::size_t>(row)].selected)
            return;
        ListCellClick click{row, static_cast<std::int32_t>(c)};
        NotifyItemHit(item, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), &result);
        return;
    }
}

// The item's own font (the dialog's), for rows drawn by the framework.
sys::DrawObject ItemFont(sys::WindowHandle w, sys::WindowProcedure previous) {
    const sys::LResult font = previous ? sys::CallWindowProcedure(previous, w, sys::kMessageGetFont, 0, 0) : 0;
    return static_cast<sys::DrawObject>(font);
}

// A pop-up is a closed field showing its chosen row, with a drop button;
// its rows come up as a menu under it.
sys::Rect PopupButtonRect(const sys::Rect& field) {
    const int width = sys::GetSystemMetric(sys::kMetricVScrollWidth);
    return sys::Rect{field.right - 2 - width, field.top + 2, field.right - 2, field.bottom - 2};
}

void PaintPopupField(sys::WindowHandle w, std::int32_t item, List& list, sys::DeviceContext dc) {
    namespace ctl = sys::controls;
    const sys::Rect field = sys::GetClientRect(w);
    const bool enabled = sys::IsWindowEnabled(w);
    ctl::FillSolid(dc, field, ctl::SystemColor(enabled ? sys::kColorWindow : sys::kColorButtonFace));
    ctl::DrawEdge3d(dc, field, true, true);
    const sys::Rect button = PopupButtonRect(field);
    ctl::DrawButtonFace(dc, button, false, false, ctl::SystemColor(sys::kColorButtonFace));
    const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    const sys::ColorRef arrow = ctl::SystemColor(enabled ? sys::kColorButtonText : sys::kColorGrayText);
    for (int i = 0; i < 4; ++i) ctl::FillSolid(dc, sys::Rect{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, arrow);
    const sys::Rect inner{field.left + 3, field.top + 3, button.left - 1, field.bottom - 3};
    if (inner.IsEmpty()) return;
    const bool focus = sys::GetFocusWindow() == w;
    if (focus) ctl::FillSolid(dc, inner, ctl::SystemColor(sys::kColorHighlight));
    const std::int32_t row = FirstSelected(list);
    if (row < 0) return;
    const Row& chosen = list.rows[static_cast<std::size_t>(row)];
    const int level = sys::SaveContext(dc);
    sys::IntersectClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetTextColor(dc, sys::GetSystemColor(!enabled || !chosen.enabled ? sys::kColorGrayText
                                              : focus                     ? sys::kColorHighlightText
                                                                          : sys::kColorWindowText));
    const Column& column = list.columns[0];
    sys::Rect cell{inner.left, inner.top + (inner.Height() - kListRowHeight) / 2, inner.right, 0};
    cell.bottom = cell.top + kListRowHeight;
    if (column.draw) {
        column.draw(item, row, static_cast<std::uintptr_t>(dc), &cell);
    } else if (column.cellProc != 0) {
        char text[kListCellTextSize];
        if (GetListCellText(item, row, 0, text) == 0)
            sys::DrawTextOut(dc, cell.left + 2, cell.top + 1, text, static_cast<int>(std::strlen(text)));
    } else if (!chosen.cells.empty() && chosen.cells[0] != kNoHandle) {
        DrawCellList(chosen.cells[0], static_cast<std::uintptr_t>(dc), cell.left + 2, cell.top, cell.right - 2, cell.bottom);
    }
    sys::RestoreContext(dc, level);
    if (focus) ctl::DrawFocusRectangle(dc, inner);
}

// A letter typed in a pop-up, closed or dropped, goes to the next row whose
// text starts with it (any case; an "&" before it does not count), after
// the row given, round to the first; -1 when no row that can be chosen does.
char32_t FoldLetter(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;  // Latin-1 letters
    return c;
}

char32_t FirstLetter(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == '&' || *p == ' ') ++p;
    if (*p < 0x80) return *p;
    if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) return static_cast<char32_t>((*p & 0x1F) << 6 | (p[1] & 0x3F));
    if ((*p & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        return static_cast<char32_t>((*p & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    return *p;
}

std::int32_t NextRowStartingWith(std::int32_t item, const List& list, std::int32_t after, char32_t typed) {
    const auto count = static_cast<std::int32_t>(list.rows.size());
    if (typed < 0x20 || count == 0) return -1;
    const char32_t want = FoldLetter(typed);
    for (std::int32_t k = 1; k <= count; ++k) {
        const std::int32_t row = ((after < 0 ? -1 : after) + k) % count;
        if (!list.rows[static_cast<std::size_t>(row)].enabled) continue;
        char text[kListCellTextSize] = "";
        if (GetListCellText(item, row, 0, text) != kFrameworkOk) continue;
        if (text[0] && FoldLetter(FirstLetter(text)) == want) return row;
    }
    return -1;
}

// Arrow keys step the chosen row of a closed pop-up; Alt+Down and F4 open it.
bool PopupKey(std::int32_t item, List& list, sys::WParam key) {
    const std::int32_t count = static_cast<std::int32_t>(list.rows.size());
    const std::int32_t now = FirstSelected(list);
    std::int32_t next = now;
    const bool alt = sys::GetKeyState(sys::kKeyMenu) & 0x8000;
    if (key == 0x73 /* F4 */ || (alt && key == sys::kKeyDown)) return false;
    if (key == sys::kKeyUp || key == sys::kKeyLeft) next = now - 1;
    else if (key == sys::kKeyDown || key == sys::kKeyRight) next = now < 0 ? 0 : now + 1;
    else if (key == sys::kKeyHome) next = 0;
    else if (key == sys::kKeyEnd) next = count - 1;
    else return true;
    if (count == 0) return true;
    // Rows that cannot be chosen are stepped over.
    const std::int32_t step = next < now ? -1 : 1;
    while (next >= 0 && next < count && !list.rows[static_cast<std::size_t>(next)].enabled) next += step;
    if (next < 0 || next >= count || next == now) return true;
    SelectListRow(item, next);
    return true;
}

// Up, Down, Home and End make the row above, below, first or last the only
// selection of a list (rows that cannot be chosen are stepped over).
bool ListKey(std::int32_t item, List& list, sys::WParam key) {
    const std::int32_t count = static_cast<std::int32_t>(list.rows.size());
    const std::int32_t now = FirstSelected(list);
    std::int32_t next = now;
    if (key == sys::kKeyUp) next = now < 0 ? 0 : now - 1;
    else if (key == sys::kKeyDown) next = now < 0 ? 0 : now + 1;
    else if (key == sys::kKeyHome) next = 0;
    else if (key == sys::kKeyEnd) next = count - 1;
    else return false;
    if (count == 0) return true;
    const std::int32_t step = next < now ? -1 : 1;
    while (next >= 0 && next < count && !list.rows[static_cast<std::size_t>(next)].enabled) next += step;
    if (next < 0 || next >= count) return true;
    SelectListRow(item, next);
    ScrollListToSelection(item);
    return true;
}

void DropPopup(sys::WindowHandle w, std::int32_t item) {
    const sys::Rect r = sys::GetWindowRect(w);
    std::int32_t row = -1;
    ShowPopupMenuControl(item, {r.left, r.bottom}, &row);
}

sys::LResult ListWindowProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto found = gListWindows.find(w);
    auto it = found == gListWindows.end() ? gLists.end() : gLists.find(found->second);
    if (it == gLists.end()) return sys::DefaultWindowProcedure(w, m, wp, lp);
    const Key key = it->first;
    const sys::WindowProcedure previous = it->second.previous;
    switch (m) {
        case sys::kMessageEraseBackground: return 1;  // the rows cover everything
        case sys::kMessageNcHitTest: {
            // A list made over a static item takes the mouse itself: the
            // static would let it through to the dialog.
            const sys::LResult hit = previous ? sys::CallWindowProcedure(previous, w, m, wp, lp)
                                              : sys::DefaultWindowProcedure(w, m, wp, lp);
            return hit == sys::kHitTransparent ? sys::kHitClient : hit;
        }
        case sys::kMessagePaint: {
            sys::PaintInfo paint;
            const std::uintptr_t dc = sys::BeginPaint(w, &paint);
            if (dc && PushDrawingWindow(key.first) == 0) {
                const auto context = static_cast<sys::DeviceContext>(dc);
                const sys::DrawObject font = ItemFont(w, previous);
                const sys::DrawObject old = font ? sys::SelectDrawingObject(context, font) : 0;
                if (it->second.kind == ListKind::kPopup) PaintPopupField(w, key.second, it->second, context);
                else DrawListRows(key.second, dc, paint.paint);
                if (old) sys::SelectDrawingObject(context, old);
                PopCurrentWindow();
            }
            sys::EndPaint(w, paint);
            return 0;
        }
        case sys::kMessageGetDialogCode:
            // A pop-up takes typed letters (they choose its rows); the arrow
            // keys move in a list rather than between controls.
            if (it->second.kind == ListKind::kPopup)
                return (previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : 0) | sys::kDialogCodeWantChars;
            return (previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : 0) | sys::kDialogCodeWantArrows;
        case sys::kMessageKeyDown:
            if (it->second.kind != ListKind::kPopup) {
                bool handled = false;
                if (PushDrawingWindow(key.first) == 0) {
                    handled = ListKey(key.second, it->second, wp);
                    PopCurrentWindow();
                }
                if (handled) return 0;
                break;
            }
            if (PushDrawingWindow(key.first) == 0) {
                const bool handled = PopupKey(key.second, it->second, wp);
                if (!handled) DropPopup(w, key.second);
                PopCurrentWindow();
            }
            return 0;
        case sys::kMessageChar:
            if (it->second.kind != ListKind::kPopup) break;
            if (PushDrawingWindow(key.first) == 0) {
                const std::int32_t row =
                    NextRowStartingWith(key.second, it->second, FirstSelected(it->second), static_cast<char32_t>(wp));
                if (row >= 0) SelectListRow(key.second, row);
                PopCurrentWindow();
            }
            return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            if (it->second.kind == ListKind::kPopup) {
                if (sys::IsWindowEnabled(w) && PushDrawingWindow(key.first) == 0) {
                    if (sys::GetFocusWindow() != w) sys::SetFocusWindow(w);
                    DropPopup(w, key.second);
                    PopCurrentWindow();
                }
                return 0;
            }
            if (PushDrawingWindow(key.first) == 0) {
                Click(key.second, it->second, static_cast<std::int16_t>(sys::LowWord(lp)),
                      static_cast<std::int16_t>(sys::HighWord(lp)),
                      m == sys::kMessageLeftButtonDoubleClick, (wp & sys::kMouseKeyControl) != 0);
                PopCurrentWindow();
            }
            return 0;
        case sys::kMessageNcDestroy:
            gListWindows.erase(w);
            it->second.window = 0;
            break;
    }
    return previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : sys::DefaultWindowProcedure(w, m, wp, lp);
}

// The framework's own cell procedure: the text of the column's cells.
void FrameworkCellProc(ListCellRequest* request) {
    if (request->request != kCellRequestText) return;
    void* address = nullptr;
    if (GetContainerEntryPtr(request->container, request->cellEntry, &address) != 0) return;
    const CellList cells = static_cast<ListCellRecord*>(address)->cells;
    char text[kListCellTextSize] = "";
    if (cells != kNoHandle) GetCellListText(cells, text, sizeof text);
    const std::int32_t size = static_cast<std::int32_t>(std::strlen(text)) + 1;
    std::uint32_t entry = 0;
    void* to = nullptr;
    if (AllocContainerEntry(request->container, size, &entry, &to) != 0) return;
    std::memcpy(to, text, static_cast<std::size_t>(size));
    FreeContainerEntry(request->container, request->textEntry);
    request->textEntry = entry;
}

}  // namespace

std::uint32_t CreateListBoxControl(std::int32_t item, std::uint32_t flags, ListDrawProc draw) {
    return Create(item, ListKind::kListBox, flags, 0, draw);
}

std::uint32_t CreateListControl(std::int32_t item, std::uint32_t flags) {
    return Create(item, ListKind::kList, flags, 0, nullptr);
}

std::uint32_t CreatePopupControl(std::int32_t item, std::int32_t labelItem, std::uint32_t flags, ListDrawProc draw) {
    // A pop-up shows one row at a time: never several selected.
    return Create(item, ListKind::kPopup, flags & ~kListMultipleSelection, labelItem, draw);
}

std::uint32_t DisposeListControl(std::int32_t item) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    auto it = gLists.find({record->id, item});
    if (it == gLists.end()) return Fail(kFrameworkNoControl);
    for (Row& r : it->second.rows) DisposeRow(r, record->container);
    ForgetWindow(it->second);
    gLists.erase(it);
    return kFrameworkOk;
}

bool IsListControl(std::int32_t item) {
    FrameworkWindowRecord* record = CurrentRecord();
    return record && gLists.count({record->id, item}) != 0;
}

std::uint32_t AddListColumn(std::int32_t item, std::uint32_t flags, std::int32_t headerItem, std::int32_t popupItem,
                            ListDrawProc draw, std::int32_t* outColumn) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    Column column;
    column.flags = flags;
    column.headerItem = headerItem;
    column.popupItem = popupItem;
    column.draw = draw;
    list->columns.push_back(column);
    list->laidOutWidth = -1;
    if (const std::uint32_t publish = PublishColumns(item, *list)) {
        list->columns.pop_back();
        return publish;
    }
    if (outColumn) *outColumn = static_cast<std::int32_t>(list->columns.size()) - 1;
    return kFrameworkOk;
}

std::uint32_t SetListColumnHeader(std::int32_t item, std::int32_t column, std::int32_t headerItem,
                                  std::int32_t popupItem) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    Column& c = list->columns[static_cast<std::size_t>(column)];
    c.headerItem = headerItem;
    c.popupItem = popupItem;
    list->laidOutWidth = -1;
    return PublishColumns(item, *list);
}

std::uint32_t GetListColumnCount(std::int32_t item, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    *outCount = static_cast<std::int32_t>(list->columns.size());
    return kFrameworkOk;
}

std::uint32_t InsertListRow(std::int32_t item, std::int32_t row, std::int32_t* outRow) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const std::int32_t count = static_cast<std::int32_t>(list->rows.size());
    std::int32_t at;
    if (row == kPositionFirst) at = 0;
    else if (row == kPositionLast || row == -1 || row == count) at = count;
    else if (row >= 0 && row < count) at = row;
    else return Fail(kFrameworkRowOutOfRange);
    Row fresh;
    fresh.cells.assign(list->columns.size(), kNoHandle);
    list->rows.insert(list->rows.begin() + at, std::move(fresh));
    RepaintFrom(item, *list, at);
    if (outRow) *outRow = at;
    return kFrameworkOk;
}

std::uint32_t InsertListRowWithText(std::int32_t item, std::int32_t row, std::int32_t length, const char* text) {
    std::int32_t at = 0;
    if (const std::uint32_t e = InsertListRow(item, row, &at)) return e;
    return SetListRowText(item, at, length, text);
}

std::uint32_t DeleteListRow(std::int32_t item, std::int32_t row) {
    ClearFrameworkError();
    return WithRow(item, row, [&](List& list, Row& r) -> std::uint32_t {
        const bool wasSelected = r.selected;
        DisposeRow(r, ContainerOf(CurrentRecord()->id));
        list.rows.erase(list.rows.begin() + row);
        RepaintFrom(item, list, row);
        if (wasSelected) NotifySelection(item);
        return kFrameworkOk;
    });
}

std::uint32_t DeleteAllListRows(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const bool hadSelection = FirstSelected(*list) >= 0;
    const std::int32_t count = static_cast<std::int32_t>(list->rows.size());
    for (Row& r : list->rows) DisposeRow(r, ContainerOf(CurrentRecord()->id));
    list->rows.clear();
    list->topRow = 0;
    for (std::int32_t i = 0; i < count; ++i) Repaint(item, *list, i);
    if (hadSelection) NotifySelection(item);
    return kFrameworkOk;
}

std::uint32_t GetListRowCount(std::int32_t item, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    *outCount = static_cast<std::int32_t>(list->rows.size());
    return kFrameworkOk;
}

std::uint32_t SetListRowText(std::int32_t item, std::int32_t row, std::int32_t length, const char* text) {
    ClearFrameworkError();
    return SetColumnTextImpl(item, row, 0, length, text);
}

std::uint32_t SetListColumnText(std::int32_t item, std::int32_t row, std::int32_t column, std::int32_t length,
                                const char* text) {
    ClearFrameworkError();
    return SetColumnTextImpl(item, row, column, length, text);
}

std::uint32_t GetListRowText(std::int32_t item, std::int32_t row, std::int32_t size, char* buffer,
                             std::int32_t* outLength) {
    ClearFrameworkError();
    if (buffer == nullptr || size <= 0) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        buffer[0] = '\0';
        if (!r.cells.empty() && r.cells[0] != kNoHandle) GetCellListText(r.cells[0], buffer, size);
        if (outLength) *outLength = static_cast<std::int32_t>(std::strlen(buffer));
        return kFrameworkOk;
    });
}

std::uint32_t SetListRowCellList(std::int32_t item, std::int32_t row, CellList list) {
    ClearFrameworkError();
    // An editable pop-up keeps its rows' cell lists with its own rows.
    if (const FrameworkControl* control = CurrentRecord() ? CurrentControl(item) : nullptr)
        if (control->kind == ControlKind::kComboField) return SetComboFieldRowCells(item, row, list);
    return SetColumnCells(item, row, 0, list);
}

std::uint32_t SetListColumnCellList(std::int32_t item, std::int32_t row, std::int32_t column, CellList list) {
    ClearFrameworkError();
    return SetColumnCells(item, row, column, list);
}

std::uint32_t GetListColumnCellList(std::int32_t item, std::int32_t row, std::int32_t column, CellList* outList) {
    ClearFrameworkError();
    if (outList == nullptr) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List& list, Row& r) -> std::uint32_t {
        if (column < 0 || column >= static_cast<std::int32_t>(list.columns.size())) return Fail(kFrameworkIndexOutOfRange);
        *outList = static_cast<std::size_t>(column) < r.cells.size() ? r.cells[static_cast<std::size_t>(column)] : kNoHandle;
        return kFrameworkOk;
    });
}

std::uint32_t GetListRowCellList(std::int32_t item, std::int32_t row, CellList* outList) {
    if (const FrameworkControl* control = CurrentRecord() ? CurrentControl(item) : nullptr)
        if (control->kind == ControlKind::kComboField) return GetComboFieldRowCells(item, row, outList);
    return GetListColumnCellList(item, row, 0, outList);
}

std::uint32_t SetListRowData(std::int32_t item, std::int32_t row, std::int32_t size, const void* data) {
    ClearFrameworkError();
    if (size < 0 || (size > 0 && data == nullptr)) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        r.data.assign(bytes, bytes + size);
        return kFrameworkOk;
    });
}

std::uint32_t GetListRowData(std::int32_t item, std::int32_t row, std::int32_t size, void* buffer,
                             std::int32_t* outLength) {
    ClearFrameworkError();
    if (size < 0 || (size > 0 && buffer == nullptr)) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        const std::size_t n = std::min(r.data.size(), static_cast<std::size_t>(size));
        if (n) std::memcpy(buffer, r.data.data(), n);
        if (outLength) *outLength = static_cast<std::int32_t>(n);
        return kFrameworkOk;
    });
}

std::uint32_t GetListRowDataSize(std::int32_t item, std::int32_t row, std::int32_t* outSize) {
    ClearFrameworkError();
    if (outSize == nullptr) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        *outSize = static_cast<std::int32_t>(r.data.size());
        return kFrameworkOk;
    });
}

std::uint32_t SetListRowValue(std::int32_t item, std::int32_t row, std::int32_t value) {
    ClearFrameworkError();
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        r.value = value;
        return kFrameworkOk;
    });
}

std::uint32_t GetListRowValue(std::int32_t item, std::int32_t row, std::int32_t* outValue) {
    ClearFrameworkError();
    if (outValue == nullptr) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        *outValue = r.value;
        return kFrameworkOk;
    });
}

std::uint32_t EnableListRow(std::int32_t item, std::int32_t row, bool enable) {
    ClearFrameworkError();
    return WithRow(item, row, [&](List& list, Row& r) -> std::uint32_t {
        if (r.enabled != enable) {
            r.enabled = enable;
            Repaint(item, list, row);
        }
        return kFrameworkOk;
    });
}

std::uint32_t IsListRowEnabled(std::int32_t item, std::int32_t row, bool* outEnabled) {
    ClearFrameworkError();
    if (outEnabled == nullptr) return Fail(kFrameworkBadArgument);
    return WithRow(item, row, [&](List&, Row& r) -> std::uint32_t {
        *outEnabled = r.enabled;
        return kFrameworkOk;
    });
}

std::uint32_t SelectListRow(std::int32_t item, std::int32_t row) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (row != -1 && (row < 0 || row >= static_cast<std::int32_t>(list->rows.size())))
        return Fail(kFrameworkRowOutOfRange);
    bool changed = false;
    for (std::size_t i = 0; i < list->rows.size(); ++i) {
        const bool want = static_cast<std::int32_t>(i) == row;
        if (list->rows[i].selected != want) {
            list->rows[i].selected = want;
            Repaint(item, *list, static_cast<std::int32_t>(i));
            changed = true;
        }
    }
    if (changed) NotifySelection(item);
    return kFrameworkOk;
}

std::uint32_t SelectListRowRange(std::int32_t item, std::int32_t first, std::int32_t count, bool select) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const std::int32_t rows = static_cast<std::int32_t>(list->rows.size());
    if (first < 0 || count < 0 || first + count > rows) return Fail(kFrameworkRowOutOfRange);
    if (select && (list->flags & kListMultipleSelection) == 0 && count > 1) return Fail(kFrameworkBadArgument);
    bool changed = false;
    for (std::int32_t i = first; i < first + count; ++i) {
        Row& r = list->rows[static_cast<std::size_t>(i)];
        if (r.selected != select) {
            r.selected = select;
            Repaint(item, *list, i);
            changed = true;
        }
    }
    // A single-selection list keeps one row at most.
    if (select && count == 1 && (list->flags & kListMultipleSelection) == 0)
        for (std::int32_t i = 0; i < rows; ++i)
            if (i != first && list->rows[static_cast<std::size_t>(i)].selected) {
                list->rows[static_cast<std::size_t>(i)].selected = false;
                Repaint(item, *list, i);
                changed = true;
            }
    if (changed) NotifySelection(item);
    return kFrameworkOk;
}

std::uint32_t GetListSelection(std::int32_t item, std::int32_t* outRow) {
    ClearFrameworkError();
    if (outRow == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    *outRow = FirstSelected(*list);
    return kFrameworkOk;
}

std::uint32_t GetNextSelectedRow(std::int32_t item, std::int32_t afterRow, std::int32_t* outRow) {
    ClearFrameworkError();
    if (outRow == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    *outRow = -1;
    for (std::int32_t i = std::max(afterRow + 1, 0); i < static_cast<std::int32_t>(list->rows.size()); ++i)
        if (list->rows[static_cast<std::size_t>(i)].selected) {
            *outRow = i;
            break;
        }
    return kFrameworkOk;
}

std::uint32_t SetListRedraw(std::int32_t item, bool redraw) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (!redraw) {
        list->suspended = true;
        return kFrameworkOk;
    }
    if (!list->suspended) return kFrameworkOk;
    list->suspended = false;
    if (list->allChanged) {
        list->allChanged = false;
        list->changed.clear();
        if (const sys::WindowHandle w = CurrentItemWindow(item)) sys::InvalidateWindowRect(w, nullptr, true);
        return kFrameworkOk;
    }
    const std::set<std::int32_t> rows = std::move(list->changed);
    list->changed.clear();
    for (std::int32_t row : rows) Repaint(item, *list, row);
    return kFrameworkOk;
}

std::uint32_t ScrollListToSelection(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const std::int32_t selected = FirstSelected(*list);
    if (selected < 0) return kFrameworkOk;
    const sys::WindowHandle w = CurrentItemWindow(item);
    const std::int32_t visible = std::max(1, (w ? sys::GetClientRect(w).Height() : kListRowHeight) / kListRowHeight);
    std::int32_t top = list->topRow;
    if (selected < top) top = selected;
    else if (selected >= top + visible) top = selected - visible + 1;
    if (top != list->topRow) {
        list->topRow = top;
        if (w && !list->suspended) sys::InvalidateWindowRect(w, nullptr, true);
        else list->allChanged = true;
    }
    return kFrameworkOk;
}

std::uint32_t GetListTopRow(std::int32_t item, std::int32_t* outRow) {
    ClearFrameworkError();
    if (outRow == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    *outRow = list->topRow;
    return kFrameworkOk;
}

std::uint32_t GetListRowHeight(std::int32_t item, std::int32_t, std::int32_t* outHeight) {
    ClearFrameworkError();
    if (outHeight == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    if (!Find(item, &e)) return e;
    *outHeight = kListRowHeight;
    return kFrameworkOk;
}

std::uint32_t GetListRowRect(std::int32_t item, std::int32_t row, sys::Rect* outRect) {
    ClearFrameworkError();
    if (outRect == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (!RowOf(list, row, &e)) return e;
    *outRect = RowRect(item, *list, row);
    return kFrameworkOk;
}

std::uint32_t DrawListRows(std::int32_t item, std::uintptr_t deviceContext, const sys::Rect& area) {
    ClearFrameworkError();
    if (deviceContext == 0) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const auto dc = static_cast<sys::DeviceContext>(deviceContext);
    // Columns lie where they were laid out for the item's width, not the repainted part's.
    Layout(item, *list, false);
    const std::int32_t columns = static_cast<std::int32_t>(list->columns.size());
    const std::int32_t first = std::max(list->topRow + area.top / kListRowHeight, list->topRow);
    const std::int32_t count = static_cast<std::int32_t>(list->rows.size());
    std::int32_t bottomOfRows = (count - list->topRow) * kListRowHeight;
    for (std::int32_t r = first; r < count; ++r) {
        const std::int32_t top = (r - list->topRow) * kListRowHeight;
        if (top >= area.bottom) break;
        const Row& row = list->rows[static_cast<std::size_t>(r)];
        const sys::DrawRect rect{area.left, top, area.right, top + kListRowHeight};
        if (const sys::DrawObject brush = sys::NewSolidBrush(EntryBackground(
                row.selected, r, CurrentItemWindow(item), row.selected ? sys::kColorHighlight : sys::kColorWindow))) {
            sys::FillRectWithBrush(dc, rect, brush);
            sys::DeleteDrawingObject(brush);
        }
        const int level = sys::SaveContext(dc);
        sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
        sys::SetTextColor(dc, sys::GetSystemColor(!row.enabled     ? sys::kColorGrayText
                                                  : row.selected ? sys::kColorHighlightText
                                                                 : sys::kColorWindowText));
        for (std::int32_t c = 0; c < columns; ++c) {
            const Column& column = list->columns[static_cast<std::size_t>(c)];
            if (column.state == kControlHidden || column.right <= column.left) continue;
            sys::Rect cell{column.left, top, column.right, top + kListRowHeight};
            if (column.draw) {
                column.draw(item, r, deviceContext, &cell);
            } else if (column.cellProc != 0) {
                // The column's procedure gives the text; nothing is stored.
                char text[kListCellTextSize];
                if (GetListCellText(item, r, c, text) == 0) {
                    const int clip = sys::SaveContext(dc);
                    sys::IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
                    sys::DrawTextOut(dc, cell.left + 2, cell.top + 1, text, static_cast<int>(std::strlen(text)));
                    sys::RestoreContext(dc, clip);
                }
            } else if (static_cast<std::size_t>(c) < row.cells.size() && row.cells[static_cast<std::size_t>(c)] != kNoHandle) {
                DrawCellList(row.cells[static_cast<std::size_t>(c)], deviceContext, cell.left + 2, cell.top,
                             cell.right - 2, cell.bottom);
            }
        }
        sys::RestoreContext(dc, level);
    }
    bottomOfRows = std::max(bottomOfRows, area.top);
    if (bottomOfRows < area.bottom) {
        FillWithColour(dc, {area.left, bottomOfRows, area.right, area.bottom}, sys::kColorWindow);
    }
    ClearFrameworkError();  // a cell's drawing trouble is not the caller's
    return kFrameworkOk;
}

std::uint32_t FillPopupFromMenu(std::int32_t item, std::uint32_t menu, std::int16_t menuResourceId) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    if (!Find(item, &e)) return e;
    const bool loaded = menu == 0;
    if (loaded) menu = LoadMenuResource(menuResourceId);
    if (menu == 0) return Fail(kFrameworkMemoryShort);
    const int count = sys::GetMenuItemCount(menu);
    for (int position = 0; position < count && e == 0; ++position) {
        sys::MenuItemInfo info;
        info.mask = sys::kMenuInfoType | sys::kMenuInfoId | sys::kMenuInfoText | sys::kMenuInfoSubMenu;
        if (!sys::GetMenuItemInfo(menu, static_cast<std::uint32_t>(position), true, info)) continue;
        if (info.type & (sys::kMenuTypeSeparator | sys::kMenuTypeOwnerDraw | sys::kMenuTypeBitmap) || info.subMenu) continue;
        std::string text;
        sys::SplitMenuText(info.text, &text, nullptr);
        text = ConvertMenuAmpersands(text, true);
        std::int32_t row = 0;
        e = InsertListRow(item, kPositionLast, &row);
        if (e == 0) e = SetListRowText(item, row, -1, text.c_str());
        if (e == 0) e = SetListRowValue(item, row, static_cast<std::int32_t>(info.id));
    }
    if (loaded) sys::DestroyMenu(menu);
    return e;
}

// ---- Columns ----------------------------------------------------------------------------

std::uint32_t LayoutListColumns(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    Layout(item, *list, true);
    sys::Rect bounds{};
    if (GetItemRectInWindow(item, &bounds) == 0)
        for (const Column& column : list->columns) {
            if (column.headerItem == 0 || column.state == kControlHidden) continue;
            sys::Rect header{};
            if (GetItemRectInWindow(column.headerItem, &header) != 0) continue;
            const sys::Rect placed{bounds.left + column.left, bounds.top - header.Height(), bounds.left + column.right,
                                   bounds.top};
            SetControlBounds(column.headerItem, placed, true);
        }
    if (list->window) sys::InvalidateWindowRect(list->window, nullptr, true);
    ClearFrameworkError();  // a missing header button is not the caller's fault
    return kFrameworkOk;
}

std::uint32_t SetListColumnState(std::int32_t item, std::int32_t column, std::int16_t state) {
    ClearFrameworkError();
    if (state < kControlHidden || state > kControlEnabled) return Fail(kFrameworkOutOfRange);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    Column& c = list->columns[static_cast<std::size_t>(column)];
    if (c.state == state) return kFrameworkOk;
    c.state = state;
    if (c.headerItem && CurrentItemWindow(c.headerItem)) SetControlState(c.headerItem, state);
    return LayoutListColumns(item);
}

std::uint32_t GetListColumnValue(std::int32_t item, std::int32_t column, std::int32_t* outValue) {
    ClearFrameworkError();
    if (outValue == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    const Column c = list->columns[static_cast<std::size_t>(column)];
    *outValue = 0;
    std::int32_t row = -1;
    if (c.popupItem && IsListControl(c.popupItem)) {
        if (GetListSelection(c.popupItem, &row) == 0 && row >= 0) GetListRowValue(c.popupItem, row, outValue);
    } else if (c.headerItem) {
        std::int16_t value = 0;
        if (GetCheckBoxValue(c.headerItem, &value) == 0) *outValue = value;
    }
    ClearFrameworkError();
    return kFrameworkOk;
}

std::uint32_t GetListColumnRect(std::int32_t item, std::int32_t column, sys::Rect* outRect) {
    ClearFrameworkError();
    if (outRect == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    Layout(item, *list, false);
    const Column& c = list->columns[static_cast<std::size_t>(column)];
    const sys::WindowHandle w = list->window;
    const std::int32_t height = w ? sys::GetClientRect(w).Height() : 0;
    *outRect = c.state == kControlHidden ? sys::Rect{} : sys::Rect{c.left, 0, c.right, height};
    return kFrameworkOk;
}

// ---- Column cell procedures ----------------------------------------------------------------

void ListControlClassProc(ControlEventRecord* event) { event->result = 0; }

ListCellProc FindListCellProc(std::uint32_t index) {
    if (index == 0) return FrameworkCellProc;
    return index <= gCellProcs.size() ? gCellProcs[index - 1] : nullptr;
}

std::uint32_t SetListColumnCellProc(std::int32_t item, std::int32_t column, ListCellProc procedure) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    std::uint32_t index = 0;
    if (procedure) {
        auto known = std::find(gCellProcs.begin(), gCellProcs.end(), procedure);
        if (known == gCellProcs.end()) known = gCellProcs.insert(gCellProcs.end(), procedure);
        index = static_cast<std::uint32_t>(known - gCellProcs.begin()) + 1;
    }
    list->columns[static_cast<std::size_t>(column)].cellProc = index;
    if (const std::uint32_t publish = PublishColumns(item, *list)) return publish;
    RepaintFrom(item, *list, 0);
    return kFrameworkOk;
}

std::uint32_t GetListRowLong(std::int32_t item, std::int32_t row, std::uint32_t* outHandler, std::int32_t,
                             std::uint32_t* outData) {
    ClearFrameworkError();
    if (item == -1 || outData == nullptr) return Fail(kFrameworkBadArgument);
    if (const FrameworkControl* control = CurrentControl(item))
        if (control->kind == ControlKind::kComboField) return Fail(kFrameworkSystemList);
    return WithRow(item, row, [&](List& list, Row& r) -> std::uint32_t {
        if (r.entry == 0) {
            std::uint32_t entry = 0;
            void* address = nullptr;
            if (const std::uint32_t e =
                    AllocContainerEntry(CurrentRecord()->container, sizeof(ListRowRecord), &entry, &address))
                return e;
            *static_cast<ListRowRecord*>(address) = ListRowRecord{list.handler, 0};
            r.entry = entry;
        }
        if (outHandler) *outHandler = list.handler;
        *outData = r.entry;
        return kFrameworkOk;
    });
}

std::uint32_t GetListCellEntry(DataContainer container, std::uint32_t rowEntry, std::int32_t column,
                               DataContainer* outContainer, std::uint32_t* outCellEntry) {
    ClearFrameworkError();
    if (outCellEntry == nullptr) return Fail(kFrameworkBadArgument);
    std::int32_t size = 0;
    if (const std::uint32_t e = GetContainerEntrySize(container, rowEntry, &size)) return e;
    if (size < static_cast<std::int32_t>(sizeof(ListRowRecord))) return Fail(kFrameworkBadArgument);
    void* address = nullptr;
    GetContainerEntryPtr(container, rowEntry, &address);
    const std::uint32_t handler = static_cast<ListRowRecord*>(address)->handler;
    List* list = nullptr;
    for (auto& [key, candidate] : gLists)
        if (candidate.handler == handler && ContainerOf(key.first) == container) list = &candidate;
    if (list == nullptr) return Fail(kFrameworkBadArgument);
    std::int32_t index = -1;
    for (std::size_t i = 0; i < list->rows.size(); ++i)
        if (list->rows[i].entry == rowEntry) index = static_cast<std::int32_t>(i);
    if (index < 0) return Fail(kFrameworkRowOutOfRange);
    if (column < 0 || column >= static_cast<std::int32_t>(list->columns.size())) return Fail(kFrameworkIndexOutOfRange);
    Row& row = list->rows[static_cast<std::size_t>(index)];
    const std::size_t c = static_cast<std::size_t>(column);
    if (row.cellEntries.size() <= c) row.cellEntries.resize(c + 1, 0);
    if (row.cellEntries[c] == 0) {
        std::uint32_t entry = 0;
        if (const std::uint32_t e = AllocContainerEntry(container, sizeof(ListCellRecord), &entry, nullptr)) return e;
        row.cellEntries[c] = entry;
    }
    // Rows move as others come and go: the record says where the cell is now.
    GetContainerEntryPtr(container, row.cellEntries[c], &address);
    *static_cast<ListCellRecord*>(address) =
        ListCellRecord{c < row.cells.size() ? row.cells[c] : kNoHandle, index, column, rowEntry};
    if (outContainer) *outContainer = container;
    *outCellEntry = row.cellEntries[c];
    return kFrameworkOk;
}

std::uint32_t GetListCellText(std::int32_t item, std::int32_t row, std::int32_t column, char* outText) {
    ClearFrameworkError();
    if (outText == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t handler = 0;
    if (const std::uint32_t e = GetControlHandlerId(item, &handler)) return e;
    std::int32_t owner = -1;
    if (const std::uint32_t e = GetControlHandlerOwner(handler, &owner)) return e;
    if (owner == -1) return Fail(kFrameworkNoWindow);
    void* data = nullptr;
    if (const std::uint32_t e = GetControlHandlerData(static_cast<std::uint32_t>(owner), nullptr, &data)) return e;
    const auto* header = static_cast<const ListControlHeader*>(data);
    if (column < 0 || column >= header->columnCount) return Fail(kFrameworkIndexOutOfRange);
    std::uint32_t procedureIndex = 0;
    std::memcpy(&procedureIndex, static_cast<const std::uint8_t*>(data) + kListColumnTableOffset + 20 * column,
                sizeof procedureIndex);
    const ListCellProc procedure = FindListCellProc(procedureIndex);
    if (procedure == nullptr) return Fail(kFrameworkBadArgument);
    ListCellRequest request{};
    request.item = item;
    request.request = kCellRequestText;
    std::uint32_t rowEntry = 0;
    if (const std::uint32_t e = GetListRowLong(item, row, nullptr, 0, &rowEntry)) return e;
    const DataContainer container = CurrentRecord()->container;
    if (const std::uint32_t e = GetListCellEntry(container, rowEntry, column, &request.container, &request.cellEntry))
        return e;
    // The procedure is never called without its text entry.
    void* text = nullptr;
    if (const std::uint32_t e = AllocContainerEntry(container, 1, &request.textEntry, &text)) return e;
    *static_cast<char*>(text) = '\0';
    procedure(&request);
    ClearFrameworkError();  // what the procedure did on its way is not the caller's
    std::int32_t size = 0;
    if (GetContainerEntrySize(container, request.textEntry, &size) == 0 &&
        GetContainerEntryPtr(container, request.textEntry, &text) == 0) {
        const std::size_t n = strnlen(static_cast<const char*>(text),
                                      static_cast<std::size_t>(std::min(size, kListCellTextSize - 1)));
        std::memcpy(outText, text, n);
        outText[n] = '\0';
        FreeContainerEntry(container, request.textEntry);
    } else {
        outText[0] = '\0';
    }
    return GetLastFrameworkError().code;
}

// ---- Pop-up menus -------------------------------------------------------------------------

std::uint32_t CreatePopupMenuControl(std::int32_t* inOutItem, std::uint32_t flags, ListDrawProc draw) {
    ClearFrameworkError();
    if (inOutItem == nullptr) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    std::int32_t item = *inOutItem;
    if (item <= 0 || CurrentItemWindow(item) != 0 || record->controls.count(item))
        if (const std::uint32_t e = NewControlItemId(&item)) return e;
    if (const std::uint32_t e = CreateDialogControl(0, item, kDialogControlStatic, sys::Rect{0, 0, 1, 1})) return e;
    if (const sys::WindowHandle w = CurrentItemWindow(item)) sys::ShowWindow(w, sys::kShowHide);
    if (const std::uint32_t e = Create(item, ListKind::kPopup, flags & ~kListMultipleSelection, 0, draw)) {
        DisposeControl(item);
        return e;
    }
    *inOutItem = item;
    return kFrameworkOk;
}

namespace {
// The pop-up whose rows are up as a menu: its drawing procedure, if it has
// one, draws them; a letter typed goes to its next row starting with it.
struct DrawnPopup {
    std::int32_t item = 0;
    ListDrawProc draw = nullptr;
    std::int32_t width = 0;
    std::uint32_t window = 0;
    sys::MenuHandle menu = 0;
    sys::WindowHandle owner = 0;
    // Rows of more than one cell, drawn cell by cell (copies, kNoHandle for
    // the rows the menu shows as text).
    std::vector<CellList> cellRows;
};
DrawnPopup gDrawnPopup;

constexpr std::int32_t kMenuCellMargin = 16;  // room for the menu's check mark

CellList CellRowOf(std::uintptr_t itemData) {
    if (itemData == 0 || itemData > gDrawnPopup.cellRows.size()) return kNoHandle;
    return gDrawnPopup.cellRows[itemData - 1];
}
}  // namespace

bool MeasurePopupMenuRow(void* measureRecord) {
    auto* m = static_cast<sys::MeasureItemRecord*>(measureRecord);
    if (!m || m->controlType != sys::kOwnerDrawMenu || m->itemData == 0) return false;
    if (const CellList cells = CellRowOf(m->itemData)) {
        std::int32_t width = 0, height = 0;
        const std::uintptr_t dc = sys::GetWindowDeviceContext(gDrawnPopup.owner);
        MeasureCellList(cells, dc, &width, &height);
        if (dc) sys::ReleaseWindowDeviceContext(gDrawnPopup.owner, dc);
        m->itemWidth = static_cast<std::uint32_t>(std::max({width + 2 * kMenuCellMargin, gDrawnPopup.width, 40}));
        m->itemHeight = kListRowHeight;
        return true;
    }
    if (!gDrawnPopup.draw) return false;
    m->itemWidth = static_cast<std::uint32_t>(std::max(gDrawnPopup.width, 40));
    m->itemHeight = kListRowHeight;
    return true;
}

bool DrawPopupMenuRow(const void* drawRecord) {
    const auto* d = static_cast<const sys::DrawItemRecord*>(drawRecord);
    if (!d || d->controlType != sys::kOwnerDrawMenu || d->itemData == 0) return false;
    if (const CellList cells = CellRowOf(d->itemData)) {
        // The row's cells side by side in the menu's colours; a greyed
        // cell keeps its grey, an unavailable entry is grey throughout.
        const bool selected = (d->itemState & sys::kOwnerDrawStateSelected) != 0;
        const bool unavailable = (d->itemState & (sys::kOwnerDrawStateGrayed | sys::kOwnerDrawStateDisabled)) != 0;
        const sys::DrawRect rect{d->rect.left, d->rect.top, d->rect.right, d->rect.bottom};
        FillWithColour(d->dc, rect, selected ? sys::kColorHighlight : sys::kColorMenu);
        const int level = sys::SaveContext(d->dc);
        sys::SetBackgroundMode(d->dc, sys::kBackgroundTransparent);
        sys::SetTextColor(d->dc, sys::GetSystemColor(unavailable ? sys::kColorGrayText
                                                     : selected  ? sys::kColorHighlightText
                                                                 : sys::kColorMenuText));
        DrawCellList(cells, static_cast<std::uintptr_t>(d->dc), d->rect.left + kMenuCellMargin, d->rect.top,
                     d->rect.right, d->rect.bottom);
        sys::RestoreContext(d->dc, level);
        return true;
    }
    if (!gDrawnPopup.draw) return false;
    const sys::Rect cell = d->rect;
    gDrawnPopup.draw(gDrawnPopup.item, static_cast<std::int32_t>(d->itemData - 1), static_cast<std::uintptr_t>(d->dc), &cell);
    // The procedure shows the chosen row; the row under the mouse or the
    // arrow keys is framed, so that the keyboard's place shows too.
    if (d->itemState & sys::kOwnerDrawStateSelected) sys::controls::DrawFocusRectangle(d->dc, cell);
    return true;
}

sys::LResult AnswerPopupMenuCharacter(std::uint32_t windowId, std::uint32_t character, sys::MenuHandle menu) {
    if (gDrawnPopup.menu == 0 || gDrawnPopup.menu != menu || gDrawnPopup.window != windowId) return 0;
    if (PushDrawingWindow(windowId) != 0) return 0;
    std::uint32_t e = 0;
    std::int32_t row = -1;
    if (List* list = Find(gDrawnPopup.item, &e)) {
        // From the row the menu has reached, else from the chosen one.
        std::int32_t from = FirstSelected(*list);
        for (int at = 0; at < sys::GetMenuItemCount(menu); ++at)
            if (sys::GetMenuState(menu, static_cast<std::uint32_t>(at), sys::kMenuByPosition) & sys::kMenuHilite) from = at;
        row = NextRowStartingWith(gDrawnPopup.item, *list, from, static_cast<char32_t>(character));
    }
    PopCurrentWindow();
    ClearFrameworkError();
    // Answer 3: the entry becomes the menu's place, not yet chosen.
    return row < 0 ? 0 : static_cast<sys::LResult>(sys::MakeLong(static_cast<std::uint32_t>(row), 3));
}

std::uint32_t ShowPopupMenuControl(std::int32_t item, sys::Point screen, std::int32_t* outRow) {
    ClearFrameworkError();
    if (outRow == nullptr) return Fail(kFrameworkBadArgument);
    *outRow = -1;
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    const sys::MenuHandle menu = sys::NewPopupMenu();
    if (menu == 0) return Fail(kFrameworkMemoryShort);
    const std::int32_t selected = FirstSelected(*list);
    std::vector<CellList> cellRows;
    for (std::size_t r = 0; r < list->rows.size(); ++r) {
        char text[kListCellTextSize] = "";
        if (!list->rows[r].cells.empty() && list->rows[r].cells[0] != kNoHandle)
            GetCellListText(list->rows[r].cells[0], text, sizeof text);
        std::uint32_t entryFlags = 0;
        if (!list->rows[r].enabled) entryFlags |= sys::kMenuGrayed;
        if (static_cast<std::int32_t>(r) == selected) entryFlags |= sys::kMenuChecked;
        // Rows with a drawing procedure are drawn by it in the menu too; a
        // row "-" is a separator, as in a menu.
        std::int32_t cellCount = 0;
        if (!list->columns[0].draw && !list->rows[r].cells.empty() && list->rows[r].cells[0] != kNoHandle)
            GetCellCount(list->rows[r].cells[0], &cellCount);
        CellList copy = kNoHandle;
        if (cellCount > 1) DuplicateCellList(list->rows[r].cells[0], &copy);
        cellRows.push_back(copy);
        if (list->columns[0].draw || copy != kNoHandle)
            sys::AppendMenuItem(menu, entryFlags | sys::kMenuOwnerDraw, r + 1, "", r + 1);
        else if (std::strcmp(text, "-") == 0) sys::AppendMenuItem(menu, sys::kMenuSeparator, 0, "");
        else sys::AppendMenuItem(menu, entryFlags, r + 1, ConvertMenuAmpersands(text, false));
    }
    FrameworkWindowRecord* record = CurrentRecord();
    const DrawnPopup saved = gDrawnPopup;
    {
        std::int32_t width = 0;
        if (const sys::WindowHandle w = CurrentItemWindow(item)) width = sys::GetWindowRect(w).Width();
        gDrawnPopup = {item, list->columns[0].draw, width, record->id, menu, record->window, cellRows};
    }
    const std::int32_t chosen =
        sys::TrackPopupMenu(menu, sys::kTrackReturnCommand | sys::kTrackNoNotify, screen.x, screen.y, record->window);
    gDrawnPopup = saved;
    for (CellList copy : cellRows)
        if (copy != kNoHandle) DisposeCellList(copy);
    sys::DestroyMenu(menu);
    ClearFrameworkError();
    if (chosen <= 0) return kFrameworkOk;
    *outRow = chosen - 1;
    if (Find(item, &e) == nullptr) return e;  // gone while the menu was up
    SelectListRow(item, *outRow);
    std::int32_t result = 0;
    NotifyItemHit(item, kHitPopupMenuChoice, *outRow, &result);
    return kFrameworkOk;
}

std::uint32_t IsListRowHit(std::int32_t item, std::int32_t row, bool* outHit) {
    ClearFrameworkError();
    if (outHit == nullptr) return Fail(kFrameworkBadArgument);
    *outHit = false;
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return e;
    if (!RowOf(list, row, &e)) return e;
    const sys::WindowHandle w = CurrentItemWindow(item);
    if (w == 0) return kFrameworkOk;
    const QueueEventRecord& event = GetCurrentEvent();
    const sys::Point p = sys::ScreenToClient(w, {event.h, event.v});
    const sys::Rect r = RowRect(item, *list, row);
    *outHit = p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
    return kFrameworkOk;
}

std::uint32_t GetListRowDisplayText(std::int32_t item, std::int32_t row, char* outText) {
    return GetListCellText(item, row, 0, outText);
}

bool GetCompareSelection(std::int32_t item, std::int32_t* outFirst, std::int32_t* outSecond) {
    ClearFrameworkError();
    if ((ModifierWord() & kModifierAlt) == 0) return false;
    std::uint32_t e = 0;
    List* list = Find(item, &e);
    if (!list) return false;
    std::int32_t rows[2] = {-1, -1};
    std::int32_t count = 0;
    for (std::size_t i = 0; i < list->rows.size(); ++i)
        if (list->rows[i].selected) {
            if (count < 2) rows[count] = static_cast<std::int32_t>(i);
            ++count;
        }
    if (count != 2) return false;
    if (outFirst) *outFirst = rows[0];
    if (outSecond) *outSecond = rows[1];
    return true;
}
