// The one-bit rendering of a box's picture that clipping and runaround paths
// are traced from: the picture at full scale, 72 dots per inch, its non-white
// pixels black, cut to the shape the trace keeps to, placed in page pixels.
#include "pictures/picture_trace_mask.h"

#include <algorithm>
#include <vector>

#include "geometry/regions/path_regions.h"
#include "model/item_caches.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_render.h"
#include "pictures/picture_trace.h"
#include "platform/graphics_device.h"
#include "system/draw/draw.h"

namespace {

constexpr PixelFormat kTraceMaskFormat = 0x1441;

bool PictureIsTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

// Where the picture's own {0, 0} lies on the page, in whole points. Files of
// version 4 and older placed traces by the picture's rectangle instead, turned
// with the item.
ShortPoint PixelOrigin(PictureBoxRecord* box, std::uint16_t flags) {
    FixedPoint p{};
    if (GetGeometrySettings().fileVersion <= 4 && (flags & 0x0001)) {
        ShortRect r;
        ComputePictureScreenRect(box, &r, kFixedOne);
        p = FixedPoint{IntToFixed(r.top), IntToFixed(r.left)};
        if (IsItemTransformed(box)) p = TransformPoint(p.v, p.h, GetItemTransform(box));
    } else {
        p = TransformPoint(0, 0, GetPictureTransform(box));
    }
    return ShortPoint{std::int16_t(FixedRoundToInt(p.h)), std::int16_t(FixedRoundToInt(p.v))};
}

// The dithering the raster source is drawn with follows the screen's depth.
std::uint16_t TraceDitheringMode() {
    const int bits = GetScreenDepth();
    const int value = bits <= 1 ? 0 : bits <= 4 ? 1 : bits <= 8 ? 2 : bits <= 16 ? 3 : 4;
    if (value == 0) return 3;
    if (value == 1) return 0;
    if (value <= 3) return 1;
    return 3;
}

// The data's display mode set for the rendering, and put back after it: the
// picture keeps showing as it did.
class DitheringScope {
public:
    DitheringScope(Handle data, std::uint16_t mode) : data_(data) {
        if (!data_ || GetHandleSize(data_) < std::int32_t(sizeof(ConvertedPictureHeader))) {
            data_ = kNoHandle;
            return;
        }
        auto* head = DerefHandleAs<ConvertedPictureHeader>(data_);
        savedMode_ = head->lineArtMode;
        savedFlags_ = head->flags;
        // The mask takes the pixels as they are: the mode word is the
        // transfer the data is drawn with, so only the direct bit goes in.
        head->lineArtMode = std::uint16_t(mode & kLineArtDirect);
        head->flags = std::uint16_t((head->flags & ~kPictureFlagDirect) | ((mode & kLineArtDirect) ? kPictureFlagDirect : 0));
    }
    ~DitheringScope() {
        if (!data_) return;
        auto* head = DerefHandleAs<ConvertedPictureHeader>(data_);
        head->lineArtMode = savedMode_;
        head->flags = savedFlags_;
    }
    DitheringScope(const DitheringScope&) = delete;
    DitheringScope& operator=(const DitheringScope&) = delete;

private:
    Handle data_;
    std::uint16_t savedMode_ = 0;
    std::uint16_t savedFlags_ = 0;
};

// The shape the trace keeps to as a region in page pixels.
sys::DrawObject ClipRegionOf(const ShapeRegion& clip) {
    switch (ShapeRegionKind(clip)) {
    case kShapeRegionPath:
        return clip.handle ? CreatePathRegion(clip.handle, nullptr, false) : 0;
    case kShapeRegionSystem: {
        sys::DrawObject copy = sys::NewRectRegion(0, 0, 0, 0);
        if (copy) sys::CombineRegions(copy, sys::DrawObject(clip.handle), 0, sys::kCombineCopy);
        return copy;
    }
    default:
        return 0;
    }
}

// Pixels of the buffer outside the region become white: the buffer's bounds
// and the region are in the same coordinates.
void WhitenOutside(Handle buffer, sys::DrawObject region) {
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    if (!map) return;
    const ShortRect b = map->bounds;
    const int width = b.right - b.left, height = b.bottom - b.top;
    if (width <= 0 || height <= 0 || map->pixelSize != 1) {
        UnlockOffscreenBuffer(buffer);
        return;
    }
    const std::uint32_t rowBytes = sys::DibRowBytes(width, 1);
    std::vector<std::uint8_t> rows(std::size_t(rowBytes) * std::size_t(height), 0xFF);
    std::vector<std::uint8_t> inside(rows.size(), 0);
    sys::DibDescription dib = sys::OneBitTopDownDib(width, height);
    const sys::DeviceContext dc = sys::NewMemoryContext(0);
    if (sys::GetDibPixels(dc, map->systemBitmap, 0, std::uint32_t(height), rows.data(), dib, sys::kDibRgbColors) == height) {
        for (const sys::DrawRect& r : sys::RegionRectangles(region)) {
            const int left = std::max(0, r.left - b.left), right = std::min(width, r.right - b.left);
            const int top = std::max(0, r.top - b.top), bottom = std::min(height, r.bottom - b.top);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) inside[std::size_t(y) * rowBytes + std::size_t(x >> 3)] |= std::uint8_t(0x80 >> (x & 7));
        }
        // A set bit is white.
        for (std::size_t i = 0; i < rows.size(); ++i) rows[i] |= std::uint8_t(~inside[i]);
        sys::SetDibPixels(dc, map->systemBitmap, 0, std::uint32_t(height), rows.data(), rows.size(), dib, sys::kDibRgbColors);
    }
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(buffer);
}

Handle RenderPictureTraceMask(ItemRecord* item, const ShapeRegion& clip, std::uint16_t flags) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return kNoHandle;
    // A load error stays pending for the caller to report.
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return kNoHandle;
    const ShortPoint origin = PixelOrigin(box, flags);
    // An upright picture renders with its own {0, 0} at the buffer's; a
    // transformed one from its transformed origin.
    const bool placed = PictureIsTransformed(box);
    const ShortPoint turned = placed ? TransformedRenderingOrigin(box, kFixedOne) : ShortPoint{0, 0};
    sys::DrawObject region = ClipRegionOf(clip);
    if (region && !placed) sys::OffsetRegion(region, -origin.h, -origin.v);
    if (region && placed) sys::OffsetRegion(region, -turned.h, -turned.v);
    Handle mask = kNoHandle;
    {
        DitheringScope dithering(box->content, TraceDitheringMode());
        mask = BuildPreviewAtScale(box, kTraceMaskFormat, kFixedOne, 72, kRenderAsShown, kRequestPathMask,
                                   region ? 1 : 0, region, 2);
    }
    if (mask && region && !placed) WhitenOutside(mask, region);
    if (region) sys::DeleteDrawingObject(region);
    if (!mask) return kNoHandle;
    const ShortPoint by = placed ? turned : origin;
    ShortRect& b = DerefHandleAs<OffscreenBuffer>(mask)->map.bounds;
    b = ShortRect{std::int16_t(b.left + by.h), std::int16_t(b.top + by.v), std::int16_t(b.right + by.h),
                  std::int16_t(b.bottom + by.v)};
    return mask;
}

}  // namespace

void InstallPictureTraceRenderer() { SetPictureMaskRenderer(RenderPictureTraceMask); }
