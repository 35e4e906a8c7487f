#include "shell/library_palette.h"

#include <string>
#include <vector>

#include "editing/item_drag.h"
#include "editing/library_edit.h"
#include "editing/window_drop.h"
#include "editing/system_clipboard.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "geometry/items/view_scale.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/menus.h"
#include "platform/startup.h"
#include "system/controls/dialog.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/menu/menu_tracking.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/document_windows.h"
#include "ui/interface_resources.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace {

constexpr const char* kControlClass = "LIBCONTROL";
constexpr std::int16_t kPaletteTemplate = 177;
constexpr std::int16_t kPaletteMenu = 139;
constexpr std::uint32_t kControlId = 1;
constexpr std::uint32_t kScrollBarId = 2;
constexpr std::int16_t kInsertionMarkBitmap = 1110;
constexpr std::int16_t kEntryDialogTemplate = 172;
constexpr std::int32_t kEntryLabelCombo = 7;
constexpr std::uint32_t kMessageLibraryQuery = 0x7E8;
constexpr std::int32_t kEdgeWidth = 2;  // the sunken edge round the control
std::int32_t gOpenPalettes = 0;
// The Library Entry dialog's last top-left corner (unset: centred).
bool gEntryDialogPlaced = false;
sys::Point gEntryDialogCorner{};
std::int16_t gEntryDialogSlot = -1;

bool NewShell() { return (PlatformFlags() & kPlatformFlagNewShell) != 0; }
// The system's scroll-bar width, one less without the new shell.
std::int32_t ScrollBarWidth() { return sys::GetSystemMetric(sys::kMetricVScrollWidth) - (NewShell() ? 0 : 1); }

std::int16_t SlotOfWindow(sys::WindowHandle window) {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
        if (record->open && (record->palette == window || record->control == window)) return slot;
    }
    return -1;
}

// The shown entries of a library, in order.
std::vector<std::int16_t> ShownEntries(std::int16_t slot) {
    std::vector<std::int16_t> shown;
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    const std::int16_t count = CountLibraryEntries();
    shown.reserve(static_cast<std::size_t>(count));
    // The filter counts what it shows: when that is every entry, the walk
    // over the entry records (a look-up each) is not needed.
    const LibraryWindowRecord* palette = GetLibraryWindowRecord(slot);
    if (palette && palette->open && ShownCountOf(palette->stateWord) == count) {
        for (std::int16_t entry = 1; entry <= count; entry++) shown.push_back(entry);
    } else {
        for (std::int16_t entry = 1; entry <= count; entry++) {
            const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
            if (!record || (record->labelWord & kLabelWordShown)) shown.push_back(entry);
        }
    }
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    return shown;
}

LibraryGeometry GeometryOf(std::int16_t slot) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    const sys::Rect client = sys::GetClientRect(record->control);
    LibraryGeometry g;
    g.width = client.right - ScrollBarWidth();
    g.height = client.bottom;
    g.cellSize = record->cellSize;
    if (record->scrollBar)
        g.scrollPosition = static_cast<std::int32_t>(sys::SendWindowMessage(record->scrollBar, sys::kScrollBarGetPos, 0, 0));
    return g;
}

std::int16_t EntryCount(std::int16_t slot) {
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    const std::int16_t count = CountLibraryEntries();
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    return count;
}

// The shown index of a position (an entry, or the entry after an insertion
// mark; the count of shown entries for the mark after the last); -1 when
// the entry is hidden.
std::int32_t ShownIndexOf(const std::vector<std::int16_t>& shown, std::int16_t position) {
    const std::int16_t entry = static_cast<std::int16_t>(position < 0 ? -position : position);
    for (std::size_t k = 0; k < shown.size(); k++)
        if (shown[k] >= entry) return shown[k] == entry || position < 0 ? static_cast<std::int32_t>(k) : -1;
    return position < 0 ? static_cast<std::int32_t>(shown.size()) : -1;
}

// The cell a position is drawn in (an insertion mark: at the cell of the
// entry it stands before); empty when it has none.
sys::Rect PositionCell(std::int16_t slot, std::int16_t position) {
    if (position == 0) return {};
    const std::vector<std::int16_t> shown = ShownEntries(slot);
    const std::int32_t k = ShownIndexOf(shown, position);
    if (k < 0) return {};
    return ShownCellRect(GeometryOf(slot), k);
}

void InvalidatePosition(std::int16_t slot, std::int16_t position) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || !record->open || position == 0) return;
    sys::Rect cell = PositionCell(slot, position);
    if (cell.right <= cell.left) return;
    // A mark stands on the border between cells: take in both sides of it.
    cell.left -= kLibraryInset + 1;
    cell.top -= kLibraryInset + 1;
    if (position < 0) cell.right = cell.left + 2 * (kLibraryInset + 1) + CellPitch(GeometryOf(slot));
    sys::InvalidateWindowRect(record->control, &cell, false);
}

void UpdateLibraryScrollBar(std::int16_t slot) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || !record->scrollBar) return;
    const std::int32_t maximum =
        LibraryScrollMaximum(GeometryOf(slot), static_cast<std::int32_t>(ShownEntries(slot).size()));
    sys::SendWindowMessage(record->scrollBar, sys::kScrollBarSetRangeRedraw, 0, static_cast<sys::LParam>(maximum));
    sys::EnableWindow(record->scrollBar, maximum >= 1);
}

// Moves the control's pixels by the quarter rows scrolled and repaints
// only the strip uncovered.
void ScrollLibraryContent(std::int16_t slot, std::int32_t oldPosition) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    const LibraryGeometry g = GeometryOf(slot);
    const std::int32_t dy = (oldPosition - g.scrollPosition) * QuarterRow(g);
    if (dy == 0) return;
    const sys::Rect area{0, 0, g.width, g.height};
    const std::uintptr_t dc = sys::GetWindowDeviceContext(record->control);
    sys::DrawRect update{};
    const sys::DrawRect scroll{0, 0, g.width, g.height};
    const bool moved = dc && sys::ScrollContextRect(static_cast<sys::DeviceContext>(dc), 0, dy, scroll, &scroll, 0, &update);
    if (dc) sys::ReleaseWindowDeviceContext(record->control, dc);
    if (moved) {
        const sys::Rect strip{update.left, update.top, update.right, update.bottom};
        sys::InvalidateWindowRect(record->control, &strip, false);
    } else {
        sys::InvalidateWindowRect(record->control, &area, false);
    }
    sys::UpdateWindow(record->control);
}

void ScrollLibraryByPart(std::int16_t slot, std::uint32_t part, std::int32_t thumb) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || !record->scrollBar) return;
    const std::int32_t old = GeometryOf(slot).scrollPosition;
    const std::int32_t maximum =
        LibraryScrollMaximum(GeometryOf(slot), static_cast<std::int32_t>(ShownEntries(slot).size()));
    std::int32_t position = old;
    switch (part) {
        case sys::kScrollLineUp: position = old - 1; break;
        case sys::kScrollLineDown: if (old < maximum) position = old + 1; break;
        case sys::kScrollPageUp: position = old - 4; break;
        case sys::kScrollPageDown: if (old < maximum) position = old + 4; break;
        case sys::kScrollThumbPosition:
        case sys::kScrollThumbTrack: position = thumb; break;
        default: return;
    }
    position = std::clamp(position, 0, maximum);
    if (position == old) return;
    sys::SendWindowMessage(record->scrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(position), 1);
    ScrollLibraryContent(slot, old);
}

// The mark between two cells: vertical at the cell's left edge, across its
// top in one column; mode 0 draws it, 1 erases it.
void DrawInsertionMark(sys::DeviceContext dc, const LibraryGeometry& g, const sys::Rect& cell, int mode) {
    const bool across = IsOneColumnLayout(g);
    const sys::DrawRect mark = across ? sys::DrawRect{cell.left, cell.top - 2, cell.right, cell.top + 1}
                                      : sys::DrawRect{cell.left - 2, cell.top, cell.left + 1, cell.bottom};
    if (mode == 1) {
        const sys::DrawObject back = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
        sys::FillRectWithBrush(dc, mark, back);
        sys::DeleteDrawingObject(back);
        return;
    }
    const sys::DrawObject bitmap = LoadBitmapFromResource(kInsertionMarkBitmap);
    if (!bitmap) {
        sys::InvertRectangle(dc, mark);
        return;
    }
    sys::BitmapInfo info{};
    sys::GetBitmapInfo(bitmap, &info);
    const sys::DeviceContext source = sys::NewMemoryContext(dc);
    const sys::DrawObject old = sys::SelectDrawingObject(source, bitmap);
    sys::StretchBlock(dc, mark.left, mark.top, mark.right - mark.left, mark.bottom - mark.top, source, 0, 0, info.width,
                      info.height, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, old);
    sys::DeleteContext(source);
    sys::DeleteDrawingObject(bitmap);
}

void DrawEntry(sys::DeviceContext dc, std::int16_t slot, std::int16_t entry, const sys::Rect& cell) {
    const bool selected = GetLibrarySelection().library == slot && GetLibrarySelection().position == entry;
    const sys::DrawRect inner{cell.left + 4, cell.top + 4, cell.right - 4, cell.bottom - 4};
    const sys::DrawObject fill = sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(dc, inner, fill);
    sys::DeleteDrawingObject(fill);
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
    LibraryPreview preview;
    if (record && ReadLibraryPreview(record->preview, &preview)) {
        const auto* data = DerefHandleAs<std::uint8_t>(record->preview);
        const std::size_t size = static_cast<std::size_t>(GetHandleSize(record->preview));
        sys::DibDescription dib;
        std::size_t used = 0;
        if (sys::ReadDibDescription(data + preview.infoOffset, size - preview.infoOffset, dib, &used)) {
            // Selected: the last white of a table's colours takes the
            // highlight colour (the stored table stays as it is).
            bool recoloured = false;
            if (selected && preview.depth <= 8 && sys::QueryDeviceCaps(dc, sys::kCapsBitsPixel) > 1)
                for (std::size_t i = dib.colors.size(); i-- > 0;) {
                    sys::RgbQuad& c = dib.colors[i];
                    if (c.red == 255 && c.green == 255 && c.blue == 255) {
                        const std::uint32_t h = sys::GetSystemColor(sys::kColorHighlight);
                        c.red = static_cast<std::uint8_t>(h & 0xFF);
                        c.green = static_cast<std::uint8_t>((h >> 8) & 0xFF);
                        c.blue = static_cast<std::uint8_t>((h >> 16) & 0xFF);
                        recoloured = true;
                        break;
                    }
                }
            // Not built: the copy through an offscreen buffer with smoothing
            // when the program's smoothing preference is on: no preference
            // of the program holds such a setting (neither the application
            // nor the document preferences have a field or a control for
            // it), so the preview is always copied directly, unscaled.
            sys::StretchDibPixels(dc, inner.left, inner.top, preview.width, preview.height, 0, 0, preview.width,
                                  preview.height, data + preview.rowsOffset, size - preview.rowsOffset, dib,
                                  sys::kDibRgbColors, sys::kRopSourceCopy);
            if (selected && !recoloured) sys::InvertRectangle(dc, inner);
        }
    }
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    // The frame: black round a selected entry, else the program's grey
    // pattern laid from the cell's corner, so every cell looks alike.
    const sys::DrawRect around{inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1};
    const sys::DrawObject grey = GetInterfaceResources().greyPatternBrush;
    if (selected || grey == 0) {
        const sys::DrawObject black = sys::NewSolidBrush(selected ? 0 : 0x808080);
        sys::FrameRectWithBrush(dc, around, black);
        sys::DeleteDrawingObject(black);
    } else {
        sys::DrawPoint origin{};
        sys::SetBrushOrigin(dc, cell.left, cell.top, &origin);
        sys::FrameRectWithBrush(dc, around, grey);
        sys::SetBrushOrigin(dc, origin.x, origin.y);
    }
}

void PaintControl(sys::WindowHandle control) {
    const std::int16_t slot = SlotOfWindow(control);
    sys::PaintInfo paint;
    sys::BeginPaint(control, &paint);
    const auto dc = static_cast<sys::DeviceContext>(paint.deviceContext);
    if (slot >= 0 && dc) {
        const sys::Rect client = sys::GetClientRect(control);
        const sys::DrawObject back = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
        sys::FillRectWithBrush(dc, {client.left, client.top, client.right, client.bottom}, back);
        sys::DeleteDrawingObject(back);
        // A sunken edge round the control; the cells are drawn inside it.
        sys::controls::DrawEdge3d(dc, client, true, false);
        sys::IntersectClipRect(dc, client.left + kEdgeWidth, client.top + kEdgeWidth, client.right - kEdgeWidth,
                               client.bottom - kEdgeWidth);
        const LibraryGeometry g = GeometryOf(slot);
        const std::vector<std::int16_t> shown = ShownEntries(slot);
        const LibrarySelection& selection = GetLibrarySelection();
        const std::int32_t mark = selection.library == slot && selection.position < 0
                                      ? ShownIndexOf(shown, selection.position) : -1;
        for (const std::int32_t k : CellsToPaint(g, static_cast<std::int32_t>(shown.size()), paint.paint)) {
            if (k == mark) DrawInsertionMark(dc, g, ShownCellRect(g, k), 0);
            DrawEntry(dc, slot, shown[static_cast<std::size_t>(k)], ShownCellRect(g, k));
        }
        // The mark after the last entry stands at the next cell's place.
        if (mark >= 0 && mark == static_cast<std::int32_t>(shown.size())) DrawInsertionMark(dc, g, ShownCellRect(g, mark), 0);
    }
    sys::EndPaint(control, paint);
}

// The scroll bar stands at the control's right edge, full height (one
// pixel further right without the new shell).
void PlaceScrollBar(const LibraryWindowRecord* record) {
    if (!record || !record->scrollBar) return;
    const sys::Rect client = sys::GetClientRect(record->control);
    const std::int32_t bar = sys::GetSystemMetric(sys::kMetricVScrollWidth);
    sys::MoveWindow(record->scrollBar, client.right - bar + (NewShell() ? 0 : 1), 0, bar, client.bottom, true);
}

// The control took a new size: its sunken edge is drawn again at the new
// border, the scroll bar follows, and when it grew, the strips along its
// old right and bottom edges (where the old edge was drawn) are repainted.
void ControlMoved(LibraryWindowRecord* record) {
    if (!record || !record->control) return;
    PlaceScrollBar(record);
    const sys::Rect client = sys::GetClientRect(record->control);
    const sys::Point old = record->controlSize;
    record->controlSize = {client.right, client.bottom};
    if (old.x > 0 && client.right > old.x) {
        const sys::Rect strip{old.x - kEdgeWidth, 0, old.x, client.bottom};
        sys::InvalidateWindowRect(record->control, &strip, false);
    }
    if (old.y > 0 && client.bottom > old.y) {
        const sys::Rect strip{0, old.y - kEdgeWidth, client.right, old.y};
        sys::InvalidateWindowRect(record->control, &strip, false);
    }
    if (const std::uintptr_t dc = sys::GetWindowDeviceContext(record->control)) {
        sys::controls::DrawEdge3d(static_cast<sys::DeviceContext>(dc), client, true, false);
        sys::ReleaseWindowDeviceContext(record->control, dc);
    }
}

std::int16_t HitTestLibraryAt(std::int16_t slot, sys::Point point, bool insertOnly) {
    return HitTestCells(GeometryOf(slot), ShownEntries(slot), EntryCount(slot), point, insertOnly);
}

// Moves the selection of the library to position, redrawing the old one
// and the new one; with focus, the keyboard goes to the control (to the
// frame for no selection).
void SelectLibraryEntry(std::int16_t slot, std::int16_t position, bool focus) {
    LibrarySelection& selection = GetLibrarySelection();
    if (LibraryPaletteBusy) return;
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || !record->open) return;
    if (selection.library == slot && selection.position == position) return;
    InvalidatePosition(selection.library, selection.position);
    selection = {slot, position};
    InvalidatePosition(slot, position);
    if (focus) sys::SetFocusWindow(position != 0 ? record->control : GetFrameWindow());
}

// A press on an entry that moves past the drag distance drags the entry's
// item out: onto a document it is copied, onto this palette moved, onto
// another palette added.
void DragEntryOut(std::int16_t slot, std::int16_t entry, sys::Point press) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    QueueEventRecord& event = GetCurrentEvent();
    const sys::Point screen = sys::ClientToScreen(record->control, press);
    event.h = static_cast<std::int16_t>(screen.x);
    event.v = static_cast<std::int16_t>(screen.y);
    if (!WaitForDragStart(0, 0)) return;
    SetCurrentDocument(slot);
    ItemRecord* item = GetLibraryEntryItem(entry);
    if (!item) return;
    SetSpreadOrigin(entry);
    SelectItem(item);
    SetCurrentItem(item);
    // The grab point: the press within the preview, which shows the
    // entry's spread from its corner at 72 dpi.
    const std::int32_t pitch = record->cellSize + kLibraryCellMargin;
    const std::int32_t dh = ((press.x - 7) % pitch + pitch) % pitch, dv = ((press.y - 6) % pitch + pitch) % pitch;
    const FixedPoint view = ScalePointToView(IntToFixed(dv), IntToFixed(dh));
    ShortPoint grab{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
    UseCurrentDocumentPort();
    PortPointToScreen(&grab);
    event.h = grab.h;
    event.v = grab.v;
    DragSelectedItems(0);
    QueueUpdateBroadcast(1);
    if (const sys::WindowHandle document = GetActiveDocumentWindow()) sys::SetFocusWindow(document);
}

// The Library Entry dialog of the selected entry.
intptr_t EntryDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    const std::int16_t slot = gEntryDialogSlot;
    const std::int16_t entry = GetLibrarySelection().position;
    switch (message) {
        case sys::kMessageInitDialog: {
            CenterWindowOverParent(dialog);
            const std::string label = GetEntryLabel(slot, entry);
            const sys::WindowHandle combo = sys::GetDialogItem(dialog, kEntryLabelCombo);
            sys::SendWindowMessage(combo, sys::kComboLimitText, 255, 0);
            sys::SendWindowMessage(combo, sys::kMessageSetRedraw, 0, 0);
            std::vector<std::string> listed;
            for (std::int16_t e = 1; e <= EntryCount(slot); e++) {
                const std::string text = GetEntryLabel(slot, e);
                if (text.empty()) continue;
                // The list's own search ignores case: labels differing in
                // case are distinct.
                bool found = false;
                for (const std::string& l : listed) found = found || l == text;
                if (found) continue;
                listed.push_back(text);
                sys::SendWindowMessage(combo, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(text.c_str()));
            }
            sys::SendWindowMessage(combo, sys::kMessageSetRedraw, 1, 0);
            sys::SetDialogItemText(dialog, kEntryLabelCombo, label);
            sys::SendWindowMessage(combo, sys::kComboSetEditSel, 0, static_cast<sys::LParam>(0xFFFF0000u));
            if (gEntryDialogPlaced)
                sys::SetWindowPosition(dialog, 0, gEntryDialogCorner.x, gEntryDialogCorner.y, 0, 0,
                                       sys::kPosNoSize | sys::kPosNoZOrder);
            sys::SetFocusWindow(combo);
            return 0;
        }
        case sys::kMessageCommand: {
            const std::uint16_t id = sys::LowWord(wParam);
            if (id == kRefreshCommand) {
                // The label again, selected whole.
                sys::SetDialogItemText(dialog, kEntryLabelCombo, GetEntryLabel(slot, entry));
                sys::SendWindowMessage(sys::GetDialogItem(dialog, kEntryLabelCombo), sys::kComboSetEditSel, 0,
                                       static_cast<sys::LParam>(0xFFFF0000u));
                return 1;
            }
            if (id != 1 && id != 2) return 0;
            if (id == 1) {
                std::string text = sys::GetDialogItemText(dialog, kEntryLabelCombo);
                if (text.size() > 255) text.resize(255);
                if (text != GetEntryLabel(slot, entry) && !IsLibraryReadOnly(slot, true)) {
                    SetCurrentDocument(slot);
                    MarkDocumentModified();
                    SetEntryLabel(slot, entry, text);
                    LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
                    if (!(record->stateWord & kStateAllChecked) && !IsEntryShownByLabels(slot, entry)) {
                        ApplyLabelFilter(slot);
                        GetLibrarySelection().position = 0;
                        UpdateLibraryScrollBar(slot);
                        sys::InvalidateWindowRect(record->control, nullptr, false);
                    }
                    if (IsAutoLibrarySaveOn()) SaveLibrary(slot);
                }
            }
            const sys::Rect at = sys::GetWindowRect(dialog);
            gEntryDialogCorner = {at.left, at.top};
            gEntryDialogPlaced = true;
            sys::EndDialog(dialog, id);
            return 1;
        }
        case kMessageLibraryQuery:
            sys::SetDialogMessageResult(dialog, 1);
            return 1;
        default: return 0;
    }
}

void OpenEntryDialog(std::int16_t slot) {
    LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    gEntryDialogSlot = slot;
    LibraryPaletteBusy = true;
    RunModalDialog(0, record->palette, &EntryDialogProc, kEntryDialogTemplate, 0);
    LibraryPaletteBusy = false;
    if (record->open && GetLibrarySelection().library == slot && GetLibrarySelection().position > 0)
        sys::SetFocusWindow(record->control);
}

sys::LResult ControlProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessagePaint: PaintControl(window); return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick: {
            const std::int16_t slot = SlotOfWindow(window);
            if (slot < 0 || LibraryPaletteBusy) return 0;
            const sys::Point point{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
            const std::int16_t hit = HitTestLibraryAt(slot, point, false);
            if (GetLibrarySelection().library != slot) {
                InvalidatePosition(GetLibrarySelection().library, GetLibrarySelection().position);
                GetLibrarySelection() = {slot, 0};
            }
            SelectLibraryEntry(slot, hit, true);
            if (hit <= 0) return 0;
            if (message == sys::kMessageLeftButtonDoubleClick) {
                OpenEntryDialog(slot);
                return 0;
            }
            DragEntryOut(slot, hit, point);
            return 0;
        }
        case sys::kMessageVScroll:
            if (const std::int16_t slot = SlotOfWindow(window); slot >= 0)
                ScrollLibraryByPart(slot, sys::LowWord(wParam), static_cast<std::int16_t>(sys::HighWord(wParam)));
            return 0;
        case sys::kMessageEraseBackground: return 1;  // painting fills it
        case sys::kMessageSize:
            if (const std::int16_t slot = SlotOfWindow(window); slot >= 0) ControlMoved(GetLibraryWindowRecord(slot));
            return 0;
        case sys::kMessageGetDialogCode: return sys::kDialogCodeWantChars;
        // Keys go to the frame, so that menu shortcuts work from the palette.
        case sys::kMessageKeyDown:
            sys::PostWindowMessage(GetFrameWindow(), message, wParam, lParam);
            return 0;
        case sys::kMessageSetFocus:
            if (const std::int16_t slot = SlotOfWindow(window); slot >= 0)
                SetFocusedPaletteWindow(GetLibraryWindowRecord(slot)->palette);
            return 0;
        case sys::kMessageKillFocus:
            SetFocusedPaletteWindow(0);
            if (const std::int16_t slot = SlotOfWindow(window); slot >= 0 && !LibraryPaletteBusy &&
                                                                  GetLibrarySelection().library == slot) {
                GetLibrarySelection().position = 0;
                sys::InvalidateWindowRect(window, nullptr, false);
            }
            return 0;
        default: break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

void InvalidateFrom(std::int16_t slot, std::int16_t) {
    if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record && record->open) {
        UpdateLibraryScrollBar(slot);
        sys::InvalidateWindowRect(record->control, nullptr, false);
    }
}
void FocusPalette(std::int16_t slot) {
    if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record && record->open)
        sys::SetFocusWindow(record->control);
}

// The control fills the client area; what a resize uncovers is repainted
// by the rule of the layout (only the strips while columns stay).
void ResizeControl(std::int16_t slot) {
    LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    const LibraryGeometry before = GeometryOf(slot);
    const LibrarySelection selection = GetLibrarySelection();
    const bool mark = selection.library == slot && selection.position < 0;
    if (mark) InvalidatePosition(slot, selection.position);
    const sys::Rect client = sys::GetClientRect(record->palette);
    sys::SetWindowPosition(record->control, 0, 0, 0, client.right, client.bottom, sys::kPosNoZOrder | sys::kPosNoActivate);
    PlaceScrollBar(record);
    UpdateLibraryScrollBar(slot);
    const LibraryGeometry after = GeometryOf(slot);
    for (const sys::Rect& area : ResizeInvalidation(after, before.width, before.scrollPosition))
        sys::InvalidateWindowRect(record->control, &area, false);
    if (mark) InvalidatePosition(slot, selection.position);
}

sys::LResult PaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const std::int16_t slot = SlotOfWindow(window);
    switch (message) {
        case sys::kMessageCommand: {
            const auto id = static_cast<std::uint16_t>(wParam & 0xFFFF);
            if (slot < 0) break;
            if (id >= kLabelIdAll) {
                ChooseLabelsMenuEntry(slot, id);
                InvalidateFrom(slot, 0);
                return 0;
            }
            if (id == kLibraryCut || id == kLibraryCopy || id == kLibraryPaste || id == kLibraryDelete) {
                if (GetLibrarySelection().library != slot) GetLibrarySelection() = {slot, 0};
                LibraryEditCommand(static_cast<std::int16_t>(id), kClipboardDocumentSlot, true);
                InvalidateFrom(slot, 0);
                return 0;
            }
            break;
        }
        case sys::kMessageInitMenuPopup:
            // The system menu: Restore only while maximised, Maximize only
            // while not.
            if (slot >= 0 && static_cast<sys::MenuHandle>(wParam) == sys::GetSystemMenu(window)) {
                const bool maximised = (GetLibraryWindowRecord(slot)->stateWord & kStateMaximised) != 0;
                const sys::MenuHandle menu = static_cast<sys::MenuHandle>(wParam);
                sys::EnableMenuItem(menu, sys::kSysCommandRestore,
                                    sys::kMenuByCommand | (maximised ? sys::kMenuEnabled : sys::kMenuGrayed));
                sys::EnableMenuItem(menu, sys::kSysCommandMaximize,
                                    sys::kMenuByCommand | (maximised ? sys::kMenuGrayed : sys::kMenuEnabled));
                return 0;
            }
            if (slot >= 0 && static_cast<sys::MenuHandle>(wParam) == GetLibraryWindowRecord(slot)->editMenu) {
                const LibrarySelection& selection = GetLibrarySelection();
                const bool entry = selection.library == slot && selection.position > 0;
                const bool target = selection.library == slot && selection.position != 0;
                const sys::MenuHandle edit = GetLibraryWindowRecord(slot)->editMenu;
                for (std::uint16_t id : {kLibraryCut, kLibraryCopy, kLibraryDelete})
                    sys::EnableMenuItem(edit, id, sys::kMenuByCommand | (entry ? sys::kMenuEnabled : sys::kMenuGrayed));
                const bool paste = target && GetClipboardKind() == kClipboardItems;
                sys::EnableMenuItem(edit, kLibraryPaste, sys::kMenuByCommand | (paste ? sys::kMenuEnabled : sys::kMenuGrayed));
                return 0;
            }
            break;
        case sys::kMessageSize:
            if (slot >= 0 && (wParam == sys::kSizeRestored || wParam == sys::kSizeMaximized)) {
                ResizeControl(slot);
                return 0;
            }
            break;
        case sys::kMessageGetMinMaxInfo:
            if (slot >= 0 && lParam) {
                const sys::Point least = LibraryMinimumClient(sys::GetSystemMetric(sys::kMetricVScrollWidth),
                                                              GetLibraryWindowRecord(slot)->cellSize, NewShell());
                sys::Rect frame{0, 0, least.x + 4, least.y + 4};
                AdjustPaletteFrameRect(window, &frame);
                auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
                info->minTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
                return 0;
            }
            break;
        case sys::kMessageSysCommand:
            if (slot >= 0) {
                LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
                const std::uint32_t command = static_cast<std::uint32_t>(wParam) & 0xFFF0;
                if (command == sys::kSysCommandMaximize) record->stateWord |= kStateMaximised;
                if (command == sys::kSysCommandRestore) record->stateWord &= static_cast<std::uint16_t>(~kStateMaximised);
            }
            break;
        case sys::kMessagePaletteChanged:
            if (slot >= 0 && static_cast<sys::WindowHandle>(wParam) != window && !sys::IsIconic(window))
                sys::InvalidateWindowRect(GetLibraryWindowRecord(slot)->control, nullptr, false);
            return 0;
        case kMessageLibraryQuery: return 1;
        case sys::kMessageClose:
            if (slot >= 0) {
                LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
                if (!CloseLibrary(slot)) return 0;  // a failed save keeps it open
                if (GetLibrarySelection().library == slot) GetLibrarySelection() = {};
                LibraryPaletteBusy = true;
                const sys::WindowHandle palette = record->palette;
                if (record->labelsMenu) sys::DestroyMenu(record->labelsMenu);
                *record = {};
                sys::DestroyWindow(palette);
                LibraryPaletteBusy = false;
                if (--gOpenPalettes == 0) sys::UnregisterWindowClass(kControlClass, GetProgramInstance());
                if (const sys::WindowHandle document = GetActiveDocumentWindow()) sys::SetFocusWindow(document);
                return 0;
            }
            break;
        default: break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// The texts of menu 139 of the interface language, or the built-in ones.
std::string MenuText(sys::MenuHandle menu, int popup, int position, const char* fallback) {
    const sys::MenuHandle sub = menu ? sys::GetSubMenu(menu, popup) : 0;
    if (position < 0) {
        const std::string title = menu ? sys::GetMenuString(menu, static_cast<std::uint32_t>(popup), sys::kMenuByPosition) : "";
        return title.empty() ? fallback : title;
    }
    const std::string text = sub ? sys::GetMenuString(sub, static_cast<std::uint32_t>(position), sys::kMenuByPosition) : "";
    return text.empty() ? fallback : text;
}

// Copies the texts of menu 139 of the interface language onto the
// palette's menus, each entry keeping its command id and state.
void RelabelLibraryMenus(const LibraryWindowRecord* record) {
    if (!record || !record->open) return;
    const sys::MenuHandle texts = LoadMenuResource(kPaletteMenu);
    if (!texts) return;
    const sys::MenuHandle bar = sys::GetWindowMenu(record->palette);
    const sys::MenuHandle popups[2] = {record->labelsMenu, record->editMenu};
    for (int p = 0; p < 2; p++) {
        if (bar) sys::ModifyMenuItem(bar, static_cast<std::uint32_t>(p), sys::kMenuByPosition | sys::kMenuPopup, popups[p],
                                     MenuText(texts, p, -1, p == 0 ? "Labels" : "Edit"));
        const sys::MenuHandle source = sys::GetSubMenu(texts, p);
        const int count = source ? sys::GetMenuItemCount(source) : 0;
        for (int i = 0; i < count; i++) {
            const std::int32_t id = sys::GetMenuItemId(popups[p], i);
            const std::int32_t state = sys::GetMenuState(popups[p], static_cast<std::uint32_t>(i), sys::kMenuByPosition);
            if (id <= 0 || state < 0) continue;
            const std::uint32_t kept = static_cast<std::uint32_t>(state) & (sys::kMenuGrayed | sys::kMenuDisabled | sys::kMenuChecked);
            sys::ModifyMenuItem(popups[p], static_cast<std::uint32_t>(i), sys::kMenuByPosition | sys::kMenuString | kept,
                                static_cast<std::uint64_t>(id), MenuText(texts, p, i, ""));
        }
    }
    sys::DestroyMenu(texts);
}

bool OpenPalette(std::int16_t slot, const char* title) {
    LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || GetFrameWindow() == 0) return true;  // no frame: the library stays without a palette
    if (gOpenPalettes == 0) {
        sys::WindowClass control;
        control.name = kControlClass;
        control.style = sys::kClassStyleDoubleClicks;
        control.procedure = &ControlProc;
        control.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
        control.background = sys::ClassBackground{sys::ClassBackground::kSystemColor, sys::kColorWindow + 1};
        sys::RegisterWindowClass(control);
    }
    // A palette opens with nothing selected in any library.
    InvalidatePosition(GetLibrarySelection().library, GetLibrarySelection().position);
    GetLibrarySelection() = {};
    const std::int16_t previous = CurrentDocumentSlot;
    SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
    *record = {};
    record->cellSize = LibraryCellSize(sys::GetSystemMetric(sys::kMetricScreenHeight));
    record->stateWord = kStateAllChecked;
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));

    const sys::WindowHandle palette =
        CreatePaletteWindow(GetProgramInstance(), kPaletteTemplate, GetFrameWindow(), &PaletteProc, kPaletteTemplate);
    if (!palette) return false;
    sys::SetWindowText(palette, title);
    const sys::MenuHandle texts = LoadMenuResource(kPaletteMenu);
    const sys::MenuHandle bar = sys::NewMenuBar();
    record->labelsMenu = MakeLabelsMenu(MenuText(texts, 0, 0, "All").c_str(), MenuText(texts, 0, 1, "Unlabeled").c_str());
    record->editMenu = sys::NewPopupMenu();
    const struct {
        std::uint16_t id;
        const char* text;
    } edits[] = {{kLibraryCut, "Cut\tCtrl+X"}, {kLibraryCopy, "Copy\tCtrl+C"}, {kLibraryPaste, "Paste\tCtrl+V"},
                 {kLibraryDelete, "Delete"}};
    for (int i = 0; i < 4; i++)
        sys::AppendMenuItem(record->editMenu, sys::kMenuString, edits[i].id, MenuText(texts, 1, i, edits[i].text));
    sys::AppendMenuItem(bar, sys::kMenuPopup, record->labelsMenu, MenuText(texts, 0, -1, "Labels"));
    sys::AppendMenuItem(bar, sys::kMenuPopup, record->editMenu, MenuText(texts, 1, -1, "Edit"));
    if (texts) sys::DestroyMenu(texts);
    sys::SetWindowMenu(palette, bar);

    record->palette = palette;
    record->control = sys::CreateWindowWithClass(0, kControlClass, "", sys::kStyleChild | sys::kStyleVisible, 0, 0, 10,
                                                 10, palette, kControlId, GetProgramInstance(), nullptr);
    record->scrollBar = sys::CreateWindowWithClass(0, sys::kScrollBarClass, "",
                                                   sys::kStyleChild | sys::kStyleVisible | sys::kScrollBarVertical, 0, 0,
                                                   1, 1, record->control, kScrollBarId, GetProgramInstance(), nullptr);
    record->open = true;
    gOpenPalettes++;
    MarkLibrarySlot(slot, static_cast<std::uint32_t>(palette));

    std::int32_t lower = 0;
    for (std::int16_t s = 0; s < slot; s++) lower += GetLibraryWindowRecord(s)->open ? 1 : 0;
    const bool newShell = (PlatformFlags() & kPlatformFlagNewShell) != 0;
    const PalettePlacement place =
        PlaceLibraryPalette(sys::GetSystemMetric(sys::kMetricScreenWidth), sys::GetSystemMetric(sys::kMetricScreenHeight),
                            sys::GetSystemMetric(sys::kMetricVScrollWidth), record->cellSize, lower, newShell);
    sys::Rect frame{place.left, place.top, place.left + place.clientWidth + 4, place.top + place.clientHeight + 4};
    AdjustPaletteFrameRect(palette, &frame);
    sys::SetWindowPosition(palette, 0, place.left, place.top, frame.right - frame.left, frame.bottom - frame.top,
                           sys::kPosNoZOrder | sys::kPosNoActivate);
    RebuildLabelsMenu(slot, 0, false);
    RelabelLibraryMenus(record);
    ApplyLabelFilter(slot);
    ResizeControl(slot);
    sys::ShowWindow(palette, sys::kShowNormal);
    return true;
}

}  // namespace

void CloseAllLibraryPalettes() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record->open)
            sys::SendWindowMessage(record->palette, sys::kMessageClose, 0, 0);
}

namespace {

bool PaletteView(std::int16_t slot, LibraryPaletteView* out) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    if (!record || !record->open) return false;
    const LibraryGeometry g = GeometryOf(slot);
    out->window = record->control;
    out->content = {0, 0, static_cast<std::int16_t>(g.width), static_cast<std::int16_t>(g.height)};
    out->cellSize = record->cellSize;
    return true;
}
std::int16_t CellAtPoint(std::int16_t slot, ShortPoint point) {
    return HitTestLibraryAt(slot, {point.h, point.v}, true);
}
void SelectCell(std::int16_t slot, std::int16_t cell) {
    if (cell == 0 && GetLibrarySelection().library != slot) return;
    if (GetLibrarySelection().library != slot) {
        InvalidatePosition(GetLibrarySelection().library, GetLibrarySelection().position);
        GetLibrarySelection() = {slot, 0};
    }
    SelectLibraryEntry(slot, cell, false);
    if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot)) sys::UpdateWindow(record->control);
}
std::int16_t MarkedCell(std::int16_t slot) {
    return GetLibrarySelection().library == slot ? GetLibrarySelection().position : 0;
}
void AddSelection(std::int16_t library, std::int16_t source) {
    if (GetLibrarySelection().library != library) return;
    LibraryEditCommand(kLibraryPaste, source, false);
    InvalidateFrom(library, 0);
}
void MoveEntry(std::int16_t library, std::int16_t from, std::int16_t to) {
    SetCurrentDocument(library);
    const std::int16_t landed = MoveLibraryEntry(from, to);
    InvalidateFrom(library, 0);
    GetLibrarySelection() = {library, 0};
    SelectLibraryEntry(library, landed, false);
}

}  // namespace

void RelabelAllLibraryMenus() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) RelabelLibraryMenus(GetLibraryWindowRecord(slot));
}

void InstallLibraryPalette() {
    LibraryPaletteHooks& drop = GetLibraryPaletteHooks();
    drop.palette = &PaletteView;
    drop.cellAtPoint = &CellAtPoint;
    drop.selectCell = &SelectCell;
    drop.markedCell = &MarkedCell;
    drop.addSelection = &AddSelection;
    drop.moveEntry = &MoveEntry;
    LibraryWindowHooks hooks;
    hooks.openPalette = &OpenPalette;
    hooks.closeAllPalettes = &CloseAllLibraryPalettes;
    hooks.clearHiddenSelection = [](std::int16_t slot) { SelectLibraryEntry(slot, 0, true); };
    SetLibraryWindowHooks(hooks);
    LibraryEditHooks edit;
    edit.invalidateFrom = &InvalidateFrom;
    edit.focusPalette = &FocusPalette;
    SetLibraryEditHooks(edit);
}
