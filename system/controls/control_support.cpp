#include "system/controls/control_support.h"

#include <cstring>
#include <map>
#include <vector>

#include "system/controls/dialog_template.h"
#include "system/font/font.h"

namespace sys::controls {

int ScreenDpi() {
    static int dpi = [] {
        DeviceContext ic = NewScreenInformationContext();
        int v = ic ? QueryDeviceCaps(ic, kCapsLogPixelsY) : 96;
        if (ic) DeleteContext(ic);
        return v > 0 ? v : 96;
    }();
    return dpi;
}

DrawObject InterfaceFont(const std::string& face, int points, int weight, bool italic) {
    static std::map<std::string, DrawObject> fonts;
    std::string key = face + "/" + std::to_string(points) + "/" + std::to_string(weight) + (italic ? "i" : "");
    auto it = fonts.find(key);
    if (it != fonts.end() && GetDrawingObjectKind(it->second) == kObjectFont) return it->second;
    LogicalFont lf;
    lf.height = -((points * ScreenDpi() + 36) / 72);
    lf.weight = weight ? weight : 400;
    lf.italic = italic ? 1 : 0;
    lf.charSet = 1;
    std::strncpy(lf.faceName, face.c_str(), kFaceNameSize - 1);
    DrawObject f = NewFontFromRecord(lf);
    fonts[key] = f;
    return f;
}

DrawObject DefaultInterfaceFont() { return InterfaceFont("MS Sans Serif", 8, 400, false); }

ColorRef SystemColor(int index) { return GetSystemColor(index); }

DrawObject SystemColorBrush(int index) {
    static std::map<int, std::pair<ColorRef, DrawObject>> brushes;
    ColorRef c = GetSystemColor(index);
    auto it = brushes.find(index);
    if (it != brushes.end() && it->second.first == c && GetDrawingObjectKind(it->second.second) == kObjectBrush)
        return it->second.second;
    if (it != brushes.end()) DeleteDrawingObject(it->second.second);
    DrawObject b = NewSolidBrush(c);
    brushes[index] = {c, b};
    return b;
}

std::string ToDrawingText(std::string_view text) {
    std::u16string u = TextToUtf16(text);
    std::string out;
    out.reserve(u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        char32_t c = u[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (u[i + 1] - 0xDC00);
            ++i;
        }
        uint8_t b = c < 0x80 ? static_cast<uint8_t>(c) : UnicodeToCodePage1252(c);
        out.push_back(static_cast<char>(b ? b : '?'));
    }
    return out;
}

PaintScope::PaintScope(WindowHandle window, DrawObject font) : window_(window) {
    dc_ = static_cast<DeviceContext>(BeginPaint(window, &info_));
    if (dc_) {
        oldFont_ = SelectDrawingObject(dc_, font ? font : DefaultInterfaceFont());
        SetBackgroundMode(dc_, kBackgroundTransparent);
    }
}

PaintScope::~PaintScope() {
    if (dc_ && oldFont_) SelectDrawingObject(dc_, oldFont_);
    EndPaint(window_, info_);
}

void FillWithBrush(DeviceContext dc, const Rect& r, DrawObject brush) {
    if (r.IsEmpty()) return;
    FillRectWithBrush(dc, DrawRect{r.left, r.top, r.right, r.bottom}, brush);
}

void FillSolid(DeviceContext dc, const Rect& r, ColorRef color) {
    if (r.IsEmpty()) return;
    DrawObject b = NewSolidBrush(color);
    FillRectWithBrush(dc, DrawRect{r.left, r.top, r.right, r.bottom}, b);
    DeleteDrawingObject(b);
}

void DrawLine(DeviceContext dc, int x1, int y1, int x2, int y2, ColorRef color) {
    DrawObject pen = NewPen(kPenSolid, 1, color);
    DrawObject old = SelectDrawingObject(dc, pen);
    MoveTo(dc, x1, y1);
    LineTo(dc, x2, y2);
    SelectDrawingObject(dc, old);
    DeleteDrawingObject(pen);
}

static void Ring(DeviceContext dc, const Rect& r, ColorRef topLeft, ColorRef bottomRight) {
    if (r.Width() < 1 || r.Height() < 1) return;
    FillSolid(dc, Rect{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    FillSolid(dc, Rect{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    FillSolid(dc, Rect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    FillSolid(dc, Rect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

void DrawEdge3d(DeviceContext dc, const Rect& r, bool sunken, bool thick) {
    ColorRef light = SystemColor(kColorButtonHighlight), shadow = SystemColor(kColorButtonShadow);
    ColorRef dark = SystemColor(kColor3dDarkShadow), face = SystemColor(kColor3dLight);
    if (sunken) {
        Ring(dc, r, shadow, light);
        if (thick) Ring(dc, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, dark, face);
    } else {
        Ring(dc, r, thick ? face : light, thick ? dark : shadow);
        if (thick) Ring(dc, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, light, shadow);
    }
}

void DrawButtonFace(DeviceContext dc, const Rect& r0, bool pressed, bool isDefault, ColorRef face) {
    Rect r = r0;
    if (isDefault) {
        Ring(dc, r, SystemColor(kColorWindowFrame), SystemColor(kColorWindowFrame));
        r = Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    FillSolid(dc, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, face);
    if (pressed) {
        Ring(dc, r, SystemColor(kColorButtonShadow), SystemColor(kColorButtonShadow));
    } else {
        DrawEdge3d(dc, r, false, true);
    }
}

void DrawFocusRectangle(DeviceContext dc, const Rect& r) {
    if (r.Width() < 2 || r.Height() < 2) return;
    int old = SetRop2(dc, kRop2XorPen);
    DrawObject pen = NewPen(kPenSolid, 1, MakeColorRef(255, 255, 255));
    DrawObject oldPen = SelectDrawingObject(dc, pen);
    // Every other pixel of the outline.
    for (int x = r.left; x < r.right; x += 2) {
        SetPixelColor(dc, x, r.top, GetPixelColor(dc, x, r.top) ^ 0xFFFFFF);
        SetPixelColor(dc, x, r.bottom - 1, GetPixelColor(dc, x, r.bottom - 1) ^ 0xFFFFFF);
    }
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        SetPixelColor(dc, r.left, y, GetPixelColor(dc, r.left, y) ^ 0xFFFFFF);
        SetPixelColor(dc, r.right - 1, y, GetPixelColor(dc, r.right - 1, y) ^ 0xFFFFFF);
    }
    SelectDrawingObject(dc, oldPen);
    DeleteDrawingObject(pen);
    SetRop2(dc, old);
}

int TextWidth(DeviceContext dc, std::string_view t) {
    if (t.empty()) return 0;
    DrawSize s;
    GetTextExtentOf(dc, t.data(), static_cast<int>(t.size()), &s);
    return s.cx;
}

int LineHeight(DeviceContext dc) {
    TextMetrics tm;
    if (!GetContextTextMetrics(dc, &tm) || tm.height <= 0) return 13;
    return tm.height;
}

namespace {

struct Run {
    std::string text;   // drawing text without the prefix marks
    int underline = -1;  // index of the mnemonic character
};

// Splits into lines (at line breaks, and at word boundaries when wrapping).
std::vector<Run> LayoutLabel(DeviceContext dc, const std::string& drawing, int width, uint32_t flags) {
    std::vector<Run> lines;
    Run cur;
    bool prefix = !(flags & kLabelNoPrefix);
    std::string tabSpaces = "        ";
    auto flush = [&]() {
        lines.push_back(cur);
        cur = Run{};
    };
    for (size_t i = 0; i < drawing.size(); ++i) {
        char c = drawing[i];
        if (prefix && c == '&') {
            if (i + 1 < drawing.size() && drawing[i + 1] == '&') {
                cur.text.push_back('&');
                ++i;
            } else if (i + 1 < drawing.size()) {
                cur.underline = static_cast<int>(cur.text.size());
            }
            continue;
        }
        if (!(flags & kLabelSingleLine) && (c == '\n' || c == '\r')) {
            if (c == '\r' && i + 1 < drawing.size() && drawing[i + 1] == '\n') ++i;
            flush();
            continue;
        }
        if (c == '\t') {
            cur.text += tabSpaces;
            continue;
        }
        cur.text.push_back(c);
        if ((flags & kLabelWordBreak) && !(flags & kLabelSingleLine) && width > 0 && TextWidth(dc, cur.text) > width) {
            size_t space = cur.text.find_last_of(' ');
            if (space != std::string::npos && space > 0) {
                Run next;
                next.text = cur.text.substr(space + 1);
                if (cur.underline > static_cast<int>(space)) {
                    next.underline = cur.underline - static_cast<int>(space) - 1;
                    cur.underline = -1;
                }
                cur.text.resize(space);
                lines.push_back(cur);
                cur = next;
            }
        }
    }
    flush();
    return lines;
}

}  // namespace

int DrawLabel(DeviceContext dc, std::string_view label, Rect& r, uint32_t flags) {
    std::string drawing = ToDrawingText(label);
    std::vector<Run> lines = LayoutLabel(dc, drawing, r.Width(), flags);
    int lh = LineHeight(dc);
    int total = lh * static_cast<int>(lines.size());
    if (flags & kLabelCalcRect) {
        int w = 0;
        for (const Run& l : lines) w = std::max(w, TextWidth(dc, l.text));
        r.right = r.left + w;
        r.bottom = r.top + total;
        return total;
    }
    int y = r.top;
    if (flags & kLabelVCenter) y = r.top + (r.Height() - total) / 2;
    else if (flags & kLabelBottom) y = r.bottom - total;
    ColorRef text = GetTextColor(dc);
    for (Run& l : lines) {
        if ((flags & kLabelEndEllipsis) && TextWidth(dc, l.text) > r.Width()) {
            while (!l.text.empty() && TextWidth(dc, l.text + "...") > r.Width()) l.text.pop_back();
            l.text += "...";
        }
        int w = TextWidth(dc, l.text);
        int x = r.left;
        if (flags & kLabelCenter) x = r.left + (r.Width() - w) / 2;
        else if (flags & kLabelRight) x = r.right - w;
        auto draw = [&](int dx, int dy, ColorRef c) {
            SetTextColor(dc, c);
            DrawRect clip{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            DrawTextExtended(dc, x + dx, y + dy, kTextClipped, &clip, l.text.data(), static_cast<int>(l.text.size()),
                             nullptr);
            if (l.underline >= 0 && l.underline < static_cast<int>(l.text.size())) {
                int ux = x + dx + TextWidth(dc, l.text.substr(0, static_cast<size_t>(l.underline)));
                int uw = TextWidth(dc, l.text.substr(static_cast<size_t>(l.underline), 1));
                TextMetrics tm;
                int base = GetContextTextMetrics(dc, &tm) ? tm.ascent : lh - 2;
                FillSolid(dc, Rect{ux, y + dy + base + 1, ux + uw, y + dy + base + 2}, c);
            }
        };
        if (flags & kLabelDisabled) {
            draw(1, 1, SystemColor(kColorButtonHighlight));
            draw(0, 0, SystemColor(kColorGrayText));
        } else {
            draw(0, 0, text);
        }
        y += lh;
    }
    SetTextColor(dc, text);
    return total;
}

void NotifyParentCommand(WindowHandle control, uint32_t code) {
    WindowHandle parent = GetParentWindow(control);
    if (!parent) return;
    SendWindowMessage(parent, kMessageCommand, MakeLong(GetWindowId(control), code), static_cast<LParam>(control));
}

DrawObject ParentColorBrush(WindowHandle control, DeviceContext dc, uint32_t message) {
    WindowHandle parent = GetParentWindow(control);
    DrawObject brush = 0;
    if (parent && (GetWindowStyle(control) & kStyleChild))
        brush = static_cast<DrawObject>(SendWindowMessage(parent, message, dc, static_cast<LParam>(control)));
    if (brush && GetDrawingObjectKind(brush) == kObjectBrush) return brush;
    // Defaults: edits and lists on the window colour, the rest on the face.
    bool window = message == kMessageControlColorEdit || message == kMessageControlColorListBox;
    SetTextColor(dc, SystemColor(window ? kColorWindowText : kColorButtonText));
    SetBackgroundColor(dc, SystemColor(window ? kColorWindow : kColorButtonFace));
    return SystemColorBrush(window ? kColorWindow : kColorButtonFace);
}

int ModifierBits() {
    int m = 0;
    if (GetKeyState(kKeyShift) & 0x8000) m |= 1;
    if (GetKeyState(kKeyControl) & 0x8000) m |= 2;
    return m;
}

}  // namespace sys::controls
