#include "print/opi_comments.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_info.h"
#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/picture_fields.h"
#include "model/tagged_data.h"
#include "pictures/contrast_curves.h"
#include "pictures/eps_export.h"
#include "pictures/picture_box.h"
#include "pictures/preview_colour.h"
#include "pictures/raster_reader.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "print/page_output.h"
#include "print/picture_output.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"

namespace {

constexpr std::int32_t kCallbackOpiFileName = 61;  // a module may change the file's name
constexpr std::int32_t kCallbackOpiBegins = 202;
constexpr std::int32_t kCallbackOpiClip = 351;     // a module may write the clip comment itself
constexpr std::uint16_t kTagImageId = 32781;
constexpr std::uint32_t kTagObjectComments = MakeTag("ZOPI");
constexpr std::int32_t kLongestPolygonLine = 255;

// The area EPS export exports, and its scale (0 when none is set).
FixedRect gEpsArea{};
Fixed gEpsScale = 0;

Fixed ToFixed(double value) {
    return static_cast<Fixed>(std::llround(std::clamp(value, -32767.0, 32767.0) * 65536.0));
}
// Truncated to 16.16, as the corner shape's offsets are.
Fixed TruncToFixed(double value) { return static_cast<Fixed>(std::clamp(value, -32767.0, 32767.0) * 65536.0); }

struct ItemCallback {
    CallbackHeader header;
    ItemRecord* item;
};
struct ClipCallback {
    CallbackHeader header;
    ItemRecord* item;
    std::int16_t handled;  // a module that wrote the clip comment sets it
};
struct FileNameCallback {
    CallbackHeader header;
    ItemRecord* item;
    char* path;             // the full path, which a module may change in place
    std::int32_t capacity;  // bytes the path may take, its NUL included
};

// A text written as one comment line: carriage returns and line feeds
// would end the comment early and put the rest into the program.
void WriteCommentText(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }), text.end());
    WritePsLine(text.c_str());
}

// A page point: view coordinates through the page mapping.
FixedPoint ToPage(double h, double v, const OpiPageMapping& page) {
    FixedPoint p{ToFixed(v), ToFixed(h)};
    TransformPointsToPage(&p, 1, page);
    return p;
}
void WritePagePoint(const FixedPoint& p) { WritePsPoint(p.h, p.v, 3); }

// An item point (its own coordinates) on the page.
FixedPoint ItemToPage(ItemRecord* item, Fixed h, Fixed v, const OpiPageMapping& page) {
    double x = 0, y = 0;
    MapItemPointToView(item, h, v, &x, &y);
    return ToPage(x, y, page);
}

// The box's content rectangle grown by the trap width.
FixedRect GrownContent(ItemRecord* item, Fixed trap) {
    FixedRect r{};
    GetBoxContentRect(item, &r, false);
    r.top -= trap, r.left -= trap, r.bottom += trap, r.right += trap;
    return r;
}

bool PathHasCurves(Handle path) {
    const PathRecord* record = PathData(path);
    if (!record) return false;
    if (record->flags & kPathHasCurves) return true;
    for (std::int16_t s = 0; s < record->subPathCount; ++s)
        if (const SubPathRecord* sub = PathSubPath(path, s); sub && IsBezierSubPath(sub)) return true;
    return false;
}

// The corner shape: four concave arcs between straight sides, written as
// moveto, arcto and lineto.
void WriteCornerShapeClip(ItemRecord* item, Fixed trap, Fixed scale, const OpiPageMapping& page) {
    WritePsOperator(802, 35, kPsSpaceAfter);
    const double r = FixedToDouble(item->cornerRadius) / 2, f = FixedToDouble(item->frameWidth);
    Fixed a = 0, b = 0;
    if (r != 0) {
        // A frame wider than the radius takes the whole quarter circle.
        const double theta = std::asin(std::clamp(f / r, -1.0, 1.0));
        a = TruncToFixed(r * std::cos(theta));
        b = TruncToFixed(r * std::cos(theta) * std::tan((M_PI / 2 - 2 * theta) / 2));
    }
    b += item->frameWidth;
    FixedRect s{};
    GetItemShapeRect(item, &s, false);
    s.top -= trap, s.left -= trap, s.bottom += trap, s.right += trap;
    const Fixed fw = item->frameWidth;
    const Fixed hv[13][2] = {{s.left + fw, s.top + a},     {s.left + b, s.top + b},       {s.left + a, s.top + fw},
                             {s.right - a, s.top + fw},    {s.right - b, s.top + b},      {s.right - fw, s.top + a},
                             {s.right - fw, s.bottom - a}, {s.right - b, s.bottom - b},   {s.right - a, s.bottom - fw},
                             {s.left + a, s.bottom - fw},  {s.left + b, s.bottom - b},    {s.left + fw, s.bottom - a},
                             {s.left + fw, s.top + a}};
    FixedPoint p[13];
    for (int i = 0; i < 13; ++i) p[i] = ItemToPage(item, hv[i][0], hv[i][1], page);
    WritePagePoint(p[0]);
    WritePsOperator(801, 48, kPsLineAfter);
    const Fixed radius = ToFixed(r * FixedToDouble(scale));
    for (int i = 0; i <= 9; i += 3) {
        WritePsOperator(803, 1, kPsSpaceAfter);
        WritePagePoint(p[i + 1]);
        WritePagePoint(p[i + 2]);
        WritePsFixed(radius, 3);
        WritePsOperator(801, 1, kPsSpaceAfter);
        WritePagePoint(p[i + 3]);
        WritePsOperator(801, 58, i < 9 ? kPsLineAfter : 0);
    }
}

void WriteRectangleClip(ItemRecord* item, Fixed trap, Fixed scale, const OpiPageMapping& page) {
    WritePsOperator(802, 33, kPsSpaceAfter);
    const FixedRect c = GrownContent(item, trap);
    const Fixed corners[4][2] = {{c.left, c.bottom}, {c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}};
    for (const auto& corner : corners) WritePagePoint(ItemToPage(item, corner[0], corner[1], page));
    Fixed rh = 0, rv = 0;
    if (item->shape == kShapeRoundedRect) rh = rv = item->cornerRadius;
    else if (item->shape != kShapeRectangle) rh = c.right - c.left, rv = c.bottom - c.top;
    double h = FixedToDouble(rh) * FixedToDouble(scale), v = FixedToDouble(rv) * FixedToDouble(scale);
    // The tiling factors, exchanged when the tiling swaps the axes.
    if (page.tiling) {
        const bool swapped = page.tileFlags & 1;
        h *= FixedToDouble(swapped ? page.tileScaleV : page.tileScaleH);
        v *= FixedToDouble(swapped ? page.tileScaleH : page.tileScaleV);
    }
    WritePsPoint(ToFixed(h), ToFixed(v), 3);
}

void WriteOutlineClip(ItemRecord* item, Fixed trap, const OpiPageMapping& page) {
    const Fixed inset = (HasBoxFrame(item) ? item->frameWidth : 0) - trap;
    Handle path = MakeItemOutlinePath(item, inset, kOutlineInView, ComputeCurveSegmentCount(item, inset), false);
    if (!path) return;
    const PathRecord* record = PathData(path);
    if (record && record->subPathCount == 1) {
        SubPathRecord* sub = PathSubPath(path, 0);
        if (sub && !IsBezierSubPath(sub) && sub->pointCount > 0) {
            std::vector<FixedPoint> points(SubPathPoints(sub), SubPathPoints(sub) + sub->pointCount);
            TransformPointsToPage(points.data(), std::int32_t(points.size()), page);
            WriteOpiPolygon(points.data(), std::int32_t(points.size()));
        }
    }
    DisposeHandleAndClear(&path);
}

// The clip comment of the box shape; none for a path box with curves.
void WriteClipComment(ItemRecord* item, Fixed trap, Fixed scale, const OpiPageMapping& page) {
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && PathHasCurves(item->geometry.path)) return;
    WritePsOperator(804, 8, kPsSpaceAfter);
    if (item->shape == kShapeConcaveRect) WriteCornerShapeClip(item, trap, scale, page);
    else if (item->shape <= kShapeRoundedRect || item->shape == kShapeOval) WriteRectangleClip(item, trap, scale, page);
    else WriteOutlineClip(item, trap, page);
    WritePsLine("");
}

std::string PictureFullPath(const PictureBoxRecord* box, std::int16_t volume) {
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const char* name = GetPictureFileRecordPath(box->pictureRecord);
    std::string path = name ? name : "";
    std::string full;
    if (head.directory != 0 && BuildFullPath(volume, head.directory, path.c_str(), full) == kFileOk) path = full;
    return path;
}

// The text a handle holds, up to its first NUL.
std::string HandleText(Handle h) {
    if (h == kNoHandle) return {};
    const char* bytes = DerefHandleAs<const char>(h);
    const std::size_t size = std::size_t(std::max<std::int32_t>(GetHandleSize(h), 0));
    return std::string(bytes, strnlen(bytes, size));
}

// The picture's contrast curve, when it has one: a custom curve is the 256
// bytes at the end of its data, the others the ready-made curves.
bool PictureContrastCurve(PictureBoxRecord* box, std::uint8_t out[256]) {
    const std::uint8_t kind = box->pictureSettings[picture_fields::kContrastKind];
    if (kind == kContrastNormal) return false;
    if (kind == kContrastCustom) {
        if (box->content == kNoHandle || GetHandleSize(box->content) < 256) return false;
        std::memcpy(out, DerefHandleAs<const std::uint8_t>(box->content) + GetHandleSize(box->content) - 256, 256);
        return true;
    }
    return GetPresetCurve(kind, out);
}

void WriteGreyMap(PictureBoxRecord* box, const RasterReadSummary& s) {
    std::uint8_t table[256];
    const bool negative = (box->pictureFlags & kPictureNegative) != 0;
    if (!PictureContrastCurve(box, table)) {
        if (!negative) return;
        for (int i = 0; i < 256; ++i) table[i] = std::uint8_t(i);
    }
    WritePsOperator(804, 12, kPsSpaceAfter);
    // 16-bit samples (and a file that names none) are printed as 8-bit
    // ones: their step would be 0.
    const std::uint32_t bits = s.bitsPerSample >= 1 && s.bitsPerSample <= 8 ? s.bitsPerSample : 8;
    const int step = 255 / int((1u << bits) - 1);
    const bool greyMark = s.photometric == 1;
    const std::uint8_t flip = negative != greyMark ? 0xFF : 0;
    int written = 0;
    for (int i = 255; i >= 0; i -= step) {
        if (written > 0 && written % 17 == 0) {
            WritePsLine("");
            WritePsOperator(803, 1, kPsSpaceAfter);
        }
        WritePsInteger(std::int32_t(std::uint8_t(table[i] ^ flip)) * 257);
        ++written;
    }
    WritePsLine("");
}

void WriteRasterColourComments(PictureBoxRecord* box, const RasterReadSummary& s) {
    std::uint16_t kind = GetPictureColorClass(box);
    if (kind == 0) kind = GetDataColorClass(box->content);
    if (kind >= 1 && kind < 3) {
        const Handle list = GetCurrentColorList();
        const std::uint16_t colour = GetPictureColor(box);
        std::uint16_t cmyk[4] = {};
        GetColorCmykValues(list, colour, 0x10000, cmyk);
        WritePsOperator(804, 1, kPsSpaceAfter);
        for (const std::uint16_t c : cmyk) WritePsFixed(c == 0xFFFF ? 0x10000 : Fixed(c), 3);
        char name[kColorValueSize] = {};
        GetColorName(list, colour, 0, sizeof name, name);
        WritePsData(name, -std::int32_t(std::strlen(name)));
        WritePsLine("");
        WritePsOperator(804, 10, kPsSpaceAfter);
        const bool registration = GetColorAttribute(list, colour, 104) != 0;
        const bool spot = GetColorAttribute(list, colour, 1) != 0;
        WritePsOperator(802, registration ? 36 : spot ? 38 : 37, kPsLineAfter);
        const Fixed shade = GetPictureField(box, picture_fields::kShade);
        if (shade != 0x10000) {
            WritePsOperator(804, 11, kPsSpaceAfter);
            WritePsFixed(shade, 3);
            WritePsLine("");
        }
        WriteGreyMap(box, s);
        std::uint16_t overprint = 0;
        ComputeItemTrap(box, kTrapPartPicture, 0, &overprint);
        if (overprint) WritePsOperator(804, 13, kPsLineAfter);
    }
    WritePsOperator(804, 15, kPsSpaceAfter);
    WritePsPoint(s.xResolution, s.yResolution, 2);
    WritePsLine("");
    WritePsOperator(804, 14, kPsSpaceAfter);
    WritePsIntegerPair(std::int32_t(s.samplesPerPixel), std::int32_t(s.bitsPerSample));
    WritePsLine("");
}

// Crop and position: the box's inside taken back into image units, and
// the cropped image's corners on the page.
// Image units are placed at the given resolution (a raster's pixels at
// the file's, an EPS file's points at 72 dpi), as the picture prints.
void WriteCropComments(ItemRecord* item, Fixed trap, double width, double height, const OpiPageMapping& page,
                       Fixed resolutionH, Fixed resolutionV) {
    double m[6];
    if (!GetPictureImagePlacement(AsPictureBox(item), width, height, m, resolutionH, resolutionV)) return;
    const double det = m[0] * m[3] - m[1] * m[2];
    if (std::fabs(det) < 1e-12) return;
    const double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    const double itx = -(ia * m[4] + ic * m[5]), ity = -(ib * m[4] + id * m[5]);
    const FixedRect c = GrownContent(item, trap);
    double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
    for (const Fixed h : {c.left, c.right})
        for (const Fixed v : {c.top, c.bottom}) {
            double x = 0, y = 0;
            MapItemPointToView(item, h, v, &x, &y);
            const double ix = ia * x + ic * y + itx, iy = ib * x + id * y + ity;
            left = std::min(left, ix), right = std::max(right, ix), top = std::min(top, iy), bottom = std::max(bottom, iy);
        }
    left = std::clamp(left - 1, 0.0, width), top = std::clamp(top - 1, 0.0, height);
    right = std::clamp(right + 1, 0.0, width), bottom = std::clamp(bottom + 1, 0.0, height);
    const double rl = std::round(left), rt = std::round(top), rr = std::round(right), rb = std::round(bottom);
    WritePsOperator(804, 2, kPsSpaceAfter);
    WritePsIntegerPair(std::int32_t(rl), std::int32_t(rt));
    WritePsIntegerPair(std::int32_t(rr), std::int32_t(rb));
    WritePsLine("");
    WritePsOperator(804, 9, kPsSpaceAfter);
    WritePsPoint(ToFixed(left), ToFixed(top), 3);
    WritePsPoint(ToFixed(right), ToFixed(bottom), 3);
    WritePsLine("");
    WritePsOperator(804, 6, kPsSpaceAfter);
    const double corners[4][2] = {{rl, rb}, {rl, rt}, {rr, rt}, {rr, rb}};
    for (const auto& p : corners)
        WritePagePoint(ToPage(m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5], page));
    WritePsLine("");
}

}  // namespace

std::uint32_t GetOpiSetting() { return (GetPsOutputFlags() & kJobOpiMask) >> kJobOpiShift; }

bool PictureOmittedByOpi(const ItemRecord* item, std::uint32_t setting) {
    if (setting != 3 || !item || item->kind != kItemPictureBox) return false;
    return (static_cast<const PictureBoxRecord*>(item)->pictureFlags & kPictureOpiOmitted) != 0;
}

void SetOpiEpsExportArea(const FixedRect& area, Fixed scale) {
    gEpsArea = area;
    gEpsScale = scale;
}

OpiPageMapping CurrentOpiPageMapping() {
    OpiPageMapping page;
    if (EpsOutputMode != 0 && gEpsScale != 0) {
        page.top = gEpsArea.top, page.left = gEpsArea.left, page.bottom = gEpsArea.bottom, page.right = gEpsArea.right;
        page.scale = gEpsScale;
        return page;
    }
    std::int16_t rect[4];
    const bool placed = GetPsPageRect(rect);
    page.left = IntToFixed(rect[0]), page.top = IntToFixed(rect[1]);
    page.right = IntToFixed(rect[2]), page.bottom = IntToFixed(rect[3]);
    if (EpsOutputMode != 0) return page;
    const PrintSettingsRecord* settings = PrintSettings();
    if (placed) {
        // The page set-up's rectangle holds the bleed, or a point, round
        // the printed page.
        const Fixed margin = settings && settings->bleed > 0 ? settings->bleed : kFixedOne;
        page.left += margin, page.top += margin, page.right -= margin, page.bottom -= margin;
    }
    const std::uint32_t flags = GetPsOutputFlags();
    page.upright = (flags & kJobPortrait) != 0;
    page.flipH = (flags & kJobFlipHorizontal) != 0;
    page.flipV = (flags & kJobFlipVertical) != 0;
    if (settings && settings->scale > 0) page.scale = FixedDivide(0x10000, settings->scale);
    if (const PrintTilingTransform& tile = JobTilingTransform(); tile.active) {
        page.tiling = true;
        page.tileScaleH = tile.scaleH, page.tileScaleV = tile.scaleV;
        page.tileOffsetH = tile.offsetH, page.tileOffsetV = tile.offsetV;
        page.tileFlags = tile.flags;
    }
    return page;
}

void TransformPointsToPage(FixedPoint* points, std::int32_t count, const OpiPageMapping& page) {
    const double top = FixedToDouble(page.top), left = FixedToDouble(page.left);
    const double bottom = FixedToDouble(page.bottom), right = FixedToDouble(page.right);
    const double scale = FixedToDouble(page.scale);
    for (std::int32_t i = 0; i < count; ++i) {
        double h = FixedToDouble(points[i].h), v = FixedToDouble(points[i].v);
        if (page.tiling) {
            h *= FixedToDouble(page.tileScaleH);
            v *= FixedToDouble(page.tileScaleV);
            if (page.tileFlags & 1) std::swap(h, v);
            if (bool(page.tileFlags & 2) != bool(page.tileFlags & 1)) h = -h;
            h += FixedToDouble(page.tileOffsetH);
            if (page.tileFlags & 4) v = -v;
            v += FixedToDouble(page.tileOffsetV);
        }
        if (page.upright) {
            h -= left;
            v = bottom - v;
            if (page.flipH) h = right - h - left;
            if (page.flipV) v = bottom - v - top;
        } else {
            const double turnedH = bottom - v, turnedV = right - h;
            h = turnedH, v = turnedV;
            if (page.flipH) v = right - v - left;
            if (page.flipV) h = bottom - h - top;
        }
        if (page.scale != 0x10000) h *= scale, v *= scale;
        points[i].h = ToFixed(h);
        points[i].v = ToFixed(v);
    }
}

void WriteOpiPolygon(const FixedPoint* points, std::int32_t count) {
    WritePsOperator(802, 34, kPsSpaceAfter);
    WritePsInteger(count);
    std::int32_t length = 25 + std::int32_t(std::to_string(count).size()) - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::string text = FormatPsFixed(points[i].h, 3) + ' ' + FormatPsFixed(points[i].v, 3) + ' ';
        const std::int32_t added = std::int32_t(text.size()) + 1;
        if (length + added > kLongestPolygonLine) {
            WritePsLine("");
            WritePsOperator(803, 1, kPsSpaceAfter);
            // "%%+ ", the point and its extra space.
            length = std::int32_t(text.size()) + 5;
        } else {
            length += added;
        }
        WritePsText((text + ' ').c_str());
    }
}

void WriteOpiComments(ItemRecord* item, std::int16_t volume, bool raster) {
    PictureBoxRecord* box = item ? AsPictureBox(item) : nullptr;
    if (!box || box->pictureRecord == kNoHandle) return;
    const OpiPageMapping page = CurrentOpiPageMapping();
    const Fixed scale = page.scale;
    const RasterReadSummary s = raster ? GetRasterReadSummary() : RasterReadSummary{};
    const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
    const double width = raster ? double(s.width) : FixedToDouble(head.boundsRight - head.boundsLeft);
    const double height = raster ? double(s.height) : FixedToDouble(head.boundsBottom - head.boundsTop);

    WritePsOperator(800, 112, kPsSpaceAfter);
    if (EpsOutputMode != 0) WritePsOperator(800, 47, kPsSpaceAfter);
    else WritePsOperator(801, 64, kPsSpaceAfter);
    WritePsOperator(801, 28, kPsLineAfter);

    ItemCallback begins{{}, item};
    DispatchModuleCallback(kTargetEveryone, kCallbackOpiBegins, &begins);
    const Fixed trap = GetItemTrapWidth(item);
    ClipCallback clip{{}, item, 0};
    DispatchModuleCallback(kTargetEveryone, kCallbackOpiClip, &clip);
    if (!clip.handled) WriteClipComment(item, trap, scale, page);

    WritePsOperator(804, 4, kPsSpaceAfter);
    std::string path = PictureFullPath(box, volume);
    std::vector<char> named(std::max<std::size_t>(path.size() + 1, 1024), 0);
    std::memcpy(named.data(), path.c_str(), path.size());
    FileNameCallback fileName{{}, item, named.data(), std::int32_t(named.size())};
    DispatchModuleCallback(kTargetEveryone, kCallbackOpiFileName, &fileName);
    named.back() = 0;
    WriteCommentText(named.data());

    if (raster) {
        bool isHandle = false;
        std::uint32_t value = 0;
        if (GetRasterTag(kTagImageId, &isHandle, &value) && isHandle && value != 0) {
            WritePsOperator(804, 5, kPsSpaceAfter);
            WriteCommentText(HandleText(Handle(value)));
        }
    }
    if (Handle comments = GetTaggedData(TaggedItem(item), kTaggedItem, kTagObjectComments); comments != kNoHandle) {
        WritePsOperator(804, 7, kPsSpaceAfter);
        WriteCommentText(HandleText(comments));
        DisposeHandleAndClear(&comments);
    }

    WritePsOperator(804, 3, kPsSpaceAfter);
    if (raster) WritePsIntegerPair(std::int32_t(s.width), std::int32_t(s.height));
    else WritePsPoint(ToFixed(width), ToFixed(height), 2);
    WritePsLine("");

    // An EPS file's units are points at the picture's unit size, as it
    // prints, whatever its preview's frame.
    const Fixed points = IntToFixed(72);
    WriteCropComments(item, trap, width, height, page, raster ? s.xResolution : points, raster ? s.yResolution : points);
    if (raster) WriteRasterColourComments(box, s);

    WritePsOperator(803, 6, kPsLineAfter);
    WritePsOperator(800, 89, kPsLineAfter);
}
