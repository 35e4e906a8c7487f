#include "print/postscript_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "colour/builtin_models.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/colour_models.h"
#include "colour/value_conversion.h"
#include "platform/pixel_map.h"
#include "print/postscript_bits.h"
#include "print/postscript_metafile.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "print/print_records.h"
#include "system/draw/draw.h"

namespace {

PsDrawingState gState;
bool gSurvey = false;
std::uint32_t gPlateFlags = 0;
bool gConvert = false;
bool gItemColor = false;
bool gErasing = false;  // the outermost call erases: it paints the background colour
const void* gPictureItem = nullptr;
ShortRect gPictureClip{};
// The pattern the call draws with: the port's pen pattern, made solid for
// frames, erases and text, or a hatch's.
std::uint8_t gPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
};

// Settings of the print job the procedures consult.
constexpr std::uint32_t kSettingsColourOutput = 0x1;

bool CompositeColour() {
    std::uint32_t first = 0;
    if (const auto* r = DerefHandleAs<const std::uint8_t>(GetPrintSettingsRecord())) std::memcpy(&first, r, 4);
    return first & kSettingsColourOutput;
}
bool Separating() { return GetPsOutputFlags() & kPsOutputSeparations; }

RGBColor FromColorRef(sys::ColorRef c) {
    return RGBColor{std::uint16_t((c & 0xFF) * 257), std::uint16_t(((c >> 8) & 0xFF) * 257),
                    std::uint16_t(((c >> 16) & 0xFF) * 257)};
}
bool Neutral(const RGBColor& c) { return c.red == c.green && c.green == c.blue; }

bool AllBits(const std::uint8_t* p, std::uint8_t value) {
    return std::all_of(p, p + 8, [value](std::uint8_t b) { return b == value; });
}

void PatternOfPort(const GraphicsPort* port, std::uint8_t out[8]) {
    const PatternRecord* p = port ? PatternRecordOf(port->penPattern) : nullptr;
    std::memcpy(out, p ? p->bits : kSolid, 8);
}

// The colour a raster operation leaves of a pen or brush colour; false
// when the operation draws nothing.
bool ApplyRasterOpToColor(sys::DeviceContext dc, sys::ColorRef* color) {
    switch (sys::GetRop2(dc)) {
        case sys::kRop2Black: *color = 0; return true;
        case sys::kRop2NotCopyPen:
        case sys::kRop2MergeNotPen: *color = ~*color & 0xFFFFFF; return true;
        case sys::kRop2Nop: return false;
        case sys::kRop2White: *color = 0xFFFFFF; return true;
        default: return true;
    }
}

bool GetPsPenColor(sys::DeviceContext dc, sys::LogicalPen* pen) {
    const sys::DrawObject object = sys::GetCurrentDrawingObject(dc, sys::kObjectPen);
    if (!object || !sys::GetPenRecord(object, pen) || pen->style == sys::kPenNull) return false;
    return ApplyRasterOpToColor(dc, &pen->color);
}

struct BrushColors {
    bool hasFore = false, hasBack = false;
    sys::ColorRef fore = 0, back = 0;
    std::uint8_t pattern[8];
};

bool GetPsBrushColors(sys::DeviceContext dc, BrushColors* out) {
    const sys::DrawObject object = sys::GetCurrentDrawingObject(dc, sys::kObjectBrush);
    sys::LogicalBrush brush;
    if (!object || !sys::GetBrushRecord(object, &brush)) return false;
    switch (brush.style) {
        case sys::kBrushSolid:
            out->fore = brush.color;
            out->hasFore = true;
            std::memcpy(out->pattern, kSolid, 8);
            return ApplyRasterOpToColor(dc, &out->fore);
        case sys::kBrushHollow: return false;
        case sys::kBrushHatched:
            out->fore = sys::GetTextColor(dc);
            out->back = sys::GetBackgroundColor(dc);
            out->hasFore = out->hasBack = true;
            std::memcpy(out->pattern, kHatches[brush.hatch < 6 ? brush.hatch : 0], 8);
            return ApplyRasterOpToColor(dc, &out->fore);
        default: {
            // A pattern brush's bitmap is known only while a metafile plays:
            // a one-bit one gives its two colours and its rows, bottom row
            // last; any other keeps the port's colours and pattern.
            std::uint8_t rows[8];
            sys::ColorRef colors[2];
            if ((brush.style == sys::kBrushPattern || brush.style == sys::kBrushDibPattern) &&
                PsMetafileRecordInHand().context && sys::GetBrushOneBitPattern(object, rows, colors)) {
                out->fore = colors[1];
                out->back = colors[0];
                out->hasFore = out->hasBack = true;
                for (int stored = 0; stored < 8; ++stored) out->pattern[7 - stored] = rows[stored];
            }
            sys::ColorRef probe = 0;
            return ApplyRasterOpToColor(dc, &probe);
        }
    }
}

// The port's two colours converted for grey or separated output while a
// picture's content is drawn; a plate's ink is looked up once for both.
void ConvertForOutput(RGBColor* fore, RGBColor* back) {
    if (!Separating()) {
        if (CompositeColour()) return;
        for (RGBColor* c : {fore, back}) {
            const std::uint16_t grey = std::uint16_t((2u * c->red + 5u * c->green + c->blue) / 8u);
            *c = RGBColor{grey, grey, grey};
        }
        return;
    }
    const PsPlateInk ink = LookUpPsPlateInk();
    PsPlateGrey(ink, fore);
    PsPlateGrey(ink, back);
}

ShortPoint ScalePenWidthToDevice(sys::DeviceContext dc, std::int32_t width) {
    return ShortPoint{std::int16_t(LogicalToDeviceWidth(dc, width)), std::int16_t(LogicalToDeviceHeight(dc, width))};
}

// The survey learns only whether the call draws in grey or in colour.
void Survey(std::int16_t verb) {
    GraphicsPort* port = CurrentPort();
    if (!CompositeColour() && !Separating()) {
        gPlateFlags |= kPlateFlagGrey;
        return;
    }
    if (!port) return;
    const sys::DeviceContext dc = port->dc;
    sys::ColorRef colours[2] = {0xFFFFFF, 0xFFFFFF};
    int count = 0;
    if (verb == kFrameVerb) {
        sys::LogicalPen pen;
        colours[count++] = GetPsPenColor(dc, &pen) ? pen.color : 0xFFFFFF;
    } else if (verb == kPaintVerb) {
        BrushColors brush;
        if (GetPsBrushColors(dc, &brush)) {
            if (brush.hasFore) colours[count++] = brush.fore;
            if (brush.hasBack) colours[count++] = brush.back;
        } else {
            colours[count++] = 0xFFFFFF;
        }
    } else if (verb == kEraseVerb) {
        colours[count++] = sys::GetBackgroundColor(dc);
    } else if (verb < 0) {
        colours[count++] = sys::GetTextColor(dc);
    }
    bool neutral = true;
    for (int i = 0; i < count; ++i) {
        const sys::ColorRef c = colours[i];
        neutral = neutral && (c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 16) & 0xFF);
    }
    gPlateFlags |= neutral ? kPlateFlagGrey : kPlateFlagColor;
}

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}

void WritePsHexBytes(const std::uint8_t* bytes, int count) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    WritePsText(text.c_str());
}

int CountBits(const std::uint8_t* p, bool set) {
    int n = 0;
    for (int i = 0; i < 8; ++i) n += __builtin_popcount(p[i]);
    return set ? n : 64 - n;
}

void WritePsComponentPattern(const std::uint8_t* pattern, std::uint16_t fore, std::uint16_t back) {
    static constexpr std::uint8_t kChecker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    std::uint8_t bits[8];
    if (fore > 0x8000 && back > 0x8000) {
        std::memcpy(bits, kChecker, 8);
    } else if (fore < 0x8000 && back < 0x8000) {
        std::memset(bits, 0, 8);
    } else {
        for (int i = 0; i < 8; ++i) bits[i] = back > 0x8000 ? std::uint8_t(~pattern[i]) : pattern[i];
    }
    const int count = fore > 0x8000 && back > 0x8000 ? 32 : CountBits(bits, true);
    WritePsFixed(Fixed(count * 65536 / 64), 4);
    Word(802, 7, 0);
    WritePsHexBytes(bits, 8);
    Word(802, 8, kPsSpaceAfter);
}

// The grey level of a plain paint, or -1 for a pattern kept as a screen
// (inverted into `keep` when the foreground is the lighter colour).
std::int32_t GreyLevelOf(const std::uint8_t* pattern, const RGBColor& f, const RGBColor& b, std::uint8_t keep[8]) {
    std::memcpy(keep, pattern, 8);
    const auto level = [](std::uint16_t red) { return std::int32_t((std::uint32_t(red) + 512) * 64 / 65535); };
    if (AllBits(pattern, 0)) return level(b.red);
    if (AllBits(pattern, 0xFF)) return level(f.red);
    if ((f.red <= 0x8000 || b.red <= 0x8000) && (f.red >= 0x8000 || b.red >= 0x8000)) {
        if (f.red > 0x8000)
            for (int i = 0; i < 8; ++i) keep[i] = std::uint8_t(~keep[i]);
        return -1;
    }
    return level(f.red);
}

void WriteGreyPaint(const std::uint8_t* pattern, const RGBColor& f, const RGBColor& b) {
    std::uint8_t keep[8];
    const std::int32_t level = GreyLevelOf(pattern, f, b, keep);
    if (level >= 0) {
        if (level != PsLastGreyLevel()) {
            InvalidatePsColorCache();
            PsLastGreyLevel() = std::int16_t(level);
            WritePsInteger(level);
            Word(800, gState.plainColor ? 1 : 2);
            gState.plainColor = true;
        }
        return;
    }
    if (!gState.plainColor && std::memcmp(keep, gState.lastPattern, 8) == 0 && PsLastGreyLevel() == -1) return;
    WritePsPatternScreen(keep);
}

void WritePlainColour(const RGBColor& c, std::int16_t level, const RGBColor& last) {
    if (PsLastGreyLevel() == level && c == last) return;
    InvalidatePsColorCache();
    PsLastGreyLevel() = level;
    if (!gState.plainColor) Word(800, 4);
    const std::uint16_t rgb[3] = {c.red, c.green, c.blue};
    WritePsRgbColor(rgb, true);
    gState.plainColor = true;
}

void WriteColourPaint(const std::uint8_t* pattern, const RGBColor& f, const RGBColor& b) {
    if (AllBits(pattern, 0)) {
        WritePlainColour(b, 64, gState.lastBack);
    } else if (AllBits(pattern, 0xFF)) {
        WritePlainColour(f, 0, gState.lastFore);
    } else if (Neutral(f) && Neutral(b)) {
        WriteGreyPaint(pattern, f, b);
    } else if (PsLastGreyLevel() != -1 || std::memcmp(pattern, gState.lastPattern, 8) != 0 || !(f == gState.lastFore) ||
               !(b == gState.lastBack)) {
        InvalidatePsColorCache();
        Word(800, 121);
        const auto inks = [](const RGBColor& c, std::uint16_t out[4]) {
            const std::int32_t cy = 65535 - c.red, ma = 65535 - c.green, ye = 65535 - c.blue;
            const std::int32_t k = std::min({cy, ma, ye});
            out[0] = std::uint16_t(cy - k), out[1] = std::uint16_t(ma - k), out[2] = std::uint16_t(ye - k);
            out[3] = std::uint16_t(k);
        };
        std::uint16_t fi[4], bi[4];
        inks(f, fi);
        inks(b, bi);
        for (int i = 0; i < 4; ++i) WritePsComponentPattern(pattern, fi[i], bi[i]);
        Word(800, 5);
        Word(801, 13);
        WritePsPatternScreen(pattern);
        Word(801, 16);
        std::memcpy(gState.lastPattern, pattern, 8);
        gState.plainColor = false;
        PsLastGreyLevel() = -1;
    }
    gState.lastFore = f;
    gState.lastBack = b;
}

void WriteFixedRect(const ShortRect& r, std::int16_t verb, const GraphicsPort* port) {
    Fixed left = Fixed(r.left) << 16, top = Fixed(r.top) << 16, right = Fixed(r.right) << 16,
          bottom = Fixed(r.bottom) << 16;
    if (verb == kFrameVerb) {
        const Fixed halfH = Fixed(port->penSize.h) << 15, halfV = Fixed(port->penSize.v) << 15;
        left += halfH, right -= halfH, top += halfV, bottom -= halfV;
    }
    WritePsPoint(top, left, 2);
    WritePsPoint(bottom, right, 2);
}

// Runs a shape's words inside the common frame.
template <typename Shape>
void DrawShape(std::int16_t verb, Shape shape) {
    if (!BeginPsDrawing(&verb)) return;
    if (!gSurvey) {
        SetPsPenAndPaint(verb, nullptr);
        const bool clip = WritePsClipForDrawing();
        shape(verb, CurrentPort());
        if (clip) Word(801, 75);
    }
    EndPsDrawing();
}

void PsNothingText(std::int16_t, const char*, ShortPoint, ShortPoint) {}
void PsNothingRegion(std::int16_t, sys::DrawObject) {}

PsPlateInk FindPsPlateInk();

}  // namespace

PsPlateInk LookUpPsPlateInk() {
    // The plate's ink in the separation model: the plate's colour as the
    // list's process ink of one of that model's components. A job that
    // remembers its colours' plate inks keeps the last answer for its plate.
    const ColorPrintState& print = GetColorPrintState();
    static struct {
        std::uint32_t generation = 0;
        Handle list = kNoHandle;
        std::int16_t plate = 0;
        bool convertSpots = false;
        PsPlateInk ink{};
    } kept;
    const bool remember = RememberingPlateInks();
    const bool convertSpots = print.printFlags & 0x8000;
    if (remember && kept.generation == PlateInksGeneration() && kept.list == GetCurrentColorList() &&
        kept.plate == print.plate && kept.convertSpots == convertSpots)
        return kept.ink;
    const PsPlateInk ink = FindPsPlateInk();
    if (remember) kept = {PlateInksGeneration(), GetCurrentColorList(), print.plate, convertSpots, ink};
    return ink;
}

namespace {

PsPlateInk FindPsPlateInk() {
    const ColorPrintState& print = GetColorPrintState();
    PsPlateInk ink{};
    ink.model =
        OutputModelForPurpose(kPurposeSeparation | kPurposeProcessDevice | (print.printFlags & 0x8000 ? kPurposeConvertSpots : 0));
    ink.black = SendModelOperation(ink.model, 403, -1, 0);
    ProcessInkInfo info{};
    const ColorId plate = MapProcessColorId(0, static_cast<ColorId>(print.plate));
    ink.component =
        print.plate >= 0 && GetProcessInkInfo(0, plate, &info) && info.model == ink.model ? info.component : -1;
    return ink;
}

}  // namespace

void PsPlateGrey(const PsPlateInk& ink, RGBColor* c) {
    if (Neutral(*c)) {
        if (ink.component < 0 || ink.component != ink.black) *c = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
        return;
    }
    std::uint16_t value = 0;
    if (ink.component >= 0 && ink.component < 8) {
        // A job that remembers its colours keeps each colour's inks: the
        // port's colours repeat from shape to shape and plate to plate.
        static std::unordered_map<std::uint64_t, std::array<std::uint16_t, 8>> kept;
        static std::uint32_t keptGeneration = 0;
        static FourCharCode keptModel = 0;
        const bool remember = RememberingPlateInks();
        if (!remember || keptGeneration != PlateInksGeneration() || keptModel != ink.model) {
            kept.clear();
            keptGeneration = PlateInksGeneration();
            keptModel = ink.model;
        }
        const std::uint64_t key = std::uint64_t{c->red} << 32 | std::uint64_t{c->green} << 16 | c->blue;
        const auto found = remember ? kept.find(key) : kept.end();
        if (found != kept.end()) {
            value = found->second[static_cast<std::size_t>(ink.component)];
        } else {
            const std::uint16_t rgb[3] = {c->red, c->green, c->blue};
            std::array<std::uint16_t, 8> inks{};
            ConvertColorComponents(kModelRgb, rgb, kPurposeDefined, 1, 0, ink.model, kPurposeSeparation, inks.data());
            value = inks[static_cast<std::size_t>(ink.component)];
            if (remember && kept.size() < 4096) kept.emplace(key, inks);
        }
    }
    const std::uint16_t grey = std::uint16_t(65535 - value);
    *c = RGBColor{grey, grey, grey};
}

PsDrawingState& GetPsDrawingState() { return gState; }
std::int16_t& PsLastGreyLevel() { return PsCachedPenState(); }
bool& PsSurveyDrawing() { return gSurvey; }
std::uint32_t& PsPagePlateFlags() { return gPlateFlags; }
bool& PsColorConversion() { return gConvert; }
bool& PsItemColorInForce() { return gItemColor; }
void SetPsPictureClip(const void* item, const ShortRect* clip) {
    gPictureItem = item;
    gPictureClip = clip ? *clip : ShortRect{};
}
const void* PsCurrentPictureItem() { return gPictureItem; }

void ResetPsDrawingState(const GraphicsPort* port) {
    std::memset(gState.lastPattern, 0xFF, 8);
    gState.lastFore = RGBColor{0, 0, 0};
    gState.lastBack = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    PsLastGreyLevel() = 0;
    gState.plainColor = true;
    gState.lastPenSize = port ? port->penSize : ShortPoint{1, 1};
    gState.depth = 0;
    std::memset(gPattern, 0xFF, 8);
    gItemColor = false;
    ForgetPsFont();
}

void ForgetPsDrawingState() {
    PsLastGreyLevel() = -2;  // no level: a grey, colour or pattern is written again
    gState.lastPenSize = ShortPoint{-1, -1};
    gItemColor = false;
    InvalidatePsColorCache();
}

void InstallPsDrawingProcs(DrawingProcs* table) {
    table->text = PsNothingText;
    table->line = PsLineProc;
    table->rect = PsRectProc;
    table->roundRect = PsRoundRectProc;
    table->oval = PsOvalProc;
    table->arc = PsArcProc;
    table->polygon = PsPolygonProc;
    table->region = PsNothingRegion;
    table->bits = PsBitsProc;
    table->extText = PsExtTextOutProc;
    table->metafileRecord = PsMetafileRecordProc;
}

bool PortDrawsPostScript(const GraphicsPort* port) {
    return port && port->drawingProcs && port->drawingProcs->rect == PsRectProc;
}

std::int32_t LogicalToDeviceWidth(sys::DeviceContext dc, std::int32_t value) {
    sys::DrawSize window{}, viewport{};
    if (!sys::GetWindowExtent(dc, &window) || !sys::GetViewportExtent(dc, &viewport) || window.cx == 0) return value;
    return std::int32_t(std::int64_t(value) * viewport.cx / window.cx);
}

std::int32_t LogicalToDeviceHeight(sys::DeviceContext dc, std::int32_t value) {
    sys::DrawSize window{}, viewport{};
    if (!sys::GetWindowExtent(dc, &window) || !sys::GetViewportExtent(dc, &viewport) || window.cy == 0) return value;
    return std::int32_t(std::int64_t(value) * viewport.cy / window.cy);
}

bool BeginPsDrawing(std::int16_t* verb) {
    if (++gState.depth > 1) return true;
    if (gSurvey) {
        Survey(*verb);
        return true;
    }
    GraphicsPort* port = CurrentPort();
    if (!port) {
        gState.depth = 0;
        return false;
    }
    gErasing = *verb == kEraseVerb;
    gState.savedFore = port->foreColor;
    gState.savedBack = port->backColor;
    PatternOfPort(port, gState.savedPattern);
    std::memcpy(gPattern, gState.savedPattern, 8);
    const sys::DeviceContext dc = port->dc;
    if (*verb == kFrameVerb) {
        sys::LogicalPen pen;
        if (!GetPsPenColor(dc, &pen)) {
            EndPsDrawing();
            return false;
        }
        port->penSize = ScalePenWidthToDevice(dc, pen.widthX);
        port->foreColor = FromColorRef(pen.color);
        std::memcpy(gPattern, kSolid, 8);
    } else if (*verb == kPaintVerb) {
        BrushColors brush;
        std::memcpy(brush.pattern, gPattern, 8);
        if (!GetPsBrushColors(dc, &brush)) {
            EndPsDrawing();
            return false;
        }
        if (brush.hasFore) port->foreColor = FromColorRef(brush.fore);
        if (brush.hasBack) port->backColor = FromColorRef(brush.back);
        std::memcpy(gPattern, brush.pattern, 8);
    } else if (*verb == kEraseVerb) {
        *verb = kPaintVerb;
        port->foreColor = FromColorRef(sys::GetBackgroundColor(dc));
        std::memcpy(gPattern, kSolid, 8);
    } else if (*verb < 0) {
        port->foreColor = FromColorRef(sys::GetTextColor(dc));
        std::memcpy(gPattern, kSolid, 8);
    }
    if (gConvert) ConvertForOutput(&port->foreColor, &port->backColor);
    return true;
}

void EndPsDrawing() {
    if (gState.depth > 0) --gState.depth;
    if (gState.depth != 0 || gSurvey) return;
    if (GraphicsPort* port = CurrentPort()) {
        port->foreColor = gState.savedFore;
        port->backColor = gState.savedBack;
    }
}

void SetPsPenAndPaint(std::int16_t verb, const std::uint8_t* pattern) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const ShortPoint size = port->penSize;
    if (verb == kFrameVerb && (size.h != gState.lastPenSize.h || size.v != gState.lastPenSize.v)) {
        gState.lastPenSize = size;
        if ((size.v & size.h) == 0) {
            const auto fixed = [](std::int16_t s) { return s <= 0 ? Fixed(0x4000) : Fixed(s) << 16; };
            WritePsFixed(fixed(size.v), 3);
            WritePsFixed(fixed(size.h), 3);
        } else {
            WritePsInteger(size.v);
            WritePsInteger(size.h);
        }
        Word(800, 3);
    }
    if (verb != kFrameVerb && verb != kPaintVerb && verb != kEraseVerb && verb != kFillVerb) return;
    const std::uint8_t* p = pattern ? pattern : gPattern;
    // A solid paint in an item's colour: the stream already holds it.
    if (gItemColor && !gErasing && AllBits(p, 0xFF)) return;
    if (!CompositeColour() || Separating()) WriteGreyPaint(p, port->foreColor, port->backColor);
    else WriteColourPaint(p, port->foreColor, port->backColor);
}

void WritePsPatternScreen(const std::uint8_t pattern[8]) {
    // The paint the stream holds is no longer the colour WritePsColor wrote.
    InvalidatePsColorCache();
    gState.plainColor = false;
    PsLastGreyLevel() = -1;
    std::memcpy(gState.lastPattern, pattern, 8);
    WritePsInteger(CountBits(pattern, false));
    Word(802, 7, 0);
    WritePsHexBytes(pattern, 8);
    Word(800, 80);
}

bool WritePsClipForDrawing() {
    GraphicsPort* port = CurrentPort();
    if (!gPictureItem || !port) return false;
    const sys::DrawObject region = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawRect box{};
    const bool clipped = sys::GetClipRegion(port->dc, region) == 1 && sys::GetRegionBounds(region, &box) != 0;
    sys::DeleteDrawingObject(region);
    if (!clipped) return false;
    const std::int32_t left = std::max<std::int32_t>(box.left, gPictureClip.left);
    const std::int32_t top = std::max<std::int32_t>(box.top, gPictureClip.top);
    const std::int32_t right = std::min<std::int32_t>(box.right, gPictureClip.right);
    const std::int32_t bottom = std::min<std::int32_t>(box.bottom, gPictureClip.bottom);
    if (left == gPictureClip.left && top == gPictureClip.top && right == gPictureClip.right &&
        bottom == gPictureClip.bottom)
        return false;
    WritePsIntegerPair(top, left);
    WritePsIntegerPair(bottom, right);
    Word(800, 84);
    return true;
}

void PsLineProc(std::uint32_t point) {
    // While a polygon or region is recorded the line is a point of the shape
    // that is painted or framed afterwards: the port's own procedure records
    // it (and, the pen hidden, draws nothing), and nothing is written.
    if (const GraphicsPort* port = CurrentPort();
        port && (port->polygonRecording != kNoHandle || port->regionRecording != kNoHandle)) {
        DefaultLineProc(point);
        return;
    }
    const std::int16_t h = std::int16_t(point & 0xFFFF), v = std::int16_t(point >> 16);
    DrawShape(kFrameVerb, [h, v](std::int16_t, GraphicsPort* port) {
        Word(801, 23);
        Word(801, 49);
        WritePsIntegerPair(h, v);
        WritePsIntegerPair(port->penLocation.h, port->penLocation.v);
        Word(801, 70);
        Word(801, 24);
    });
    if (GraphicsPort* port = CurrentPort()) port->penLocation = ShortPoint{h, v};
}

void PsRectProc(std::int16_t verb, const ShortRect* rect) {
    DrawShape(verb, [rect](std::int16_t v, GraphicsPort* port) {
        WriteFixedRect(*rect, v, port);
        WritePsInteger(v);
        Word(800, 67);
    });
}

void PsOvalProc(std::int16_t verb, const ShortRect* rect) {
    DrawShape(verb, [rect](std::int16_t v, GraphicsPort* port) {
        WriteFixedRect(*rect, v, port);
        WritePsInteger(v);
        Word(800, 66);
    });
}

void PsRoundRectProc(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
    DrawShape(verb, [=](std::int16_t v, GraphicsPort* port) {
        WriteFixedRect(*rect, v, port);
        WritePsPoint((Fixed(ovalHeight) << 16) - (Fixed(port->penSize.v) << 15),
                     (Fixed(ovalWidth) << 16) - (Fixed(port->penSize.h) << 15), 2);
        WritePsInteger(v);
        Word(800, 12);
    });
}

void PsArcProc(std::int16_t verb, const ShortRect* rect, std::int16_t startAngle, std::int16_t arcAngle) {
    DrawShape(verb, [=](std::int16_t v, GraphicsPort* port) {
        WriteFixedRect(*rect, v, port);
        const std::int16_t a1 = std::int16_t((startAngle + 270) % 360);
        const std::int16_t a2 = std::int16_t(a1 + arcAngle);
        WritePsIntegerPair(std::min(a1, a2), std::max(a1, a2));
        WritePsInteger(v);
        Word(800, 13);
    });
}

void PsPolygonProc(std::int16_t verbFlags, Handle polygon) {
    const std::uint16_t flags = std::uint16_t(verbFlags);
    std::int16_t verb = std::int16_t(flags & 0xFF);
    const bool continues = flags & kPsPolygonContinue, more = flags & kPsPolygonMore;
    static bool clip = false;
    if (!continues) {
        if (!BeginPsDrawing(&verb)) return;
        if (!gSurvey) {
            SetPsPenAndPaint(verb, nullptr);
            clip = WritePsClipForDrawing();
            Word(801, 67);
        }
    }
    if (!gSurvey && polygon != kNoHandle) {
        const auto* bytes = DerefHandleAs<const std::uint8_t>(polygon);
        std::int16_t size = 0;
        std::memcpy(&size, bytes, 2);
        const std::int32_t limit = std::min<std::int32_t>(size, GetHandleSize(polygon));
        const std::int32_t points = limit > 10 ? (limit - 10) / 4 : 0;
        for (std::int32_t i = 0; i < points; ++i) {
            std::int16_t hv[2];
            std::memcpy(hv, bytes + 10 + 4 * i, 4);
            WritePsIntegerPair(hv[0], hv[1]);
            Word(801, i == 0 ? 14 : 15);
        }
    }
    if (more) return;
    if (!gSurvey) {
        GraphicsPort* port = CurrentPort();
        if (verb == kPaintVerb && port && sys::GetPolyFillMode(port->dc) == sys::kFillWinding) {
            Word(801, 2, kPsSpaceAfter);
            Word(801, 24, kPsSpaceAfter);
            Word(801, 68);
        } else {
            WritePsInteger(verb);
            Word(800, 15);
        }
        if (clip) Word(801, 75);
        clip = false;
    }
    EndPsDrawing();
}
