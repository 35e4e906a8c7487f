#include "print/postscript_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "model/preference_records.h"
#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/postscript_text_survey.h"
#include "print/print_document.h"
#include "print/print_records.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/font/font.h"
#include "system/print/print.h"
#include "typography/font_names.h"
#include "ui/font_checks.h"

// The PostScript name of a face that the font table does not list.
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

// Where the job keeps its font state in the print settings: the font in
// force (number, face, the two sizes), the count of job fonts, the font
// table handle (512 entries of 8 bytes) and the job font list (pairs of
// number and face).
constexpr std::int32_t kFontInForceOffset = 414;
constexpr std::int32_t kJobFontCountOffset = 426;
constexpr std::int32_t kFontTableOffset = 476;
constexpr std::int32_t kJobFontListOffset = 484;
constexpr std::int32_t kPrinterFlagsOffset = 504;
constexpr std::uint32_t kDriverFontsBit = 0x8;
constexpr std::uint16_t kNoFontTablePreference = 0x10;
constexpr std::int32_t kFontTableSlots = 512;
constexpr std::int16_t kNoPostScriptName = -192;

// The trap amount and ss flag last written, for the whole program.
Fixed gLastTrap = 0;
bool gLastSs = false;
// Whether the last selection wrote anything (a definition, "f" or "Z").
bool gSelected = false;
// The own name of the face in force when the font table does not list it.
std::string gOwnName;
// The fonts the printer holds for this job: those it was sent.
std::vector<std::string> gResidentFonts;

void Word(std::int16_t group, std::int16_t index, std::int16_t flags = kPsLineAfter) {
    WritePsOperator(group, index, flags);
}

std::uint8_t* Settings() { return DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()); }
template <typename T>
T Field(std::int32_t offset, T otherwise = T{}) {
    T value = otherwise;
    if (const std::uint8_t* r = Settings()) std::memcpy(&value, r + offset, sizeof value);
    return value;
}
template <typename T>
void Store(std::int32_t offset, T value) {
    if (std::uint8_t* r = Settings()) std::memcpy(r + offset, &value, sizeof value);
}

struct FontInForce {
    std::int16_t number = -1;
    std::uint16_t face = 0xFFFF;
    Fixed h = -kFixedOne, v = -kFixedOne;
};
FontInForce gFallbackFont;  // while no settings record exists
FontInForce LoadFontInForce() {
    FontInForce f = gFallbackFont;
    if (const std::uint8_t* r = Settings()) {
        std::memcpy(&f.number, r + kFontInForceOffset, 2);
        std::memcpy(&f.face, r + kFontInForceOffset + 2, 2);
        std::memcpy(&f.h, r + kFontInForceOffset + 4, 4);
        std::memcpy(&f.v, r + kFontInForceOffset + 8, 4);
    }
    return f;
}
void StoreFontInForce(const FontInForce& f) {
    gFallbackFont = f;
    if (std::uint8_t* r = Settings()) {
        std::memcpy(r + kFontInForceOffset, &f.number, 2);
        std::memcpy(r + kFontInForceOffset + 2, &f.face, 2);
        std::memcpy(r + kFontInForceOffset + 4, &f.h, 4);
        std::memcpy(r + kFontInForceOffset + 8, &f.v, 4);
    }
}

bool Printing() { return !PsExportingEps(); }
bool DriverFonts() { return Printing() && (Field<std::uint32_t>(kPrinterFlagsOffset) & kDriverFontsBit); }
bool NoFontTable() {
    const ApplicationPreferences* p = GetApplicationPreferences();
    return p && (p->flags224 & kNoFontTablePreference);
}

// The table's entries: font number, style key (-1 ends the used part),
// trap amount.
struct FontTableEntry {
    std::int16_t number;
    std::int16_t styleKey;
    Fixed trap;
};
static_assert(sizeof(FontTableEntry) == 8);
FontTableEntry* PsFontTable() {
    const Handle table = Field<Handle>(kFontTableOffset);
    if (table == kNoHandle || GetHandleSize(table) < kFontTableSlots * std::int32_t(sizeof(FontTableEntry))) return nullptr;
    return DerefHandleAs<FontTableEntry>(table);
}

std::int16_t StyleKey(std::int16_t face) { return std::int16_t((face & 3) + (face & 0x18) / 2); }

// Twice the amount, to two decimals, with its sign.
Fixed DoubledTrap(Fixed amount) {
    const std::int64_t twice = std::int64_t(amount) * 2;
    const std::int64_t magnitude = twice < 0 ? -twice : twice;
    const std::int64_t hundredths = (magnitude * 100 + 0x8000) >> 16;
    const Fixed rounded = Fixed((hundredths * 65536 + 50) / 100);
    return twice < 0 ? -rounded : rounded;
}

// The printer's driver sends the face to the printer, between the
// program's own output: what the stream holds goes out first, and what the
// driver may have changed (line width, grey) is written again afterwards.
void DownloadPsFont(std::int16_t number, const char* family, std::int16_t face, const std::string& name) {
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
        if (sys::PrinterEscape(dc, sys::kEscapeDownloadFace, sizeof one, &one, 0, nullptr) > 0 &&
            GetFontTechnology(std::uint16_t(number)) == kFontTechnologyTrueType) {
            // A driver that sends a face under a name of its own: the
            // PostScript name becomes a copy of it.
            char driverName[256] = {};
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

void AddResidentFont(const std::string& name) {
    if (!IsResidentFont(name)) gResidentFonts.push_back(name);
}

// A printer is sent each face it does not hold; an EPS file only lists what
// it uses. Output gathered in memory is not the job's: the printer sees
// none of it.
void EnsurePsFontResident(std::int16_t number, std::int16_t face, std::int16_t synthesis, const std::string& name,
                          const FontInForce& previous) {
    if (GetPsStreamFlags() & kPsStreamMemoryMode) return;
    if (!Printing()) {
        AddResidentFont(name);
        return;
    }
    char family[kFontFamilyNameSize] = {};
    GetFontNameByNumber(number, family);
    if (!family[0] || !sys::IsFontFamilyInstalled(family)) return;
    // The face the printer is to hold, without the styles the font fakes.
    std::int16_t real = face;
    if (synthesis & 2) real &= ~1;
    if (synthesis & 4) real &= ~2;
    if (DriverFonts()) {
        if (number == previous.number && ((face ^ previous.face) & 3) == 0) return;
        DownloadPsFont(number, family, real, name);
        return;
    }
    if (IsResidentFont(name)) return;
    DownloadPsFont(number, family, real, name);
    AddResidentFont(name);
}

bool SetPsFontNamed(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, bool ss, bool trapInUse,
                    Fixed trapAmount, const char* ownName);

}  // namespace

std::int16_t GetPsFontName(std::int16_t number, std::int16_t style, std::string* name, std::int16_t* synthesis) {
    if (synthesis) *synthesis = 0;
    char family[kFontStyleNameSize] = {}, face[kFontStyleNameSize] = {};
    const std::int16_t used = GetFontStyleFace(number, std::int16_t(style & 3), face, nullptr);
    if (used < 0 || GetFontStyleFace(number, 0, family, nullptr) < 0 || !family[0] || !face[0]) {
        if (name) *name = "Courier";
        return kNoPostScriptName;
    }
    std::string text(face, strnlen(face, sizeof face));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::replace(text.begin(), text.end(), ' ', '-');
    if (name) *name = text;
    if (synthesis) *synthesis = std::int16_t(((style & 1) && !(used & 1) ? 2 : 0) | ((style & 2) && !(used & 2) ? 4 : 0));
    return 0;
}

void ForgetPsFont() {
    StoreFontInForce(FontInForce{});
    gOwnName.clear();
}

bool IsResidentFont(const std::string& name) {
    for (const std::string& resident : gResidentFonts)
        if (resident == name) return true;
    return false;
}
void ForgetResidentPsFonts() { gResidentFonts.clear(); }
const std::vector<std::string>& ResidentPsFonts() { return gResidentFonts; }

void ForgetPsPageFonts() {
    // The page set-up has written "F/ss X".
    gLastSs = false;
    if (FontTableEntry* table = PsFontTable()) {
        const std::int16_t count = std::clamp<std::int16_t>(Field<std::int16_t>(kJobFontCountOffset), 0, kFontTableSlots - 1);
        table[count].styleKey = -1;
    }
}

bool SetPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, bool ss, bool trapInUse,
               Fixed trapAmount) {
    return SetPsFontNamed(fontNumber, face, hSize, vSize, ss, trapInUse, trapAmount, nullptr);
}

bool SelectPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize) {
    gSelected = false;
    SetPsFont(fontNumber, face, hSize, vSize);
    return gSelected;
}

bool PsJobFontsToDefine() {
    if (DriverFonts() || NoFontTable()) return false;
    const Handle list = Field<Handle>(kJobFontListOffset);
    return list != kNoHandle && GetHandleSize(list) >= 4;
}

void DefinePsJobFonts() {
    if (DriverFonts() || NoFontTable()) return;
    const Handle list = Field<Handle>(kJobFontListOffset);
    const std::int32_t count = list == kNoHandle ? 0 : std::max<std::int32_t>(0, GetHandleSize(list)) / 4;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int16_t pair[2];
        std::memcpy(pair, DerefHandleAs<const std::uint8_t>(list) + 4 * i, 4);
        SetPsFont(pair[0], pair[1], kFixedOne, kFixedOne, false, false, 0);
    }
    Store<std::int16_t>(kJobFontCountOffset, std::int16_t(std::min<std::int32_t>(count, kFontTableSlots)));
}

namespace {

// ownName: a face the font table does not list, asked for by its own name.
// It is defined in the first unused slot each time and never recorded.
bool SetPsFontNamed(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, bool ss, bool trapInUse,
                    Fixed trapAmount, const char* ownName) {
    const FontInForce previous = LoadFontInForce();
    if (hSize == 0) hSize = 12 << 16;
    if (vSize == 0) vSize = 12 << 16;
    if (!trapInUse) trapAmount = 0, gLastTrap = 0;
    if (previous.number == -1) gLastTrap = 0;
    const Fixed trap = DoubledTrap(trapAmount);
    if (ss != gLastSs) {
        gLastSs = ss;
        Word(801, ss ? 82 : 83, 0);
        Word(800, 29);
    }
    const bool sameFace = fontNumber == previous.number && std::uint16_t(face) == previous.face && trap == gLastTrap &&
                          gOwnName == (ownName ? ownName : "");
    if (sameFace && hSize == previous.h && vSize == previous.v) return false;
    StoreFontInForce(FontInForce{fontNumber, std::uint16_t(face), hSize, vSize});
    gOwnName = ownName ? ownName : "";
    gSelected = true;
    if (sameFace && (!Printing() || !DriverFonts())) {
        WritePsPoint(hSize, vSize, 2);
        Word(800, 128);  // Z
        return false;
    }

    std::int32_t slot = 1;
    bool define = true;
    FontTableEntry* table = DriverFonts() || NoFontTable() ? nullptr : PsFontTable();
    if (table) {
        const std::int16_t key = StyleKey(face);
        std::int32_t at = 0;
        while (at < kFontTableSlots && table[at].styleKey != -1) {
            if (!ownName && table[at].number == fontNumber && table[at].styleKey == key && table[at].trap == trap) break;
            ++at;
        }
        if (at < kFontTableSlots && table[at].styleKey != -1) {
            slot = at;
            define = false;
        } else {
            // The slots after the job fonts are used again once all are taken.
            slot = at < kFontTableSlots ? at : std::clamp<std::int16_t>(Field<std::int16_t>(kJobFontCountOffset), 0,
                                                                         kFontTableSlots - 1);
            if (!ownName) {
                if (slot != kFontTableSlots - 1) table[slot + 1].styleKey = -1;
                table[slot] = FontTableEntry{fontNumber, key, trap};
            } else if (at == kFontTableSlots) {
                // The slot's font is replaced in the output: the table ends
                // there, so that what stood from it on is defined again.
                table[slot].styleKey = -1;
            }
        }
    }
    if (define) {
        std::string name;
        std::int16_t synthesis = 0;
        bool plainText = false;
        if (ownName) {
            name = PsFontName(ownName, face);
            plainText = true;
        } else {
            if (GetPsFontName(fontNumber, std::int16_t(face & 3), &name, &synthesis) == 0) {
                EnsurePsFontResident(fontNumber, face, synthesis, name, previous);
                char family[kFontFamilyNameSize] = {};
                GetFontNameByNumber(fontNumber, family);
                plainText = family[0] && IsAnsiTextFont(fontNumber, std::int16_t(face & 3), nullptr);
            }
        }
        const bool bracket = Printing() && !DriverFonts();
        if (bracket) Word(800, 62);  // vpbu
        WritePsIntegerPair(slot, face & 0x1B);
        if (plainText) {
            Word(801, 83, kPsSpaceAfter);
        } else {
            WritePsText("[");
            Word(801, 82, kPsSpaceAfter);
        }
        WritePsInteger(synthesis);
        WritePsText(("/|_____W" + name + " ").c_str());
        WritePsFixed(trap, 2);
        Word(800, 34);  // dfnt
        if (bracket) Word(800, 61);  // vpbn
    }
    WritePsInteger(slot);
    WritePsPoint(hSize, vSize, 2);
    Word(800, 33);  // f
    gLastTrap = trap;
    return false;
}

}  // namespace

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
    if (PsSurveyDrawing()) {
        // The survey only learns which fonts the page asks for.
        CollectFontUsage(0, port->textFont, port->textFace, kNoHandle);
        return true;
    }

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
        // Measured in the port's font at its natural width: a narrowed or
        // widened font's scale is applied to the width afterwards. A face the
        // font table does not list is measured in the context's own font.
        const sys::DrawObject current = sys::GetCurrentDrawingObject(dc, sys::kObjectFont);
        if (number != 0)
            SelectFontIntoDC(dc, number, std::int16_t(port->textFace), std::int16_t(port->textSize), kFixedOne);
        sys::DrawSize extent{};
        sys::GetTextExtentOf(dc, text, count, &extent);
        width = extent.cx;
        if (current) sys::SelectDrawingObject(dc, current);
    }
    const Fixed hSize = Fixed(LogicalToDeviceWidth(dc, size)) << 16, vSize = Fixed(LogicalToDeviceHeight(dc, size)) << 16;
    // A face the font table does not list is asked for by its own name.
    if (number != 0) SetPsFont(number, std::int16_t(port->textFace), hSize, vSize);
    else SetPsFontNamed(0, std::int16_t(port->textFace), hSize, vSize, false, false, 0, font.faceName);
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
