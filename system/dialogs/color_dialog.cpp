#include "system/dialogs/color_dialog.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "system/controls/control_support.h"
#include "system/controls/controls.h"
#include "system/dialogs/dialog_builder.h"

namespace sys {

using namespace controls;
using namespace dialogs;

namespace {

constexpr const char* kGridClass = "ColorSwatchGrid";
constexpr uint32_t kGridSelect = 1;  // notification: a swatch was chosen

// The basic colours, by rows of eight.
constexpr ColorRef kBasic[48] = {
    MakeColorRef(255, 128, 128), MakeColorRef(255, 255, 128), MakeColorRef(128, 255, 128), MakeColorRef(0, 255, 128),
    MakeColorRef(128, 255, 255), MakeColorRef(0, 128, 255),   MakeColorRef(255, 128, 192), MakeColorRef(255, 128, 255),
    MakeColorRef(255, 0, 0),     MakeColorRef(255, 255, 0),   MakeColorRef(128, 255, 0),   MakeColorRef(0, 255, 64),
    MakeColorRef(0, 255, 255),   MakeColorRef(0, 128, 192),   MakeColorRef(128, 128, 192), MakeColorRef(255, 0, 255),
    MakeColorRef(128, 64, 64),   MakeColorRef(255, 128, 64),  MakeColorRef(0, 255, 0),     MakeColorRef(0, 128, 128),
    MakeColorRef(0, 64, 128),    MakeColorRef(128, 128, 255), MakeColorRef(128, 0, 64),    MakeColorRef(255, 0, 128),
    MakeColorRef(128, 0, 0),     MakeColorRef(255, 128, 0),   MakeColorRef(0, 128, 0),     MakeColorRef(0, 128, 64),
    MakeColorRef(0, 0, 255),     MakeColorRef(0, 0, 160),     MakeColorRef(128, 0, 128),   MakeColorRef(128, 0, 255),
    MakeColorRef(64, 0, 0),      MakeColorRef(128, 64, 0),    MakeColorRef(0, 64, 0),      MakeColorRef(0, 64, 64),
    MakeColorRef(0, 0, 128),     MakeColorRef(0, 0, 64),      MakeColorRef(64, 0, 64),     MakeColorRef(64, 0, 128),
    MakeColorRef(0, 0, 0),       MakeColorRef(128, 128, 0),   MakeColorRef(128, 128, 64),  MakeColorRef(128, 128, 128),
    MakeColorRef(64, 128, 128),  MakeColorRef(192, 192, 192), MakeColorRef(64, 0, 64),     MakeColorRef(255, 255, 255),
};

// ---- The swatch grid control ----

struct Grid {
    std::vector<ColorRef> colors;
    int columns = 8;
    int selected = -1;
    bool focus = false;
};

ControlTable<Grid>& Grids() {
    static ControlTable<Grid> t;
    return t;
}

Rect Cell(WindowHandle w, const Grid& g, int i) {
    Rect r = GetClientRect(w);
    int rows = std::max(1, (static_cast<int>(g.colors.size()) + g.columns - 1) / g.columns);
    int cw = r.Width() / g.columns, ch = r.Height() / rows;
    int x = (i % g.columns) * cw, y = (i / g.columns) * ch;
    return Rect{x, y, x + cw, y + ch};
}

void Select(WindowHandle w, Grid& g, int i, bool notify) {
    if (i < 0 || i >= static_cast<int>(g.colors.size())) return;
    g.selected = i;
    InvalidateWindowRect(w, nullptr, false);
    if (notify) NotifyParentCommand(w, kGridSelect);
}

LResult GridProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    Grid* g = Grids().Find(w);
    if (m == kMessageNcCreate) {
        Grids().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!g) return DefaultWindowProcedure(w, m, wp, lp);
    switch (m) {
        case kMessageNcDestroy: Grids().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: {
            PaintScope ps(w, 0);
            if (!ps.dc()) return 0;
            FillSolid(ps.dc(), GetClientRect(w), SystemColor(kColorButtonFace));
            for (int i = 0; i < static_cast<int>(g->colors.size()); ++i) {
                Rect c = Cell(w, *g, i);
                Rect s{c.left + 3, c.top + 3, c.right - 3, c.bottom - 3};
                FillSolid(ps.dc(), s, g->colors[static_cast<size_t>(i)]);
                DrawEdge3d(ps.dc(), Rect{s.left - 1, s.top - 1, s.right + 1, s.bottom + 1}, true, false);
                if (i == g->selected) {
                    DrawObject b = NewSolidBrush(SystemColor(kColorWindowText));
                    FrameRectWithBrush(ps.dc(), DrawRect{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, b);
                    DeleteDrawingObject(b);
                    if (g->focus) DrawFocusRectangle(ps.dc(), c);
                }
            }
            return 0;
        }
        case kMessageEraseBackground: return 1;
        case kMessageGetDialogCode: return kDialogCodeWantArrows;
        case kMessageSetFocus:
        case kMessageKillFocus:
            g->focus = m == kMessageSetFocus;
            if (g->focus && g->selected < 0) g->selected = 0;
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kMessageLeftButtonDown: {
            SetFocusWindow(w);
            Point p = MousePoint(lp);
            for (int i = 0; i < static_cast<int>(g->colors.size()); ++i)
                if (Cell(w, *g, i).Contains(p)) Select(w, *g, i, true);
            return 0;
        }
        case kMessageLeftButtonDoubleClick:
            SendWindowMessage(GetParentWindow(w), kMessageCommand, MakeLong(kIdOk, kButtonClicked), 0);
            return 0;
        case kMessageKeyDown: {
            int i = std::max(0, g->selected), n = static_cast<int>(g->colors.size());
            switch (wp) {
                case kKeyLeft: i = std::max(0, i - 1); break;
                case kKeyRight: i = std::min(n - 1, i + 1); break;
                case kKeyUp: i = i - g->columns >= 0 ? i - g->columns : i; break;
                case kKeyDown: i = i + g->columns < n ? i + g->columns : i; break;
                case kKeySpace: break;
                default: return 0;
            }
            Select(w, *g, i, true);
            return 0;
        }
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

void EnsureGridClass() {
    if (GetWindowClassInfo(kGridClass, nullptr)) return;
    WindowClass c;
    c.name = kGridClass;
    c.procedure = GridProcedure;
    c.style = kClassStyleDoubleClicks | kClassStyleGlobalClass;
    RegisterWindowClass(c);
}

Grid* GridOf(WindowHandle d, uint32_t id) { return Grids().Find(GetDialogItem(d, id)); }

// ---- The dialog ----

struct ColorState {
    ColorDialogRequest* request = nullptr;
    ColorRef current = 0;
    int nextCustom = 0;
    bool updating = false;  // fields being filled from the colour
};

void ShowColor(WindowHandle d, ColorState& s, uint32_t except) {
    s.updating = true;
    int h, l, sat;
    RgbToHls(s.current, &h, &l, &sat);
    struct {
        uint32_t id;
        int value;
    } fields[] = {{kColorRedEditId, ColorRed(s.current)}, {kColorGreenEditId, ColorGreen(s.current)},
                  {kColorBlueEditId, ColorBlue(s.current)}, {kColorHueEditId, h},
                  {kColorLumEditId, l},                     {kColorSatEditId, sat}};
    for (auto& f : fields)
        if (f.id != except) SetDialogItemInteger(d, f.id, f.value, false);
    s.updating = false;
    InvalidateWindowRect(GetDialogItem(d, kColorPreviewId), nullptr, false);
}

intptr_t ColorProc(WindowHandle d, uint32_t m, WParam wp, LParam lp) {
    ColorState* s = DialogState<ColorState>(d, m, lp);
    if (!s) return 0;
    ColorDialogRequest& r = *s->request;
    if (r.hook && (r.flags & kColorEnableHook) && m != kMessageInitDialog) {
        if (intptr_t handled = r.hook(d, m, wp, lp)) return handled;
    }
    switch (m) {
        case kMessageInitDialog: {
            Grid* basic = GridOf(d, kColorBasicGridId);
            Grid* custom = GridOf(d, kColorCustomGridId);
            if (basic) basic->colors.assign(std::begin(kBasic), std::end(kBasic));
            if (custom) custom->colors.assign(std::begin(r.customColors), std::end(r.customColors));
            s->current = (r.flags & kColorRgbInit) ? (r.color & 0xFFFFFF) : 0;
            for (int i = 0; basic && i < 48; ++i)
                if (kBasic[i] == s->current) basic->selected = i;
            for (uint32_t id : {kColorRedEditId, kColorGreenEditId, kColorBlueEditId, kColorHueEditId, kColorSatEditId,
                                kColorLumEditId})
                SendDialogItemMessage(d, id, kEditLimitText, 3);
            ShowColor(d, *s, 0);
            if (r.hook && (r.flags & kColorEnableHook)) r.hook(d, m, wp, reinterpret_cast<LParam>(&r));
            return 1;
        }
        case kMessageDrawItem: {
            auto* item = reinterpret_cast<DrawItemRecord*>(lp);
            if (item->controlId != kColorPreviewId) return 0;
            FillSolid(item->dc, item->rect, s->current);
            DrawEdge3d(item->dc, item->rect, true, true);
            return 1;
        }
        case kMessageCommand: {
            uint32_t id = LowWord(wp), code = HighWord(wp);
            switch (id) {
                case kIdOk:
                    r.color = s->current;
                    EndDialog(d, 1);
                    return 1;
                case kIdCancel: EndDialog(d, 0); return 1;
                case kColorBasicGridId:
                case kColorCustomGridId:
                    if (code == kGridSelect) {
                        Grid* g = GridOf(d, id);
                        if (g && g->selected >= 0) {
                            s->current = g->colors[static_cast<size_t>(g->selected)];
                            if (id == kColorCustomGridId) s->nextCustom = g->selected;
                            ShowColor(d, *s, 0);
                        }
                    }
                    return 1;
                case kColorAddCustomId: {
                    Grid* custom = GridOf(d, kColorCustomGridId);
                    if (!custom) return 1;
                    int slot = s->nextCustom % 16;
                    custom->colors[static_cast<size_t>(slot)] = s->current;
                    r.customColors[slot] = s->current;
                    s->nextCustom = slot + 1;
                    InvalidateWindowRect(GetDialogItem(d, kColorCustomGridId), nullptr, false);
                    return 1;
                }
                case kColorRedEditId:
                case kColorGreenEditId:
                case kColorBlueEditId:
                case kColorHueEditId:
                case kColorSatEditId:
                case kColorLumEditId: {
                    if (code != kEditChange || s->updating) return 1;
                    bool ok;
                    int v = static_cast<int>(GetDialogItemInteger(d, id, &ok, false));
                    if (!ok) return 1;
                    bool rgb = id >= kColorRedEditId;
                    int limit = rgb ? 255 : 240;
                    if (v > limit) {
                        v = limit;
                        s->updating = true;
                        SetDialogItemInteger(d, id, v, false);
                        s->updating = false;
                    }
                    if (rgb) {
                        uint8_t red = ColorRed(s->current), green = ColorGreen(s->current), blue = ColorBlue(s->current);
                        if (id == kColorRedEditId) red = static_cast<uint8_t>(v);
                        if (id == kColorGreenEditId) green = static_cast<uint8_t>(v);
                        if (id == kColorBlueEditId) blue = static_cast<uint8_t>(v);
                        s->current = MakeColorRef(red, green, blue);
                    } else {
                        int h, l, sat;
                        RgbToHls(s->current, &h, &l, &sat);
                        if (id == kColorHueEditId) h = v;
                        if (id == kColorLumEditId) l = v;
                        if (id == kColorSatEditId) sat = v;
                        s->current = HlsToRgb(h, l, sat);
                    }
                    ShowColor(d, *s, id);
                    return 1;
                }
            }
            return 0;
        }
    }
    return 0;
}

DialogTemplate BuildTemplate(const ColorDialogRequest& r) {
    DialogTemplate t = NewTemplate(r.title.empty() ? "Color" : r.title, 300, 186);
    AddStatic(t, kIdStatic, "&Basic colors:", 6, 6, 140, 8);
    AddItem(t, 0, kGridClass, kColorBasicGridId, "", 6, 16, 140, 84, kTab | kStyleGroup);
    AddStatic(t, kIdStatic, "&Custom colors:", 6, 106, 140, 8);
    AddItem(t, 0, kGridClass, kColorCustomGridId, "", 6, 116, 140, 28, kTab | kStyleGroup);
    AddItem(t, kClassAtomStatic, "", kColorPreviewId, "", 156, 16, 60, 52, kChild | kStaticOwnerDraw);
    AddStatic(t, kIdStatic, "Color", 156, 70, 60, 8, kStaticCenter);
    struct Field {
        const char* label;
        uint32_t id;
        int x, y;
    } fields[] = {{"Hu&e:", kColorHueEditId, 222, 16},   {"&Sat:", kColorSatEditId, 222, 32},
                  {"&Lum:", kColorLumEditId, 222, 48},   {"&Red:", kColorRedEditId, 262, 16},
                  {"&Green:", kColorGreenEditId, 262, 32}, {"Bl&ue:", kColorBlueEditId, 262, 48}};
    for (const Field& f : fields) {
        AddStatic(t, kIdStatic, f.label, f.x - 4, f.y + 2, 22, 8, kStaticRight);
        AddItem(t, kClassAtomEdit, "", f.id, "", f.x + 18, f.y, 18, 12,
                kTab | kStyleGroup | kEditNumber, kExStyleClientEdge);
    }
    AddButton(t, kColorAddCustomId, "&Add to Custom Colors", 156, 88, 138, 14);
    AddButton(t, kIdOk, "OK", 6, 164, 44, 14, kButtonDefaultPush);
    AddButton(t, kIdCancel, "Cancel", 56, 164, 44, 14);
    if (r.flags & kColorShowHelp) AddButton(t, kIdHelp, "&Help", 106, 164, 44, 14);
    t.items[0].style |= kStyleGroup;
    return t;
}

}  // namespace

void RgbToHls(ColorRef rgb, int* hue, int* luminosity, int* saturation) {
    int r = ColorRed(rgb), g = ColorGreen(rgb), b = ColorBlue(rgb);
    int maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    int l = ((maxc + minc) * 240 + 255) / 510;
    int h = 160, s = 0;  // greys: the hue is undefined, shown as 160 by custom
    if (maxc != minc) {
        int d = maxc - minc;
        s = (maxc + minc <= 255) ? (d * 240 + (maxc + minc) / 2) / (maxc + minc)
                                 : (d * 240 + (510 - maxc - minc) / 2) / (510 - maxc - minc);
        double hh;
        if (r == maxc) hh = static_cast<double>(g - b) / d;
        else if (g == maxc) hh = 2.0 + static_cast<double>(b - r) / d;
        else hh = 4.0 + static_cast<double>(r - g) / d;
        hh *= 40.0;
        if (hh < 0) hh += 240.0;
        h = static_cast<int>(std::lround(hh)) % 240;
    }
    *hue = h;
    *luminosity = l;
    *saturation = s;
}

ColorRef HlsToRgb(int hue, int luminosity, int saturation) {
    hue = ((hue % 240) + 240) % 240;
    luminosity = std::clamp(luminosity, 0, 240);
    saturation = std::clamp(saturation, 0, 240);
    if (saturation == 0) {
        uint8_t v = static_cast<uint8_t>((luminosity * 255 + 120) / 240);
        return MakeColorRef(v, v, v);
    }
    double l = luminosity / 240.0, s = saturation / 240.0;
    double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    auto channel = [&](double t) {
        if (t < 0) t += 1;
        if (t > 1) t -= 1;
        double v = t < 1.0 / 6 ? p + (q - p) * 6 * t : t < 0.5 ? q : t < 2.0 / 3 ? p + (q - p) * (2.0 / 3 - t) * 6 : p;
        return static_cast<uint8_t>(std::clamp(std::lround(v * 255), 0L, 255L));
    };
    double h = hue / 240.0;
    return MakeColorRef(channel(h + 1.0 / 3), channel(h), channel(h - 1.0 / 3));
}

bool ShowColorDialog(ColorDialogRequest& request) {
    RegisterStandardControls();
    EnsureGridClass();
    ColorState state;
    ColorDialogRequest working = request;
    state.request = &working;
    intptr_t result = RunDialogFromTemplate(BuildTemplate(working), working.owner, ColorProc, reinterpret_cast<LParam>(&state));
    // Custom colours the user added are kept either way.
    std::copy(std::begin(working.customColors), std::end(working.customColors), std::begin(request.customColors));
    if (result != 1) return false;
    request.color = working.color;
    return true;
}

}  // namespace sys
