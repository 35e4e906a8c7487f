#include "shell/rulers.h"
#include "shell/tab_ruler_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "system/window/window.h"

std::uint8_t ProgramRulerUnit = kUnitInches;
std::uint16_t RulerFontNumber = 0;

namespace {

// Tick length codes: a tick of code c starts c * m / 15 inside the outer
// edge and reaches the inner edge.
constexpr std::uint8_t kTicks1[] = {0, 12, 12, 12, 12, 12, 12};
constexpr std::uint8_t kTicks6[] = {0, 12, 10, 12, 10, 12};
constexpr std::uint8_t kTicks8[] = {0, 12, 10, 12, 8, 12, 10, 12};
constexpr std::uint8_t kTicks10[] = {0, 10, 10, 10, 10, 6, 10, 10, 10, 10};
constexpr std::uint8_t kTicks12[] = {0, 12, 10, 12, 8, 12, 10, 12, 8, 12, 10, 12};
constexpr std::uint8_t kTicks14[] = {0, 10, 10, 10, 10, 10, 10, 6, 10, 10, 10, 10, 10, 10};
constexpr std::uint8_t kTicks16[] = {0, 12, 10, 12, 8, 12, 10, 12, 6, 12, 10, 12, 8, 12, 10, 12};
constexpr std::uint8_t kTicks20[] = {0, 12, 10, 12, 10, 12, 10, 12, 10, 12, 6, 12, 10, 12, 10, 12, 10, 12, 10, 12};
constexpr std::uint8_t kTicks24[] = {0, 12, 10, 12, 8, 12, 10, 12, 8, 12, 10, 12,
                                     6, 12, 10, 12, 8, 12, 10, 12, 8, 12, 10, 12};
constexpr std::uint8_t kTicks28[] = {0, 12, 10, 12, 10, 12, 10, 12, 10, 12, 10, 12, 10, 12,
                                     6, 12, 10, 12, 10, 12, 10, 12, 10, 12, 10, 12, 10, 12};
constexpr std::uint8_t kTicksNone[] = {0, 12, 10, 12, 10, 12, 10, 12, 10, 12};

const std::uint8_t* TickPattern(std::int16_t count) {
    switch (count) {
        case 6: return kTicks6;
        case 8: return kTicks8;
        case 10: return kTicks10;
        case 12: return kTicks12;
        case 14: return kTicks14;
        case 16: return kTicks16;
        case 20: return kTicks20;
        case 24: return kTicks24;
        case 28: return kTicks28;
        default: return kTicks1;  // 1 to 5 and 7
    }
}

enum class UnitFactor { None, Point, Cicero, Agate };

struct UnitRow {
    Fixed division;  // points
    Fixed labelStep;
    std::int16_t zoomedTicks;
    std::int16_t candidates[5];
    std::int16_t labelDigits;
    UnitFactor factor;
};

constexpr Fixed kCentimetre = 1857713;
constexpr Fixed kSixCiceros = 5074010;
constexpr Fixed kQuarterMillimetreDivision = 4644283;

const UnitRow* RowOfUnit(std::uint8_t code) {
    static const UnitRow inches{IntToFixed(72), IntToFixed(1), 16, {16, 8, 4, 2, 1}, 2, UnitFactor::None};
    static const UnitRow millimetres{kCentimetre, IntToFixed(10), 10, {20, 10, 5, 2, 1}, 4, UnitFactor::None};
    static const UnitRow picas{IntToFixed(72), IntToFixed(6), 12, {24, 12, 6, 3, 1}, 3, UnitFactor::Point};
    static const UnitRow points{IntToFixed(72), IntToFixed(72), 24, {24, 12, 6, 2, 1}, 4, UnitFactor::Point};
    static const UnitRow decimalInches{IntToFixed(72), IntToFixed(1), 10, {20, 10, 5, 2, 1}, 2, UnitFactor::None};
    static const UnitRow ciceros{kSixCiceros, IntToFixed(6), 12, {24, 12, 6, 3, 1}, 3, UnitFactor::Cicero};
    static const UnitRow centimetres{kCentimetre, IntToFixed(1), 10, {20, 10, 5, 2, 1}, 3, UnitFactor::None};
    static const UnitRow quarterMillimetres{kQuarterMillimetreDivision, IntToFixed(100), 10, {20, 10, 5, 2, 1}, 4,
                                            UnitFactor::None};
    static const UnitRow agates{IntToFixed(72), IntToFixed(14), 28, {28, 14, 7, 4, 1}, 3, UnitFactor::Agate};
    switch (code) {
        case kUnitMillimetres: return &millimetres;
        case kUnitPicas: return &picas;
        case kUnitPoints: return &points;
        case kUnitInchesDecimal: return &decimalInches;
        case kUnitCiceros: return &ciceros;
        case kUnitCentimetres: return &centimetres;
        case kUnitQuarterMillimetres: return &quarterMillimetres;
        case kUnitAgates: return &agates;
        default: return &inches;
    }
}

// The unit factors live in parts of the settings record that the record
// leaves unnamed: points-per-inch at 88, ciceros-per-centimetre at 92, and
// the unit factor of measurement formatting at 304, which agates follow.
Fixed SettingsFixedAt(const DocumentSettings& settings, std::size_t offset) {
    Fixed value;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&settings) + offset, sizeof value);
    return value > 0 ? value : kFixedOne;
}

Fixed FactorOf(UnitFactor factor) {
    if (!CurrentDocument || factor == UnitFactor::None) return kFixedOne;
    const DocumentSettings& s = CurrentDocument->settings;
    switch (factor) {
        case UnitFactor::Point: return SettingsFixedAt(s, 88);
        case UnitFactor::Cicero: return SettingsFixedAt(s, 92);
        default: return SettingsFixedAt(s, 304);
    }
}

std::int16_t Metric() { return std::max<std::int16_t>(GetRulerWidth(), 2); }

// Positions along a ruler are summed in 64 bits: far zero points at high
// scales reach past what a 16.16 value holds.
std::int32_t Round(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>((value + 0x8000) >> 16, -1000000, 1000000));
}

void UseRulerFont() {
    // Looked for once: without the family the port's own fallback serves.
    static bool searched = false;
    if (RulerFontNumber == 0 && !searched) {
        searched = true;
        std::int16_t number = 0;
        FindFontNumberByName("Arial", &number);
        if (number == 0) number = AddFontFamilyByName("Arial");
        RulerFontNumber = static_cast<std::uint16_t>(number);
    }
    GraphicsPort* port = CurrentPort();
    port->textFont = RulerFontNumber;
    port->textFace = 0;
    port->textSize = static_cast<std::uint16_t>(9 * Metric() / 15);
}

// The label of a division: its whole part without a sign, ".5" for a half.
void FormatLabel(std::int64_t label, char* out, std::size_t size) {
    const std::int64_t magnitude = std::llabs(label);
    const bool half = (magnitude & 0xFFFF) != 0;
    std::snprintf(out, size, half ? "%lld.5" : "%lld", static_cast<long long>(magnitude >> 16));
}

// Where the segments' clips are written down while a strip's drawing is recorded.
std::vector<std::int32_t>* ClipRecord = nullptr;

// Clips to rect within the present clip; false (and nothing changed) when
// nothing of rect is drawable. The previous clip goes to saved.
bool ClipToSegment(const ShortRect& rect, sys::DrawObject saved, sys::DrawRect* box) {
    GetClipRegion(saved);
    sys::DrawObject clip = sys::NewRectRegion(ToDrawRect(rect));
    sys::CombineRegions(clip, clip, saved, sys::kCombineAnd);
    const bool empty = IsRegionEmpty(clip);
    if (!empty) {
        SetClipRegion(clip);
        sys::GetRegionBounds(clip, box);
    }
    if (ClipRecord) {
        ClipRecord->push_back(empty ? -1 : 4);
        if (!empty) ClipRecord->insert(ClipRecord->end(), {box->left, box->top, box->right, box->bottom});
    }
    sys::DeleteDrawingObject(clip);
    return !empty;
}

struct SavedText {
    std::uint16_t font, face, size;
};

SavedText SaveText() {
    const GraphicsPort* port = CurrentPort();
    return {port->textFont, port->textFace, port->textSize};
}

void RestoreText(const SavedText& saved) {
    GraphicsPort* port = CurrentPort();
    port->textFont = saved.font;
    port->textFace = saved.face;
    port->textSize = saved.size;
}

}  // namespace

void ComputeRulerScale(std::int16_t ruler, Fixed viewScale, RulerScale* out) {
    std::uint8_t code = ProgramRulerUnit;
    if (ruler != kProgramUnitRuler && CurrentDocument)
        code = CurrentDocument->settings.measures[ruler == kVerticalRuler ? 1 : 0];
    // Units without a row of their own borrow one.
    if (code == 2) code = ruler == kVerticalRuler ? kUnitInches : kUnitPicas;
    if (code == 8) code = ruler == kVerticalRuler ? kUnitPicas : kUnitInchesDecimal;
    const UnitRow& row = *RowOfUnit(code);
    Fixed division = FixedMultiply(row.division, viewScale);
    Fixed labelStep = row.labelStep;
    if (row.factor != UnitFactor::None) division = FixedMultiply(division, FactorOf(row.factor));
    std::int16_t count;
    const Fixed zoomed = row.factor == UnitFactor::Agate ? IntToFixed(5) / 2 : IntToFixed(2);
    if (viewScale >= zoomed) {
        division /= 2;
        labelStep /= 2;
        count = row.zoomedTicks;
    } else {
        const std::int16_t m = Metric();
        const std::int32_t room = (9 * m / 15) * row.labelDigits + 8;
        // Divisions widen until their labels fit.
        while ((division >> 16) < room && division < IntToFixed(16000)) {
            division *= 2;
            labelStep *= 2;
        }
        count = row.candidates[4];
        for (std::int16_t c : row.candidates)
            if (3 * c < (division >> 16)) {
                count = c;
                break;
            }
    }
    if (count == 0) {
        count = 10;
        out->tickPattern = kTicksNone;
    } else {
        out->tickPattern = TickPattern(count);
    }
    out->division = division;
    out->labelStep = labelStep;
    out->tickCount = count;
    out->tickSpacing = division / count;
}

namespace {

// A horizontal ruler's label ends at its division, on the line 8m/15 down.
void DrawLabelBefore(const char* digits, std::int32_t h, const ShortRect& rect, std::int16_t m) {
    MovePenTo(static_cast<std::int16_t>(h - MeasureStringWidth(digits)), static_cast<std::int16_t>(rect.top + 8 * m / 15));
    DrawCString(digits);
}

// A vertical ruler's label stands upward from its division, one character a
// line; a point takes half a line.
void DrawLabelAbove(const char* digits, std::int32_t v, const ShortRect& rect, std::int16_t m) {
    const std::int16_t step = static_cast<std::int16_t>(9 * m / 15);
    std::int32_t line = v - m / 15;
    for (int i = static_cast<int>(std::strlen(digits)) - 1; i >= 0 && line > rect.top; i--) {
        const bool dot = digits[i] == '.';
        MovePenTo(static_cast<std::int16_t>(rect.left + 2 * m / 15 + (dot ? 1 : 0)), static_cast<std::int16_t>(line - (dot ? 1 : 0)));
        DrawCharacter(digits[i]);
        line -= dot ? (step + 1) / 2 : step;
    }
}

// One segment of either ruler: from the division before the segment's start
// to 36 pixels past the clip, each division's label and ticks.
void DrawRulerTicks(const RulerScale& scale, const ShortRect& rect, std::int16_t origin, Fixed start, bool vertical) {
    if (!CurrentPort() || scale.division <= 0) return;
    const SavedText text = SaveText();
    UseRulerFont();
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawRect clip{};
    const bool drawable = ClipToSegment(rect, saved, &clip);
    if (drawable && ClipRecord) {
        // Recording: what the segment would draw follows from these alone.
        const GraphicsPort& port = *CurrentPort();
        ClipRecord->insert(ClipRecord->end(),
                           {vertical ? 1 : 0, rect.left, rect.top, rect.right, rect.bottom, origin, start, scale.division, scale.labelStep, scale.tickCount,
                            scale.tickSpacing, Metric(), port.textFont, port.textFace, port.textSize, port.textMode,
                            port.foreColor.red, port.foreColor.green, port.foreColor.blue, port.penSize.h, port.penMode});
        for (std::int16_t k = 0; k < scale.tickCount; k++) ClipRecord->push_back(scale.tickPattern[k]);
        SetClipRegion(saved);
    } else if (drawable) {
        const std::int16_t m = Metric();
        const std::int32_t first = vertical ? rect.top : rect.left;
        const std::int32_t last = vertical ? clip.bottom : clip.right;
        std::int64_t label = 0, p = start;
        while (first <= Round(p) + origin) {
            p -= scale.division;
            label -= scale.labelStep;
        }
        const std::int32_t divisionPixels = scale.division >> 16;
        for (std::int32_t at = Round(p) + origin; at < last + 36; at = Round(p) + origin) {
            if (at >= first - divisionPixels - 1) {
                char digits[16];
                FormatLabel(label, digits, sizeof digits);
                if (vertical) DrawLabelAbove(digits, at, rect, m);
                else DrawLabelBefore(digits, at, rect, m);
            }
            for (std::int16_t k = 0; k < scale.tickCount; k++) {
                const std::int32_t tick = Round(p + std::int64_t(k) * scale.tickSpacing) + origin;
                if (tick > last) break;
                const auto t = static_cast<std::int16_t>(tick);
                const auto from = static_cast<std::int16_t>(scale.tickPattern[k] * m / 15), to = static_cast<std::int16_t>(m - 2);
                if (vertical) {
                    MovePenTo(static_cast<std::int16_t>(rect.left + from), t);
                    DrawLineTo(static_cast<std::int16_t>(rect.left + to), t);
                } else {
                    MovePenTo(t, static_cast<std::int16_t>(rect.top + from));
                    DrawLineTo(t, static_cast<std::int16_t>(rect.top + to));
                }
            }
            p += scale.division;
            label += scale.labelStep;
        }
        SetClipRegion(saved);
    }
    sys::DeleteDrawingObject(saved);
    RestoreText(text);
}

}  // namespace

void DrawHorizontalRulerTicks(const RulerScale& scale, const ShortRect& rect, std::int16_t origin, Fixed start) {
    DrawRulerTicks(scale, rect, origin, start, false);
}

void DrawVerticalRulerTicks(const RulerScale& scale, const ShortRect& rect, std::int16_t origin, Fixed start) {
    DrawRulerTicks(scale, rect, origin, start, true);
}

void DrawRulers() {
    GraphicsPort* port = CurrentPort();
    if (!port || !CurrentDocument) return;
    DocumentRecord& document = *CurrentDocument;
    const DocumentSettings& s = document.settings;
    const std::int16_t m = Metric();
    const std::int16_t left = port->portRect.left, top = port->portRect.top;
    ShortRect view;
    GetDocViewRect(&view);
    PenState pen;
    GetPenState(&pen);
    const RGBColor fore = port->foreColor;
    SetForeColorRGB(RGBColor{0, 0, 0});

    // The corner box and the rulers' inner edges.
    ResetPen();
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    const std::int16_t inner = static_cast<std::int16_t>(9 * m / 15);
    MovePenTo(static_cast<std::int16_t>(left + inner), top);
    DrawLineBy(0, static_cast<std::int16_t>(m - 2));
    MovePenTo(left, static_cast<std::int16_t>(top + inner));
    DrawLineBy(static_cast<std::int16_t>(m - 2), 0);
    ResetPen();
    MovePenTo(static_cast<std::int16_t>(left + m - 1), top);
    DrawLineTo(static_cast<std::int16_t>(left + m - 1), view.bottom);
    MovePenTo(left, static_cast<std::int16_t>(top + m - 1));
    DrawLineTo(view.right, static_cast<std::int16_t>(top + m - 1));

    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    const Fixed viewScale = s.viewScale > 0 ? s.viewScale : kFixedOne;
    const bool acrossSpread = (s.displayFlags & kViewSpreadRulers) != 0;
    // The rulers measure the first spread, in master view the master shown.
    ItemRecord* firstSpread =
        document.masterView ? GetSpreadListEntry(document.shownMasterPage - 1) : GetSpreadByIndex(1);
    FixedRect spreadBounds{};
    if (firstSpread) GetItemBounds(firstSpread, &spreadBounds, true, 0);

    // Horizontal ruler.
    const ShortRect hStrip{static_cast<std::int16_t>(left + m), top, view.right, static_cast<std::int16_t>(top + m - 1)};
    if (IsShortRectInRegion(hStrip, clip)) {
        RulerScale scale;
        ComputeRulerScale(kHorizontalRuler, viewScale, &scale);
        const std::int16_t x0 = static_cast<std::int16_t>(left + m - document.scrollH + 1);
        if (acrossSpread) {
            ShortRect segment = hStrip;
            segment.left = std::max<std::int16_t>(segment.left, x0);
            DrawHorizontalRulerTicks(scale, segment, x0, FixedMultiply(s.zeroPoint[1], viewScale));
        } else {
            const Fixed firstColumn = s.pageOffset[0], pageWidth = s.pageSize[0];
            std::int32_t segments = 1;
            if (pageWidth > 0) {
                const Fixed width = spreadBounds.right - spreadBounds.left - 2 * firstColumn;
                segments = std::max<std::int32_t>(1, FixedRoundToInt(FixedDivide(width, pageWidth)) + 1);
            }
            ShortRect spreadPixels;
            GetFirstSpreadScreenRect(&spreadPixels);
            const std::int32_t spreadRight = x0 + spreadPixels.right - 1;
            auto segmentStart = [&](std::int32_t i) -> std::int32_t {
                return i == 0 ? x0 : x0 + MapFixedToView(firstColumn + i * pageWidth);
            };
            for (std::int32_t i = 0; i < segments; i++) {
                const std::int32_t from = segmentStart(i);
                const std::int32_t to = i + 1 < segments ? segmentStart(i + 1) : spreadRight;
                const ShortRect segment{static_cast<std::int16_t>(std::clamp<std::int32_t>(from, hStrip.left, hStrip.right)), top,
                                        static_cast<std::int16_t>(std::clamp<std::int32_t>(to, hStrip.left, hStrip.right)),
                                        hStrip.bottom};
                if (segment.right <= segment.left) continue;
                MovePenTo(static_cast<std::int16_t>(segment.right - 1), top);
                DrawLineBy(0, static_cast<std::int16_t>(m - 2));
                const Fixed zero = firstColumn + i * pageWidth + s.pageZeroPoint[1];
                DrawHorizontalRulerTicks(scale, segment, x0, FixedMultiply(zero, viewScale));
            }
        }
    }

    // Vertical ruler: one segment per spread row in view.
    const ShortRect vStrip{left, static_cast<std::int16_t>(top + m), static_cast<std::int16_t>(left + m - 1), view.bottom};
    if (IsShortRectInRegion(vStrip, clip)) {
        RulerScale scale;
        ComputeRulerScale(kVerticalRuler, viewScale, &scale);
        std::int32_t rowHeight = GetDocumentViewState(CurrentDocument).spreadRowHeight;
        if (rowHeight <= 0) {
            ShortRect spreadPixels;
            GetFirstSpreadScreenRect(&spreadPixels);
            rowHeight = spreadPixels.bottom - spreadPixels.top + 1;
        }
        rowHeight = std::max<std::int32_t>(rowHeight, 1);
        const std::int32_t position = std::max<std::int32_t>(document.scrollV, 0);
        const std::int32_t first = position >= rowHeight ? position / rowHeight : 0;
        const std::int32_t remainder = position - first * rowHeight;
        const std::int32_t rows = document.masterView ? 1 : CountViewSpreads();
        const Fixed zero = acrossSpread ? s.zeroPoint[0] : s.pageOffset[1] + s.pageZeroPoint[0];
        for (std::int32_t j = 0; j < rows - first; j++) {
            const std::int32_t t = top + m + rowHeight * j - remainder + 1;
            for (const std::int32_t at : {t - 2, t + rowHeight - 2})
                if (at >= top + m && at < vStrip.bottom) {
                    MovePenTo(left, static_cast<std::int16_t>(at));
                    DrawLineBy(static_cast<std::int16_t>(m - 2), 0);
                }
            const std::int32_t from = j == 0 ? top + m : std::max<std::int32_t>(t, top + m);
            const std::int32_t to = std::min<std::int32_t>(t + rowHeight - 1, vStrip.bottom + 36);
            if (from > to) break;
            const ShortRect segment{left, static_cast<std::int16_t>(from), vStrip.right,
                                    static_cast<std::int16_t>(std::min<std::int32_t>(to, 32767))};
            DrawVerticalRulerTicks(scale, segment, static_cast<std::int16_t>(t), FixedMultiply(zero, viewScale));
        }
    }
    sys::DeleteDrawingObject(clip);
    SetForeColorRGB(fore);
    SetPenState(&pen);
}

void SetRulerClipRecord(std::vector<std::int32_t>* record) { ClipRecord = record; }

void InvalidateRuler(bool horizontal) {
    const GraphicsPort* port = CurrentPort();
    if (!port || !port->window) return;
    const std::int16_t m = GetRulerWidth();
    const sys::Rect client = sys::GetClientRect(port->window);
    sys::Rect strip;
    if (horizontal)
        strip = {m, 0, client.right - sys::GetSystemMetric(sys::kMetricVScrollWidth), m - 1};
    else
        strip = {0, m, m - 1, client.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight)};
    sys::InvalidateWindowRect(port->window, &strip, true);
}

void SetupTabRulerDivisions(std::int16_t mode, Fixed scale, std::uint8_t unit, TabRulerTicks* out) {
    if (!out) return;
    if (mode == kProgramUnitRuler) ProgramRulerUnit = unit;
    RulerScale ruler{};
    ComputeRulerScale(mode, scale, &ruler);
    out->division = ruler.division;
    out->tickSpacing = ruler.tickSpacing;
    out->labelStep = ruler.labelStep;
    out->pattern.assign(ruler.tickPattern, ruler.tickPattern + std::max<std::int16_t>(ruler.tickCount, 0));
}
