#include "print/postscript_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font_names.h"
#include "platform/font_table.h"
#include "platform/transform.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/print_document.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/font/font.h"
#include "system/print/print.h"

namespace {

std::string gFontName;
Fixed gFontH = 0, gFontV = 0;
// The fonts the printer holds for this job: those it was sent.
std::vector<std::string> gResidentFonts;

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}

}  // namespace

std::string PsFontName(const char* family, std::int16_t face) {
    char name[256] = {};
    std::int16_t style = 0;
    if (face & 2) style |= kType1StyleItalic;
    if (face & 1) style |= kType1StyleBold;
    if (family && *family && GetType1PostScriptName(family, style, name) && name[0]) return name;
    // A family the font service does not know goes out under its own name
    // without spaces; the interpreter substitutes what it has.
    std::string own;
    for (const char* p = family; p && *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' || *p == '_') own += *p;
    return own.empty() ? "Helvetica" : own;
}

namespace {

// The printer's driver sends the face to the printer, between the
// program's own output: what the stream holds goes out first, and what the
// driver may have changed (line width, grey) is written again afterwards.
void DownloadPsFont(const char* family, std::int16_t face) {
    const sys::DeviceContext dc = GetPrintDocumentState().printer;
    if (!dc || !family || !*family) return;
    Word(800, 63);  // s2qd
    FinishPsOutput();
    GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
    PsLastGreyLevel() = -2;
    Word(800, 22);  // bu
    FinishPsOutput();
    sys::LogicalFont font;
    font.height = -150;
    font.weight = (face & 1) ? 700 : 400;
    font.italic = (face & 2) ? 1 : 0;
    std::strncpy(font.faceName, family, sizeof font.faceName - 1);
    const sys::DrawObject object = sys::NewFontFromRecord(font);
    const sys::DrawObject previous = object ? sys::SelectDrawingObject(dc, object) : 0;
    if (object && GetPsStreamError() == 0) {
        const std::uint16_t one = 1;
        if (sys::PrinterEscape(dc, sys::kEscapeDownloadFace, sizeof one, &one, 0, nullptr) > 0) {
            // A driver that sends a face under a name of its own: the
            // PostScript name becomes a copy of it.
            char driverName[256] = {};
            const std::string name = PsFontName(family, face);
            if (sys::PrinterEscape(dc, sys::kEscapeGetFaceName, 0, nullptr, sizeof driverName, driverName) > 0 &&
                driverName[0] && name != driverName) {
                WritePsText(("/" + std::string(driverName) + " /" + name + " ").c_str());
                for (std::int16_t i = 1; i <= 3; ++i) Word(806, i);
            }
        }
    }
    if (previous) sys::SelectDrawingObject(dc, previous);
    if (object) sys::DeleteDrawingObject(object);
    FinishPsOutput();
    Word(800, 130);  // bn
    Word(800, 64);   // vps2ps
}

// A printer is sent each face it does not hold once per job; an EPS file
// only lists what it uses.
void EnsurePsFontResident(const char* family, std::int16_t face, const std::string& name) {
    // Output gathered in memory is not the job's: the printer sees none of it.
    if (IsResidentPsFont(name) || (GetPsStreamFlags() & kPsStreamMemoryMode)) return;
    if (!PsExportingEps()) DownloadPsFont(family, face);
    gResidentFonts.push_back(name);
}

bool SelectPsFontName(const std::string& name, Fixed hSize, Fixed vSize) {
    if (name == gFontName && hSize == gFontH && vSize == gFontV) return false;
    gFontName = name, gFontH = hSize, gFontV = vSize;
    WritePsText(("/" + name + " ").c_str());
    WritePsPoint(hSize, vSize, 2);
    WritePsText("Z\r\n");
    return true;
}

}  // namespace

void ForgetPsFont() { gFontName.clear(); }

bool IsResidentPsFont(const std::string& name) {
    for (const std::string& resident : gResidentFonts)
        if (resident == name) return true;
    return false;
}
void ForgetResidentPsFonts() { gResidentFonts.clear(); }
const std::vector<std::string>& ResidentPsFonts() { return gResidentFonts; }

bool SetPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize) {
    char family[256] = {};
    FontNameForId(fontNumber, family);
    std::string name = family;
    // A font that is not installed is named "{number,name}" after what the
    // document stored; an unknown one takes the interpreter's Helvetica.
    if (!name.empty() && name[0] == '{') {
        const std::size_t comma = name.find(','), close = name.rfind('}');
        name = comma == std::string::npos ? "" : name.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1);
        if (name == "unknown") name.clear();
    }
    const std::string psName = PsFontName(name.c_str(), face);
    if (!name.empty() && psName != gFontName && sys::IsFontFamilyInstalled(name)) EnsurePsFontResident(name.c_str(), face, psName);
    return SelectPsFontName(psName, hSize, vSize);
}

bool PsExtTextOutProc(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* rect, const char* text,
                      std::int32_t count, const std::int32_t* advances) {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    const sys::DeviceContext dc = port->dc;
    sys::TextMetrics metrics;
    sys::GetContextTextMetrics(dc, &metrics);
    sys::LogicalFont font;
    const sys::DrawObject fontObject = sys::GetCurrentDrawingObject(dc, sys::kObjectFont);
    if (!fontObject || !sys::GetFontRecord(fontObject, &font)) font = sys::LogicalFont{};
    const std::int32_t size = font.height <= 0 ? -font.height : metrics.height - metrics.internalLeading;
    port->textSize = std::uint16_t(size);
    font.faceName[sizeof font.faceName - 1] = '\0';
    std::int16_t number = 0;
    FindFontNumberByName(font.faceName, &number);
    port->textFont = std::uint16_t(number);
    port->textFace = std::uint16_t((font.italic ? 2 : 0) | (font.weight >= 600 ? 1 : 0) | (font.underline ? 4 : 0));
    port->textMode = 0;
    if (PsSurveyDrawing()) return true;

    // The horizontal scale of a font narrowed or widened by its width.
    const Fixed scale = font.width != 0 && metrics.aveCharWidth != 0 ? FixedRatio(font.width, metrics.aveCharWidth)
                                                                       : 0x10000;
    ShortRect deviceRect{};
    if (rect) {
        sys::DrawPoint corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
        sys::LogicalToDevice(dc, corners, 2);
        deviceRect = ShortRect{std::int16_t(corners[0].x), std::int16_t(corners[0].y), std::int16_t(corners[1].x),
                               std::int16_t(corners[1].y)};
        if (options & sys::kTextOpaque) PsRectProc(kEraseVerb, &deviceRect);
    }
    if (count <= 0 || !text) return true;
    std::int16_t verb = -1;
    if (!BeginPsDrawing(&verb)) return true;
    const std::uint32_t align = sys::GetTextAlign(dc);
    sys::DrawPoint at{h, v};
    if (align & sys::kAlignUpdateCp) at = sys::DrawPoint{port->penLocation.h, port->penLocation.v};
    else sys::LogicalToDevice(dc, &at, 1);
    std::int32_t width = 0;
    if (advances) {
        for (std::int32_t i = 0; i < count; ++i) width += advances[i];
    } else {
        sys::DrawSize extent{};
        sys::GetTextExtentOf(dc, text, count, &extent);
        width = extent.cx;
    }
    const Fixed hSize = Fixed(LogicalToDeviceWidth(dc, size)) << 16, vSize = Fixed(LogicalToDeviceHeight(dc, size)) << 16;
    // A face the font table does not list is asked for by its own name.
    if (number != 0) SetPsFont(number, std::int16_t(port->textFace), hSize, vSize);
    else SelectPsFontName(PsFontName(font.faceName, std::int16_t(port->textFace)), hSize, vSize);
    static constexpr std::uint8_t kSolid[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SetPsPenAndPaint(kPaintVerb, kSolid);
    bool clip = WritePsClipForDrawing();
    if ((options & sys::kTextClipped) && rect) {
        if (!clip) Word(801, 23, kPsSpaceAfter);
        WritePsIntegerPair(deviceRect.top, deviceRect.left);
        WritePsIntegerPair(deviceRect.bottom, deviceRect.right);
        Word(800, 70, kPsSpaceAfter);
        Word(801, 12);
        clip = true;
    }
    WritePsIntegerPair(at.x, at.y);
    Word(801, 14);
    if (font.escapement != 0) {
        sys::DrawSize window{};
        sys::GetWindowExtent(dc, &window);
        const std::int32_t escapement = window.cy < 0 ? font.escapement : -font.escapement;
        TransformRecord turn{};
        MakeRotateTransform(FixedRatio(std::int16_t(escapement), 10), &turn);
        Word(801, 23);
        WritePsPoint(turn.a, turn.b, 4);
        WritePsPoint(turn.c, turn.d, 4);
        WritePsPoint(turn.tx, turn.ty, 4);
        Word(800, 140);
    }
    // From the reference point the alignment names to the baseline's start.
    std::int32_t vertical = 0;
    if ((align & sys::kAlignBaseline) == 0) vertical = metrics.ascent;
    else if ((align & sys::kAlignBaseline) == sys::kAlignBottom) vertical = -metrics.descent;
    const std::int32_t scaledWidth = std::int32_t((std::int64_t(width) * scale) >> 16);
    std::int32_t horizontal = 0;
    if ((align & sys::kAlignCenter) == sys::kAlignCenter) horizontal = scaledWidth / 2;
    else if (align & sys::kAlignRight) horizontal = scaledWidth;
    WritePsIntegerPair(LogicalToDeviceWidth(dc, -horizontal), LogicalToDeviceHeight(dc, vertical));
    Word(801, 77, kPsSpaceAfter);
    if (scale != 0x10000) {
        Word(801, 23);
        WritePsPoint(scale, 0x10000, 4);
        Word(801, 26);
    }
    if ((port->textFace & 4) && width != 0) {
        WritePsInteger(LogicalToDeviceWidth(dc, width));
        WritePsIntegerPair(0, -LogicalToDeviceHeight(dc, size));
        WritePsInteger(port->textFace & 24);
        Word(801, 83, kPsSpaceAfter);
        Word(801, 82, kPsSpaceAfter);
        Word(800, 50, kPsSpaceAfter);
    }
    if (advances) {
        for (std::int32_t i = count - 1; i >= 0; --i) WritePsInteger(LogicalToDeviceWidth(dc, advances[i]));
        WritePsData(text, -count);
        Word(800, 88);
    } else {
        if (count > 1) {
            WritePsInteger(std::int32_t(std::count(text, text + count, ' ')));
            WritePsInteger(count);
            WritePsInteger(LogicalToDeviceWidth(dc, width));
        }
        WritePsData(text, -count);
        if (count == 1) Word(801, 56);
        else Word(800, 21);
    }
    if (scale != 0x10000) Word(801, 24);
    if (font.escapement != 0) Word(801, 24);
    if (clip) Word(801, 75);
    if (align & sys::kAlignUpdateCp)
        port->penLocation.h = std::int16_t(port->penLocation.h + LogicalToDeviceWidth(dc, scaledWidth));
    EndPsDrawing();
    return true;
}
