#include "pictures/raster_print_proxy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/item.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_file.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/file_manager.h"
#include "platform/graphics_device.h"
#include "platform/transform.h"

namespace {

PrintProxyHooks gHooks;

constexpr std::int16_t kNoMemory = -108;

bool Cancelled() { return gHooks.cancelled && gHooks.cancelled(); }

void Put16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) { Put16(p, v & 0xFFFF), Put16(p + 2, v >> 16); }

double ToDouble(Fixed f) { return f / 65536.0; }

// Whether the picture is only moved in its box: neither the box nor the
// picture is turned, skewed or flipped.
bool OnlyMoved(PictureBoxRecord* box) {
    return GetPictureField(box, picture_fields::kAngle) == 0 && GetPictureField(box, picture_fields::kSkew) == 0 &&
           GetPictureScale(box, false) > 0 && GetPictureScale(box, true) > 0 && box->angle == 0 && box->skew == 0 &&
           !(box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical));
}

// The bounds of a rectangle's four corners under a transform.
FixedRect MappedBounds(const FixedRect& r, const TransformRecord* t) {
    const FixedPoint corners[4] = {TransformPoint(r.top, r.left, t), TransformPoint(r.top, r.right, t),
                                   TransformPoint(r.bottom, r.left, t), TransformPoint(r.bottom, r.right, t)};
    FixedRect out{corners[0].v, corners[0].h, corners[0].v, corners[0].h};
    for (const FixedPoint& c : corners) {
        out.top = std::min(out.top, c.v), out.bottom = std::max(out.bottom, c.v);
        out.left = std::min(out.left, c.h), out.right = std::max(out.right, c.h);
    }
    return out;
}

struct Area {
    double left, top, right, bottom;
    void Intersect(double l, double t, double r, double b) {
        left = std::max(left, l), top = std::max(top, t), right = std::min(right, r), bottom = std::min(bottom, b);
    }
};

// Step 7: what of the picture can be seen, in points of the picture at its
// scale, from the whole picture.
Area VisibleArea(PictureBoxRecord* box, double width, double height, Fixed scaleH, Fixed scaleV) {
    Area area{0, 0, width, height};
    const double sx = std::fabs(ToDouble(scaleH)), sy = std::fabs(ToDouble(scaleV));
    const bool toPath = box->clippingType > 1 && (box->clippingPath != kNoHandle || box->clippingReference != 0);
    if (toPath) {
        // The path is in picture coordinates; the whole picture is the frame.
        if (const Handle path = GetClippingPath(box)) {
            FixedRect b{};
            GetPathBounds(path, &b);
            area.Intersect(ToDouble(b.left) * sx, ToDouble(b.top) * sy, ToDouble(b.right) * sx, ToDouble(b.bottom) * sy);
        }
    }
    if (box->clippingType != 1 && !(toPath && !(box->clipOptions & 0x04))) return area;
    FixedRect content{};
    GetBoxContentRect(box, &content, false);
    if (OnlyMoved(box)) {
        // The picture stands at the content corner moved by its offsets.
        const double ox = ToDouble(content.left) + ToDouble(GetPictureField(box, picture_fields::kOffsetH));
        const double oy = ToDouble(content.top) + ToDouble(GetPictureField(box, picture_fields::kOffsetV));
        area.Intersect(ToDouble(content.left) - ox, ToDouble(content.top) - oy, ToDouble(content.right) - ox,
                       ToDouble(content.bottom) - oy);
        return area;
    }
    // The content through the item transform onto the spread, back into the
    // picture by its inverse transform, and to the picture's scale.
    TransformRecord t, step;
    SetIdentityTransform(&t);
    if (IsItemTransformed(box)) ConcatTransforms(&t, GetItemTransform(box), &t);
    if (const TransformRecord* inverse = GetPictureInverseTransform(box)) ConcatTransforms(&t, inverse, &t);
    ConcatTransforms(&t, MakeScaleTransform(Fixed(std::lround(sx * 65536)), Fixed(std::lround(sy * 65536)), &step), &t);
    const FixedRect b = MappedBounds(content, &t);
    area.Intersect(ToDouble(b.left), ToDouble(b.top), ToDouble(b.right), ToDouble(b.bottom));
    return area;
}

std::int16_t Build(PictureBoxRecord* box, std::int32_t deviceResolution, Fixed* horizontalScale, Fixed* verticalScale,
                   Handle* data, std::int16_t origin[2], std::int16_t size[2]) {
    // 1. The picture's file, read-only, and its raster read.
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const char* path = GetPictureFileRecordPath(box->pictureRecord);
    std::int16_t reference = 0;
    const FileError opened = OpenFileReference(head.volume, head.directory, path ? path : "", kPermissionRead, &reference);
    if (opened != kFileOk) return std::int16_t(opened != 0 ? opened : kNoMemory);
    struct Closing {
        std::int16_t reference;
        ~Closing() { CloseFileReference(reference); }
    } closing{reference};
    FilePictureStream stream(reference);
    if (const std::int16_t e = ReadRasterPicture(stream, 0, 0, 0, box)) return e;
    // 2. The picture's scales with its resolution factors.
    const Fixed sH = FixedMultiply(GetPictureScale(box, false), GetPictureResolutionFactor(box, false));
    const Fixed sV = FixedMultiply(GetPictureScale(box, true), GetPictureResolutionFactor(box, true));
    std::int16_t kind = box->pictureContentType;
    if (kind == 3 && GetRasterReadSummary().bitsPerPixel > 8) kind = 5;
    if (kind < 1 || kind > 5) return kNoMemory;
    // 3, 4. The targets, and the pipeline.
    Fixed targetH = 0, targetV = 0;
    PrintProxyTargets(kind, (box->pictureFlags & 1) != 0, deviceResolution, std::abs(sH), std::abs(sV), &targetH, &targetV);
    if (const std::int16_t e = SetupRasterPipeline(targetH, targetV, kind, false)) return e;
    // 5. One reduced pixel in points, and the reduced resolution / 72.
    const RasterReadSummary s = GetRasterReadSummary();
    const double cellW = std::max<std::uint32_t>(GetRasterTagValue(kTagCellWidth), 1);
    const double cellL = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
    const double xRes = std::max(ToDouble(s.xResolution), 1e-6), yRes = std::max(ToDouble(s.yResolution), 1e-6);
    const double pH = cellW * std::fabs(ToDouble(sH)) / (xRes / 72), pV = cellL * std::fabs(ToDouble(sV)) / (yRes / 72);
    *horizontalScale = Fixed(std::lround(xRes / cellW / 72 * 65536));
    *verticalScale = Fixed(std::lround(yRes / cellL / 72 * 65536));
    // 6. The screen preview does as well.
    if (kind != 2 && kind == box->pictureContentType && *horizontalScale <= GetPictureResolutionFactor(box, false) &&
        *verticalScale <= GetPictureResolutionFactor(box, true))
        return kProxyNotNeeded;
    // 7. What can be seen, in points of the picture at its scale.
    const RasterPipelineState& state = GetRasterPipelineState();
    const double reducedW = state.reducedWidth, reducedH = state.reducedHeight;
    const Area visible = VisibleArea(box, reducedW * pH, reducedH * pV, GetPictureScale(box, false),
                                     GetPictureScale(box, true));
    const double left = visible.left, top = visible.top, right = visible.right, bottom = visible.bottom;
    if (right <= left || bottom <= top || pH <= 0 || pV <= 0) return kProxyNotNeeded;
    // 8. Rows and columns.
    const std::int64_t r0 = std::max<std::int64_t>(std::int64_t(top / pV) - 1, 0);
    const std::int64_t c0 = std::max<std::int64_t>(std::int64_t(left / pH) - 1, 0);
    const std::int64_t rows = std::min<std::int64_t>(std::llround((bottom - r0 * pV) / pV) + 1, std::int64_t(reducedH) - r0);
    const std::int64_t columns = std::min<std::int64_t>(std::llround((right - c0 * pH) / pH) + 1, std::int64_t(reducedW) - c0);
    if (rows >= 32768 || columns >= 32768) return kNoMemory;
    if (rows <= 0 || columns <= 0) return kProxyNotNeeded;
    // 9. The rows above.
    for (std::int64_t i = 0; i < r0; ++i) {
        if (const std::int16_t e = FetchPipelineRow(nullptr)) return e;
        if (Cancelled()) return kProxyNotNeeded;
    }
    // 10. The data, its header and palette.
    const int depth = kind == 1 ? 1 : kind <= 3 ? 8 : 24;
    const std::int32_t colours = depth == 24 ? 0 : 1 << depth;
    ConvertedBitmapLayout layout;
    // Sizes past 32 bits fail here, not by wrapping.
    if (!LayoutConvertedBitmap(std::int32_t(columns), std::int32_t(rows), depth, colours, &layout)) return kNoMemory;
    Handle out = NewConvertedBitmap(layout, 0, 0);
    if (!out) return kNoMemory;
    struct Freeing {
        Handle* h;
        bool keep = false;
        ~Freeing() {
            if (!keep && *h) FreeHandle(*h), *h = kNoHandle;
        }
    } freeing{&out};
    {
        auto* bytes = DerefHandleAs<std::uint8_t>(out);
        Put32(bytes + kBitmapFileHeaderOffset + 2, std::uint32_t(layout.totalSize - kBitmapFileHeaderOffset));
        Put32(bytes + kBitmapFileHeaderOffset + 10, std::uint32_t(54 + 4 * colours));
        auto* picture = DerefHandleAs<ConvertedPictureHeader>(out);
        if (kind > 1) picture->flags |= kPictureFlagDirect;
        sys::RgbQuad standard[256] = {};
        if (kind == 3) GetStandardColorTable(8, standard);
        std::uint8_t* table = bytes + kBitmapInfoOffset + 40;
        for (std::int32_t i = 0; i < colours; ++i) {
            std::uint8_t* q = table + i * 4;
            if (kind == 3) q[0] = standard[i].blue, q[1] = standard[i].green, q[2] = standard[i].red;
            else q[0] = q[1] = q[2] = std::uint8_t(depth == 1 ? i * 255 : i);
            q[3] = 0;
        }
    }
    // 11. The rows, the bitmap's bottom row first.
    const RasterPipelineSize pipeline = GetRasterPipelineSize();
    const std::size_t workBytes = pipeline.bytesPerPixel ? std::size_t(pipeline.width) * pipeline.bytesPerPixel
                                                        : (std::size_t(pipeline.width) + 7) / 8;
    std::vector<std::uint8_t> work(workBytes + 8, 0);
    const std::uint8_t* inverse = GetProgramInverseTable();
    for (std::int64_t y = 0; y < rows; ++y) {
        if (const std::int16_t e = FetchPipelineRow(work.data())) return e;
        auto* bytes = DerefHandleAs<std::uint8_t>(out);
        std::uint8_t* row = bytes + kBitmapInfoOffset + 40 + 4 * colours + (rows - 1 - y) * layout.rowBytes;
        for (std::int64_t x = 0; x < columns; ++x) {
            const std::int64_t from = c0 + x;
            switch (kind) {
                case 1:
                    if ((work[std::size_t(from / 8)] >> (7 - from % 8)) & 1) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                    break;
                case 2: row[x] = work[std::size_t(from)]; break;
                case 3: {
                    const std::uint8_t* p = work.data() + from * 4;
                    const int key = ((p[1] & 0xF0) << 4) | (p[2] & 0xF0) | (p[3] >> 4);
                    row[x] = inverse ? inverse[key] : 0;
                    break;
                }
                default: {
                    const std::uint8_t* p = work.data() + from * 4;
                    row[x * 3] = p[3], row[x * 3 + 1] = p[2], row[x * 3 + 2] = p[1];
                }
            }
        }
        if (gHooks.progress) gHooks.progress(std::int32_t(y + 1), std::int32_t(rows));
        if (Cancelled()) return kProxyNotNeeded;
    }
    origin[0] = std::int16_t(c0), origin[1] = std::int16_t(r0);
    size[0] = std::int16_t(std::min<std::uint32_t>(state.reducedWidth, 32767));
    size[1] = std::int16_t(std::min<std::uint32_t>(state.reducedHeight, 32767));
    freeing.keep = true;
    *data = out;
    return 0;
}

}  // namespace

void SetPrintProxyHooks(const PrintProxyHooks& hooks) { gHooks = hooks; }

void PrintProxyTargets(std::int16_t kind, bool flagBit0, std::int32_t deviceResolution, Fixed sH, Fixed sV, Fixed* targetH,
                       Fixed* targetV) {
    const std::int64_t base = kind == 1 || !flagBit0 ? deviceResolution : 400;
    auto target = [&](Fixed scale) {
        const std::int64_t t = (base * std::int64_t(scale));  // 16.16
        return Fixed(std::clamp<std::int64_t>(t, std::int64_t(60) << 16, std::int64_t(2400) << 16));
    };
    *targetH = target(sH);
    *targetV = target(sV);
}

std::int16_t BuildPrintProxy(PictureBoxRecord* box, std::int32_t deviceResolution, Fixed* horizontalScale,
                             Fixed* verticalScale, Handle* data, std::int16_t origin[2], std::int16_t size[2]) {
    if (!box || !data || box->pictureRecord == kNoHandle) return kNoMemory;
    *data = kNoHandle;
    Fixed h = 0, v = 0;
    std::int16_t o[2] = {0, 0}, s[2] = {0, 0};
    const std::int16_t result = Build(box, deviceResolution, &h, &v, data, o, s);
    // 12. The read ends in every case.
    EndRasterRead();
    if (horizontalScale) *horizontalScale = h;
    if (verticalScale) *verticalScale = v;
    if (origin) origin[0] = o[0], origin[1] = o[1];
    if (size) size[0] = s[0], size[1] = s[1];
    return result;
}
