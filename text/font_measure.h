// Font set-up and measurement shared by the line composer and the text
// drawer: the metrics of the current character format (PrepareFormatFont),
// character advances with tracking, kerning and justification extras, the
// word spacing used for measuring, tab stops and tab advances, and the
// leading of the line after a drop cap. All values are in points (16.16);
// the view scale never enters a width, so a line composes alike at any zoom.
//
// Face metrics come from a source: by default the installed fonts through
// system/font; tests put in a source of known widths.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "text/composition_records.h"

// --- Face metrics ---------------------------------------------------------------

struct FaceMetrics {
    std::int32_t unitsPerEm = 1000;
    std::int32_t ascent = 0;       // design units above the baseline
    std::int32_t descent = 0;      // below, positive
    std::int32_t advances[256] = {};
    struct Pair {
        std::uint8_t first;
        std::uint8_t second;
        std::int32_t amount;       // design units
    };
    std::vector<Pair> kerning;     // any order; sorted by first, then second once loaded
    std::int32_t firstPair[257] = {};  // the pairs of first character c are [firstPair[c], firstPair[c + 1])
};

class FontMetricsSource {
public:
    virtual ~FontMetricsSource() = default;
    // The metrics of a font id in a style (bold 1, italic 2); false when the
    // font cannot be measured.
    virtual bool Load(std::int16_t fontId, std::uint16_t styleBits, FaceMetrics* out) = 0;
};
// nullptr puts back the installed fonts. Forgets the faces measured so far.
void SetFontMetricsSource(FontMetricsSource* source);
// The metrics of a face (cached for the run); a face of no width when the
// font cannot be measured.
const FaceMetrics& GetFaceMetrics(std::int16_t fontId, std::uint16_t styleBits);
void ForgetFaceMetrics();

// --- The current font --------------------------------------------------------------

// What PrepareFormatFont makes current from the current character format.
struct FormatFont {
    const FaceMetrics* face = nullptr;
    std::int16_t fontId = 0;
    std::uint16_t style = 0;
    Fixed formatSize = 0;          // the format's size
    Fixed size = 0;                // effective size: small caps, scripts and the drop cap scale applied
    Fixed hScale = kFixedOne;      // horizontal scale
    Fixed ascent = 0;              // at the effective size
    Fixed descent = 0;
    Fixed trackingExtra = 0;       // per character: the format's track and the font's curve
    Fixed manualKern = 0;          // after each character of the run
    Fixed baselineShift = 0;       // points up
    bool autoKern = false;
    Handle kernTable = kNoHandle;  // the user's table for the font, or none
    std::int32_t kernNumber = 0;   // the table's number, which its release names
    std::int32_t kernEntry = 0;    // byte offset of its style entry
};
extern FormatFont CurrentFont;

// Drop cap scale (8.8) applied by the next PrepareFormatFont; 0 or 256 none.
void SetDropCapScale(std::int16_t scale);

// Sets up CurrentFont from CurrentTextFormats.character and the current
// document's typographic settings.
void PrepareFormatFont();
// Puts back a set-up saved before other formats were prepared: the kerning
// table of the set-up made since is released and the saved one's taken
// again.
void RestoreFormatFont(const FormatFont& saved);

// True when the character is a word space under the word-space options.
bool IsWordSpaceChar(std::uint8_t character);
// Word-space options: bits 0-1 clear make 0xA0 a word space, bit 2 clear
// 0x10, bit 3 clear 0x0F.
extern std::uint8_t WordSpaceOptions;

// The width of a character in the current font, without extras (capitals
// for lower case under all caps and small caps).
Fixed GetCharWidth(std::uint8_t character);
// The width of the character's own glyph.
Fixed GetCharWidthPlain(std::uint8_t character);
// Width plus the justification extra per space or per character and the tracking extra.
Fixed GetCharAdvance(std::uint8_t character);
// The pair kerning between two characters of the current font (0 without a pair).
Fixed KernSpaceAfter(std::uint8_t character, std::uint8_t next);

// The word and letter spacing used for measuring: {word factor, letter
// factor} as H&J values (word: ratio - 1; letter: a fraction of the letter
// space unit); nullptr for none.
void SetWordSpacing(const Fixed* spacing);
// The justification extras: per space = space width x word factor, per
// character = letter space unit x letter factor; nullptr clears both.
void SetJustificationSpacing(const Fixed* spacing);
// The letter space unit of the current font: an en space (half the size).
Fixed LetterSpaceUnit();
// What the spacing in force adds to the advance of a word space and of any
// other character (the measure's word and letter spacing with the
// justification extras), in the current font: the advance is the glyph's
// width plus this, the tracking extra and the manual kern.
Fixed SpaceExtra();
Fixed CharacterExtra();

// --- Tabs ------------------------------------------------------------------------

// The column the tabs of the current line measure against: its width and
// the paragraph's right indent (a right-indent tab reaches the edge).
void SetTabColumn(Fixed columnWidth, Fixed rightIndent);
// The fill character of the tab last found (0x20 when it has none).
extern std::uint16_t TabFillCharacter;
// The distance from position (from the column's left edge) to the next tab
// stop of the current paragraph, its alignment (0 left, 1 centre, 2 right,
// 3 on a character) and alignment character; the document's default
// interval beyond the stops. *cursor is the index of the stop used, -1 for
// a default stop.
Fixed FindNextTabStop(Fixed position, std::uint8_t* outAlignment, std::uint8_t* outAlignChar, std::int16_t* cursor);
// The advance of a tab: the distance for a left stop; for centre and right
// stops the distance less the width of the text that follows up to the next
// tab or break (half of it centred); for a character stop less the width up
// to that character. Never negative.
Fixed MeasureTabAdvance(TextBoxRecord* box, const LineRecord* line, std::int32_t offset, std::int32_t end,
                        Fixed position, Fixed lastExtra, std::int16_t tabIndex, Fixed distance, std::uint8_t alignment,
                        std::uint8_t alignChar);

// --- Page numbers ------------------------------------------------------------------

// The text FormatBoxPageNumber wrote last (NUL-terminated).
extern char PageNumberText[32];
// The text shown for a page-number character that has no box to refer to.
constexpr const char* kMissingBoxPageNumber = "#";
// Writes into PageNumberText the page number that a page-number character of
// the kind (5 previous box, 6 current page, 7 next box) shows in the box,
// and returns its width in the current font.
Fixed FormatBoxPageNumber(TextBoxRecord* box, std::uint32_t kind);

// --- Leading ---------------------------------------------------------------------

// The leading of a line whose largest character size is `size` under the
// current paragraph format: absolute, incremental (added to the size) or
// auto (the document's fraction of the size added).
Fixed LeadingForSize(Fixed size);
// The leading of the line after a paragraph's drop cap characters.
void GetLeadingAfterDropCap(Handle story, std::int32_t offset, std::int32_t dropCapChars, Fixed* outLeading);
