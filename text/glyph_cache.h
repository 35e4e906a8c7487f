// Screen glyph drawing: a run of characters of one format put on the
// current port at given horizontal positions (DrawGlyphs), either through
// the system's text output, through a one-bit buffer painted in the text
// colour, or, for glyphs turned by the text transform, through a cache of
// one-bit glyph cells (four entries by cell size, up to 64 cells each).
// Called by the text-run drawer for every piece of a composed line and by
// the plug-in interface; the memory manager measures and purges the cache.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/fixed.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

namespace sys {
class FontFace;
}

// Screen font style bits the glyph drawing reads.
constexpr std::uint16_t kGlyphBold = 0x01;
constexpr std::uint16_t kGlyphItalic = 0x02;
constexpr std::uint16_t kGlyphOutline = 0x08;
constexpr std::uint16_t kGlyphShadow = 0x10;

// Drawing modes of the text box context.
constexpr std::int16_t kTextDrawScreen = 0;
constexpr std::int16_t kTextDrawOffscreen = -1;
constexpr std::int16_t kTextDrawSystemPrint = -2;
constexpr std::int16_t kTextDrawPostScript = 3;

// The text drawing state the font set-up leaves for DrawGlyphs: the current
// format's screen font on the current port.
struct GlyphDrawState {
    std::shared_ptr<sys::FontFace> face;  // null: nothing is drawn
    std::int16_t fontNumber = 0;
    std::uint16_t style = 0;              // kGlyph* bits
    Fixed hSize = 0;                      // points, horizontal scale included
    Fixed vSize = 0;
    Fixed maxWidth = 0;                   // widest character, points
    Fixed ascent = 0;                     // points
    Fixed descent = 0;
    sys::ColorRef color = 0;              // text colour
    bool exact = true;                    // the colour is not dithered
    TransformRecord transform{};          // the text transform, page coordinates
    bool transformed = false;
    Fixed penV = 0;                       // baseline, page coordinates
    FixedPoint placement{0, 0};           // origin of a glyph placed on a path {v, h}
    std::int16_t mode = kTextDrawScreen;
    bool monochrome = false;              // the display shows no colour
    bool penPatternBlack = true;
    std::int32_t atmVersion = 0;          // the outline font manager is absent: the system renders
};
extern GlyphDrawState GlyphDrawing;

// Draws count characters at positions (count + 1 horizontal origins, page
// coordinates; null for a glyph placed on a path). placed takes the glyphs
// through the text transform even when the box is not transformed;
// sizeFromPoints sizes the font from points at the view scale. Writes
// positions[count] for upright text. Always true.
bool DrawGlyphs(std::int32_t count, const std::uint8_t* characters, bool placed, bool sizeFromPoints, Fixed* positions);

// The memory the cache holds; with purge also frees every entry.
std::int32_t PurgeGlyphCache(bool purge);

// --- Inside the cache (tests and the memory manager read these) ---------------------

// 20 bytes compared bytewise.
#pragma pack(push, 2)
struct GlyphKey {
    std::uint8_t character;
    std::uint8_t style;        // bold and italic
    std::int16_t fontNumber;
    Fixed matrix[4];           // the scale (h size, -v size) followed by the text transform
};
#pragma pack(pop)
static_assert(sizeof(GlyphKey) == 20);

struct GlyphSlot {
    GlyphKey key;              // character 0 while empty
    std::int32_t offset;       // the cell's top in the strip
    GlyphSlot* next;           // most recently used first
};

struct GlyphCacheEntry {
    std::uint32_t cellKey = 0; // height << 16 | width (a multiple of 16); 0 holds nothing
    sys::DrawObject strip = 0; // one-bit bitmap, cells one below the other
    sys::DeviceContext stripContext = 0;
    GlyphSlot* slots = nullptr;        // most recently used first
    GlyphSlot* slotBlock = nullptr;    // the block the slots were made in
    std::int32_t cellCount = 0;
    GlyphCacheEntry* next = nullptr;
};

// The cells an entry of that cell size holds: 16 to 64, or 0 when one cell
// would take 64 KB or more (such glyphs are drawn uncached).
std::int32_t GlyphCellCount(std::int32_t width16, std::int32_t height);
// Frees the entry's strip and slots (the slot block's size is returned) and
// for a nonzero size makes new ones.
std::int32_t ResetGlyphCacheEntry(GlyphCacheEntry* entry, std::int32_t width, std::int32_t height,
                                  sys::DeviceContext dc);
// The list of entries, most recently used first (null before first use).
GlyphCacheEntry* GlyphCacheEntries();
// Glyphs rendered into cells since the cache was made (a miss renders).
std::int32_t GlyphCacheRenderCount();

// The raster operation a cached cell is painted with in a colour: SRCAND for
// black, MERGEPAINT for white, else the brush where the glyph is.
std::uint32_t GlyphRasterOperation(sys::ColorRef color);

// Paints a cell; for the brush operation on a device that wants it, through
// a temporary bitmap. The display value "Brush ROPs to BitBlt" is 1 here
// (the rasteriser applies brush operations itself); tests force 0.
void BlitGlyphCell(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                   sys::DeviceContext source, std::int32_t sourceLeft, std::int32_t sourceTop, std::uint32_t rop);
extern std::int32_t BrushRopsToBitBlt;
extern bool GraphicsDeviceFlag13;
// How many cells went through the temporary bitmap.
extern std::int32_t GlyphTemporaryBlits;

// Grows the ink (0 bits) of a one-bit image, rows padded to 32 bits, by one
// pixel in all eight directions per pass.
void SpreadInk(std::uint8_t* bits, std::int32_t width, std::int32_t rows, std::int32_t rowBytes, std::int32_t passes);
