// What the control window classes share: per-window records, the default
// interface font, colours and brushes, painting brackets, the classic
// three-dimensional edges, labels with mnemonics, and parent notifications.
// Internal to system/controls and system/dialogs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/window.h"

namespace sys::controls {

// Records of one class's windows, keyed by handle; made on creation,
// dropped on destruction.
template <typename T>
class ControlTable {
public:
    T* Find(WindowHandle w) {
        auto it = map_.find(w);
        return it == map_.end() ? nullptr : it->second.get();
    }
    T* Make(WindowHandle w) {
        auto& slot = map_[w];
        slot = std::make_unique<T>();
        return slot.get();
    }
    void Drop(WindowHandle w) { map_.erase(w); }

private:
    std::unordered_map<WindowHandle, std::unique_ptr<T>> map_;
};

// The font controls use until told otherwise: 8-point sans serif.
DrawObject DefaultInterfaceFont();
// A font from a face, points and weight at the screen's resolution (kept for the run).
DrawObject InterfaceFont(const std::string& face, int points, int weight, bool italic);
int ScreenDpi();

// Brushes of the system colours (kept for the run).
DrawObject SystemColorBrush(int index);
ColorRef SystemColor(int index);

// A window text as the drawing layer draws it (characters its code page lacks become "?").
std::string ToDrawingText(std::string_view text);

// A paint bracket: BeginPaint, a context with the window's font selected.
class PaintScope {
public:
    PaintScope(WindowHandle window, DrawObject font);
    ~PaintScope();
    DeviceContext dc() const { return dc_; }
    const PaintInfo& info() const { return info_; }

private:
    WindowHandle window_;
    PaintInfo info_;
    DeviceContext dc_ = 0;
    DrawObject oldFont_ = 0;
};

void FillSolid(DeviceContext dc, const Rect& r, ColorRef color);
void FillWithBrush(DeviceContext dc, const Rect& r, DrawObject brush);
// Edges: raised (light top-left) or sunken; thick draws two rings.
void DrawEdge3d(DeviceContext dc, const Rect& r, bool sunken, bool thick);
// The face of a push button: raised, or sunken when pressed; a default
// button gets a black ring.
void DrawButtonFace(DeviceContext dc, const Rect& r, bool pressed, bool isDefault, ColorRef face);
// The dotted focus rectangle (drawn by inverting, so twice removes it).
void DrawFocusRectangle(DeviceContext dc, const Rect& r);
void DrawLine(DeviceContext dc, int x1, int y1, int x2, int y2, ColorRef color);

// Label drawing.
constexpr uint32_t kLabelLeft = 0x0000;
constexpr uint32_t kLabelCenter = 0x0001;
constexpr uint32_t kLabelRight = 0x0002;
constexpr uint32_t kLabelVCenter = 0x0004;
constexpr uint32_t kLabelBottom = 0x0008;
constexpr uint32_t kLabelWordBreak = 0x0010;
constexpr uint32_t kLabelSingleLine = 0x0020;
constexpr uint32_t kLabelNoPrefix = 0x0800;
constexpr uint32_t kLabelEndEllipsis = 0x8000;
constexpr uint32_t kLabelCalcRect = 0x0400;
constexpr uint32_t kLabelDisabled = 0x10000;  // etched grey
// Draws (or with kLabelCalcRect only measures) text in a rectangle: "&"
// underlines the next character ("&&" is one "&"), tabs expand to 8 spaces'
// widths. Answers the height used.
int DrawLabel(DeviceContext dc, std::string_view label, Rect& r, uint32_t flags);
// Width and height of one line of text in the selected font.
int TextWidth(DeviceContext dc, std::string_view drawingText);
int LineHeight(DeviceContext dc);

// Notifications.
void NotifyParentCommand(WindowHandle control, uint32_t code);
// The brush the parent gives for the colour message (setting the context's
// colours), or the default of the message.
DrawObject ParentColorBrush(WindowHandle control, DeviceContext dc, uint32_t message);

// What a combo box's list tells the combo box when a press in it ends.
constexpr uint32_t kComboListEndTrack = 0x7F00;

// Mouse points of mouse messages.
inline Point MousePoint(LParam lParam) { return Point{PointXOf(lParam), PointYOf(lParam)}; }
// Shift and Control as bits 0 and 1 (of the key state of the message).
int ModifierBits();

}  // namespace sys::controls
