// Font metrics and measurement of the current character format.

#include "text/font_measure.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>

#include <cstdio>

#include "model/document.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "platform/font_table.h"
#include "platform/unaligned.h"
#include "system/font/font.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "text/story.h"
#include "typography/kerning_tables.h"

FormatFont CurrentFont;
char PageNumberText[32] = {};
std::uint8_t WordSpaceOptions = 0;
std::uint16_t TabFillCharacter = 0x20;

namespace {

// Reads the installed faces through system/font.
class InstalledFontMetrics final : public FontMetricsSource {
public:
    bool Load(std::int16_t fontId, std::uint16_t styleBits, FaceMetrics* out) override {
        char family[kFontFamilyNameSize] = {};
        GetFontNameByNumber(fontId, family);
        if (!family[0]) return false;
        std::shared_ptr<sys::FontFace> face =
            sys::OpenFontFace(family, (styleBits & kStyleBold) != 0, (styleBits & kStyleItalic) != 0);
        if (!face || face->Metrics().unitsPerEm == 0) return false;
        out->unitsPerEm = face->Metrics().unitsPerEm;
        out->ascent = face->Metrics().ascent;
        out->descent = face->Metrics().descent;
        for (int c = 0; c < 256; c++) out->advances[c] = face->AdvanceUnits(static_cast<std::uint8_t>(c));
        for (const sys::FontFace::KernPair& p : face->KerningPairs())
            out->kerning.push_back({p.first, p.second, p.amount});
        return true;
    }
};

InstalledFontMetrics gInstalled;
FontMetricsSource* gSource = &gInstalled;
std::map<std::uint32_t, std::unique_ptr<FaceMetrics>> gFaces;

std::int16_t gDropCapScale = 0;

// The widths of the current face at the current size, kept while the next
// format uses the same face and size (most lines use one format throughout).
struct WidthTable {
    const FaceMetrics* face = nullptr;
    Fixed size = 0;
    Fixed hScale = 0;
    Fixed widths[256] = {};
};
WidthTable gWidths;
Fixed gMeasureWord = 0, gMeasureLetter = 0;   // SetWordSpacing
Fixed gSpaceExtra = 0, gCharExtra = 0;        // SetJustificationSpacing
Fixed gTabColumnWidth = 0, gTabRightIndent = 0;

// A drop cap of many lines of the deepest leading enlarges a character to
// thousands of points, and its widest glyph at 400 % with the most tracking
// can measure past a Fixed: such measures are held at the range's ends.
Fixed HeldToFixed(std::int64_t value) { return static_cast<Fixed>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

// Design units at a size and horizontal scale, in points.
Fixed ScaleUnits(std::int64_t units, const FormatFont& font) {
    if (!font.face || font.face->unitsPerEm <= 0) return 0;
    const std::int64_t scaled = units * font.size;
    const std::int64_t wide = (scaled * font.hScale) >> 16;
    const std::int64_t per = font.face->unitsPerEm;
    return HeldToFixed(wide >= 0 ? (wide + per / 2) / per : -((-wide + per / 2) / per));
}

// 1/200 em of the size.
Fixed TwoHundredthsEm(Fixed amount, Fixed size) {
    return HeldToFixed((static_cast<std::int64_t>(amount) * size / 200) >> 16);
}

const DocumentSettings* Settings() { return CurrentDocument ? &CurrentDocument->settings : nullptr; }

// The pair value of the user's kerning table for the current style entry.
bool TablePair(std::uint8_t first, std::uint8_t second, std::int16_t* value) {
    const Handle table = CurrentFont.kernTable;
    if (table == kNoHandle) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    const std::int32_t size = GetHandleSize(table);
    const std::int32_t at = CurrentFont.kernEntry;
    if (!bytes || at < 2 || at + 4 > size) return false;
    const std::int16_t count = unaligned::Get<std::int16_t>(bytes, at + 2);
    for (std::int32_t i = 0; i < count && at + 8 + 4 * i <= size; i++) {
        const std::int32_t p = at + 4 + 4 * i;
        if (bytes[p] == first && bytes[p + 1] == second) {
            *value = KernPairValue(unaligned::Get<std::uint16_t>(bytes, p + 2));
            return true;
        }
    }
    return false;
}

}  // namespace

void SetFontMetricsSource(FontMetricsSource* source) {
    gSource = source ? source : &gInstalled;
    ForgetFaceMetrics();
}

void ForgetFaceMetrics() {
    if (CurrentFont.kernTable != kNoHandle) ReleaseKernTable(CurrentFont.kernTable, CurrentFont.kernNumber);
    gFaces.clear();
    gWidths = WidthTable{};
    CurrentFont = FormatFont{};
}

const FaceMetrics& GetFaceMetrics(std::int16_t fontId, std::uint16_t styleBits) {
    styleBits &= kStyleBold | kStyleItalic;
    const std::uint32_t key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(fontId)) << 8 | styleBits;
    auto found = gFaces.find(key);
    if (found != gFaces.end()) return *found->second;
    auto metrics = std::make_unique<FaceMetrics>();
    if (!gSource->Load(fontId, styleBits, metrics.get())) *metrics = FaceMetrics{};
    std::sort(metrics->kerning.begin(), metrics->kerning.end(), [](const FaceMetrics::Pair& a, const FaceMetrics::Pair& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    std::size_t at = 0;
    for (int c = 0; c <= 256; c++) {
        while (at < metrics->kerning.size() && metrics->kerning[at].first < c) at++;
        metrics->firstPair[c] = static_cast<std::int32_t>(at);
    }
    return *gFaces.emplace(key, std::move(metrics)).first->second;
}

void SetDropCapScale(std::int16_t scale) { gDropCapScale = scale; }

void PrepareFormatFont() {
    const CharAttributeSet& a = CurrentTextFormats.character.attributes;
    const DocumentSettings* settings = Settings();
    FormatFont& f = CurrentFont;
    if (f.kernTable != kNoHandle) ReleaseKernTable(f.kernTable, f.kernNumber);
    f = FormatFont{};
    f.fontId = a.font;
    f.style = a.style;
    f.face = &GetFaceMetrics(a.font, a.style);
    f.formatSize = a.size;
    Fixed size = a.size;
    Fixed hScale = (a.flags & kCharScaleVertical) ? kFixedOne : (a.scale > 0 ? a.scale : kFixedOne);
    if (settings) {
        if (a.style & kStyleSuperscript) {
            size = FixedMultiply(size, settings->superscript[1] ? settings->superscript[1] : kFixedOne);
            hScale = FixedMultiply(hScale, settings->superscript[2] ? settings->superscript[2] : kFixedOne);
        } else if (a.style & kStyleSubscript) {
            size = FixedMultiply(size, settings->subscript[1] ? settings->subscript[1] : kFixedOne);
            hScale = FixedMultiply(hScale, settings->subscript[2] ? settings->subscript[2] : kFixedOne);
        } else if (a.style & kStyleSuperior) {
            size = FixedMultiply(size, settings->superior[0] ? settings->superior[0] : kFixedOne);
            hScale = FixedMultiply(hScale, settings->superior[1] ? settings->superior[1] : kFixedOne);
        }
    }
    if (gDropCapScale > 0 && gDropCapScale != 256)
        size = static_cast<Fixed>((static_cast<std::int64_t>(size) * gDropCapScale) >> 8);
    f.size = size;
    f.hScale = hScale;
    // A vertical scale makes the characters taller at their own widths: the
    // size grows by it and the horizontal scale shrinks by as much.
    if ((a.flags & kCharScaleVertical) && a.scale > 0 && a.scale != kFixedOne) {
        f.size = FixedMultiply(size, a.scale);
        f.hScale = FixedDivide(hScale, a.scale);
    }
    {
        FormatFont vertical = f;
        vertical.hScale = kFixedOne;
        f.ascent = ScaleUnits(f.face->ascent, vertical);
        f.descent = ScaleUnits(f.face->descent, vertical);
    }
    if (gWidths.face != f.face || gWidths.size != f.size || gWidths.hScale != f.hScale) {
        gWidths.face = f.face;
        gWidths.size = f.size;
        gWidths.hScale = f.hScale;
        for (int c = 0; c < 256; c++) gWidths.widths[c] = ScaleUnits(f.face->advances[c], f);
    }
    // Superscripts rise and subscripts sink by the document's fraction of the
    // size; the sum is held in 32 bits (a damaged format may hold anything).
    std::int64_t shift = a.baselineShift != 0 ? -std::int64_t{FixedMultiply(a.baselineShift, a.size)} : f.baselineShift;
    if (settings && (a.style & kStyleSuperscript)) shift += FixedMultiply(settings->superscript[0], a.size);
    if (settings && (a.style & kStyleSubscript)) shift -= FixedMultiply(settings->subscript[0], a.size);
    f.baselineShift = static_cast<Fixed>(std::clamp<std::int64_t>(shift, INT32_MIN + 1, INT32_MAX));
    f.trackingExtra = TwoHundredthsEm(a.track, size);
    f.manualKern = TwoHundredthsEm(a.kern, size);
    Fixed curve = 0;
    std::int16_t value = 0;
    std::int32_t entry = 0;
    f.kernTable = GetKernTableAndTrack(a.font, a.size, a.style, &curve, &value, kNoHandle, &entry);
    if (f.kernTable != kNoHandle) f.kernNumber = GetCurrentKernTableNumber();
    f.kernEntry = entry;
    f.trackingExtra += curve;
    // Pairs kern above the document's size, when the document asks for it.
    f.autoKern = settings && (settings->preferenceFlags & 0x0200) && a.size > settings->autoKernAbove;
}

bool IsWordSpaceChar(std::uint8_t c) {
    switch (c) {
        case 0x20: return true;
        case 0xA0: return (WordSpaceOptions & 0x03) == 0;
        case 0x10: return (WordSpaceOptions & 0x04) == 0;
        case 0x0F: return (WordSpaceOptions & 0x08) == 0;
        default: return false;
    }
}

Fixed GetCharWidth(std::uint8_t c) {
    const FormatFont& f = CurrentFont;
    if (!f.face) return 0;
    // All caps and small caps set lower-case letters as capitals; small
    // capitals at the document's small-cap width.
    if (f.style & (kStyleAllCaps | kStyleSmallCaps)) {
        const std::uint8_t upper = GetUpperCaseTable()[c];
        if (upper != c) {
            const Fixed capital = GetCharWidthPlain(upper);
            if (!(f.style & kStyleSmallCaps)) return capital;
            const DocumentSettings* settings = Settings();
            return FixedMultiply(capital, settings && settings->smallCaps[1] ? settings->smallCaps[1] : kFixedOne);
        }
    }
    return GetCharWidthPlain(c);
}

Fixed GetCharWidthPlain(std::uint8_t c) {
    const FormatFont& f = CurrentFont;
    if (!f.face) return 0;
    const DocumentSettings* settings = Settings();
    // The en space is half the em, or the width of two zeros without the standard em.
    const bool standardEm = settings && (settings->preferenceFlags & 0x0800);
    auto enSpace = [&] {
        return standardEm ? static_cast<Fixed>(FixedMultiply(f.size, f.hScale) / 2) : 2 * ScaleUnits(f.face->advances['0'], f) / 2;
    };
    switch (c) {
        case 0x10: return enSpace();
        case 0x0F: {
            const Fixed fraction = settings && settings->flexSpaceWidth ? settings->flexSpaceWidth : kFixedHalf;
            return FixedMultiply(enSpace(), fraction);
        }
        case 0xA0: c = 0x20; break;
        default: break;
    }
    if (c < 0x20) return 0;
    if (gWidths.face == f.face && gWidths.size == f.size && gWidths.hScale == f.hScale) return gWidths.widths[c];
    return ScaleUnits(f.face->advances[c], f);
}

Fixed GetCharAdvance(std::uint8_t c) {
    std::int64_t width = GetCharWidth(c);
    if (IsWordSpaceChar(c)) {
        width += SpaceExtra();
    } else if (c >= 0x20) {
        width += CharacterExtra();
    }
    if (c >= 0x20) width += std::int64_t{CurrentFont.trackingExtra} + CurrentFont.manualKern;
    return HeldToFixed(width);
}

Fixed KernSpaceAfter(std::uint8_t c, std::uint8_t next) {
    const FormatFont& f = CurrentFont;
    if (!f.face || !f.autoKern || c < 0x20 || next < 0x20) return 0;
    std::int16_t value = 0;
    if (TablePair(c, next, &value))
        return FixedMultiply(static_cast<Fixed>((static_cast<std::int64_t>(value) * f.size) / 4096), f.hScale);
    const auto& pairs = f.face->kerning;
    for (std::int32_t i = f.face->firstPair[c]; i < f.face->firstPair[c + 1]; i++)
        if (pairs[static_cast<std::size_t>(i)].second == next) return ScaleUnits(pairs[static_cast<std::size_t>(i)].amount, f);
    return 0;
}

void SetWordSpacing(const Fixed* spacing) {
    gMeasureWord = spacing ? spacing[0] : 0;
    gMeasureLetter = spacing ? spacing[1] : 0;
}

void SetJustificationSpacing(const Fixed* spacing) {
    if (!spacing) {
        gSpaceExtra = gCharExtra = 0;
        return;
    }
    gSpaceExtra = FixedMultiply(GetCharWidth(0x20), spacing[0]);
    gCharExtra = FixedMultiply(LetterSpaceUnit(), spacing[1]);
}

Fixed LetterSpaceUnit() { return CurrentFont.size / 2; }

Fixed SpaceExtra() { return FixedMultiply(GetCharWidth(0x20), gMeasureWord) + gSpaceExtra; }
Fixed CharacterExtra() { return FixedMultiply(LetterSpaceUnit(), gMeasureLetter) + gCharExtra; }

void SetTabColumn(Fixed columnWidth, Fixed rightIndent) {
    gTabColumnWidth = columnWidth;
    gTabRightIndent = rightIndent;
}

Fixed FindNextTabStop(Fixed position, std::uint8_t* outAlignment, std::uint8_t* outAlignChar, std::int16_t* cursor) {
    TabFillCharacter = 0x20;
    if (outAlignChar) *outAlignChar = 0;
    // A right-indent tab reaches the column's right edge.
    if (CurrentTextFormats.character.attributes.style & kStyleInternal) {
        if (outAlignment) *outAlignment = 2;
        if (cursor) *cursor = -1;
        return std::max<Fixed>(0, gTabColumnWidth - gTabRightIndent - position);
    }
    const CurrentFormats& c = CurrentTextFormats;
    for (std::int16_t i = 0; i < c.tabStopCount; i++) {
        const TabStop& stop = c.tabStops[i];
        if (stop.position > position) {
            if (outAlignment) *outAlignment = stop.kind;
            if (outAlignChar) *outAlignChar = stop.alignOn == 1 ? '.' : stop.alignOn == 2 ? ',' : stop.alignOn;
            if (stop.fill) TabFillCharacter = stop.fill;
            if (cursor) *cursor = i;
            return stop.position - position;
        }
    }
    const DocumentSettings* settings = Settings();
    Fixed interval = settings && settings->defaultTabInterval > 0 ? settings->defaultTabInterval : IntToFixed(36);
    if (outAlignment) *outAlignment = 0;
    if (cursor) *cursor = -1;
    const Fixed next = (position / interval + 1) * interval;
    return next - position;
}

void RestoreFormatFont(const FormatFont& saved) {
    if (CurrentFont.kernTable != kNoHandle) ReleaseKernTable(CurrentFont.kernTable, CurrentFont.kernNumber);
    CurrentFont = saved;
    if (saved.kernTable != kNoHandle) CurrentFont.kernTable = AcquireKernTable(saved.kernTable, saved.kernNumber);
}

Fixed MeasureTabAdvance(TextBoxRecord* box, const LineRecord*, std::int32_t offset, std::int32_t end, Fixed,
                        Fixed lastExtra, std::int16_t, Fixed distance, std::uint8_t alignment, std::uint8_t alignChar) {
    if (alignment == 0 || !box) return std::max<Fixed>(0, distance - lastExtra);
    const Handle story = box->content;
    const FormatFont saved = CurrentFont;
    Fixed width = 0;
    std::int32_t runEnd = -1;
    for (std::int32_t at = offset; at < end; at++) {
        if (at >= runEnd) {
            std::int32_t index = 0, start = 0;
            FindCharRunAt(story, at, &index, &start, false);
            LoadCharFormatOfRun(story, index);
            runEnd = CurrentTextFormats.charRunEnd;
            PrepareFormatFont();
        }
        std::uint8_t c = 0;
        ReadStoryText(story, at, 1, &c);
        if (c == kCharTab || c == kCharReturn || c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox) break;
        if (alignment == 3 && c == alignChar) break;
        width += GetCharAdvance(c);
    }
    if (CurrentFont.kernTable != kNoHandle) ReleaseKernTable(CurrentFont.kernTable, CurrentFont.kernNumber);
    CurrentFont = saved;
    // The runs measured released the font's table when they took its place
    // (a table is in use or not, it keeps no count): take it again, read
    // back should the memory purge have written it out meanwhile.
    if (saved.kernTable != kNoHandle) CurrentFont.kernTable = AcquireKernTable(saved.kernTable, saved.kernNumber);
    if (alignment == 1) width /= 2;
    return std::max<Fixed>(0, distance - width - lastExtra);
}

Fixed FormatBoxPageNumber(TextBoxRecord* box, std::uint32_t kind) {
    TextBoxRecord* target = box;
    if (box && kind == kSpecialPrevBoxPage) target = box->previousBox ? TextBoxAt(box->previousBox) : nullptr;
    if (box && kind == kSpecialNextBoxPage) target = box->nextBox ? TextBoxAt(box->nextBox) : nullptr;
    PageLocation location{};
    if (target && target->spread && LocateItemPage(&location, target, true) && location.pageNumber >= 1 &&
        location.pageNumber <= kMaxDocumentPages) {
        GetPageNumberText(static_cast<std::int16_t>(location.pageNumber), PageNumberText, sizeof PageNumberText);
    } else {
        std::snprintf(PageNumberText, sizeof PageNumberText, "%s", kMissingBoxPageNumber);
    }
    Fixed width = 0;
    for (const char* c = PageNumberText; *c; c++) width += GetCharAdvance(static_cast<std::uint8_t>(*c));
    return width;
}

Fixed LeadingForSize(Fixed size) {
    const ParaAttributeSet& p = CurrentTextFormats.paragraph.attributes;
    // Sums are held to the deepest line a user can set up (720 pt type with
    // 1,080 pt of leading added), so that the composer's sums of baselines
    // and depths stay within a Fixed whatever a damaged value says.
    static constexpr std::int64_t kDeepest = std::int64_t{1800} << 16;
    const auto held = [](std::int64_t v) { return static_cast<Fixed>(std::clamp<std::int64_t>(v, -kDeepest, kDeepest)); };
    if (p.leading == 0) {
        // Automatic leading: the size and a fraction of it, or the size and
        // the points the document's preferences add.
        const DocumentSettings* settings = Settings();
        if (settings && !(settings->preferenceFlags & kAutoLeadingPercent))
            return held(std::int64_t{size} + settings->autoLeading);
        const Fixed fraction = settings ? settings->autoLeading : 0x3333;
        return held(std::int64_t{size} + FixedMultiply(size, fraction));
    }
    if (p.flags & kParaIncrementalLeading) return held(std::int64_t{size} + p.leading);
    return held(p.leading);
}

void GetLeadingAfterDropCap(Handle story, std::int32_t offset, std::int32_t dropCapChars, Fixed* outLeading) {
    if (!outLeading) return;
    const std::int32_t at = offset + dropCapChars;
    std::int32_t index = 0, start = 0;
    FindParaRunAt(story, at, &index, &start);
    LoadParaFormatOfRun(story, index);
    const CharFormatRecord saved = CurrentTextFormats.character;
    const std::int32_t savedRun = CurrentTextFormats.charRunIndex, savedEnd = CurrentTextFormats.charRunEnd;
    const bool savedSpecial = CurrentTextFormats.special;
    FindCharRunAt(story, at, &index, &start, false);
    LoadCharFormatOfRun(story, index);
    const Fixed size = CurrentTextFormats.character.attributes.size;
    CurrentTextFormats.character = saved;
    CurrentTextFormats.charRunIndex = savedRun;
    CurrentTextFormats.charRunEnd = savedEnd;
    CurrentTextFormats.special = savedSpecial;
    *outLeading = LeadingForSize(size);
}
