// Installed families through fontconfig, faces through FreeType.
#include "system/font/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

namespace sys {
namespace {

FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

// The current configuration; ReloadInstalledFonts replaces it.
FcConfig* Config() {
    static const bool initialised = FcInit() == FcTrue;
    (void)initialised;
    return FcConfigGetCurrent();
}

std::string Lower(std::string s) {
    for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

int TechnologyOf(const char* format) {
    if (!format) return kFontTechnologyOther;
    if (!std::strcmp(format, "TrueType")) return kFontTechnologyTrueType;
    if (!std::strcmp(format, "Type 1") || !std::strcmp(format, "CFF")) return kFontTechnologyType1;
    return kFontTechnologyOther;
}

struct FamilyCache {
    bool built = false;
    std::vector<FontFamilyEntry> families;
    std::map<std::string, size_t> byLower;
};

FamilyCache gFamilies;
std::map<std::string, std::shared_ptr<FontFace>> gOpenFaces;  // OpenFontFace's, by family and style

FamilyCache& Families() {
    FamilyCache& cache = gFamilies;
    if (cache.built) return cache;
    cache.built = true;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, FC_SPACING, FC_FILE, nullptr);
    FcFontSet* set = FcFontList(Config(), pat, os);
    std::map<std::string, FontFamilyEntry> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* fam = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &fam) != FcResultMatch || !fam) continue;
        const std::string name = reinterpret_cast<const char*>(fam);
        auto& e = byName[name];
        e.name = name;
        FcChar8* fmt = nullptr;
        FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &fmt);
        const int tech = TechnologyOf(reinterpret_cast<const char*>(fmt));
        if (tech == kFontTechnologyTrueType || e.technology == kFontTechnologyOther) e.technology = tech;
        int spacing = 0;
        if (FcPatternGetInteger(set->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO)
            e.fixedPitch = true;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &slant);
        const bool bold = weight >= FC_WEIGHT_DEMIBOLD, italic = slant != FC_SLANT_ROMAN;
        if (bold && italic) e.hasBoldItalic = true;
        else if (bold) e.hasBold = true;
        else if (italic) e.hasItalic = true;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    for (auto& [name, e] : byName) {
        cache.byLower.emplace(Lower(name), cache.families.size());
        cache.families.push_back(e);
    }
    return cache;
}

bool IsGeneric(const std::string& lower) {
    static const char* kGeneric[] = {"sans-serif", "serif", "monospace", "cursive", "fantasy",
                                     "emoji",      "math",  "system-ui", "sans",    "mono"};
    for (const char* g : kGeneric)
        if (lower == g) return true;
    return false;
}

// The Type 1 file of the same PostScript face as an OpenType file.
std::string FindTypeOneFile(const std::string& otfPath) {
    std::string result;
    FT_Face face = nullptr;
    if (!Library() || FT_New_Face(Library(), otfPath.c_str(), 0, &face) != 0) return result;
    const char* ps = FT_Get_Postscript_Name(face);
    const std::string name = ps ? ps : "";
    FT_Done_Face(face);
    if (name.empty()) return result;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddString(pat, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("Type 1"));
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(Config(), pat, os);
    FcChar8* file = nullptr;
    if (set && set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FILE, 0, &file) == FcResultMatch && file)
        result = reinterpret_cast<const char*>(file);
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return result;
}

}  // namespace

char32_t CodePage1252ToUnicode(uint8_t ch) {
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (ch >= 0x80 && ch < 0xA0) return kHigh[ch - 0x80];
    return ch;
}

uint8_t UnicodeToCodePage1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return uint8_t(c);
    for (int i = 0x80; i < 0xA0; ++i)
        if (CodePage1252ToUnicode(uint8_t(i)) == c && c != 0) return uint8_t(i);
    return 0;
}

std::vector<FontFamilyEntry> ListFontFamilies() { return Families().families; }

void ReloadInstalledFonts() {
    Config();
    FcInitReinitialize();
    gFamilies = FamilyCache{};
    gOpenFaces.clear();
}

std::string FamilyOfPostScriptName(const std::string& postScriptName) {
    if (postScriptName.empty()) return {};
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), pat, os);
    std::string family;
    FcChar8* fam = nullptr;
    if (set && set->nfont > 0 && FcPatternGetString(set->fonts[0], FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        family = reinterpret_cast<const char*>(fam);
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return family;
}

bool IsFontFamilyInstalled(const std::string& family) {
    return !family.empty() && Families().byLower.count(Lower(family)) > 0;
}

std::string ResolveFontFamily(const std::string& requested) {
    if (requested.empty()) return {};
    auto& fam = Families();
    auto it = fam.byLower.find(Lower(requested));
    if (it != fam.byLower.end()) return fam.families[it->second].name;
    // The configured substitutes of the name, up to the generic families.
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(requested.c_str()));
    FcConfigSubstitute(Config(), pat, FcMatchPattern);
    std::string found;
    FcValue v;
    FcValueBinding binding;
    // Only substitutes bound as strongly as the name itself (metric and
    // named equivalents), not the weak fallbacks every name gets.
    for (int i = 1; FcPatternGetWithBinding(pat, FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i) {
        if (v.type != FcTypeString) continue;
        const std::string low = Lower(reinterpret_cast<const char*>(v.u.s));
        if (IsGeneric(low)) break;
        if (binding == FcValueBindingWeak) continue;
        auto f = fam.byLower.find(low);
        if (f != fam.byLower.end()) {
            found = fam.families[f->second].name;
            break;
        }
    }
    FcPatternDestroy(pat);
    return found;
}

bool FindFontFace(const std::string& family, bool bold, bool italic, FontFaceInfo* out) {
    if (!out) return false;
    const std::string resolved = ResolveFontFamily(family);
    if (resolved.empty()) return false;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(resolved.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config(), pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(Config(), pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8 *file = nullptr, *fam = nullptr, *style = nullptr, *fmt = nullptr;
    FcPatternGetString(match, FC_FILE, 0, &file);
    FcPatternGetString(match, FC_FAMILY, 0, &fam);
    FcPatternGetString(match, FC_STYLE, 0, &style);
    FcPatternGetString(match, FC_FONTFORMAT, 0, &fmt);
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = 0;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
    FontFaceInfo info;
    info.family = fam ? reinterpret_cast<const char*>(fam) : resolved;
    info.style = style ? reinterpret_cast<const char*>(style) : "";
    info.path = file ? reinterpret_cast<const char*>(file) : "";
    info.technology = TechnologyOf(reinterpret_cast<const char*>(fmt));
    info.bold = weight >= FC_WEIGHT_DEMIBOLD;
    info.italic = slant != FC_SLANT_ROMAN;
    info.fixedPitch = spacing >= FC_MONO;
    FcPatternDestroy(match);
    if (info.path.empty() || Lower(info.family) != Lower(resolved)) return false;
    // PostScript-flavoured faces installed both as OpenType and as Type 1:
    // the Type 1 file is the one a PostScript printer takes.
    if (info.technology == kFontTechnologyType1 && Lower(std::filesystem::path(info.path).extension().string()) == ".otf") {
        const std::string t1 = FindTypeOneFile(info.path);
        if (!t1.empty()) info.path = t1;
    }
    auto face = FontFace::Open(info);
    if (!face) return false;
    *out = face->Info();
    return true;
}

// ---------------------------------------------------------------------------

std::shared_ptr<FontFace> FontFace::Open(const FontFaceInfo& info) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, info.path.c_str(), 0, &face) != 0 || !face) return nullptr;
    std::shared_ptr<FontFace> f(new FontFace());
    f->face_ = face;
    f->info_ = info;
    std::filesystem::path p(info.path);
    const std::string ext = Lower(p.extension().string());
    if (ext == ".t1" || ext == ".pfb" || ext == ".pfa") {
        std::filesystem::path afm = p;
        afm.replace_extension(".afm");
        std::error_code ec;
        if (std::filesystem::exists(afm, ec)) FT_Attach_File(face, afm.string().c_str());
        f->info_.technology = kFontTechnologyType1;
    }
    if (const char* ps = FT_Get_Postscript_Name(face)) f->info_.postScriptName = ps;
    f->info_.unitsPerEm = face->units_per_EM ? face->units_per_EM : 1000;
    // Character map: Unicode for text faces; a symbol face keeps its own encoding.
    FT_CharMap unicode = nullptr, custom = nullptr, symbol = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        FT_CharMap cm = face->charmaps[i];
        if (cm->encoding == FT_ENCODING_UNICODE) unicode = cm;
        else if (cm->encoding == FT_ENCODING_ADOBE_CUSTOM) custom = cm;
        else if (cm->encoding == FT_ENCODING_MS_SYMBOL) symbol = cm;
    }
    bool unicodeHasLetters = false;
    if (unicode) {
        FT_Set_Charmap(face, unicode);
        unicodeHasLetters = FT_Get_Char_Index(face, 'A') != 0 || FT_Get_Char_Index(face, 'a') != 0;
    }
    if ((custom || symbol) && !unicodeHasLetters) {
        FT_Set_Charmap(face, symbol ? symbol : custom);
        f->symbolMap_ = true;
        f->info_.symbol = true;
    } else if (!unicode && face->num_charmaps > 0) {
        FT_Set_Charmap(face, face->charmaps[0]);
    }
    // Design metrics.
    auto& m = f->metrics_;
    m.unitsPerEm = f->info_.unitsPerEm;
    m.box = {int32_t(face->bbox.xMin), int32_t(face->bbox.yMax), int32_t(face->bbox.xMax), int32_t(face->bbox.yMin)};
    m.fixedPitch = FT_IS_FIXED_WIDTH(face);
    m.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    m.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    m.symbol = f->symbolMap_;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        m.ascent = os2->usWinAscent;
        m.descent = os2->usWinDescent;
        m.averageWidth = os2->xAvgCharWidth;
        m.weight = os2->usWeightClass ? os2->usWeightClass : m.weight;
        m.strikeoutPosition = os2->yStrikeoutPosition;
        m.strikeoutSize = os2->yStrikeoutSize;
        if (hhea) {
            const int32_t gap =
                int32_t(hhea->Line_Gap) - ((m.ascent + m.descent) - (int32_t(hhea->Ascender) - hhea->Descender));
            m.lineGap = std::max(0, gap);
        }
    } else {
        m.ascent = face->ascender > 0 ? face->ascender : int32_t(face->bbox.yMax);
        m.descent = face->descender < 0 ? -face->descender : -int32_t(face->bbox.yMin);
        m.lineGap = std::max(0, int32_t(face->height) - (m.ascent + m.descent));
    }
    m.maxAdvance = hhea ? hhea->advance_Width_Max : int32_t(face->max_advance_width);
    if (m.averageWidth <= 0) {
        // Weighted like the classic average of lower-case letters and space.
        int64_t sum = 0;
        int n = 0;
        for (uint8_t ch = 'a'; ch <= 'z'; ++ch)
            if (int32_t a = f->AdvanceUnits(ch)) {
                sum += a;
                ++n;
            }
        if (int32_t sp = f->AdvanceUnits(' ')) {
            sum += sp;
            ++n;
        }
        m.averageWidth = n ? int32_t(sum / n) : m.unitsPerEm / 2;
    }
    if (post) {
        m.underlinePosition = post->underlinePosition;
        m.underlineThickness = post->underlineThickness;
    } else {
        m.underlinePosition = face->underline_position;
        m.underlineThickness = face->underline_thickness;
    }
    if (m.underlineThickness <= 0) m.underlineThickness = std::max(1, m.unitsPerEm / 20);
    if (m.strikeoutSize <= 0) m.strikeoutSize = m.underlineThickness;
    if (m.strikeoutPosition <= 0) m.strikeoutPosition = m.ascent / 3;
    return f;
}

FontFace::~FontFace() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

uint32_t FontFace::GlyphIndex(uint8_t ch) {
    FT_Face face = static_cast<FT_Face>(face_);
    if (symbolMap_) {
        if (face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL) {
            if (FT_UInt g = FT_Get_Char_Index(face, 0xF000u | ch)) return g;
        }
        return FT_Get_Char_Index(face, ch);
    }
    const char32_t u = CodePage1252ToUnicode(ch);
    return u ? FT_Get_Char_Index(face, u) : 0;
}

bool FontFace::HasChar(uint8_t ch) { return GlyphIndex(ch) != 0; }

int32_t FontFace::AdvanceUnits(uint8_t ch) {
    FT_Face face = static_cast<FT_Face>(face_);
    const uint32_t g = GlyphIndex(ch);
    if (!g) return 0;
    if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return 0;
    return int32_t(face->glyph->advance.x);  // font units with no scaling
}

std::vector<FontFace::KernPair> FontFace::KerningPairs() {
    std::vector<KernPair> out;
    FT_Face face = static_cast<FT_Face>(face_);
    if (!FT_HAS_KERNING(face)) return out;
    uint32_t glyphs[256] = {};
    for (int c = 0x20; c < 256; ++c) glyphs[c] = GlyphIndex(uint8_t(c));
    for (int a = 0x20; a < 256; ++a) {
        if (!glyphs[a]) continue;
        for (int b = 0x20; b < 256; ++b) {
            if (!glyphs[b]) continue;
            FT_Vector k;
            if (FT_Get_Kerning(face, glyphs[a], glyphs[b], FT_KERNING_UNSCALED, &k) == 0 && k.x != 0)
                out.push_back(KernPair{uint8_t(a), uint8_t(b), int32_t(k.x)});
        }
    }
    return out;
}

namespace {
void ApplyMatrix(FT_Face face, const int32_t* matrix, double widthScale) {
    FT_Matrix m{0x10000, 0, 0, 0x10000};
    if (matrix) {
        // The 2 × 2 transform as {a (x from x), b (y from x), c (x from y), d (y from y)}.
        m.xx = matrix[0];
        m.yx = matrix[1];
        m.xy = matrix[2];
        m.yy = matrix[3];
    }
    if (widthScale != 1.0) {
        m.xx = FT_Fixed(std::lround(double(m.xx) * widthScale));
        m.yx = FT_Fixed(std::lround(double(m.yx) * widthScale));
    }
    FT_Set_Transform(face, &m, nullptr);
}
}  // namespace

bool FontFace::Outline(uint8_t ch, double ppem, const int32_t* matrix,
                       std::vector<std::vector<OutlinePoint>>& contours, int32_t* advanceX, int32_t* advanceY) {
    FT_Face face = static_cast<FT_Face>(face_);
    contours.clear();
    if (ppem <= 0 || ppem > 16384) return false;
    const uint32_t g = GlyphIndex(ch);
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72) != 0) return false;
    ApplyMatrix(face, matrix, 1.0);
    const FT_Error err = FT_Load_Glyph(face, g, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    FT_Set_Transform(face, nullptr, nullptr);
    if (err != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    const FT_Outline& o = face->glyph->outline;
    int start = 0;
    for (int k = 0; k < o.n_contours; ++k) {
        const int end = o.contours[k];
        std::vector<OutlinePoint> pts;
        for (int i = start; i <= end && i < o.n_points; ++i) {
            const int tag = FT_CURVE_TAG(o.tags[i]);
            pts.push_back(OutlinePoint{int32_t(o.points[i].x * 1024), int32_t(o.points[i].y * 1024),
                                       tag == FT_CURVE_TAG_ON, tag == FT_CURVE_TAG_CUBIC});
        }
        start = end + 1;
        if (!pts.empty()) contours.push_back(std::move(pts));
    }
    if (advanceX) *advanceX = int32_t(face->glyph->advance.x * 1024);
    if (advanceY) *advanceY = int32_t(face->glyph->advance.y * 1024);
    return true;
}

bool FontFace::Render(uint8_t ch, double ppem, double widthScale, const int32_t* matrix, GlyphBitmap& out) {
    FT_Face face = static_cast<FT_Face>(face_);
    out = GlyphBitmap{};
    if (ppem <= 0 || ppem > 4096 || widthScale <= 0 || widthScale > 64) return false;
    const uint32_t g = GlyphIndex(ch);
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72) != 0) return false;
    ApplyMatrix(face, matrix, widthScale);
    FT_Error err = FT_Load_Glyph(face, g, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME | FT_LOAD_NO_BITMAP);
    if (err == 0) err = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
    FT_Set_Transform(face, nullptr, nullptr);
    if (err != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    out.width = int32_t(bm.width);
    out.height = int32_t(bm.rows);
    out.pitch = std::abs(bm.pitch);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.advanceX = int32_t(face->glyph->advance.x * 1024);
    out.advanceY = int32_t(face->glyph->advance.y * 1024);
    out.bits.resize(size_t(out.pitch) * size_t(out.height));
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * size_t(bm.pitch)
                                           : bm.buffer + size_t(out.height - 1 - y) * size_t(-bm.pitch);
        std::memcpy(out.bits.data() + size_t(y) * size_t(out.pitch), row, size_t(out.pitch));
    }
    return true;
}

std::shared_ptr<FontFace> OpenFontFace(const std::string& family, bool bold, bool italic) {
    auto& cache = gOpenFaces;
    const std::string key = Lower(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    FontFaceInfo info;
    std::shared_ptr<FontFace> face;
    if (FindFontFace(family, bold, italic, &info)) face = FontFace::Open(info);
    cache[key] = face;
    return face;
}

}  // namespace sys
