#include "shell/library_palette.h"

#include <string>
#include <vector>

#include "editing/library_edit.h"
#include "editing/system_clipboard.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "platform/menus.h"
#include "platform/startup.h"
#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/palette.h"
#include "ui/program_frame.h"

namespace {

constexpr const char* kControlClass = "LIBCONTROL";
constexpr std::int16_t kPaletteTemplate = 177;
constexpr std::int16_t kPaletteMenu = 139;
constexpr std::uint32_t kControlId = 1;
std::int32_t gOpenPalettes = 0;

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
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        const LibraryEntryRecord* record = GetLibraryEntryRecord(entry);
        if (!record || (record->labelWord & kLabelWordShown)) shown.push_back(entry);
    }
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    return shown;
}

LibraryGeometry GeometryOf(std::int16_t slot) {
    const LibraryWindowRecord* record = GetLibraryWindowRecord(slot);
    const sys::Rect client = sys::GetClientRect(record->control);
    LibraryGeometry g;
    g.width = client.right - sys::GetSystemMetric(sys::kMetricVScrollWidth);
    g.height = client.bottom;
    g.cellSize = record->cellSize;
    return g;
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
        if (sys::ReadDibDescription(data + preview.infoOffset, size - preview.infoOffset, dib, &used))
            sys::StretchDibPixels(dc, inner.left, inner.top, preview.width, preview.height, 0, 0, preview.width,
                                  preview.height, data + preview.rowsOffset, size - preview.rowsOffset, dib,
                                  sys::kDibRgbColors, sys::kRopSourceCopy);
        if (selected) sys::InvertRectangle(dc, inner);
    }
    if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
    const sys::DrawObject frame = sys::NewSolidBrush(selected ? 0 : 0x808080);
    sys::FrameRectWithBrush(dc, {inner.left - 1, inner.top - 1, inner.right + 1, inner.bottom + 1}, frame);
    sys::DeleteDrawingObject(frame);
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
        const LibraryGeometry g = GeometryOf(slot);
        const std::vector<std::int16_t> shown = ShownEntries(slot);
        for (const std::int32_t k : CellsToPaint(g, static_cast<std::int32_t>(shown.size()), paint.paint))
            DrawEntry(dc, slot, shown[static_cast<std::size_t>(k)], ShownCellRect(g, k));
    }
    sys::EndPaint(control, paint);
}

sys::LResult ControlProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessagePaint: PaintControl(window); return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick: {
            const std::int16_t slot = SlotOfWindow(window);
            if (slot < 0 || LibraryPaletteBusy) return 0;
            const sys::Point point{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
            const std::vector<std::int16_t> shown = ShownEntries(slot);
            const std::int16_t previous = CurrentDocumentSlot;
            SetCurrentDocument(static_cast<std::int16_t>(slot | kDocumentWindowWordBit));
            const std::int16_t count = CountLibraryEntries();
            if (previous >= 0) SetCurrentDocument(static_cast<std::int16_t>(previous | kDocumentWindowWordBit));
            GetLibrarySelection() = {slot, HitTestCells(GeometryOf(slot), shown, count, point, false)};
            sys::InvalidateWindowRect(window, nullptr, false);
            sys::SetFocusWindow(window);
            return 0;
        }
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
    if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record && record->open)
        sys::InvalidateWindowRect(record->control, nullptr, false);
}
void FocusPalette(std::int16_t slot) {
    if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record && record->open)
        sys::SetFocusWindow(record->control);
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
            if (slot >= 0) {
                const sys::Rect client = sys::GetClientRect(window);
                sys::SetWindowPosition(GetLibraryWindowRecord(slot)->control, 0, 0, 0, client.right, client.bottom,
                                       sys::kPosNoZOrder | sys::kPosNoActivate);
            }
            break;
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
    ApplyLabelFilter(slot);
    sys::ShowWindow(palette, sys::kShowNormal);
    return true;
}

}  // namespace

void CloseAllLibraryPalettes() {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++)
        if (const LibraryWindowRecord* record = GetLibraryWindowRecord(slot); record->open)
            sys::SendWindowMessage(record->palette, sys::kMessageClose, 0, 0);
}

void InstallLibraryPalette() {
    LibraryWindowHooks hooks;
    hooks.openPalette = &OpenPalette;
    hooks.closeAllPalettes = &CloseAllLibraryPalettes;
    SetLibraryWindowHooks(hooks);
    LibraryEditHooks edit;
    edit.invalidateFrom = &InvalidateFrom;
    edit.focusPalette = &FocusPalette;
    SetLibraryEditHooks(edit);
}
