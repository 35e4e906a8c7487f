// Drawing the text of a text box on the screen: the box draw loop
// (DrawTextBoxContent) that draws every record of a box's line table after
// the box's background, the line drawer (DrawTextLine) that clears, clips
// and draws one composed line, paragraph rule or overflow mark, and the
// text-run drawer that puts runs of one character format on the port
// through the glyph drawing. Called by the spread painting for each text
// box, and by the redraw of changed lines after an edit.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/transform.h"
#include "text/character_walk.h"
#include "text/composition_records.h"
#include "text/text_chain.h"

// Where an underline lies, in fractions of the format's size: its top below
// the baseline and its thickness. The screen and the PostScript runs draw it
// from the same values, so that printed underlines stand where the screen
// shows them.
constexpr Fixed kUnderlineOffset = 0x2000;     // an eighth of the size
constexpr Fixed kUnderlineThickness = 0x0E39;  // an eighteenth

// What the text box context holds for drawing (set by BeginTextBoxDrawing).
struct TextDrawContext {
    TextBoxRecord* box = nullptr;
    TextColumns columns{};
    std::int16_t mode = 0;            // drawing mode (kTextDraw*)
    TransformRecord transform{};      // item coordinates to the page
    bool transformed = false;         // turned, skewed or on a path
    bool onPath = false;
    sys::DrawObject boxClip = 0;      // the area the box's text may paint (0: the port's clip)
    // Redraw marks: column offset (-1 no limit, -2 whole lines) and position
    // from the frame's top.
    Fixed startColumn = -1, startV = 0;
    Fixed endColumn = -1, endV = 0;
};
extern TextDrawContext TextDrawing;

// What drawing text on a PostScript page hands to the page output: a
// polygon of view points filled in the current output colour, an item's
// colour written into the job, and a rule's line drawn as paths. The page
// output installs them; without them nothing of that is written.
struct TextOutputHooks {
    void (*fillViewPolygonPs)(const FixedPoint* points, std::int32_t count) = nullptr;
    void (*setOutputItemColor)(std::uint16_t colorId, Fixed shade) = nullptr;
    void (*drawLineItemForPs)(ItemRecord* item) = nullptr;
};
TextOutputHooks& GetTextOutputHooks();

// Characters that stand in no story (a module's text) drawn on the current
// port at (h, v) in the character format given: measured and drawn as the
// text-run drawer draws a run, underlined, word-underlined or struck
// through as its style asks, through the transform when one is given, in
// the format's colour (the port's pen keeps it). The current character
// format, font set-up and text box context are the caller's again
// afterwards. The pen's end (h for no characters).
struct CharAttributeSet;
Fixed DrawLooseCharacters(const std::uint8_t* text, std::int32_t count, const CharAttributeSet& attributes, Fixed h,
                          Fixed v, const TransformRecord* transform);

// How far the text frame of a text path is raised so that its line's
// baseline lies on the path's baseline (the path offset by the text's
// alignment): the first text line's baseline below the frame's top, 0 for
// other boxes and for a path whose text is not composed.
Fixed TextPathBaselineDepth(TextBoxRecord* box);

// Enters the box's text context and sets it up for drawing; the matching
// End leaves it.
void BeginTextBoxDrawing(TextBoxRecord* box, std::int16_t mode);
void EndTextBoxDrawing();

// The box draw loop: the box's lines after its background (the box's
// composition flag bit 4 leaves the text out while a backdrop is made).
void DrawTextBoxContent(TextBoxRecord* box);
constexpr std::uint16_t kCompositionBackdropRendering = 0x0010;

// Draws record index of the box. columnRight 0: the background was just
// painted; otherwise the line's area is cleared first. False only when the
// line lies wholly below the visible area.
bool DrawTextLine(TextBoxRecord* box, std::int32_t index, Fixed columnLeft, Fixed columnRight, Handle* itemList);

// Callback 179: a line whose text stands inside a module's bracketed runs
// has been drawn (every module hears it); the record follows the callback
// header. A module's own special character in a line is offered to its
// module with the same number.
constexpr std::int32_t kCallbackTextLineDrawn = 179;
struct TextLineDrawnRecord {
    std::uint32_t dispatch[2];
    std::uint16_t flags;     // 0
    std::uint16_t line;      // index in the box's line table
    TextBoxRecord* box;
    std::int32_t offset;     // the story offset the walk reached
    std::uint32_t kind;      // 0
    Fixed penH, penV;        // the pen where the line's walk left it (page coordinates)
};

// Draws a rule record with the current paragraph format's rule (below or
// above by the record); with mask in black.
void DrawParagraphRuleLine(TextBoxRecord* box, const LineRecord& L, bool mask);

// True when a tab whose format has the right-indent bit lies in [from, to].
bool HasRightIndentTab(Handle story, std::int32_t from, std::int32_t to);

// The line holding the drop cap that line index stands beside (index itself
// for the cap's own line), or -1; *last takes the last line the cap spans.
std::int32_t DropCapOfLine(TextBoxRecord* box, std::int32_t index, std::int32_t* last);

// The two offscreen buffers a redrawn line may go through.
enum class LineOffscreen { None, Colour, BlackMask };
struct LineOffscreenInputs {
    bool preference = true;        // the offscreen text drawing preference
    bool sentinel = false;
    bool screen = true;            // the drawing mode is the screen
    bool transformed = false;
    bool emptyView = false;
    bool colourDisplay = true;
    bool colouredBackground = false;  // the box's background colour and shade are not 0
    bool nested = false;           // the line's nesting level is not 0
    bool noBackground = false;     // item flag bit 0
    bool blend = false;
    bool fontSmoothing = false;
    bool oneColour = true;         // every run of the line in one colour, no outline or shadow
};
LineOffscreen ChooseLineOffscreen(const LineOffscreenInputs& in);
// The buffer the last line drawn went through.
extern LineOffscreen LastLineOffscreen;

// Splits a line's view rectangle at the band the lines above drew: true
// when the band above (in *band) is kept and *line shrank below it.
bool SplitPreservedBand(Fixed frameTop, Fixed bandBottom, bool hasBand, ShortRect* line, ShortRect* band);

// The walk of one line's characters that drawing uses (the character walk
// by default; its owner may install a wrapper of its own).
using TextLineWalker = const WalkedChar* (*)(const CharacterWalkParams& params, std::int32_t* outCount,
                                             std::int32_t* outDrawnEnd);
void SetTextLineWalker(TextLineWalker walker);  // null: WalkTextLine

// The text-run drawer's colour and view helpers, shared with the selection display.
// The page point of a position in the box's item coordinates.
FixedPoint TextToPage(Fixed v, Fixed h);
// The view pixel rectangle of an upright rectangle in item coordinates (untransformed boxes).
ShortRect TextRectToView(Fixed top, Fixed left, Fixed bottom, Fixed right);
