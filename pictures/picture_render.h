// Rendering a picture box's picture data into offscreen buffers: screen
// previews, transformed drawings, selection masks and the black areas that
// path tracing starts from. Plug-in modules may take a rendering over
// (callback 375).
//
// Called by the picture display and by the path and mask code.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture_box.h"
#include "platform/offscreen.h"
#include "platform/transform.h"

// What a rendering is for.
constexpr std::int16_t kRenderAsShown = 0;
constexpr std::int16_t kRenderGreyWindow = 1;
constexpr std::int16_t kRenderWithCoverage = 2;
constexpr std::int16_t kRenderSelectionMask = 3;
constexpr std::int16_t kRenderBlack = 4;
constexpr std::int16_t kRenderInverted = -1;

// Which operation asks (told to plug-in modules only).
constexpr std::int16_t kRequestTransformedDrawing = 1;
constexpr std::int16_t kRequestScreenPreview = 2;
constexpr std::int16_t kRequestPathMask = 4;
constexpr std::int16_t kRequestModifyPreview = 5;

constexpr std::int32_t kCallbackRenderPicture = 375;

// The record callback 375 hands to modules.
#pragma pack(push, 1)
struct RenderPictureCallbackRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    ItemRef box;
    std::uint16_t format;
    std::uint16_t extra;
    Fixed horizontalScale;
    Fixed verticalScale;
    Fixed overallScale;
    std::int16_t request;
    std::int16_t quality;
    std::int16_t purpose;
    RGBColor color;
    std::int32_t tolerance;
    Handle result;
    std::uint8_t transformed;
    std::uint8_t handled;
};
#pragma pack(pop)
static_assert(sizeof(RenderPictureCallbackRecord) == 50);

// Set on a buffer whose pixels were inverted (purpose -1).
constexpr std::uint16_t kBufferInverted = 0x8000;

// The untransformed picture in a new buffer of the picture frame times the
// scales; quality 1 refuses buffers above the offscreen size limit. None on
// any failure.
Handle RenderRasterPicture(PictureBoxRecord* box, PixelFormat format, std::int16_t extra, Fixed horizontalScale,
                           Fixed verticalScale, std::int16_t purpose, std::int16_t request, std::int16_t quality,
                           const RGBColor* color, std::int32_t tolerance);

// The picture at a scale with its angle, skew and flips applied (a negative
// scale skips the device check of the rendering scales). A clip region, in
// the buffer's coordinates, cuts the result. A one-bit format of purpose 0
// gives black and white: a grey or colour picture's pixels are reduced by
// an ordered dither of their grey levels (after the turn, for a turned
// picture). None for a picture of 1 pixel or less a side, for coordinates
// past 16 bits, or without memory.
Handle BuildPreviewAtScale(PictureBoxRecord* box, PixelFormat format, Fixed scale, std::int16_t extra,
                           std::int16_t purpose, std::int16_t request, std::int16_t clipKind, sys::DrawObject clip,
                           std::int16_t quality);

// The picture as the view shows it, for drawing while its box is edited:
// rendered at the scale through the picture transform (the box's offset,
// scale, angle, skew and flips, and the box's own transform). *where is
// the port rectangle the buffer's pixels cover. None on any failure.
Handle RenderPictureForView(PictureBoxRecord* box, PixelFormat format, Fixed scale, ShortRect* where);

// A transformed rendering's buffer is measured from the picture's
// transformed origin (its {0, 0} under the picture transform): the pixel
// that origin has at the scale, which places the buffer's bounds.
ShortPoint TransformedRenderingOrigin(PictureBoxRecord* box, Fixed scale);
// The bounds a transformed rendering at the scale has, measured so; false
// for a picture without a frame.
bool GetTransformedRenderingBounds(PictureBoxRecord* box, Fixed scale, ShortRect* out);

// The buffer holds direct-colour picture data in pixels without a colour
// table (the buffer's direct byte): it is drawn dithered where the screen
// shows fewer colours. Kept in the buffer's carried byte, which cloning
// copies.
bool IsDirectBuffer(Handle buffer);

// Whether a colour table (or the buffer's) is the screen's.
bool PaletteMatchesScreen(Handle buffer, Handle colorTable);

// Set by item drawing while it draws pictures at their own size.
bool& PicturesDrawnAtOwnSize();

// The raster display preference: grey and colour pictures are shown
// dithered (transfer mode 0x40), whatever their data.
bool RasterDisplayPreferred();

// The scales at which a preview of the picture is rendered for a view
// scale: the picture's own scales (or, transformed, the lengths of its unit
// vectors) times the view scale, with the resolution factors when asked,
// never below 16/65536. Unless the device check is skipped they are at most
// 1.0 when the device stretches bitmaps itself (so the preview never has
// more pixels than the picture), except for pictures of no pixel class
// (unless a preference asks), for direct-colour pictures on displays, and
// for pictures whose pixels outnumber their frame. While pictures are
// drawn at their own size: 1.0, or 256.0 along a side under 2 pixels.
// Always 1.
std::int16_t ComputePictureRenderScale(PictureBoxRecord* box, Fixed viewScale, bool skipDeviceCheck,
                                       bool applyFactors, Fixed* horizontal, Fixed* vertical);

// An affine map of buffer pixels: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct PixelAffine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// A copy of the buffer in the 32-bit working form (no mask); none without
// memory.
Handle ConvertToWorkingForm(Handle buffer);

// The affine map of a buffer's pixels counted from its top left as a
// transform record of its pixel coordinates (its bounds), 16.16, its kind
// classified.
TransformRecord PixelAffineRecord(const PixelAffine& t, const ShortRect& bounds);

// A one-bit buffer of the format (its depth and colour bits replaced) with
// the pixel map's pixels reduced to black and white by an ordered dither of
// their grey levels, at the pixel map's place. The pixel map stays; its mask
// moves over to the result. None without memory.
Handle ReduceToOneBit(Handle pixelMap, PixelFormat format);

// The 8 x 8 ordered-dither matrix (levels 0 to 63) with which pictures are
// reduced to one bit on screen: each flat grey becomes an even pattern of
// dots in proportion to its darkness. Tiles are fixed to page or port
// coordinates so that neighbouring renderings and bands meet without a seam.
inline constexpr std::uint8_t kDitherOrder[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// Converted picture data drawn over the whole of a new 32-bit buffer of the
// size on white: the picture's own pixels, without the colours, contrast or
// background of a box. None for a size outside 1 to 32767 a side, data
// without a header, or without memory.
Handle RenderPictureDataOnWhite(Handle data, std::int32_t width, std::int32_t height);

// The buffer's pixels as 0x00RRGGBB, rows top down; false when it has none.
bool ReadOffscreenPixels(Handle buffer, std::int32_t* width, std::int32_t* height, std::vector<std::uint32_t>* out);
