#include "colour/swatch_grid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "colour/colour_conversion.h"
#include "colour/colour_helpers.h"
#include "colour/colour_swatches.h"
#include "colour/value_conversion.h"
#include "platform/graphics_device.h"
#include "platform/message_parameters.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "ui/text_utilities.h"

namespace {

constexpr FourCharCode kRgb = MakeFourCharCode("ZRGB");

Handle gGridPalette = kNoHandle;
bool gGridPaletteInstalled = false;
// The button went down in the grid: the first tracking step is the press,
// the later ones drag.
bool gPressed = false;

bool PaletteScreen() {
    Handle device = GetMainDevice();
    const GraphicsDevice* record = device != kNoHandle ? DeviceRecord(device) : nullptr;
    return record && record->type == kIndexedWithPalette;
}

SwatchGridState* StateOf(std::int32_t item, std::uint32_t* outDataId = nullptr) {
    std::uint32_t handler = 0;
    if (GetControlHandlerId(item, &handler) != 0 || handler == 0 || handler == static_cast<std::uint32_t>(-1)) return nullptr;
    std::uint32_t dataId = 0;
    void* data = nullptr;
    if (GetControlHandlerData(handler, &dataId, &data) != 0 || !data) return nullptr;
    if (outDataId) *outDataId = dataId;
    return static_cast<SwatchGridState*>(data);
}

FourCharCode ModelOf(const GridSelection& s) { return static_cast<FourCharCode>(s.model); }

// The value text of the entry at (page, row); false when the place is empty.
bool EntryAt(FourCharCode model, std::int32_t page, std::int32_t row, char* out) {
    out[0] = 0;
    if (model == 0 || page < 0 || row < 0) return false;
    return SendModelOperation(model, 504, 0, 0,
                              {static_cast<std::uint32_t>(page), static_cast<std::uint32_t>(row), ColorRequestPointer(out)}) == 1 &&
           out[0] != 0;
}

bool HasEntry(FourCharCode model, std::int32_t page, std::int32_t row) {
    char value[kColorValueSize];
    return EntryAt(model, page, row, value);
}

std::int32_t LastFirstPage(const GridSelection& s) { return std::max(0, s.pages - kGridVisiblePages); }

// The last entry of the last page that exists (the last row when none does).
std::int32_t LastEntry(const GridSelection& s) {
    for (std::int32_t row = s.perPage - 1; row >= 0; --row)
        if (HasEntry(ModelOf(s), s.pages - 1, row)) return row;
    return std::max(0, s.perPage - 1);
}

struct Geometry {
    std::int32_t width, height, column, cell;
};

Geometry GeometryOf(std::int32_t item, const GridSelection& s) {
    sys::Rect rect{};
    GetItemLocalRect(item, &rect);
    Geometry g{rect.right - rect.left, rect.bottom - rect.top, 0, 0};
    g.column = g.width / kGridVisiblePages;
    const std::int32_t usable = g.height - kGridScrollBarHeight;
    g.cell = s.perPage > 0 ? std::max(0, usable) / s.perPage : 0;
    return g;
}

void Fill(sys::DeviceContext dc, const sys::DrawRect& rect, sys::ColorRef colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (sys::DrawObject brush = sys::NewSolidBrush(colour)) {
        sys::FillRectWithBrush(dc, rect, brush);
        sys::DeleteDrawingObject(brush);
    }
}

// One cell: framed, black when selected, the name near the bottom and the
// entry's colour above it.
void DrawCell(sys::DeviceContext dc, const Geometry& g, const GridSelection& s, std::int32_t column, std::int32_t row) {
    const std::int32_t page = s.first + column;
    const sys::DrawRect cell{column * g.column, row * g.cell, (column + 1) * g.column, (row + 1) * g.cell};
    char value[kColorValueSize] = {};
    const FourCharCode model = ModelOf(s);
    if (page >= s.pages || !EntryAt(model, page, row, value)) {
        Fill(dc, cell, 0xFFFFFF);
        return;
    }
    const bool selected = page == s.page && row == s.entry;
    Fill(dc, cell, selected ? 0x000000 : 0xFFFFFF);
    if (sys::DrawObject frame = sys::NewSolidBrush(0x000000)) {
        sys::FrameRectWithBrush(dc, cell, frame);
        sys::DeleteDrawingObject(frame);
    }
    char name[256] = {};
    SendModelOperation(model, 11, 0, ColorRequestPointer(value), {0, sizeof name, ColorRequestPointer(name)});
    sys::TextMetrics metrics{};
    sys::GetContextTextMetrics(dc, &metrics);
    const std::int32_t line = metrics.height > 0 ? metrics.height : 12;
    const std::int32_t textWidth = TruncateTextToWidth(name, g.column - 2, dc);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetTextColor(dc, selected ? 0xFFFFFF : 0x000000);
    sys::DrawTextOut(dc, cell.left + (g.column - textWidth) / 2, cell.bottom - line - 1, name,
                     static_cast<int>(std::strlen(name)));
    // The entry's colour at full shade.
    char rgbText[kColorValueSize] = {};
    std::uint16_t rgb[4] = {65535, 65535, 65535, 0};
    if (ConvertColorValue(model, value, 0, 65535, 0, kRgb, 0, rgbText) == 1) DecodeModelValueString(kRgb, rgbText, rgb);
    const sys::DrawRect swatch{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - line - 2};
    const sys::ColorRef direct = sys::MakeColorRef(rgb[0] >> 8, rgb[1] >> 8, rgb[2] >> 8);
    if (PaletteScreen() && gGridPalette != kNoHandle) {
        const std::int32_t entry = (page * s.perPage + row) % kGridPaletteSize;
        SetSwatchPaletteColor(gGridPalette, entry, rgb);
        AnimateSwatchPalette(gGridPalette);
        const std::uint16_t index = GetSwatchPaletteIndex(gGridPalette, entry);
        Fill(dc, swatch, index != kNoPaletteEntry ? sys::PaletteIndexColor(index) : direct);
    } else {
        Fill(dc, swatch, SolidColorsFlag() ? (direct | 0x02000000u) : direct);
    }
}

void DrawColumn(sys::DeviceContext dc, const Geometry& g, const GridSelection& s, std::int32_t column) {
    for (std::int32_t row = 0; row < s.perPage; ++row) DrawCell(dc, g, s, column, row);
    // Below the last entry of the column.
    Fill(dc, sys::DrawRect{column * g.column, s.perPage * g.cell, (column + 1) * g.column, g.height - kGridScrollBarHeight},
         0xFFFFFF);
}

void Paint(std::int32_t item, sys::DeviceContext dc, bool full) {
    SwatchGridState* state = StateOf(item);
    if (!state || !dc) return;
    const GridSelection s = state->selection, was = state->drawn;
    const Geometry g = GeometryOf(item, s);
    if (g.column <= 0) return;
    if (sys::WindowHandle window = state->window) {
        if (const auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(window, sys::kMessageGetFont)))
            sys::SelectDrawingObject(dc, font);
        else if (const auto parentFont = static_cast<sys::DrawObject>(
                     sys::SendWindowMessage(sys::GetParentWindow(window), sys::kMessageGetFont)))
            sys::SelectDrawingObject(dc, parentFont);
    }
    const std::int32_t moved = s.first - was.first;
    const bool sameModel = s.model == was.model && s.perPage == was.perPage && s.pages == was.pages;
    if (!full && sameModel && std::abs(moved) <= 2) {
        bool drawn[kGridVisiblePages] = {};
        // Columns that stay visible move by a block copy; only new ones are drawn.
        if (moved > 0) {
            for (std::int32_t to = 0; to + moved < kGridVisiblePages; ++to) {
                sys::TransferBlock(dc, to * g.column, 0, g.column, g.height - kGridScrollBarHeight, dc,
                                   (to + moved) * g.column, 0, sys::kRopSourceCopy);
                drawn[to] = true;
            }
        } else if (moved < 0) {
            for (std::int32_t to = kGridVisiblePages - 1; to + moved >= 0; --to) {
                sys::TransferBlock(dc, to * g.column, 0, g.column, g.height - kGridScrollBarHeight, dc,
                                   (to + moved) * g.column, 0, sys::kRopSourceCopy);
                drawn[to] = true;
            }
        } else {
            std::fill(drawn, drawn + kGridVisiblePages, true);
        }
        for (std::int32_t c = 0; c < kGridVisiblePages; ++c)
            if (!drawn[c]) DrawColumn(dc, g, s, c);
        // The cells of the old and the new selection.
        for (const GridSelection* at : {&was, &s}) {
            const std::int32_t column = at->page - s.first;
            if (at->page >= 0 && at->entry >= 0 && at->entry < s.perPage && column >= 0 && column < kGridVisiblePages &&
                drawn[column])
                DrawCell(dc, g, s, column, at->entry);
        }
    } else {
        for (std::int32_t c = 0; c < kGridVisiblePages; ++c) DrawColumn(dc, g, s, c);
    }
    Fill(dc, sys::DrawRect{kGridVisiblePages * g.column, 0, g.width, g.height - kGridScrollBarHeight}, 0xFFFFFF);
    if ((state = StateOf(item))) state->drawn = s;
}

void Notify(std::int32_t item, bool hit, std::int32_t code) {
    std::int32_t answer = 0;
    if (hit) NotifyItemHit(item, code, 0, &answer);
    else NotifyItemChanged(item, code, 0, &answer);
}

// A point in the grid's client coordinates.
void PointAt(std::int32_t item, std::int32_t x, std::int32_t y, bool drag) {
    SwatchGridState* state = StateOf(item);
    if (!state) return;
    GridSelection s = state->selection;
    const Geometry g = GeometryOf(item, s);
    if (g.column <= 0 || g.cell <= 0) return;
    const std::int32_t right = kGridVisiblePages * g.column;
    std::int32_t column = 0;
    if (drag && (x >= right || x < 0)) {
        // Beyond an edge the pages scroll by one for every 8 pixels.
        const std::int32_t distance = x >= right ? x - right + 1 : -x;
        const std::int32_t pages = std::max(1, distance / 8);
        if (x >= right) {
            s.first = std::min(s.first + pages, LastFirstPage(s));
            column = kGridVisiblePages - 1;
        } else {
            s.first = std::max(s.first - pages, 0);
            column = 0;
        }
    } else {
        if (x < 0 || x >= right) return;
        column = x / g.column;
    }
    const std::int32_t row = y / g.cell;
    if (y >= 0 && row < s.perPage && HasEntry(ModelOf(s), s.first + column, row)) {
        s.page = s.first + column;
        s.entry = row;
    }
    if ((state = StateOf(item))) state->pendingScroll = 1;
    SetGridSelection(item, s, true);
    if ((state = StateOf(item))) state->pendingScroll = 0;
}

void TrackStep(std::int32_t item, bool drag) {
    SwatchGridState* state = StateOf(item);
    if (!state || !state->window) return;
    const sys::Point point = sys::ScreenToClient(state->window, sys::GetCursorPosition());
    PointAt(item, point.x, point.y, drag);
}

std::int32_t KeyCode(std::intptr_t virtualKey) {
    switch (virtualKey) {
        case sys::kKeyPrior: return kGridKeyPageUp;
        case sys::kKeyNext: return kGridKeyPageDown;
        case sys::kKeyEnd: return kGridKeyEnd;
        case sys::kKeyHome: return kGridKeyHome;
        case sys::kKeyLeft: return kGridKeyLeft;
        case sys::kKeyUp: return kGridKeyUp;
        case sys::kKeyRight: return kGridKeyRight;
        case sys::kKeyDown: return kGridKeyDown;
        default: return 0;
    }
}

}  // namespace

bool MoveGridSelection(GridSelection* s, std::int32_t code, std::int32_t lastEntry) {
    const std::int32_t n = s->pages, r = s->perPage;
    if (n <= 0 || r <= 0) return false;
    const std::int32_t lastFirst = std::max(0, n - kGridVisiblePages);
    const bool none = s->page < 0 || s->entry < 0;
    switch (code) {
        case kGridKeyHome:
            s->page = 0, s->entry = 0, s->first = 0;
            break;
        case kGridKeyEnd:
            s->page = n - 1, s->entry = lastEntry, s->first = lastFirst;
            break;
        case kGridKeyPageUp:
            if (none || s->page < kGridVisiblePages) {
                s->page = 0, s->entry = 0, s->first = 0;
            } else {
                s->page -= kGridVisiblePages;
                s->first = std::max(0, s->first - kGridVisiblePages);
            }
            break;
        case kGridKeyPageDown:
            // Without a selection the pages count from the first visible one.
            if (none) s->page = s->first, s->entry = 0;
            if (s->page + kGridVisiblePages < n) {
                s->page += kGridVisiblePages;
                s->first = std::min(s->first + kGridVisiblePages, lastFirst);
            } else {
                s->page = n - 1, s->entry = lastEntry, s->first = lastFirst;
            }
            break;
        case kGridKeyLeft:
            if (none) {
                s->page = s->first, s->entry = 0;
            } else if (s->page > 0) {
                if (s->page == s->first) --s->first;
                --s->page;
            }
            break;
        case kGridKeyRight:
            if (none) {
                s->page = s->first, s->entry = 0;
            } else if (s->page < n - 1) {
                if (s->page == s->first + kGridVisiblePages - 1) ++s->first;
                ++s->page;
            }
            break;
        case kGridKeyUp:
            if (none) {
                s->page = s->first, s->entry = 0;
            } else if (s->entry > 0) {
                --s->entry;
            } else if (s->page > 0) {
                --s->page;
                s->entry = r - 1;
                if (s->page < s->first) --s->first;
            }
            break;
        case kGridKeyDown:
            if (none) {
                s->page = s->first, s->entry = 0;
            } else if (s->entry < r - 1) {
                ++s->entry;
            } else if (s->page < n - 1) {
                ++s->page;
                s->entry = 0;
                if (s->page >= s->first + kGridVisiblePages) ++s->first;
            }
            break;
        default:
            return false;
    }
    // Fewer than three pages: the first page stays 0, never below.
    s->first = std::clamp(s->first, 0, lastFirst);
    s->page = std::clamp(s->page, 0, n - 1);
    s->entry = std::clamp(s->entry, 0, r - 1);
    return true;
}

void GridTypeAhead(char* text, std::uint32_t* lastTyped, std::int32_t key, std::uint32_t now) {
    // The time may be a field of a packed record: read and written by bytes.
    std::uint32_t last = 0;
    std::memcpy(&last, lastTyped, sizeof last);
    if (now - last > kGridTypeAheadTicks) text[0] = 0;
    std::memcpy(lastTyped, &now, sizeof now);
    const std::size_t length = std::strlen(text);
    if (key == kGridKeyBackspace) {
        if (length > 0) text[length - 1] = 0;
    } else if (length < 255 && key > 0 && key < 256) {
        text[length] = static_cast<char>(key);
        text[length + 1] = 0;
    }
}

bool SwatchGridKey(SwatchGridState* state, std::int32_t key, std::int32_t itemId, std::uint32_t) {
    if (!state) return false;
    GridSelection s = state->selection;
    const GridSelection before = s;
    const bool navigation = key == kGridKeyHome || key == kGridKeyEnd || key == kGridKeyPageUp || key == kGridKeyPageDown ||
                            (key >= kGridKeyLeft && key <= kGridKeyDown);
    if (navigation) {
        if (!MoveGridSelection(&s, key, key == kGridKeyEnd || key == kGridKeyPageDown ? LastEntry(s) : 0)) return false;
    } else {
        GridTypeAhead(state->typed, &state->lastTyped, key, GetTickCount60());
        char typed[256];
        std::snprintf(typed, sizeof typed, "%s", state->typed);
        if (typed[0] == 0) return false;
        char found[kColorValueSize] = {};
        const FourCharCode model = ModelOf(s);
        if (SendModelOperation(model, 101, 0, 0, {ColorRequestPointer(typed), 3, ColorRequestPointer(found)}) != 1)
            return false;  // not found: the selection stays
        std::int32_t page = -1, row = -1;
        if (SendModelOperation(model, 501, 0, ColorRequestPointer(found),
                               {ColorRequestPointer(&page), ColorRequestPointer(&row)}) != 1)
            return false;
        s.page = page, s.entry = row;
        s.first = std::clamp(page - 1, 0, LastFirstPage(s));
    }
    SetGridSelection(itemId, s, true);
    const bool changed = s.page != before.page || s.entry != before.entry || s.first != before.first;
    if (changed) Notify(itemId, true, kGridSelectionChanged);
    return changed;
}

void DrawSwatchGrid(std::int32_t itemId, bool full) {
    if (BeginControlDrawing(itemId) != 0) return;
    sys::DeviceContext dc = 0;
    if (GetControlDrawingDC(itemId, &dc) == 0 && dc) Paint(itemId, dc, full);
    EndControlDrawing(itemId);
}

void SwatchGridProc(ControlEventRecord* e) {
    SwatchGridState* state = StateOf(e->item);
    if (!state) return;
    const std::int32_t grid = state->gridId;
    switch (e->event) {
        case kControlPaint:
            Paint(grid, static_cast<sys::DeviceContext>(e->data1), true);
            e->result = 1;
            return;
        case kControlKeyDown:
            if (const std::int32_t code = KeyCode(e->data1)) {
                std::uint32_t dataId = 0;
                SwatchGridKey(StateOf(grid, &dataId), code, grid, dataId);
                e->result = 1;
            }
            return;
        case kControlCharacter: {
            const auto ch = static_cast<std::int32_t>(e->data1 & 0xFF);
            // Only typed text and Backspace: Tab, Return and Escape are the
            // dialog's, and the navigation codes come as keys.
            if (ch < 0x20 && ch != kGridKeyBackspace) return;
            std::uint32_t dataId = 0;
            SwatchGridKey(StateOf(grid, &dataId), ch, grid, dataId);
            e->result = 1;
            return;
        }
        case kControlValueChanged:
        case kControlValueChangedEnd:
            SetGridFirstPage(grid, static_cast<std::int32_t>(e->data1), false);
            e->result = 1;
            return;
        case kControlTrackStep:
            TrackStep(grid, !gPressed);
            gPressed = false;
            e->result = 1;
            return;
        case kControlDrag: {
            const auto x = static_cast<std::int16_t>(e->data1 & 0xFFFF), y = static_cast<std::int16_t>((e->data1 >> 16) & 0xFFFF);
            PointAt(grid, x, y, true);
            e->result = 1;
            return;
        }
        case kControlMouseDown:
            if (sys::GetFocusWindow() != state->window) SetControlFocus(grid, 0);
            gPressed = true;
            StartControlAutoRepeat(grid, 0);
            e->result = 1;
            return;
        case kControlFocus:
            if (e->data1 != 0 && state->window && sys::GetFocusWindow() != state->window)
                SetControlFocus(grid, static_cast<std::int16_t>(e->data2));
            e->result = 1;
            return;
        case 32:
        case 48:
        case kControlPaletteChange:
            e->result = 1;
            return;
        default: return;
    }
}

std::uint32_t CreateSwatchGrid(std::int32_t itemId, std::int32_t scrollBarId) {
    sys::WindowHandle window = 0;
    if (GetControlWindow(itemId, &window) != 0 || !window) return kGridNoHandler;
    if (!IsControlClassRegistered(SwatchGridProc))
        if (std::uint32_t e = RegisterControlClass(SwatchGridProc, kSwatchGridClassId)) return e;
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(SwatchGridProc, 0, &handler)) return e;
    if (std::uint32_t e = ResizeControlHandlerData(handler, static_cast<std::int32_t>(sizeof(SwatchGridState)))) return e;
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    auto* state = static_cast<SwatchGridState*>(address);
    std::memset(state, 0, sizeof *state);
    state->selection = GridSelection{0, 0, 0, -1, -1, 0};
    state->drawn = state->selection;
    state->scrollBarId = scrollBarId;
    state->gridId = itemId;
    state->window = window;
    // The scroll bar's changes reach the grid's handler; the grid is bound last.
    if (scrollBarId > 0) {
        if (CreateScrollBarControl(scrollBarId, kGridVisiblePages, kGridVisiblePages, 1, kScrollBarFlagHorizontal) == 0)
            BindDialogControl(handler, scrollBarId);
    }
    return BindDialogControl(handler, itemId);
}

bool GetGridSelection(std::int32_t itemId, GridSelection* out) {
    SwatchGridState* state = StateOf(itemId);
    if (!state || !out) return false;
    *out = state->selection;
    return true;
}

void SetGridSelection(std::int32_t itemId, const GridSelection& record, bool updateScrollBar) {
    SwatchGridState* state = StateOf(itemId);
    if (!state) return;
    const GridSelection was = state->selection;
    state->selection = record;
    const bool hit = state->pendingScroll != 0;
    const std::int32_t bar = state->scrollBarId;
    if (record.page != was.page || record.entry != was.entry) Notify(itemId, hit, kGridSelectionChanged);
    if (record.first != was.first) Notify(itemId, hit, kGridFirstPageChanged);
    DrawSwatchGrid(itemId, false);
    if (updateScrollBar && bar > 0) {
        std::int32_t values[4] = {};
        if (GetScrollBarValues(bar, values) == 0 && values[0] != record.first) {
            values[0] = record.first;
            SetScrollBarValues(bar, values);
        }
    }
}

void SetGridModel(std::int32_t itemId, FourCharCode model) {
    SwatchGridState* state = StateOf(itemId);
    if (!state) return;
    std::int32_t pages = 0, perPage = 0;
    if (model != 0)
        SendModelOperation(model, 505, 0, 0, {ColorRequestPointer(&pages), ColorRequestPointer(&perPage)});
    state = StateOf(itemId);
    state->selection = GridSelection{static_cast<std::int32_t>(model), std::max(pages, 0), std::max(perPage, 0), -1, -1, 0};
    if (state->scrollBarId > 0) {
        const std::int32_t values[4] = {0, std::max(pages, kGridVisiblePages), kGridVisiblePages, 1};
        SetScrollBarValues(state->scrollBarId, values);
    }
    DrawSwatchGrid(itemId, true);
    Notify(itemId, false, kGridModelSet);
}

FourCharCode GetGridModel(std::int32_t itemId) {
    SwatchGridState* state = StateOf(itemId);
    return state ? ModelOf(state->selection) : 0;
}

bool GetSelectedEntry(std::int32_t itemId, char* outEntry) {
    SwatchGridState* state = StateOf(itemId);
    if (!state || !outEntry) return false;
    const GridSelection s = state->selection;
    return EntryAt(ModelOf(s), s.page, s.entry, outEntry);
}

void SelectGridCell(std::int32_t itemId, std::int32_t page, std::int32_t row, bool scroll) {
    SwatchGridState* state = StateOf(itemId);
    if (!state) return;
    GridSelection s = state->selection;
    s.page = page, s.entry = row;
    if (scroll) s.first = std::clamp(page - 1, 0, LastFirstPage(s));
    const GridSelection& was = state->selection;
    if (s.page == was.page && s.entry == was.entry && s.first == was.first) return;
    SetGridSelection(itemId, s, true);
}

void SetGridFirstPage(std::int32_t itemId, std::int32_t first, bool updateScrollBar) {
    SwatchGridState* state = StateOf(itemId);
    if (!state) return;
    GridSelection s = state->selection;
    s.first = std::clamp(first, 0, LastFirstPage(s));
    if (s.first == state->selection.first) return;
    SetGridSelection(itemId, s, updateScrollBar);
}

Handle GetGridPalette() { return gGridPalette; }
void SetGridPalette(Handle palette) { gGridPalette = palette; }
bool IsGridPaletteInstalled() { return gGridPaletteInstalled; }
void SetGridPaletteInstalled(bool installed) { gGridPaletteInstalled = installed; }
