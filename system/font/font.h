// Fonts: the installed families (through fontconfig), the faces that serve a
// family in a weight and slant, and what a face holds (through FreeType):
// metrics, character widths, kerning pairs, PostScript names, file paths,
// raw glyph outlines and glyph bitmaps.
//
// Family names that documents and printers expect ("Arial", "Courier",
// "Symbol", "Zapf Dingbats", ...) resolve to the installed equivalents the
// desktop's font configuration names. Text is single-byte Windows code page
// 1252 (symbol fonts use their own encoding); it is converted here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "system/draw/draw.h"

namespace sys {

// Technologies a face reports.
constexpr int kFontTechnologyOther = 0;
constexpr int kFontTechnologyType1 = 1;
constexpr int kFontTechnologyTrueType = 2;

// Character sets.
constexpr uint8_t kCharSetAnsi = 0;
constexpr uint8_t kCharSetDefault = 1;
constexpr uint8_t kCharSetSymbol = 2;

struct FontFamilyEntry {
    std::string name;
    int technology = kFontTechnologyOther;
    bool fixedPitch = false;
    bool symbol = false;
    bool hasBold = false;
    bool hasItalic = false;
    bool hasBoldItalic = false;
};

// Every installed scalable family once, sorted byte-wise by name.
std::vector<FontFamilyEntry> ListFontFamilies();
// Reads the font configuration and the font folders again (fonts were
// installed or removed); family lists made afterwards see the change.
void ReloadInstalledFonts();
// The family of the installed face with that PostScript name; empty when none.
std::string FamilyOfPostScriptName(const std::string& postScriptName);
// True when a family of exactly that name (ignoring case) is installed.
bool IsFontFamilyInstalled(const std::string& family);
// The installed family that serves a requested name (the name itself when
// installed; otherwise the configured substitute). Empty when none.
std::string ResolveFontFamily(const std::string& requested);

struct FontFaceInfo {
    std::string family;          // the installed family
    std::string style;           // "Regular", "Bold Italic", ...
    std::string postScriptName;  // e.g. "LiberationSans-Bold"
    std::string path;            // the font file
    int technology = kFontTechnologyOther;
    bool bold = false;
    bool italic = false;
    bool symbol = false;
    bool fixedPitch = false;
    uint16_t unitsPerEm = 0;
};
// The face that serves (family, bold, italic); false when no family resolves.
bool FindFontFace(const std::string& family, bool bold, bool italic, FontFaceInfo* out);

// Metrics of a face in its own units.
struct FontDesignMetrics {
    uint16_t unitsPerEm = 0;
    int32_t ascent = 0;     // above the baseline (the face's cell ascent)
    int32_t descent = 0;    // below the baseline, positive
    int32_t lineGap = 0;    // external leading
    int32_t averageWidth = 0;
    int32_t maxAdvance = 0;
    int32_t underlinePosition = 0;  // negative below the baseline
    int32_t underlineThickness = 0;
    int32_t strikeoutPosition = 0;
    int32_t strikeoutSize = 0;
    DrawRect box;  // font bounding box, y up
    uint16_t weight = 400;
    bool italic = false;
    bool fixedPitch = false;
    bool symbol = false;
};

// One loaded face. Character codes are code page 1252 bytes (or symbol codes).
class FontFace {
public:
    static std::shared_ptr<FontFace> Open(const FontFaceInfo& info);
    ~FontFace();
    const FontFaceInfo& Info() const { return info_; }
    const FontDesignMetrics& Metrics() const { return metrics_; }
    // Advance of a character in font units; 0 for a character the face lacks.
    int32_t AdvanceUnits(uint8_t ch);
    bool HasChar(uint8_t ch);
    // Kerning pairs between characters 0x20-0xFF, in font units.
    struct KernPair {
        uint8_t first;
        uint8_t second;
        int32_t amount;
    };
    std::vector<KernPair> KerningPairs();
    // The glyph outline at an em of `ppem` pixels with an optional 2 × 2
    // transform (a, b, c, d as 16.16), y up, as contours of points with an
    // on-curve flag and a cubic flag (cubic control points come in pairs).
    struct OutlinePoint {
        int32_t x;  // 16.16 pixels
        int32_t y;
        bool on;
        bool cubic;
    };
    bool Outline(uint8_t ch, double ppem, const int32_t* matrix, std::vector<std::vector<OutlinePoint>>& contours,
                 int32_t* advanceX, int32_t* advanceY);
    // A one-bit rendering of a glyph: rows top-down, `pitch` bytes each, set
    // bits are ink. (left, top) is the top-left pixel relative to the origin,
    // y up. Width scale 1.0 unless the font is horizontally scaled.
    struct GlyphBitmap {
        int32_t width = 0, height = 0, pitch = 0;
        int32_t left = 0, top = 0;
        int32_t advanceX = 0, advanceY = 0;  // 16.16 pixels
        std::vector<uint8_t> bits;
    };
    bool Render(uint8_t ch, double ppem, double widthScale, const int32_t* matrix, GlyphBitmap& out);

private:
    FontFace() = default;
    uint32_t GlyphIndex(uint8_t ch);
    FontFaceInfo info_;
    FontDesignMetrics metrics_;
    void* face_ = nullptr;  // FT_Face
    bool symbolMap_ = false;
};

// Faces are shared and kept open for the run.
std::shared_ptr<FontFace> OpenFontFace(const std::string& family, bool bold, bool italic);

// Unicode of a code page 1252 byte.
char32_t CodePage1252ToUnicode(uint8_t ch);
// The code page 1252 byte of a Unicode character, or 0 when it has none.
uint8_t UnicodeToCodePage1252(char32_t c);

}  // namespace sys
