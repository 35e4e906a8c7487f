#include "pictures/contrast_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "colour/colour_conversion.h"
#include "model/document.h"
#include "model/picture_fields.h"
#include "model/selection.h"
#include "pictures/contrast_curves.h"
#include "pictures/picture_box.h"
#include "platform/resource_manager.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/cursor_ids.h"
#include "ui/event_polling.h"
#include "platform/menus.h"
#include "ui/menu_utilities.h"
#include "ui/plain_dialogs.h"
#include "ui/program_frame.h"

namespace ctl = sys::controls;

namespace {

constexpr std::int32_t kIdApply = 3, kIdNegative = 4, kIdGraph = 5, kIdModelLabel = 8, kIdModel = 9;
constexpr std::int32_t kIdRightLabel = 10, kIdTopLabel = 11, kIdFirstChannel = 12, kIdColorLabel = 16;
constexpr std::int32_t kIdOutputLabel = 1001, kIdInputLabel = 1002, kIdZeroOutput = 1003, kIdZeroInput = 1004;
constexpr std::int32_t kIdFirstTool = 100, kIdLastTool = 104, kIdFirstPreset = 105, kIdInversion = 108;
constexpr std::int16_t kModelMenu = 251;
constexpr std::int16_t kChannelNames = 500, kFirstChannelName = 151;
// The graph's margins: the plot starts 9 pixels from the left and ends 9 above the bottom.
constexpr int kMargin = 9;
constexpr sys::ColorRef kBarGrey = sys::MakeColorRef(0x80, 0x80, 0x80);

// Where the dialog stood, by mode (grey, colour), kept between openings.
struct Place {
    bool known = false;
    int x = 0, y = 0;
};
Place gPlaces[2];

// The colour ramps of the current model: 128 colours per channel, entry k
// for levels 2k and 2k + 1.
sys::ColorRef gRamps[4][128];

struct GraphData {
    sys::DrawObject grid = 0, offscreen = 0;
    const std::uint8_t* curve = nullptr;
    int side = 0;
};
GraphData gGraph;
sys::WindowHandle gGraphWindow = 0;
sys::WindowHandle gDialog = 0;
sys::WindowProcedure gApplyProcedure = nullptr;

sys::ColorRef FromRgb16(const std::uint16_t* rgb) {
    return sys::MakeColorRef(static_cast<std::uint8_t>(rgb[0] >> 8), static_cast<std::uint8_t>(rgb[1] >> 8),
                             static_cast<std::uint8_t>(rgb[2] >> 8));
}

sys::ColorRef Hsb(int h, int s, int b) {
    const std::uint16_t hsb[3] = {static_cast<std::uint16_t>(h * 257), static_cast<std::uint16_t>(s * 257),
                                  static_cast<std::uint16_t>(b * 257)};
    std::uint16_t rgb[3];
    HsbToRgb(hsb, rgb);
    return FromRgb16(rgb);
}

void BuildRamps(const ContrastSession& s) {
    for (int k = 0; k < 128; ++k) {
        const int up = 2 * k, down = 255 - 2 * k;
        const sys::ColorRef grey = Hsb(0, 0, down);
        if (!s.colour) {
            gRamps[0][k] = grey;
            continue;
        }
        switch (s.model) {
            case kContrastHsb:
                gRamps[0][k] = Hsb(up, 255, 255);
                gRamps[1][k] = Hsb(0, up, 255);
                gRamps[2][k] = Hsb(0, 0, up);
                gRamps[3][k] = grey;
                break;
            case kContrastRgb:
                gRamps[0][k] = sys::MakeColorRef(static_cast<std::uint8_t>(up), 0, 0);
                gRamps[1][k] = sys::MakeColorRef(0, static_cast<std::uint8_t>(up), 0);
                gRamps[2][k] = sys::MakeColorRef(0, 0, static_cast<std::uint8_t>(up));
                gRamps[3][k] = grey;
                break;
            default:
                gRamps[0][k] = sys::MakeColorRef(static_cast<std::uint8_t>(down | 1), 255, 255);
                gRamps[1][k] = sys::MakeColorRef(255, static_cast<std::uint8_t>(down | 1), 255);
                gRamps[2][k] = sys::MakeColorRef(255, 255, static_cast<std::uint8_t>(down | 1));
                gRamps[3][k] = grey;
                break;
        }
    }
}

// --- The graph ---------------------------------------------------------------------------

int PlotSize() { return std::max(gGraph.side - kMargin, 1); }
int XOf(int input) { return kMargin + input * PlotSize() / 255; }
int YOf(int output) { return PlotSize() - output * PlotSize() / 255; }
int InputAt(int x) { return ((x - kMargin) * 255 * 2 + PlotSize()) / (2 * PlotSize()); }
int OutputAt(int y) { return ((PlotSize() - y) * 255 * 2 + PlotSize()) / (2 * PlotSize()); }

void Line(sys::DeviceContext dc, int x1, int y1, int x2, int y2) {
    sys::MoveTo(dc, x1, y1);
    sys::LineTo(dc, x2, y2);
}

// The only selected channel, or -1 when several or none are.
int OnlySelectedChannel(const ContrastSession& s) {
    int only = -1;
    for (int c = 0; c < CountedChannels(s); ++c) {
        if (!s.selected[c]) continue;
        if (only >= 0) return -1;
        only = c;
    }
    return only;
}

void DrawColourBars(sys::DeviceContext dc) {
    const ContrastSession& s = GetContrastSession();
    const int side = gGraph.side, only = OnlySelectedChannel(s);
    for (int level = 0; level < 256; ++level) {
        const sys::ColorRef colour = only < 0 ? kBarGrey : gRamps[only][level / 2];
        const int y0 = YOf(level + 1), y1 = YOf(level) + 1;
        ctl::FillSolid(dc, {4, std::max(y0, 0), 8, std::max(y1, y0 + 1)}, colour);
        const int x0 = XOf(level), x1 = XOf(level + 1);
        ctl::FillSolid(dc, {x0, side - 8, std::max(x1, x0 + 1), side - 4}, colour);
    }
}

void DrawContrastGrid(sys::DeviceContext dc) {
    const int side = gGraph.side, axisY = side - kMargin;
    ctl::FillSolid(dc, {0, 0, side, side}, sys::MakeColorRef(0xC0, 0xC0, 0xC0));
    const sys::DrawObject pen = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    Line(dc, 8, 0, 8, axisY);
    Line(dc, 8, axisY, side, axisY);
    Line(dc, 3, 0, 3, side - 4);
    Line(dc, 3, side - 4, side, side - 4);
    const int step = std::max((side - kMargin) / 20, 1);
    for (int t = 0; t <= 20; ++t) {
        const int length = (t % 10 == 0) ? 6 : (t % 2 == 0) ? 4 : 2;
        const int x = kMargin + t * step, y = axisY - t * step;
        Line(dc, x, axisY, x, axisY - length);
        Line(dc, kMargin, y, kMargin + length, y);
        // The grid dots: every tick in alternate columns, every second in the others.
        for (int u = 1; u <= 20; ++u) {
            if (t == 0 || (t % 2 == 1 && u % 2 == 1)) continue;
            sys::SetPixelColor(dc, x, axisY - u * step, 0);
        }
    }
    sys::SelectDrawingObject(dc, pen);
    DrawColourBars(dc);
}

void RebuildGrid() {
    if (!gGraph.grid) return;
    const sys::DeviceContext screen = sys::GetWindowDeviceContext(gGraphWindow);
    if (!screen) return;
    const sys::DeviceContext dc = sys::NewMemoryContext(screen);
    if (dc) {
        const sys::DrawObject old = sys::SelectDrawingObject(dc, gGraph.grid);
        DrawContrastGrid(dc);
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
    }
    sys::ReleaseWindowDeviceContext(gGraphWindow, screen);
}

void DrawCurve(sys::DeviceContext dc, const std::uint8_t* curve, sys::ColorRef colour, const sys::ColorRef* ramp) {
    sys::DrawObject pen = sys::NewPen(0, 1, colour);
    sys::DrawObject old = sys::SelectDrawingObject(dc, pen);
    sys::MoveTo(dc, XOf(0), YOf(curve[0]));
    for (int i = 1; i < 256; ++i) {
        if (ramp) {
            // The hue curve in the hue of each of its levels.
            sys::SelectDrawingObject(dc, old);
            sys::DeleteDrawingObject(pen);
            pen = sys::NewPen(0, 1, ramp[curve[i] / 2]);
            old = sys::SelectDrawingObject(dc, pen);
        }
        sys::LineTo(dc, XOf(i), YOf(curve[i]));
    }
    sys::SelectDrawingObject(dc, old);
    sys::DeleteDrawingObject(pen);
}

void DrawContrastGraph(sys::DeviceContext target) {
    const ContrastSession& s = GetContrastSession();
    const int side = gGraph.side;
    const sys::DeviceContext off = sys::NewMemoryContext(target);
    const sys::DeviceContext grid = sys::NewMemoryContext(target);
    if (!off || !grid || !gGraph.offscreen || !gGraph.grid) {
        if (off) sys::DeleteContext(off);
        if (grid) sys::DeleteContext(grid);
        return;
    }
    const sys::DrawObject oldOff = sys::SelectDrawingObject(off, gGraph.offscreen);
    const sys::DrawObject oldGrid = sys::SelectDrawingObject(grid, gGraph.grid);
    sys::TransferBlock(off, 0, 0, side, side, grid, 0, 0, sys::kRopSourceCopy);
    if (!s.box) {
    } else if (!s.colour) {
        DrawCurve(off, gGraph.curve ? gGraph.curve : s.curves[0], 0, nullptr);
    } else {
        const int first = FirstSelectedChannel(s);
        for (int pass = 0; pass < 2; ++pass)
            for (int c = 0; c < CountedChannels(s); ++c) {
                if ((c == first) != (pass == 1)) continue;
                const bool hue = s.model == kContrastHsb && c == 0;
                DrawCurve(off, s.curves[c], gRamps[c][127], hue ? gRamps[0] : nullptr);
            }
    }
    const std::int16_t tool = GetContrastDialogSettings().tool;
    if (s.box && (tool == kToolPosterizer || tool == kToolSpike)) {
        for (int k = 0; k < s.handleCount; ++k) {
            const int x = XOf(s.handles[k].input), y = YOf(s.handles[k].output);
            ctl::FillSolid(off, {x - 2, y - 2, x + 3, y + 3}, sys::MakeColorRef(255, 255, 255));
        }
    }
    sys::TransferBlock(target, 0, 0, side, side, off, 0, 0, sys::kRopSourceCopy);
    if (sys::GetFocusWindow() == gGraphWindow) ctl::DrawFocusRectangle(target, {kMargin + 1, 0, side, side - kMargin - 1});
    sys::SelectDrawingObject(off, oldOff);
    sys::SelectDrawingObject(grid, oldGrid);
    sys::DeleteContext(off);
    sys::DeleteContext(grid);
}

void SetGraphCursor(std::int16_t tool, bool overHandle) {
    std::int16_t slot = kCursorArrow;
    if (tool == kToolHand) slot = kCursorGrabber;
    else if (tool == kToolPencil || tool == kToolLine) slot = kCursorCrosshair;
    else if (overHandle) slot = kCursorResize;
    const sys::CursorHandle cursor = GetTableCursor(slot);
    sys::SetClassCursor(gGraphWindow, cursor ? cursor : sys::LoadStandardCursor(sys::kCursorArrow));
}

void Repaint() {
    if (gGraphWindow) {
        sys::InvalidateWindowRect(gGraphWindow, nullptr, false);
        sys::UpdateWindow(gGraphWindow);
    }
}

void UpdatePresetButtons();

void FinishEdit() {
    UpdatePresetButtons();
    Repaint();
}

}  // namespace

sys::LResult ContrastGraphProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    ContrastSession& s = GetContrastSession();
    switch (message) {
        case sys::kMessageCreate: {
            gGraphWindow = window;
            const sys::Rect r = sys::GetWindowRect(window);
            const sys::WindowHandle parent = sys::GetParentWindow(window);
            const sys::Point bottomLeft = sys::ScreenToClient(parent, {r.left, r.bottom});
            const int side = std::min((r.Width() - 10) / 20, (r.Height() - 10) / 20) * 20 + 10;
            sys::MoveWindow(window, bottomLeft.x, bottomLeft.y - side, side, side, false);
            gGraph = GraphData{};
            gGraph.side = side;
            if (const sys::DeviceContext screen = sys::GetWindowDeviceContext(window)) {
                gGraph.grid = sys::NewCompatibleBitmap(screen, side, side);
                gGraph.offscreen = sys::NewCompatibleBitmap(screen, side, side);
                sys::ReleaseWindowDeviceContext(window, screen);
            }
            RebuildGrid();
            return 0;
        }
        case sys::kMessageDestroy:
            for (sys::DrawObject* bitmap : {&gGraph.grid, &gGraph.offscreen}) {
                if (*bitmap) sys::DeleteDrawingObject(*bitmap);
                *bitmap = 0;
            }
            gGraphWindow = 0;
            return 0;
        case sys::kMessageEraseBackground: return 1;
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            DrawContrastGraph(paint.dc());
            return 0;
        }
        case kGraphSetCurve:
            gGraph.curve = reinterpret_cast<const std::uint8_t*>(lParam);
            return 0;
        case kGraphSetTool:
            SetGraphCursor(static_cast<std::int16_t>(wParam), false);
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        case kGraphRebuild:
            RebuildGrid();
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        case sys::kMessageGetDialogCode: return sys::kDialogCodeWantArrows;
        case sys::kMessageSetFocus:
        case sys::kMessageKillFocus: sys::InvalidateWindowRect(window, nullptr, false); return 0;
        case sys::kMessageKeyDown: {
            // From the keyboard the arrows move the selected curves a level
            // (an input) at a time, as the hand tool does.
            int dx = 0, dy = 0;
            switch (wParam) {
                case sys::kKeyLeft: dx = -1; break;
                case sys::kKeyRight: dx = 1; break;
                case sys::kKeyUp: dy = 1; break;
                case sys::kKeyDown: dy = -1; break;
                default: return sys::DefaultWindowProcedure(window, message, wParam, lParam);
            }
            if (!s.box) return 0;
            const std::int16_t tool = GetContrastDialogSettings().tool;
            GetContrastDialogSettings().tool = kToolHand;
            const std::int16_t handles = static_cast<std::int16_t>(s.handleCount);
            s.handleCount = 0;
            BeginCurveDrag(s, 128, 128);
            DragCurveTo(s, 128 + dx, 128 + dy);
            GetContrastDialogSettings().tool = tool;
            s.handleCount = handles;
            if (tool == kToolPosterizer || tool == kToolSpike) SetHandlesForTool(s, tool);
            EndCurveDrag(s);
            FinishEdit();
            return 0;
        }
        case sys::kMessageLeftButtonDown: {
            if (!s.box) return 0;
            sys::SetFocusWindow(window);
            const int x = static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lParam)));
            const int y = static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lParam)));
            if (!BeginCurveDrag(s, InputAt(x), OutputAt(y))) return 0;
            sys::SetCaptureWindow(window);
            return 0;
        }
        case sys::kMessageMouseMove: {
            const int x = static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lParam)));
            const int y = static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lParam)));
            const std::int16_t tool = GetContrastDialogSettings().tool;
            if (!s.dragging) {
                if (tool == kToolPosterizer || tool == kToolSpike)
                    SetGraphCursor(tool, HandleAt(s, InputAt(x), OutputAt(y)) >= 0);
                break;
            }
            DragCurveTo(s, InputAt(x), OutputAt(y));
            Repaint();
            return 0;
        }
        case sys::kMessageLeftButtonUp:
        case sys::kMessageCaptureChanged:
            if (!s.dragging) break;
            if (message == sys::kMessageLeftButtonUp) sys::ReleaseCaptureWindow();
            EndCurveDrag(s);
            FinishEdit();
            return 0;
        default: break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

namespace {

sys::WindowHandle Item(std::int32_t id) { return sys::GetDialogItem(gDialog, static_cast<std::uint32_t>(id)); }

void SetLatched(std::int32_t id, bool pressed) {
    sys::SendDialogItemMessage(gDialog, static_cast<std::uint32_t>(id), sys::kButtonSetState, pressed ? 1 : 0, 0);
}

void UpdatePresetButtons() {
    ContrastSession& s = GetContrastSession();
    const std::uint8_t kind = ClassifyContrast(s, false);
    for (int k = 0; k < 3; ++k) SetLatched(kIdFirstPreset + k, kind == k);
}

void ShowTool() {
    const std::int16_t tool = GetContrastDialogSettings().tool;
    for (int id = kIdFirstTool; id <= kIdLastTool; ++id) SetLatched(id, id - kIdFirstTool == tool);
    sys::SendWindowMessage(gGraphWindow, kGraphSetTool, static_cast<sys::WParam>(tool), 0);
}

void SetChannelLabels(std::uint8_t model) {
    ContrastSession& s = GetContrastSession();
    const int first = model == kContrastHsb ? 0 : model == kContrastRgb ? 3 : 6;
    for (int c = 0; c < 3; ++c)
        sys::SetDialogItemText(gDialog, static_cast<std::uint32_t>(kIdFirstChannel + c),
                               GetIndexedString(kChannelNames, static_cast<std::int16_t>(kFirstChannelName + first + c)));
    sys::ShowWindow(Item(kIdFirstChannel + 3), s.colour && model == kContrastCmyk ? sys::kShowNormal : sys::kShowHide);
}

void ShowChannels() {
    const ContrastSession& s = GetContrastSession();
    for (int c = 0; c < 4; ++c)
        sys::CheckDialogButton(gDialog, static_cast<std::uint32_t>(kIdFirstChannel + c), s.selected[c] ? sys::kCheckChecked : 0);
}

void Rebuild() {
    BuildRamps(GetContrastSession());
    sys::SendWindowMessage(gGraphWindow, kGraphRebuild, 0, 0);
    Repaint();
}

// Apply stays pressed while continuous apply is on.
sys::LResult ApplyButtonProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    if (message == sys::kButtonSetState && wParam == 0 && GetContrastDialogSettings().continuous) wParam = 1;
    const sys::LResult result = sys::CallWindowProcedure(gApplyProcedure, window, message, wParam, lParam);
    if (GetContrastDialogSettings().continuous && gApplyProcedure &&
        (message == sys::kMessageLeftButtonUp || message == sys::kMessageKeyUp || message == sys::kMessageKillFocus))
        sys::CallWindowProcedure(gApplyProcedure, window, sys::kButtonSetState, 1, 0);
    return result;
}

// The graph and the labels around it: "Output" and its "0" and top label
// against the left edge, "Input" and its "0" and right label under it.
void LayOutGraph() {
    if (!gGraphWindow) return;
    const sys::Rect g = sys::GetWindowRect(gGraphWindow);
    const sys::Point at = sys::ScreenToClient(gDialog, {g.left, g.top});
    const int side = g.Width();
    const auto place = [&](std::int32_t id, int centreX, int centreY) {
        const sys::WindowHandle w = Item(id);
        if (!w) return;
        const sys::Rect r = sys::GetWindowRect(w);
        sys::MoveWindow(w, centreX - r.Width() / 2, centreY - r.Height() / 2, r.Width(), r.Height(), true);
    };
    const sys::Rect label = sys::GetWindowRect(Item(kIdOutputLabel));
    const int left = at.x - label.Width() / 2 - 2;
    place(kIdOutputLabel, left, at.y + (side - kMargin) / 2);
    place(kIdTopLabel, left, at.y + 6);
    place(kIdZeroOutput, left, at.y + side - kMargin - 6);
    const int below = at.y + side + 8;
    place(kIdInputLabel, at.x + kMargin + (side - kMargin) / 2, below);
    place(kIdZeroInput, at.x + kMargin + 6, below);
    place(kIdRightLabel, at.x + side - 10, below);
}

bool OpenContrastDialog(sys::WindowHandle dialog) {
    gDialog = dialog;
    ContrastSession& s = GetContrastSession();
    Place& place = gPlaces[s.colour ? 1 : 0];
    if (!place.known) {
        CenterWindowOverParent(dialog);
        const sys::Rect r = sys::GetWindowRect(dialog);
        place = {true, r.left, r.top};
    } else {
        sys::SetWindowPosition(dialog, 0, place.x, place.y, 0, 0, sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate);
    }
    gGraphWindow = Item(kIdGraph);
    if (const sys::MenuHandle menu = LoadMenuResource(kModelMenu)) {
        const sys::MenuHandle entries = sys::GetSubMenu(menu, 0);
        FillComboBoxFromMenu(dialog, kIdModel, entries ? entries : menu, 0, 0, true);
        sys::DestroyMenu(menu);
    }
    LayOutGraph();
    gApplyProcedure = sys::SetWindowProcedure(Item(kIdApply), ApplyButtonProc);
    if (!gApplyProcedure) GetContrastDialogSettings().continuous = false;
    if (GetContrastDialogSettings().continuous) sys::SendDialogItemMessage(dialog, kIdApply, sys::kButtonSetState, 1, 0);
    sys::CheckDialogButton(dialog, kIdNegative, s.negative ? sys::kCheckChecked : 0);
    InvalidatePictureCaches(s.box, kPictureReplaced);
    BuildRamps(s);
    sys::SendWindowMessage(gGraphWindow, kGraphSetCurve, 256, reinterpret_cast<sys::LParam>(s.curves[0]));
    ShowChannels();
    sys::SendDialogItemMessage(dialog, kIdModel, sys::kComboSetCurSel, s.model, 0);
    SetChannelLabels(s.model);
    if (!s.colour) {
        for (std::int32_t id : {kIdModel, kIdModelLabel, kIdColorLabel, kIdFirstChannel, kIdFirstChannel + 1,
                                kIdFirstChannel + 2, kIdFirstChannel + 3})
            sys::EnableWindow(Item(id), false);
        sys::ShowWindow(Item(kIdFirstChannel + 3), sys::kShowHide);
    }
    ShowTool();
    for (int k = 0; k < 3; ++k) SetLatched(kIdFirstPreset + k, s.openKind == k);
    Rebuild();
    ApplyContrastCurves(s, false);
    s.dirty = false;
    return true;
}

void RememberPlace() {
    const ContrastSession& s = GetContrastSession();
    const sys::Rect r = sys::GetWindowRect(gDialog);
    gPlaces[s.colour ? 1 : 0] = {true, r.left, r.top};
}

void Command(std::int32_t id, std::uint32_t code) {
    ContrastSession& s = GetContrastSession();
    ContrastDialogSettings& settings = GetContrastDialogSettings();
    if (id >= kIdFirstTool && id <= kIdLastTool) {
        settings.tool = static_cast<std::int16_t>(id - kIdFirstTool);
        SetHandlesForTool(s, settings.tool);
        ShowTool();
        Repaint();
    } else if (id >= kIdFirstPreset && id <= kIdInversion) {
        if (id == kIdInversion) InvertSelected(s);
        else ApplyPresetToSelected(s, static_cast<std::uint8_t>(id - kIdFirstPreset));
        FinishEdit();
    } else if (id == kIdNegative) {
        ToggleNegative(s);
        sys::CheckDialogButton(gDialog, kIdNegative, s.negative ? sys::kCheckChecked : 0);
    } else if (id == kIdApply) {
        ReadModifierKeys();
        if (!settings.continuous) {
            if ((ModifierWord() & kModifierControl) && gApplyProcedure) {
                settings.continuous = true;
                sys::SendDialogItemMessage(gDialog, kIdApply, sys::kButtonSetState, 1, 0);
            }
        } else {
            settings.continuous = false;
            sys::SendDialogItemMessage(gDialog, kIdApply, sys::kButtonSetState, 0, 0);
        }
        if (s.dirty) ApplyContrastCurves(s, true);
        Repaint();
    } else if (id == kIdModel && s.colour && code == sys::kComboSelChange) {
        const auto model = static_cast<std::int32_t>(sys::SendDialogItemMessage(gDialog, kIdModel, sys::kComboGetCurSel, 0, 0));
        if (model >= 0 && SwitchContrastModel(s, static_cast<std::uint8_t>(model))) {
            SetChannelLabels(s.model);
            ShowChannels();
            UpdatePresetButtons();
            Rebuild();
        }
    } else if (id >= kIdFirstChannel && id < kIdFirstChannel + 4 && s.colour) {
        ToggleChannel(s, id - kIdFirstChannel);
        ShowChannels();
        UpdatePresetButtons();
        if (settings.tool == kToolPosterizer || settings.tool == kToolSpike) SetHandlesForTool(s, settings.tool);
        Rebuild();
    } else if (id == sys::kIdOk) {
        RememberPlace();
        FinishContrastOk(s);
        sys::EndDialog(gDialog, sys::kIdOk);
    } else if (id == sys::kIdCancel) {
        RememberPlace();
        FinishContrastCancel(s);
        sys::EndDialog(gDialog, sys::kIdCancel);
    }
}

}  // namespace

intptr_t ContrastDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenContrastDialog(dialog); return 1;
        case sys::kMessageCommand:
            Command(sys::LowWord(wParam), sys::HighWord(wParam));
            return 1;
        default: return 0;
    }
}

void InstallContrastGraph() { SetCustomControlProcedure("graycontrast", ContrastGraphProc); }

bool RunContrastDialog() {
    PictureBoxRecord* box = CurrentItem ? AsPictureBox(CurrentItem) : nullptr;
    if (!box || !CurrentDocument) return false;
    InstallContrastGraph();
    if (!BeginContrastSession(box)) return false;
    const intptr_t result = RunModalDialog(0, GetFrameWindow(), ContrastDialogProc, kContrastDialogTemplate, 0);
    // A dialog that could not open leaves the picture as it was.
    if (GetContrastSession().box) FinishContrastCancel(GetContrastSession());
    gDialog = 0;
    gApplyProcedure = nullptr;
    return result == sys::kIdOk;
}
