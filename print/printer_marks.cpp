#include "print/printer_marks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "platform/dates.h"
#include "platform/font_table.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "print/page_output.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/print_records.h"
#include "shell/document_window.h"

namespace {

constexpr std::int32_t kJobFlags = 8;
constexpr std::int32_t kStoredScale = 48;
constexpr std::int32_t kPaperRect = 560;
constexpr std::int32_t kPrinterFlags = 504;
constexpr std::uint32_t kJobSeparations = 1u << 1;
constexpr std::uint32_t kPrinterPostScript = 1u << 4;
constexpr std::int16_t kWhite = 0;
constexpr std::int16_t kRegistration = 8;
constexpr std::int32_t kCallbackLabel = 130;
constexpr std::int16_t kLabelStrings = 500;
constexpr std::int16_t kProcessPlateNames = 547;

template <typename T>
T Field(std::int32_t offset) {
    T value{};
    if (const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(&value, r + offset, sizeof value);
    return value;
}

bool OnPostScript() { return Field<std::uint32_t>(kPrinterFlags) & kPrinterPostScript; }
bool Separating() { return Field<std::uint32_t>(kJobFlags) & kJobSeparations; }
bool OffCenter() { return ((Field<std::uint32_t>(kJobFlags) >> 9) & 3) == 2; }
Fixed StoredScale() {
    const Fixed s = Field<Fixed>(kStoredScale);
    return s ? s : kFixedOne;
}
Fixed ViewScale() {
    return CurrentDocument && CurrentDocument->settings.viewScale ? CurrentDocument->settings.viewScale : kFixedOne;
}
// Points that keep their size on paper, in device units.
std::int32_t ScaledPoints(std::int32_t points) {
    const std::int32_t onPaper = FixedRoundToInt(FixedMultiply(IntToFixed(points), StoredScale()));
    return FixedRoundToInt(FixedMultiply(IntToFixed(onPaper), ViewScale()));
}

ShortRect Inset(ShortRect r, std::int32_t by) {
    return ShortRect{std::int16_t(r.left + by), std::int16_t(r.top + by), std::int16_t(r.right - by),
                     std::int16_t(r.bottom - by)};
}
ShortRect Moved(ShortRect r, std::int32_t h, std::int32_t v) {
    return ShortRect{std::int16_t(r.left + h), std::int16_t(r.top + v), std::int16_t(r.right + h),
                     std::int16_t(r.bottom + v)};
}

std::string WithoutFolder(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}


// The colour bar values of one plate: the byte of its ink in each entry.
std::vector<std::uint8_t> BarValues(std::int16_t id, int entries, int ink) {
    std::vector<std::uint8_t> values(std::size_t(entries), 0);
    const Handle h = LoadResourceByType(MakeFourCharCode("PVAL"), id);
    const std::uint8_t* bytes = DerefHandleAs<const std::uint8_t>(h);
    if (!bytes || ink < 0) return values;
    const std::int32_t size = GetHandleSize(h);
    for (int i = 0; i < entries && i * 4 + ink < size; ++i) values[std::size_t(i)] = bytes[i * 4 + ink];
    return values;
}

void Pair(std::int32_t a, std::int32_t b) { WritePsIntegerPair(a, b); }

}  // namespace

std::string PrintPlateName(std::int16_t plate) {
    const int process = plate == 5 ? 0 : plate == 6 ? 1 : plate == 7 ? 2 : plate == 1 ? 3 : -1;
    if (process >= 0) return GetIndexedString(kProcessPlateNames, std::int16_t(process + 1));
    char name[257] = {};
    if (CurrentDocument) GetColorName(CurrentDocument->colorList, ColorId(plate), 0, sizeof name, name);
    return std::string(name).substr(0, 256);
}

void DrawMarkLine(std::int16_t h, std::int16_t v, std::int16_t dh, std::int16_t dv) {
    if (OnPostScript()) {
        WritePsIntegerPair(dh, dv);
        WritePsIntegerPair(h, v);
        WritePsOperator(801, 17, kPsLineAfter);
        return;
    }
    MovePenTo(h, v);
    DrawLineBy(dh, dv);
}

void DrawRegistrationTarget(std::int16_t h, std::int16_t v, std::int16_t across, std::int16_t down, bool halo) {
    std::int16_t ch = h, cv = v;
    if (halo) --ch, --cv;
    DrawMarkLine(std::int16_t(ch - across / 2), cv, across, 0);
    DrawMarkLine(ch, std::int16_t(cv - down / 2), 0, down);
    std::int16_t a = across, d = down;
    if (halo) a = std::int16_t(a + 6), d = std::int16_t(d + 6);
    const std::int32_t radius = std::max<std::int32_t>(std::min(a, d) / 2 - FixedRoundToInt(FixedMultiply(IntToFixed(4), ViewScale())), 1);
    FrameOval(ShortRect{std::int16_t(h - radius), std::int16_t(v - radius), std::int16_t(h + radius),
                        std::int16_t(v + radius)});
}

std::string PageInfoLabelText(std::int16_t pageNumber, std::int16_t column, std::int16_t row, bool nameTile) {
    std::string text = WithoutFolder(CurrentDocument ? GetDocumentWindowTitle(CurrentDocumentSlot) : std::string());
    char date[300] = {}, time[300] = {};
    const std::uint32_t now = GetCurrentDateSeconds();
    FormatDateString(now, 0, date);
    FormatTimeString(now, false, time);
    text += "  ";
    text += date;
    text += "  ";
    text += time;
    text += "  ";
    text += GetIndexedString(kLabelStrings, 286);
    if (CurrentDocument && CurrentDocument->masterView) {
        // A master page is named, a facing master's page by its side.
        const std::uint16_t master = CurrentDocument->shownMasterPage;
        if (IsFacingMasterSpread(master)) {
            PageLocation at{};
            LocatePage(&at, pageNumber, false);
            text += GetIndexedString(kLabelStrings, at.pageIndex == 0 ? 291 : 292);
        }
        text += GetMasterPageName(master);
    } else {
        text += GetPageNumberText(pageNumber);
    }
    if (nameTile) text += " (" + std::to_string(column + 1) + "," + std::to_string(row + 1) + ")";
    if (Separating()) {
        text += "    ";
        text += GetIndexedString(kLabelStrings, 298);
        text += PrintPlateName(CurrentPrintPlate());
        text += GetIndexedString(kLabelStrings, 299);
    }
    return text;
}

void PageInfoLabel(const PrintPageGeometry* g, std::int16_t pageNumber, std::int16_t column, std::int16_t row,
                   bool nameTile) {
    char text[1024] = {};
    std::snprintf(text, sizeof text, "%s", PageInfoLabelText(pageNumber, column, row, nameTile).c_str());
    if (IsCallbackSubscribed(kCallbackLabel)) {
        struct {
            std::uint32_t header[2];
            char* text;
        } record{{0, 0}, text};
        DispatchModuleCallback(kTargetEveryone, kCallbackLabel, &record);
        text[sizeof text - 1] = '\0';
    }
    const std::int32_t length = std::int32_t(std::strlen(text));
    if (length == 0) return;
    const std::int32_t sizePoints = FixedRoundToInt(FixedMultiply(IntToFixed(8), StoredScale()));
    const std::int16_t size = std::int16_t(FixedRoundToInt(FixedMultiply(IntToFixed(sizePoints), ViewScale())));
    const bool postScript = OnPostScript();
    std::int16_t font = 0;
    FindFontNumberByName("Courier", &font);
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    std::int32_t width = 0;
    if (postScript) {
        SetPsFont(font, 0, IntToFixed(size), IntToFixed(size));
        width = length * size * 3 / 5;  // Courier's advance is 0.6 of its size
    } else if (GraphicsPort* port = CurrentPort()) {
        port->textFont = std::uint16_t(font);
        port->textFace = 0;
        port->textSize = std::uint16_t(size);
        width = MeasureStringWidth(text);
    }
    const std::int32_t three = ScaledPoints(3), two = ScaledPoints(2);
    const ShortRect box = Moved(ShortRect{0, 0, std::int16_t(width), size}, g->markZone + three,
                                g->mark12 - size - three);
    const ShortRect backing = Inset(box, -two);
    if (postScript) {
        WritePsColor(kWhite, kFixedOne);
        WritePsRect(1, IntToFixed(backing.top), IntToFixed(backing.left), IntToFixed(backing.bottom),
                    IntToFixed(backing.right));
        WritePsColor(kRegistration, kFixedOne);
        WritePsIntegerPair(box.left, box.bottom);
        WritePsOperator(801, 14, kPsSpaceAfter);
        WritePsData(text, -length);
        WritePsOperator(801, 30, kPsSpaceBefore | kPsLineAfter);
    } else {
        EraseShortRect(backing);
        MovePenTo(box.left, box.bottom);
        DrawCString(text);
    }
    SetPenState(&pen);
}

void DrawPrinterMarks(const PrintPageGeometry* g, std::int16_t dh, std::int16_t dv) {
    const std::int32_t L = g->markLength;
    const ShortRect O = Moved(g->outerMarkRect, dh, dv), I = Moved(g->innerMarkRect, dh, dv);
    const ShortRect T = Inset(O, L / 2);
    const std::int32_t offCenter = OffCenter() ? g->mark18 : 0;
    const Fixed s = StoredScale();
    if (OnPostScript()) {
        WritePsColor(kRegistration, kFixedOne);
        WritePsOperator(800, 123, kPsSpaceAfter);
        WritePsFixed(s, 4);
        Pair(I.top, I.left), Pair(I.bottom, I.right), Pair(O.top, O.left), Pair(O.bottom, O.right);
        WritePsInteger(L);
        WritePsOperator(800, 124, kPsLineAfter);
        WritePsFixed(s, 4);
        Pair(T.top, T.left), Pair(T.bottom, T.right);
        Pair(L, offCenter);
        WritePsOperator(800, 125, kPsLineAfter);
        if (!Separating()) {
            WritePsOperator(801, 11, kPsLineAfter);
            return;
        }
        const std::int16_t plate = CurrentPrintPlate();
        const int ink = plate == 1 ? 3 : plate == 5 ? 0 : plate == 6 ? 1 : plate == 7 ? 2 : -1;
        const auto div = [s](std::int32_t v) { return std::int32_t(FixedDivide(IntToFixed(v), s) >> 16); };
        const ShortRect Is{std::int16_t(div(I.left)), std::int16_t(div(I.top)), std::int16_t(div(I.right)),
                           std::int16_t(div(I.bottom))};
        const ShortRect Ts{std::int16_t(div(T.left)), std::int16_t(div(T.top)), std::int16_t(div(T.right)),
                           std::int16_t(div(T.bottom))};
        const std::int32_t Lp = div(L), op = OffCenter() ? div(g->mark18) : 0;
        const std::int32_t M = Ts.top + (Ts.bottom - Ts.top) / 2 + op;
        const std::int32_t N = Ts.left + (Ts.right - Ts.left) / 2 + op;
        WritePsOperator(802, 13, 0);
        for (std::uint8_t v : BarValues(kPatchValuesId, 12, ink)) WritePsInteger(v);
        WritePsOperator(802, 17, kPsSpaceAfter);
        WritePsFixed(s, 4);
        Pair(Ts.left - 8, Is.top + 1), Pair(M - Lp - 16, Is.bottom - 16), Pair(Ts.right - 8, M + Lp + 1), Pair(op, 16);
        WritePsOperator(800, 138, kPsLineAfter);
        WritePsOperator(802, 13, 0);
        for (std::uint8_t v : BarValues(kGreyValuesId, 10, ink)) WritePsInteger(v);
        WritePsOperator(802, 17, kPsSpaceAfter);
        WritePsFixed(s, 4);
        Pair(Is.left + 1, Ts.bottom - 8), Pair(N - Lp - 16, Is.right - 16), Pair(N + Lp + 1, 16);
        WritePsOperator(800, 139, kPsLineAfter);
        WritePsOperator(801, 11, kPsLineAfter);
        return;
    }
    // Other printers: a white halo first, then the marks in black.
    PenState pen;
    GetPenState(&pen);
    for (int pass = 0; pass < 2; ++pass) {
        ResetPen();
        if (pass == 0) {
            SetForeColorRGB(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
            SetPenSize(8, 8);
        } else {
            SetForeColorRGB(RGBColor{0, 0, 0});
        }
        const std::int16_t l = std::int16_t(L);
        // Two crop lines per corner, on I's edges continued, from O's edge.
        DrawMarkLine(I.left, O.top, 0, l), DrawMarkLine(O.left, I.top, l, 0);
        DrawMarkLine(I.right, O.top, 0, l), DrawMarkLine(O.right, I.top, std::int16_t(-l), 0);
        DrawMarkLine(I.left, O.bottom, 0, std::int16_t(-l)), DrawMarkLine(O.left, I.bottom, l, 0);
        DrawMarkLine(I.right, O.bottom, 0, std::int16_t(-l)), DrawMarkLine(O.right, I.bottom, std::int16_t(-l), 0);
        const std::int16_t midH = std::int16_t((T.left + T.right) / 2), midV = std::int16_t((T.top + T.bottom) / 2);
        const bool halo = pass == 0;
        DrawRegistrationTarget(midH, T.top, std::int16_t(2 * L), l, halo);
        DrawRegistrationTarget(std::int16_t(midH + offCenter), T.bottom, std::int16_t(2 * L), l, halo);
        DrawRegistrationTarget(T.right, midV, l, std::int16_t(2 * L), halo);
        DrawRegistrationTarget(T.left, std::int16_t(midV + offCenter), l, std::int16_t(2 * L), halo);
    }
    SetPenState(&pen);
}

void DrawTileMarks(const PrintPageGeometry* g, std::int16_t column, std::int16_t row) {
    const bool postScript = OnPostScript();
    if (postScript) {
        WritePsColor(kRegistration, kFixedOne);
        WritePsOperator(801, 23, kPsSpaceAfter);
        WritePsFixed(StoredScale() / 4, 4);
        WritePsOperator(801, 36, kPsLineAfter);
    }
    const ShortRect paper = Field<ShortRect>(kPaperRect);
    const std::int16_t PW = std::int16_t(paper.right - paper.left), PH = std::int16_t(paper.bottom - paper.top);
    const std::int16_t M = g->mark12, E = g->mark6;
    const auto line = [](std::int32_t h, std::int32_t v, std::int32_t dh, std::int32_t dv) {
        DrawMarkLine(std::int16_t(h), std::int16_t(v), std::int16_t(dh), std::int16_t(dv));
    };
    line(0, M, M, 0), line(M, 0, 0, M), line(PW, M, -M, 0), line(PW - M, 0, 0, M);
    line(0, PH - M, M, 0), line(M, PH, 0, -M), line(PW, PH - M, -M, 0), line(PW - M, PH, 0, -M);
    if (g->overlapH) {
        if (column > 0) {
            const std::int32_t h = M + g->overlapH;
            line(h, M, E, -E), line(h, PH - M, E, E);
        }
        if (column + 1 < g->columns) {
            const std::int32_t h = PW - M - g->overlapH;
            line(h, M, -E, -E), line(h, PH - M, -E, E);
        }
    }
    if (g->overlapV) {
        if (row > 0) {
            const std::int32_t v = M + g->overlapV;
            line(M, v, -E, E), line(PW - M, v, E, E);
        }
        if (row + 1 < g->rows) {
            const std::int32_t v = PH - M - g->overlapV;
            line(M, v, -E, -E), line(PW - M, v, E, -E);
        }
    }
    if (postScript) WritePsOperator(801, 24, kPsLineAfter);
}
