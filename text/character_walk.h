// The walk along the characters of one composed line: which characters are
// drawn and where the pen stands before each (justification extras,
// tracking, kerning, tabs and their leaders, invisible marks, special
// characters, drop caps, the hyphen of a hyphenated line). Drawing hands
// what the walk finds to a sink; the locate mode runs the same walk with no
// sink, so an offset found by position lies exactly where drawing puts it.
// Called by the text line drawer (screen and PostScript), the caret, the
// hit test and the keystroke handler's vertical moves.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "text/composition_records.h"

// The line drawing state the walk advances (page coordinates when drawing,
// frame coordinates in locate mode).
struct LineDrawState {
    Fixed penH;
    Fixed penV;
    Fixed lastExtra;           // tracking carried by the last character
    std::int32_t standsFor;    // the story offset a drawn string stands for
    std::uint8_t previousChar; // for kerning; 0 after spaces and breaks
    std::int16_t colorId;
    Fixed shade;               // 0x80000000 matches nothing
    std::int32_t nestedLine;   // the line being drawn when it stands inside bracketed runs, else -1
};
extern LineDrawState LineDrawing;

// Marks drawn for invisible characters.
enum class InvisibleMark : std::uint8_t {
    NewLine,       // a return arrow
    Tab,           // a right arrow
    NewColumn,     // a down arrow
    NewBox,        // a chevron and a down arrow
    IndentHere,    // a grey vertical line
    ReturnBar,     // the indent-here bar drawn for a new paragraph
};

// What drawing does with the walk. The glyph positions and advances are the
// walk's own; a sink only renders them.
class TextLineSink {
public:
    virtual ~TextLineSink() = default;
    // Characters [from, to) of one format, the first at (h, v), each
    // advancing by advances[i] (kerning with the next included).
    virtual void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* text, const Fixed* advances, Fixed h,
                        Fixed v) = 0;
    // A string that does not stand in the story (page numbers, pilcrows,
    // leaders, hyphens): drawn at (h, v) in the current format.
    virtual void String(const std::uint8_t* text, std::int32_t count, Fixed h, Fixed v, bool asSpace,
                        std::int32_t standsFor, bool closing) = 0;
    // The dot of a space of the width at (h, v - height).
    virtual void SpaceMark(std::uint8_t character, Fixed width, Fixed h, Fixed v, Fixed height) = 0;
    virtual void Mark(InvisibleMark mark, Fixed h, Fixed v, Fixed height) = 0;
    // The colour of what follows (not called for the black mask).
    virtual void Color(std::int16_t colorId, Fixed shade) = 0;
    // An anchored item stands at the offset, the pen before it.
    virtual void AnchoredItem(ItemRecord* item, std::int32_t offset, Fixed h, Fixed v) = 0;
};

// How the walk is run.
struct CharacterWalkParams {
    TextBoxRecord* box = nullptr;
    std::int32_t line = 0;        // index in the box's line table
    Fixed originH = 0;            // frame left and top in the walk's coordinates
    Fixed originV = 0;
    bool invisibles = false;      // show invisible characters
    bool returnBar = false;       // a return not last in the drawn range shows as a bar
    bool blackMask = false;       // set no colours
    Fixed viewScale = 0x10000;    // for marks pulled inside the line's end
    TextLineSink* sink = nullptr; // null: locate mode
};

// One character position the walk passed: the story offset, the pen before
// it and its advance (frame or page coordinates as the walk ran).
struct WalkedChar {
    std::int32_t offset;
    std::int32_t end;      // after its special-run group
    Fixed h;
    Fixed advance;
};

// The document preference that keeps the space after a drop cap; off, a
// plain space right after a drop cap is neither drawn nor advanced over.
extern bool KeepSpaceAfterDropCap;

// Walks the line; with a sink the line is drawn through it. Returns the
// positions walked (valid until the next walk) and their count; the drawn
// end offset and the line's right end in *outEnd / *outRight when given.
const WalkedChar* WalkTextLine(const CharacterWalkParams& params, std::int32_t* outCount,
                               std::int32_t* outDrawnEnd = nullptr);

// Locate mode, frame coordinates. The story offset in the box's line whose
// position lies nearest h (h from the frame's left, the column offset
// included as the line records hold it), and the position of an offset in
// the line. -1 for a record that is not a text line.
// A press that lands on a module's special run is remembered for the
// module: the run's story, its group's offset and its special-kind word.
std::int32_t LocateTextRunOffset(TextBoxRecord* box, std::int32_t line, Fixed h);
struct LocatedModuleRun {
    Handle story = kNoHandle;
    std::int32_t offset = -1;
    std::uint32_t word = 0;
};
// The module's run the last locate walk found at its point (story kNoHandle
// for none); whoever uses it forgets it.
extern LocatedModuleRun LastLocatedModuleRun;
Fixed LocateTextRunPosition(TextBoxRecord* box, std::int32_t line, std::int32_t offset);
