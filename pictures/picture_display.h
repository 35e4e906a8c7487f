// Picture boxes on screen: the picture drawn from a cached screen preview
// or rendered under its transform, greeked, or the cross of an empty box.
//
// Called by item drawing for every picture box and by item dragging.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture_box.h"
#include "platform/offscreen.h"

// Draws the box's content into the current port; with noClip the picture is
// not cut to its clip area (used while dragging).
void DrawPictureBoxContent(PictureBoxRecord* box, std::int32_t unused, bool noClip);

// Plug-in modules may draw a picture the display would draw from its data
// (callback 374): not greeked, not from a preview, its data loaded. A
// module that sets `handled` has drawn it; nothing more is drawn then.
constexpr std::int32_t kCallbackDrawPicture = 374;
#pragma pack(push, 1)
struct DrawPictureCallbackRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    ItemRef box;
    Handle content;
    ShortRect rect;  // where the picture is drawn, in port coordinates
    Fixed viewScale;
    std::uint16_t format;  // the preview format the box would use
    std::uint8_t colorize;  // drawn in the picture colour on the box background
    std::uint8_t handled;
};
#pragma pack(pop)
static_assert(sizeof(DrawPictureCallbackRecord) == 32);
// The PostScript picture output of a picture box (its picture, a blend's,
// or an empty box's placeholder), which print installs with its page
// output and its commands.
void SetPostScriptPictureWriter(void (*writer)(PictureBoxRecord*));
// Set while item drawing wants empty picture boxes left blank (no cross,
// no outline).
bool& EmptyPictureBoxesSuppressed();
void DrawEmptyPictureBoxCross(PictureBoxRecord* box);
// The grey stand-in of a greeked picture over the rectangle where it would
// be drawn: through a masked preview's mask, the clip of a clipping path,
// or else the picture's frame under its transform.
void DrawGreekedPicture(PictureBoxRecord* box, const ShortRect& rect);
// A grey or colour picture on a one-bit target: its rows, as far as the
// port's clip shows them, screened band by band through a one-bit buffer
// of about bandBytes (drawn directly when no buffer can be made).
void DrawPictureInBands(std::int32_t bandBytes, PictureBoxRecord* box);
// Draws an item into the mask of what hides a picture being moved in its
// box (the current item): the current item clears its shape and blackens
// the rest, an opaque box is painted, anything else drawn. Always 0 (the
// renderer draws nothing more for the item).
std::uint8_t MaskItemCallback(ItemRecord* item);

// The picture display rules for colourising: whether the picture shows in
// its picture colour on the box's background colour (a one-bit picture, or
// a greyscale one asked to be colourised unless the target is one-bit).
bool ColouriseColoursApply(PictureBoxRecord* box);
// Sets drawing colours 0 and 1 to the picture and box colours.
void SetColouriseColours(PictureBoxRecord* box);
void ResetColouriseColours();
// On screen, the notice that the picture could not be drawn (bitmap 100)
// stretched over the box and ANDed with what is drawn there.
constexpr std::int16_t kLowMemoryNoticeBitmap = 100;
void DrawLowMemoryNotice(PictureBoxRecord* box);

// The picture's screen rectangle at a scale: the content origin moved by
// the offsets, the pixel frame (GetPicturePixelFrame) times the picture
// scales; the content area itself when the pixel frame is not known.
void ComputePictureScreenRect(PictureBoxRecord* box, ShortRect* out, Fixed scale);
// The screen bounds of the picture under its transform at a scale (for
// quarter turns, skews and free turns the bounds of the turned frame).
void GetPictureScreenBounds(PictureBoxRecord* box, ShortRect* out, Fixed scale);
// Where the preview (without one, the picture) is drawn at the view scale.
void GetPreviewScreenRect(PictureBoxRecord* box, ShortRect* out);
// Whether the picture is slow to draw again, so that a fast redraw greeks it.
bool GetPictureRedrawFlag(PictureBoxRecord* box);
// Whether the screen shows the colour as it is (a direct-colour screen, or
// a palette entry equal to it).
bool IsExactScreenColor(std::uint16_t colorId, Fixed shade);
// Whether the box's background colour is among the picture's own colours.
bool IsBackgroundInPicturePalette(PictureBoxRecord* box, std::uint16_t pixelClass);
// The pixel format of the box's preview: the existing one's, or the
// screen's with a transparency mask where what lies below must show.
PixelFormat GetPreviewFormat(PictureBoxRecord* box);
// Makes the box's screen preview current for the view scale divided by a
// level (1 to 7; 0 or less: the coarsest level whose pixels are still no
// coarser than the picture's own at the view scale), trying coarser levels
// up to the maximum (below 1: the level alone) while a preview of more than
// 0x8000 bytes would also be larger than the picture data; a preview made
// coarser than asked is marked so. False when none could be built (the
// picture is then drawn directly).
bool BuildScreenPreview(PictureBoxRecord* box, PixelFormat format, std::int32_t level, std::int32_t maximumLevel,
                        std::int16_t request, std::int16_t quality);
// The display's preview: the screen's format, at the level the view scale
// gives the picture.
bool BuildScreenPreview(PictureBoxRecord* box);
bool HasScreenPreview(PictureBoxRecord* box);
// The box's screen preview is missing or was made for another size or scale:
// the picture must be drawn again.
bool IsPicturePreviewIncomplete(PictureBoxRecord* box);

// Converted picture data rendered into 0x00RRGGBB pixels, rows top down, on
// white; false when the data cannot be drawn.
bool RenderPictureToPixels(Handle data, std::int32_t width, std::int32_t height, std::vector<std::uint32_t>* out);
// The same with the picture drawn over `place` in the pixels' coordinates
// (a part of a larger drawing).
bool RenderPictureToPixels(Handle data, const ShortRect& place, std::int32_t width, std::int32_t height,
                           std::vector<std::uint32_t>* out);

// Whether the box's picture hides the box's background where it is seen:
// an opaque picture (its state word knows a colour class above one-bit)
// turned at most by quarter turns, drawn over the box's background, with no
// clipping path, covering the whole content rectangle within the port's
// clip. Item drawing then paints no background under it.
bool PictureHidesBoxBackground(PictureBoxRecord* box);

// Switches item drawing sets for the drawing of picture boxes, read by the
// picture display and its renderings (the suppression of empty boxes is
// EmptyPictureBoxesSuppressed, above).
struct PictureDrawingFlags {
    // Direct-colour picture data is drawn with dithering (transfer mode
    // 0x40) and keeps its own display mode.
    bool directDrawing = false;
    // Set while item drawing draws a fitted copy of a picture box: the
    // picture is drawn at full resolution, without screen previews.
    bool pictureCopy = false;
};
PictureDrawingFlags& GetPictureDrawingFlags();

// Item drawing hands picture boxes here.
void InstallPictureDisplay();
