// Text to Box: the characters of one composed line turned into a path made
// of their glyph outlines. Outlines come from the font rasteriser's native
// records (quadratic splines for TrueType, cubic records for Type 1 and CFF
// fonts) through four callbacks that write closed Bezier contours.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/paths/path_builder.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"

// The glyph matrix: h' = a·h + c·v + tx, v' = b·h + d·v + ty.
struct GlyphMatrix {
  Fixed a, b, c, d, tx, ty;
};

struct GlyphPoint {
  Fixed h, v;
};

// The contour callbacks (context is the caller's); false refuses and ends the walk.
struct GlyphOutlineCallbacks {
  bool (*beginContour)(GlyphPoint p, void* context);
  bool (*addLine)(GlyphPoint p, void* context);
  bool (*addCurve)(GlyphPoint c1, GlyphPoint c2, GlyphPoint p, void* context);
  bool (*closeContour)(void* context);
};

GlyphPoint TransformGlyphPoint(Fixed h, Fixed v, const GlyphMatrix& m, Fixed offsetH, Fixed offsetV);
// The cubic of the quadratic {p0, p1, p2}: each third truncated on its own.
void QuadraticToCubic(GlyphPoint p0, GlyphPoint p1, GlyphPoint p2, GlyphPoint out[4]);

// Walks the outline of the character in the font selected into dc. 0; -1
// when the font gives no outline records for it; -108 when the records
// cannot be held. A character with an outline of no contours (a space, a
// no-break space) answers 0 with nothing sent. A callback that refuses ends
// the walk with its memory error (-108).
int16_t GetTrueTypeGlyphOutline(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& matrix, void* context,
                                const GlyphOutlineCallbacks& callbacks);

// The same walk over native outline records already fetched.
int16_t WalkNativeGlyphOutline(const std::vector<uint8_t>& data, const GlyphMatrix& matrix, void* context,
                               const GlyphOutlineCallbacks& callbacks);

// The callbacks that write closed Bezier sub-paths into the builder of the
// program-wide glyph state.
bool BeginGlyphContour(GlyphPoint p, void* context);
bool AddGlyphLine(GlyphPoint p, void* context);
bool AddGlyphCurve(GlyphPoint c1, GlyphPoint c2, GlyphPoint p, void* context);
bool CloseGlyphContour(void* context);
const GlyphOutlineCallbacks& GlyphPathCallbacks();

// The outline path of one character of the font selected into dc under the
// matrix (page coordinates). 0 with *out set, or the walk's error.
int16_t GlyphToPath(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& matrix, Handle* out);
// The same from the Type 1 rasteriser, whose outlines come from an em of one
// unit: the matrix holds the size, and its translation moves the finished
// path. -6 when the selected font is not one the rasteriser can serve.
int16_t Type1GlyphToPath(sys::DeviceContext dc, uint8_t character, const GlyphMatrix& matrix, Handle* out);

// One character of the selected line as the composed line gives it.
struct TextToBoxCharacter {
  uint8_t character;
  int16_t font;          // font number
  uint16_t style;        // character style bits
  int16_t size;          // points
  Fixed scale;           // horizontal scale (vertical with verticalScale)
  bool verticalScale;
  Fixed baselineShift;   // fraction of the size
  FixedPoint position;   // its origin on the baseline, in the box's unturned coordinates
  bool pageNumber;       // character 4 standing for a page number
  const char* numberText;  // the digits the page number shows
  Fixed advance;         // the character's advance (for a page number: its first digit's)
  int32_t offset;        // story offset of the unit, and the offset after it
  int32_t end;
  Fixed dropCapScale;    // enlargement of a drop cap character; 0 for none
  ItemRecord* anchoredItem;  // the item anchored at this unit: its outline is converted
  ItemRecord* textPath;      // text on this path: position is {v, distance along it}
  const Fixed* numberAdvances;  // each digit's advance, one for each of numberText's digits
};

// What the composed lines tell of the selection: where its ends lie.
struct TextToBoxSelection {
  int32_t startBox, endBox;
  int32_t startLine, endLine;
  bool endFound;
  std::vector<TextToBoxCharacter> characters;  // start to end
  FixedRect spreadRect;                        // the text box's spread content rectangle
  bool anchored;
  ItemRecord* textBox;                         // the box (or text path) of the line
  Handle story;                                // when set, left selecting the trimmed range
};

// The composed line's characters come from the text layer, which installs
// its reader (a test may hand in its own); without one nothing is converted.
using TextToBoxSelectionReader = bool (*)(TextToBoxSelection* out);
void SetTextToBoxSelectionReader(TextToBoxSelectionReader reader);
// Asks whether to go on when a style cannot be shown by outlines (caution
// 513); answers true to go on. Replaceable for scripted runs.
using TextToBoxConfirm = bool (*)();
void SetTextToBoxConfirm(TextToBoxConfirm confirm);

// The path of the selection's glyphs, placed and kept inside the spread:
// 0 with *out the path, 154, 155, 158 or 159 after their alert, -27 when the
// user cancelled at the caution, or -6 / -108 after their alert. Spaces at
// both ends are left out; the story (when the reader names it) is left
// selecting what remains, whatever the outcome.
int16_t TextToBoxPath(sys::DeviceContext dc, Handle* out);

// A new picture box of the path (normalised) with the Bezier picture box
// tool's settings and no runaround; the path becomes the box's. Not
// anchored, it is placed on the text box's spread in front of its items
// and made the current item; anchored, it is left for the text
// layer to anchor in place of the selection. Null (the path freed) when it
// could not be made.
ItemRecord* MakeBoxFromTextPath(Handle path, ItemRecord* textBox, bool anchored);

// The selected line's glyphs become a picture box (*made, when asked). 0
// when a box was made, else what TextToBoxPath answered (-108 when the box
// could not be made); a cancelled caution makes no box. An anchored box is
// left for the caller to anchor in the text.
int16_t TextToBox(sys::DeviceContext dc, bool anchored, ItemRecord** made = nullptr);
