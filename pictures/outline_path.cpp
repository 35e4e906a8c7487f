#include "pictures/outline_path.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/stroke/path_offset.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/memory_purge.h"
#include "model/mouse_hits.h"
#include "model/outline_settings.h"
#include "pictures/content_trace.h"
#include "pictures/embedded_paths.h"
#include "pictures/eps_header.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_file.h"
#include "pictures/picture_mask.h"
#include "pictures/picture_render.h"
#include "model/picture_fields.h"
#include "pictures/picture_trace.h"
#include "pictures/raster_reader.h"
#include "pictures/trace_panes.h"
#include "platform/file_manager.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"
#include "callbacks/callback_registry.h"
#include "platform/resource_manager.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"
#include "ui/progress.h"

namespace {

// The sources of the picture being worked on, prepared once per dialog or
// rebuild and released by ReleaseOutlineScan(true).
struct ContentSources {
    std::uint16_t flags = 0;
    PictureBoxRecord* box = nullptr;
    std::int16_t reference = 0;
    std::unique_ptr<FilePictureStream> stream;  // the raster read's, while it is open
    std::vector<std::uint8_t> resources;  // the Photoshop image resources
    EmbeddedPathTable table;
    Fixed frameLeft = 0, frameTop = 0;      // the picture's rectangle in picture coordinates
    Fixed frameWidth = 0, frameHeight = 0;
    Fixed frameWidthPoints = 0;             // the picture frame at 100 %, in points
    Fixed scanScale[2] = {kFixedOne, kFixedOne};  // [0] runaround, [1] clipping
    Handle mask = kNoHandle;
    std::int16_t maskChannel = -1;
    bool maskClipping = false;
    bool maskSmoothed = false;     // the 3 x 3 rule has been applied to it
    bool progressStarted = false;  // the build showed the progress bar
    // The last path of the block ([0] runaround, [1] clipping) is a quick
    // trace that the full-resolution one would not repeat.
    bool quickPath[2] = {false, false};
};
ContentSources gWork;

// The one-bit format the screen preview's mask is rendered in, and the
// program's white it is measured against.
constexpr PixelFormat kPreviewMaskFormat = 0x1441;
constexpr RGBColor kProgramWhite{0xFFFF, 0xFFFF, 0xFFFF};

// The pending error when one is pending, else the fallback.
std::int16_t PendingErrorOr(std::int16_t fallback) {
    const std::int16_t pending = GetPendingErrorCode();
    return pending != 0 ? pending : fallback;
}

// Where the picture's frame lies on the page, in whole points: the preview
// shows a mask traced from it there.
ShortRect MaskPlaceOnPage(PictureBoxRecord* box) {
    const FixedRect r = GetPictureLocalRect(box);
    const TransformRecord* t = GetPictureTransform(box);
    Fixed left = 0x7FFFFFFF, top = 0x7FFFFFFF, right = -0x7FFFFFFF, bottom = -0x7FFFFFFF;
    for (const Fixed v : {r.top, r.bottom})
        for (const Fixed h : {r.left, r.right}) {
            const FixedPoint p = t ? TransformPoint(v, h, t) : FixedPoint{v, h};
            left = std::min(left, p.h), right = std::max(right, p.h);
            top = std::min(top, p.v), bottom = std::max(bottom, p.v);
        }
    return ShortRect{std::int16_t(FixedRoundToInt(left)), std::int16_t(FixedRoundToInt(top)),
                     std::int16_t(FixedRoundToInt(right)), std::int16_t(FixedRoundToInt(bottom))};
}

void FreeMask() {
    if (gWork.mask) DisposeOffscreenBuffer(gWork.mask);
    gWork.mask = kNoHandle;
}

void PublishPathNames() {
    TracePanes& panes = CurrentTracePanes();
    DisposeHandleAndClear(&panes.embeddedPathNames);
    panes.embeddedPathCount = std::int32_t(gWork.table.paths.size());
    panes.clipNameOffset = -1;
    if (panes.embeddedPathCount > 0) panes.embeddedPathNames = MakeEmbeddedPathNames(gWork.table, &panes.clipNameOffset);
}

void TakeResources(const std::uint8_t* bytes, std::uint32_t size) {
    gWork.resources.assign(bytes, bytes + size);
    gWork.table = ReadEmbeddedPathTable(gWork.resources.data(), size);

}

// Opens the picture's file and reads it as a raster picture; the read
// stays open.
bool OpenRasterSource(PictureBoxRecord* box, const PictureFileRecordHead& head, const char* path) {
    std::int16_t reference = 0;
    if (OpenFileReference(head.volume, head.directory, path ? path : "", kPermissionRead, &reference) != kFileOk)
        return false;
    gWork.reference = reference;
    gWork.stream = std::make_unique<FilePictureStream>(reference);
    return ReadRasterPicture(*gWork.stream, 0, 0, 0, box) == 0;
}

void PrepareSources(PictureBoxRecord* box) {
    ReleaseContentPathSources(true);
    gWork.box = box;
    // The picture counts as readable until opening it fails.
    gWork.flags = kContentReadable;
    const FixedRect frame = GetPictureLocalRect(box);
    gWork.frameLeft = frame.left, gWork.frameTop = frame.top;
    gWork.frameWidth = frame.right - frame.left;
    gWork.frameHeight = frame.bottom - frame.top;
    gWork.frameWidthPoints = gWork.frameWidth;
    if (box->pictureRecord != kNoHandle) {
        const PictureFileRecordHead head = GetPictureFileRecordHead(box->pictureRecord);
        gWork.frameWidthPoints = head.boundsRight - head.boundsLeft;
        const char* path = GetPictureFileRecordPath(box->pictureRecord);
        if (head.fileType == kPictureTypeEpsf || head.fileType == kPictureTypeEpsp) {
            EpsInfoRecord info{};
            // The file itself (its raster part is only there), else the
            // PostScript the document keeps.
            std::int16_t reference = 0;
            std::int16_t error = 0;
            if (OpenFileReference(head.volume, head.directory, path ? path : "", kPermissionRead, &reference) == kFileOk) {
                gWork.reference = reference;
                gWork.stream = std::make_unique<FilePictureStream>(reference);
                error = ParseEpsHeader(*gWork.stream, kEpsCollectPhotoshop, &info, box);
            } else {
                error = ParseEpsHeader(box, kEpsCollectPhotoshop, &info);
            }
            if (error != 0) {
                gWork.flags &= std::uint16_t(~kContentReadable);
            } else {
                const EpsBinaryHeader& binary = info.binaryHeader;
                if (gWork.stream && binary.magic == kEpsBinaryMagic && binary.tiffOffset != 0 && binary.tiffLength != 0) {
                    // Its raster part is read as a TIFF for alpha channels.
                    gWork.flags |= kContentEpsRaster;
                    // (Read as a TIFF of no box: the box's record names EPS.)
                    if (ReadRasterPicture(*gWork.stream, binary.tiffOffset, 0, kPictureTypeTiff, nullptr) != 0)
                        gWork.flags &= std::uint16_t(~kContentReadable);
                }
                if (info.photoshopData) {
                    TakeResources(static_cast<const std::uint8_t*>(DerefHandle(info.photoshopData)),
                                  std::uint32_t(GetHandleSize(info.photoshopData)));
                    if (!gWork.table.paths.empty()) gWork.flags |= kContentEpsPaths;
                }
            }
            FreeEpsInfoRecord(&info);
        } else {
            gWork.flags |= kContentRaster;
            if (OpenRasterSource(box, head, path)) {
                const std::uint8_t* bytes = nullptr;
                std::uint32_t size = 0;
                if (GetRasterImageResources(&bytes, &size)) TakeResources(bytes, size);
            } else {
                gWork.flags &= std::uint16_t(~kContentReadable);
            }
        }
    }
    PublishPathNames();
    gWork.flags |= kContentPrepared;
}

// Whether the picture's alpha channels can be scanned: a readable raster
// file, or an EPS whose raster part was read.
bool AlphaChannelsReadable() {
    return (gWork.flags & kContentReadable) && (gWork.flags & (kContentRaster | kContentEpsRaster));
}

// Makes a traced or embedded path a polygon path: its curves flattened
// (sub-paths of fewer than 4 points removed); with simplify thinned within
// the tolerance (1.0 when 0) up to three times while more than 500 points
// remain; with flatten flattened into a new path with the tolerance as its
// flatness that keeps only sub-paths of 6 points or more (on failure the
// path stays as it was and the error is answered). A path left without
// sub-paths is disposed of.
std::int16_t PrepareContentPath(Handle* path, Fixed tolerance, bool simplify, bool flatten) {
    FlattenPathInPlace(*path);
    for (std::int16_t i = std::int16_t(PathData(*path)->subPathCount - 1); i >= 0; --i)
        if (PathSubPath(*path, i)->pointCount < 4) PathRemoveSubPath(*path, i);
    if (simplify)
        for (int pass = 0; pass < 3 && SimplifyPolygonPath(*path, tolerance > 0 ? tolerance : kFixedOne) > 500; ++pass) {
        }
    std::int16_t error = 0;
    if (flatten) {
        Handle flat = NewEmptyPath();
        error = flat ? FlattenPathCurves(*path, flat, tolerance) : std::int16_t(-108);
        if (error != 0) {
            if (flat) FreeHandle(flat);
        } else {
            for (std::int16_t i = std::int16_t(PathData(flat)->subPathCount - 1); i >= 0; --i)
                if (PathSubPath(flat, i)->pointCount < 6) PathRemoveSubPath(flat, i);
            FreeHandle(*path);
            *path = flat;
        }
    }
    if (PathData(*path)->subPathCount == 0) DisposeHandleAndClear(path);
    else InvalidatePathCache(*path, -1);
    return error;
}

void ShowProgressText(std::int16_t index) { ShowProgressMessage(GetIndexedString(kTraceTextList, index).c_str()); }

Handle EmbeddedPath(const OutlineSettings& s, bool clipping) {
    std::int32_t index = s.sourceIndex == 0xFF ? gWork.table.clipPath - 1 : s.sourceIndex;
    if (index < 0 || index >= std::int32_t(gWork.table.paths.size())) return kNoHandle;
    const EmbeddedPathEntry& e = gWork.table.paths[std::size_t(index)];
    Handle path = ConvertPhotoshopPath(gWork.resources.data() + e.offset, e.length, gWork.frameWidth, gWork.frameHeight);
    if (!path || PathData(path)->subPathCount == 0) return path;
    if ((clipping || s.type == kOutlineAutoImage) && s.smoothness > 0) {
        // Curves are kept unless the path is long: counted from the last
        // sub-path back, a Bezier sub-path's points in threes.
        std::int32_t points = 0;
        for (std::int16_t i = std::int16_t(PathData(path)->subPathCount - 1); i >= 0 && points < 500; --i) {
            const SubPathRecord* sub = PathSubPath(path, i);
            points += IsBezierSubPath(sub) ? sub->pointCount / 3 : sub->pointCount;
        }
        if (points > 500) {
            ShowProgressText(kTextSmoothingEdges);
            const std::int16_t error = PrepareContentPath(&path, s.smoothness, false, true);
            if (error != 0 && error != kUserInterrupt) {
                AlertErrorCode(error);
                DisposeHandleAndClear(&path);
            }
        }
    } else if (!clipping) {
        if (PrepareContentPath(&path, s.smoothness, true, false) != 0) DisposeHandleAndClear(&path);
    }
    if (path && !IsPathSimple(path)) {
        ShowProgressText(kTextNormalizingPath);
        NormalizePath(&path, kNormalizeEvenOdd, false, false);
    }
    if (path) {
        ClassifyPath(path);
        UpdatePathBounds(path);
    }
    return path;
}

// Set bits are to be the traced pixels: a one-bit buffer whose set bits
// show the lighter colour is inverted (pixels and palette both).
void MakeSetBitsDark(Handle mask) {
    PixelMapRecord* map = LockOffscreenBuffer(mask);
    if (!map) return;
    bool setIsLight = false;
    if (const sys::BitmapInfoHeader* d = map->bitmapDescription; d && d->bitCount == 1) {
        const auto* quads = reinterpret_cast<const sys::RgbQuad*>(d + 1);
        setIsLight = int(quads[1].red) + quads[1].green + quads[1].blue > int(quads[0].red) + quads[0].green + quads[0].blue;
    }
    UnlockOffscreenBuffer(mask);
    if (setIsLight) InvertMaskBuffer(mask);
}

}  // namespace

namespace {

// The purpose a preview mask is rendered with, by the picture's colour
// class: line art as it is, grey and indexed colour through the grey
// window about white, the others through the selection mask about white.
std::int16_t PreviewMaskPurpose(PictureBoxRecord* box) {
    switch (GetPictureColorClass(box)) {
        case 1: return kRenderAsShown;
        case 2:
        case 3: return kRenderGreyWindow;
        default: return kRenderSelectionMask;
    }
}

}  // namespace

std::int16_t PreviewMaskOfBox(PictureBoxRecord* box, Handle* mask) {
    *mask = kNoHandle;
    if (const std::int16_t error = LoadPictureData(box, 0); error != 0) return error;
    if (box->content == kNoHandle) return -108;
    // At 72 dots per inch, whatever the view's scale.
    ScopedItemViewScale atFullScale(kFixedOne);
    Handle rendered = BuildPreviewAtScale(box, kPreviewMaskFormat, kFixedOne, 72, PreviewMaskPurpose(box),
                                          kRequestPathMask, 0, 0, 2);
    if (!rendered) return PendingErrorOr(-108);
    InvertMaskBuffer(rendered);
    MakeSetBitsDark(rendered);
    *mask = rendered;
    return 0;
}

std::int16_t RenderPreviewMask(PictureBoxRecord* box, Fixed threshold, bool clipping, Handle* mask) {
    *mask = kNoHandle;
    const int block = clipping ? 1 : 0;
    gWork.scanScale[block] = kFixedOne;
    if (const std::int16_t error = LoadPictureData(box, 0); error != 0) return error;
    if (box->content == kNoHandle) return -108;
    const std::int16_t purpose = PreviewMaskPurpose(box);
    // A picture of more pixels than its frame has points is rendered at
    // its resolution factor's inverse, and traced back up by the factor.
    Fixed scale = kFixedOne;
    const Fixed factor = GetPictureResolutionFactor(box, false);
    if (factor > IntToFixed(2)) {
        scale = FixedDivide(kFixedOne, factor);
        gWork.scanScale[block] = factor;
    }
    ScopedItemViewScale atFullScale(kFixedOne);
    Handle rendered = RenderRasterPicture(box, kPreviewMaskFormat, 72, scale, scale, purpose, kRequestPathMask, 2,
                                          &kProgramWhite, std::int32_t(threshold));
    if (!rendered) return PendingErrorOr(-108);
    InvertMaskBuffer(rendered);
    MakeSetBitsDark(rendered);
    *mask = rendered;
    return 0;
}

namespace {

// The mask of the open raster read by the divisor; at full resolution
// (divisor 1.0) the block's scan scale is the frame's points a pixel, else
// the divisor.
std::int16_t ScanRasterMask(PictureBoxRecord* box, const OutlineSettings& s, bool clipping, std::int16_t channel,
                            Fixed divisor, Handle* mask) {
    const RasterReadSummary r = GetRasterReadSummary();
    const int block = clipping ? 1 : 0;
    if (divisor != kFixedOne) {
        gWork.flags |= kContentReducedMask;
        gWork.scanScale[block] = divisor;
    } else {
        gWork.flags &= std::uint16_t(~kContentReducedMask);
        gWork.scanScale[block] = r.width ? FixedDivide(gWork.frameWidthPoints, IntToFixed(std::int32_t(r.width))) : kFixedOne;
    }
    std::int16_t error = 0;
    *mask = BuildPictureMask(s.threshold, channel, box->pictureContentType, divisor, nullptr, &error);
    if (!*mask) return error;
    // An alpha channel's set bits are its clear pixels; a negative
    // picture's dark pixels are the ones shown light.
    if (channel != 0 || (box->pictureFlags & kPictureNegative)) InvertMaskBuffer(*mask);
    return 0;
}

std::int16_t ScanAtFullResolution(PictureBoxRecord* box, const OutlineSettings& s, bool clipping, std::int16_t channel,
                                  Handle* mask) {
    return ScanRasterMask(box, s, clipping, channel, kFixedOne, mask);
}

}  // namespace

std::int16_t BuildScanMask(PictureBoxRecord* box, const OutlineSettings& s, bool clipping, std::int16_t channel,
                           bool preview, Handle* mask) {
    *mask = kNoHandle;
    // A mask for the dialog's preview is made only while the pane shows it.
    if (preview && !IsPanePreviewShown()) return GetPendingErrorCode();
    const RasterReadSummary r = GetRasterReadSummary();
    // A small picture is scanned at full resolution.
    const bool small = r.xResolution < IntToFixed(73) && r.yResolution < IntToFixed(73) && r.width < 500 && r.height < 500;
    if (small) return ScanAtFullResolution(box, s, clipping, channel, mask);
    // A larger one's own pixels come from its screen preview.
    if (channel == 0) {
        gWork.flags |= kContentReducedMask;
        return RenderPreviewMask(box, s.threshold, clipping, mask);
    }
    // An alpha channel of a runaround other than Auto Image is reduced to
    // about a pixel a point of the frame.
    if (!clipping && s.type != kOutlineAutoImage && gWork.frameWidthPoints > 0) {
        const Fixed divisor = std::max(kFixedOne, FixedDivide(IntToFixed(std::int32_t(r.width)), gWork.frameWidthPoints));
        return ScanRasterMask(box, s, clipping, channel, divisor, mask);
    }
    return ScanAtFullResolution(box, s, clipping, channel, mask);
}

namespace {

// The outline of the picture's non-white pixels (channel 0) or of an alpha
// channel, traced from a mask. The mask is scanned from the picture file
// when it is a readable raster (or, for an alpha channel, an EPS whose
// raster part was read), else rendered from the screen preview.
// *error: a failure of the mask's scan (not yet shown); *traceError: the
// trace's (shown already, unless a cancel or kTraceTooComplex).
Handle ContentMaskPath(const OutlineSettings& s, bool clipping, std::uint16_t options, std::int16_t* error,
                       std::int16_t* traceError) {
    PictureBoxRecord* box = gWork.box;
    const bool alpha = s.type == kOutlineAlphaChannel;
    if (alpha && (!AlphaChannelsReadable() || std::uint32_t(s.sourceIndex) >= GetExtraSampleCount())) return kNoHandle;
    if (!alpha && box->content == kNoHandle && box->contentReference == 0) return kNoHandle;
    const std::int16_t channel = alpha ? std::int16_t(s.sourceIndex + 1) : 0;
    const bool fromFile = alpha || ((gWork.flags & kContentRaster) && (gWork.flags & kContentReadable));
    const bool autoImage = !clipping && s.type == kOutlineAutoImage;
    // The clipping and an Auto Image runaround are traced from the picture's
    // rows at full resolution (held here as a mask of them).
    const bool fullResolution = fromFile && (clipping || autoImage) && !(options & kTraceQuick);
    gWork.quickPath[clipping ? 1 : 0] = fromFile && (clipping || autoImage) && !fullResolution;
    // A kept mask the 3 x 3 rule was applied to serves only a smoothed
    // outline of a scanned mask: the rule cannot be undone.
    const bool smooth = s.smoothness != 0;
    if (!(options & kTraceReuseMask) || !gWork.mask || gWork.maskChannel != channel || gWork.maskClipping != clipping ||
        (gWork.maskSmoothed && (!smooth || fullResolution))) {
        FreeMask();
        ShowProgressText(fullResolution ? kTextScanningHighResolution
                         : (alpha && fromFile) ? kTextScanningAlphaChannel
                                               : kTextCreatingMask);
        // The bar stays up through the trace, which the user may interrupt.
        if (!IsProgressShown()) {
            UpdateProgressBar(0, 0);
            gWork.progressStarted = true;
        }
        std::int16_t e = 0;
        if (fullResolution) {
            e = ScanAtFullResolution(box, s, clipping, channel, &gWork.mask);
        } else if (fromFile) {
            e = BuildScanMask(box, s, clipping, channel, (options & kTraceQuick) != 0, &gWork.mask);
        } else {
            e = RenderPreviewMask(box, s.threshold, clipping, &gWork.mask);
        }
        if (!gWork.mask) *error = e;
        gWork.maskChannel = channel;
        gWork.maskClipping = clipping;
        gWork.maskSmoothed = false;
    }
    MaskRows rows;
    const bool haveRows = gWork.mask && MaskRowsOfBuffer(gWork.mask, &rows);
    if (!haveRows) return kNoHandle;
    // A scanned mask is filtered once by the 3 x 3 rule when the outline is
    // smoothed (and the trace filters it again); rows read at full
    // resolution are filtered by the trace alone.
    if (smooth && !fullResolution && !gWork.maskSmoothed) {
        FilterMaskRows(const_cast<std::uint8_t*>(rows.first), rows.stride, rows.width, rows.height);
        gWork.maskSmoothed = true;
    }
    if (options & kTraceNoPath) {
        UnlockOffscreenBuffer(gWork.mask);
        return kNoHandle;
    }
    // The preview shows the mask while its outline is traced.
    SetScanMask(clipping, gWork.mask, MaskPlaceOnPage(box));
    // Noise and smoothness are points: where the picture's own rows are
    // traced, a raster of more than 72 pixels an inch has them grow to its
    // pixels; a scanned mask takes them as they are.
    Fixed pixelsPerPoint = kFixedOne;
    if (fullResolution) {
        const Fixed xResolution = GetRasterReadSummary().xResolution;
        if (xResolution > IntToFixed(72)) pixelsPerPoint = FixedDivide(xResolution, IntToFixed(72));
    }
    TraceSettings t;
    t.smoothness = FixedMultiply(s.smoothness, pixelsPerPoint);
    t.noise = FixedMultiply(s.noise, pixelsPerPoint);
    t.options = std::uint16_t((s.innerEdges == 0 ? kTraceOutsideEdgesOnly : 0) | (s.outset == 0 ? kTraceFinishPath : 0) |
                              (s.smoothness != 0 && (clipping || autoImage) ? kTraceSmoothCorners : 0));
    Handle path = TraceContentPath(rows, &t, traceError);
    UnlockOffscreenBuffer(gWork.mask);
    SetScanMask(clipping, kNoHandle, ShortRect{});
    if (!path) return kNoHandle;
    // From the mask's pixels to the points of the picture frame.
    ScalePathXY(&path, FixedDivide(gWork.frameWidth, IntToFixed(rows.width)),
                FixedDivide(gWork.frameHeight, IntToFixed(rows.height)));
    PathTranslate(path, gWork.frameLeft, gWork.frameTop);
    // Oriented and classified as the program's outlines are: each loop an
    // outer contour or a hole, which pruning and offsets go by.
    InvalidatePathCache(path, -1);
    NormalizePath(&path, kNormalizeEvenOdd, false, true);
    ClassifyPath(path);
    UpdatePathBounds(path);
    return path;
}

}  // namespace

Handle MakePictureBoundsPath(ItemRecord* item) {
    if (!item || item->kind != kItemPictureBox) return kNoHandle;
    return NewRectPath(GetPictureLocalRect(static_cast<PictureBoxRecord*>(item)));
}

Handle MakeOutsetPictureBoundsPath(ItemRecord* item, const OutlineSettings& s) {
    if (!item || item->kind != kItemPictureBox) return kNoHandle;
    FixedRect r = GetPictureLocalRect(static_cast<PictureBoxRecord*>(item));
    r.top -= s.outset, r.left -= s.left, r.bottom += s.bottom, r.right += s.right;
    return NewRectPath(r);
}

namespace {

// What a module that supplies outline paths receives: the module sets the
// path (in picture coordinates) for the selector it gave the type.
struct ModulePathRequest {
    std::uint32_t callbackId;
    std::uint32_t zero;
    Handle path;
    std::int16_t selector;
};
static_assert(offsetof(ModulePathRequest, path) == 8 && offsetof(ModulePathRequest, selector) == 12);

Handle ModuleSuppliedPath(const OutlineSettings& s) {
    if (s.moduleTypeId == 0) return kNoHandle;
    ModulePathRequest request{kCallbackModuleOutlinePath, 0, kNoHandle, std::int16_t(s.moduleTypeIndex)};
    CallModuleByCreator(s.moduleTypeId, kCallbackModuleOutlinePath, &request);
    // A module's path is checked before it is used.
    if (request.path && ValidatePathRecord(request.path) != 0) DisposeHandleAndClear(&request.path);
    return request.path;
}

// The path of the settings s for the box's picture. *error is set to a
// failure not yet shown to the user (0 when none or when it was shown).
Handle BuildContentPath(PictureBoxRecord* box, const OutlineSettings& s, std::uint16_t flags, std::int16_t* outError) {
    ItemRecord* item = box;
    const bool clipping = flags & kTraceClipping;
    std::int16_t error = 0, traceError = 0;
    if (outError) *outError = 0;
    SetCursorById(-1);
    if (flags & kTraceScanSources) {
        FreeMask();
        if (!(gWork.flags & kContentPrepared) || gWork.box != box) PrepareSources(box);
    }
    Handle path = kNoHandle;
    if (!(flags & kTraceNoPath)) gWork.quickPath[clipping ? 1 : 0] = false;
    const bool masked = s.type == kOutlineAlphaChannel || s.type == kOutlineNonWhiteAreas || s.type == kOutlineAutoImage;
    if (!(flags & kTraceNoPath) || masked) {
        switch (s.type) {
            case kOutlinePictureBounds:
                if (flags & kTraceQuick) FreeMask();
                path = MakeOutsetPictureBoundsPath(item, s);
                break;
            case kOutlineEmbeddedPath:
                if (flags & kTraceQuick) FreeMask();
                if (!(gWork.flags & kContentPrepared) || gWork.box != box) PrepareSources(box);
                path = EmbeddedPath(s, clipping);
                break;
            case kOutlineAlphaChannel:
            case kOutlineNonWhiteAreas:
            case kOutlineAutoImage:
                if (flags & kTraceScanSources) break;
                if (!(gWork.flags & kContentPrepared) || gWork.box != box) PrepareSources(box);
                path = ContentMaskPath(s, clipping, flags, &error, &traceError);
                break;
            default:
                if (s.type >= kOutlineModuleType) path = ModuleSuppliedPath(s);
                break;
        }
    }
    if (gWork.progressStarted) {
        UpdateProgressBar(100, 0);
        gWork.progressStarted = false;
    }
    SetCursorById(0);
    if (s.type == kOutlinePictureBounds) return path;
    // A path without sub-paths, or one too complex to trace, stands as the
    // picture's bounds.
    if (traceError == kTraceTooComplex || (path && PathData(path)->subPathCount == 0)) {
        if (path) FreeHandle(path);
        return MakeOutsetPictureBoundsPath(item, s);
    }
    if (outError && error != kUserInterrupt) *outError = error;
    if (path == kNoHandle) return kNoHandle;
    if (s.innerEdges == 0) PruneSubPaths(&path, 0, true);
    return path;
}

}  // namespace

Handle ComputeOutlinePath(ItemRecord* item, std::uint16_t flags) {
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return kNoHandle;
    return BuildContentPath(box, (flags & kTraceClipping) ? GetClippingSettings(item) : GetRunaroundSettings(item), flags,
                            nullptr);
}

bool IsQuickOutlinePath(bool clipping) { return gWork.quickPath[clipping ? 1 : 0]; }

void ReleaseContentPathSources(bool all) {
    FreeMask();
    gWork.maskChannel = -1;
    if (!all) return;
    ReleaseTraceStores();
    if (AlphaChannelsReadable()) EndRasterRead();
    if (gWork.reference) CloseFileReference(gWork.reference);
    gWork = ContentSources{};
    TracePanes& panes = CurrentTracePanes();
    DisposeHandleAndClear(&panes.embeddedPathNames);
    panes.embeddedPathCount = 0;
    panes.clipNameOffset = -1;
}

void ReleaseOutlineScan(bool all) { ReleaseContentPathSources(all); }

ContentPathState GetContentPathState() {
    return ContentPathState{gWork.flags, std::int32_t(gWork.table.paths.size()), gWork.table.clipPath,
                            gWork.scanScale[0], gWork.scanScale[1]};
}

namespace {

// A rebuild that gave no path tells the user why, unless it was cancelled.
void ReportRebuildError(std::int16_t error) {
    if (error != 0 && error != kUserInterrupt) AlertErrorCode(error);
}

// An Alpha Channel the picture cannot give, or an Embedded Path it does not
// hold, falls back to the file's named clipping path or, without embedded
// paths, to Item.
void FallBackToPictureSources(OutlineSettings* s, bool clipping) {
    const std::int32_t paths = std::int32_t(gWork.table.paths.size());
    auto namedClipPath = [&] {
        s->type = kOutlineEmbeddedPath;
        s->sourceIndex = std::uint8_t(gWork.table.clipPath > 0 ? gWork.table.clipPath - 1 : 0);
        if (gWork.table.clipPath > 0) s->flags |= kOutlineFileClipPath;
        if (clipping) s->innerEdges = 0;
    };
    if (s->type == kOutlineAlphaChannel) {
        // (An EPS's raster part is not a raster file: its paths come first.)
        const bool channel = (gWork.flags & kContentRaster) && (gWork.flags & kContentReadable) &&
                             std::uint32_t(s->sourceIndex) < GetExtraSampleCount();
        if (channel) return;
        if (paths > 0) {
            namedClipPath();
        } else if (clipping) {
            s->type = kOutlineItem;
            s->flags = 0;
        }
        return;
    }
    if (s->type != kOutlineEmbeddedPath) return;
    if (paths == 0) {
        s->type = kOutlineItem;
        s->flags = 0;
        if (clipping) s->innerEdges = 1;
    } else if ((s->sourceIndex == 0xFF && gWork.table.clipPath > 0) || (s->sourceIndex != 0xFF && s->sourceIndex >= paths) ||
               (s->sourceIndex == 0xFF && gWork.table.clipPath == 0)) {
        namedClipPath();
    }
}

// Pruning, the outset and invert of a freshly built path; none (with the
// type set to Item) when the outset fails.
Handle FinishRebuiltPath(PictureBoxRecord* box, OutlineSettings* s, Handle path) {
    PruneSubPaths(&path, s->noise, false);
    if (s->innerEdges == 0) PruneSubPaths(&path, 0, true);
    if (s->type >= kOutlineEmbeddedPath && s->outset != 0) {
        if (const std::int16_t error = PathOffset(path, -s->outset, false, 3, s->innerEdges == 0); error != 0) {
            if (error != kUserInterrupt) AlertErrorCode(error);
            FreeHandle(path);
            s->type = kOutlineItem;
            return kNoHandle;
        }
        PruneSubPaths(&path, s->noise, false);
    }
    if (s->invert) {
        Handle bounds = MakeOutsetPictureBoundsPath(box, *s);
        Handle result = NewEmptyPath();
        if (bounds && result && PathSubtract(bounds, path, result)) {
            FreeHandle(path);
            path = result;
            result = kNoHandle;
        }
        if (bounds) FreeHandle(bounds);
        if (result) FreeHandle(result);
    }
    if (s->flags & kOutlineCropped) {
        // Cropped to the box's shape, taken into picture coordinates.
        ShapeRegion shape = MakeItemShapeOutset(box, false, kShapeWantPath);
        if (ShapeRegionKind(shape) == kShapeRegionPath && shape.handle) {
            if (const TransformRecord* inverse = GetPictureInverseTransform(box)) TransformPath(shape.handle, inverse);
            UpdatePathBounds(shape.handle);
            Handle result = NewEmptyPath();
            if (result && PathIntersect(path, shape.handle, result)) {
                FreeHandle(path);
                path = result;
                result = kNoHandle;
            }
            if (result) FreeHandle(result);
        }
        DisposeShapeRegion(&shape);
    }
    ClassifyPath(path);
    UpdatePathBounds(path);
    return path;
}

bool HasRunaroundPath(const PictureBoxRecord* box) { return box->runaroundPath != kNoHandle || box->runaroundReference != 0; }

// While the document shows runaround paths for editing (or clipping paths,
// for the clipping), a box whose path was made again is redrawn with it.
constexpr std::uint16_t kEditingRunaroundPaths = 0x0040;
constexpr std::uint16_t kEditingClippingPaths = 0x0080;
void RedrawWhenPathsShown(PictureBoxRecord* box, std::uint16_t editingBit) {
    if (CurrentDocument && (CurrentDocument->settings.editFlags & editingBit)) InvalidateItem(box, 0, false);
}
bool HasClippingPath(const PictureBoxRecord* box) { return box->clippingPath != kNoHandle || box->clippingReference != 0; }

// The box and the text of the boxes behind it that wrap around it are
// redrawn: the text is rewrapped round the box's new runaround.
void RedrawWrappedText(PictureBoxRecord* box) {
    if (!HasTextBoxBehind(box)) return;
    InvalidateItem(box, 0, false);
    InvalidateItemAndWrap(box, nullptr, false);
}

}  // namespace

Handle RebuildRunaroundFromPicture(PictureBoxRecord* box) {
    if (!box || box->kind != kItemPictureBox) return kNoHandle;
    OutlineSettings s = GetRunaroundSettings(box);
    if (s.type > kOutlineItem && HasRunaroundPath(box)) {
        RedrawWhenPathsShown(box, kEditingRunaroundPaths);
        return GetRunaroundPath(box);
    }
    FreeRunaroundCache(box);
    if (s.type <= kOutlineItem) return kNoHandle;
    DisposeHandleAndClear(&box->runaroundPath);
    FreeItemDiskCopy(box, kItemRunaroundPath);
    if (s.type == kOutlineSameAsClipping) {
        RedrawWrappedText(box);
        return kNoHandle;
    }
    s.path = kNoHandle;
    // Whether the index is the file's named clipping path is told anew.
    s.flags &= std::uint16_t(~kOutlineFileClipPath);
    ComputeOutlinePath(box, kTraceScanSources | kTraceNoPath);
    FallBackToPictureSources(&s, false);
    Handle path = kNoHandle;
    if ((gWork.flags & kContentPrepared) && s.type > kOutlineItem) {
        std::int16_t error = 0;
        path = BuildContentPath(box, s, 0, &error);
        if (!path) {
            ReportRebuildError(error);
            s.type = kOutlineItem;
        }
    }
    if (path) {
        PruneSubPaths(&path, s.noise, false);
        if (path && s.innerEdges == 0) PruneSubPaths(&path, 0, true);
        if (!path) s.type = kOutlineItem;
    }
    if (path && s.type == kOutlineAutoImage) {
        // The traced outline is the picture's clipping as well.
        DisposeHandleAndClear(&box->clippingPath);
        FreeItemDiskCopy(box, kItemClippingPath);
        if (!IsPathSimple(path)) NormalizePath(&path, kNormalizeEvenOdd, false, false);
        if (path) {
            OutlineSettings clip = s;
            clip.type = kOutlineNonWhiteAreas;
            clip.path = path;
            PathReplaceWithCopy(&clip.path);
            if (clip.path == path) clip.path = kNoHandle;
            SetClippingSettings(box, clip);
            // The runaround's own outline is a thinned polygon.
            PrepareContentPath(&path, s.smoothness, true, false);
            if (path && !IsPathSimple(path)) NormalizePath(&path, kNormalizeEvenOdd, false, false);
        }
        if (!path) s.type = kOutlineItem;
    }
    if (path) path = FinishRebuiltPath(box, &s, path);
    s.path = path;
    SetRunaroundSettings(box, s);
    ReleaseContentPathSources(true);
    InvalidatePictureRunarounds(box);
    RedrawWrappedText(box);
    MarkDocumentChangedNoPrompt();
    if (HasRunaroundPath(box)) RedrawWhenPathsShown(box, kEditingRunaroundPaths);
    return path;
}

bool OlderClippingToTrace(const PictureBoxRecord* box) {
    return box && box->kind == kItemPictureBox && CurrentDocument && CurrentDocument->settings.documentVersion < 10 &&
           (box->flags & kItemNoBackground) && !HasClippingPath(box) && box->pictureContentType != 1 &&
           box->clippingType != kOutlineNone && (box->clipOptions & kOutlineTracedFromPicture) &&
           !(box->runaroundType == kOutlineAutoImage && !HasRunaroundPath(box));
}

namespace {

// The clipping of an older document traced from the picture's preview:
// the box and its picture rendered upright and unflipped at 72 dots per
// inch (PreviewMaskOfBox), smoothed by the 3 x 3 rule, traced with
// smoothed corners, moved to the picture's origin on the page and mapped
// back into picture coordinates, all under the upright transform the
// mask was rendered with.
Handle TraceOlderClipping(PictureBoxRecord* box, const OutlineSettings& s) {
    const Fixed keptAngle = box->angle, keptSkew = box->skew;
    const Fixed keptPictureAngle = GetPictureField(box, picture_fields::kAngle);
    const Fixed keptPictureSkew = GetPictureField(box, picture_fields::kSkew);
    const std::uint16_t keptFlips = box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical);
    box->angle = 0, box->skew = 0;
    SetPictureField(box, picture_fields::kAngle, 0);
    SetPictureField(box, picture_fields::kSkew, 0);
    box->itemFlags &= std::uint16_t(~(kItemFlipHorizontal | kItemFlipVertical));
    InvalidateItemCaches(box, kChangeAll);
    Handle path = kNoHandle;
    {
        Handle mask = kNoHandle;
        MaskRows rows;
        if (PreviewMaskOfBox(box, &mask) == 0 && mask && MaskRowsOfBuffer(mask, &rows)) {
            // The mask's pixels from {0, 0}.
            FilterMaskRows(const_cast<std::uint8_t*>(rows.first), rows.stride, rows.width, rows.height);
            TraceSettings t;
            t.smoothness = s.smoothness, t.noise = s.noise;
            t.options = kTraceFinishPath | kTraceSmoothCorners;
            std::int16_t error = 0;
            path = TraceContentPath(rows, &t, &error);
            UnlockOffscreenBuffer(mask);
            if (path) {
                const TransformRecord* transform = GetPictureTransform(box);
                const FixedPoint origin = transform ? TransformPoint(0, 0, transform) : FixedPoint{0, 0};
                PathTranslate(path, origin.h, origin.v);
                if (const TransformRecord* inverse = GetPictureInverseTransform(box)) TransformPath(path, inverse);
                InvalidatePathCache(path, -1);
                NormalizePath(&path, kNormalizeEvenOdd, false, true);
                ClassifyPath(path);
                UpdatePathBounds(path);
                // Only the outer edges stay (the trace dropped the noise).
                PruneSubPaths(&path, s.noise, true);
                if (path && PathData(path)->subPathCount == 0) DisposeHandleAndClear(&path);
            }
        }
        if (mask) DisposeOffscreenBuffer(mask);
    }
    box->angle = keptAngle, box->skew = keptSkew;
    SetPictureField(box, picture_fields::kAngle, keptPictureAngle);
    SetPictureField(box, picture_fields::kSkew, keptPictureSkew);
    box->itemFlags |= keptFlips;
    InvalidateItemCaches(box, kChangeAll);
    return path;
}

}  // namespace

Handle RebuildClippingFromPicture(PictureBoxRecord* box) {
    if (!box || box->kind != kItemPictureBox) return kNoHandle;
    if (OlderClippingToTrace(box)) {
        OutlineSettings s = GetClippingSettings(box);
        s.flags &= std::uint16_t(~kOutlineFileClipPath);
        FreePictureRenderCache(box);
        Handle path = TraceOlderClipping(box, s);
        s.type = path ? kOutlineNonWhiteAreas : kOutlineItem;
        s.path = path;
        SetClippingSettings(box, s);
        ReleaseContentPathSources(true);
        FreePictureRenderCache(box);
        return path;
    }

    OutlineSettings s = GetClippingSettings(box);
    if (s.type == kOutlineNone) return kNoHandle;
    if (box->runaroundType == kOutlineAutoImage && !HasRunaroundPath(box)) return kNoHandle;
    const bool hadPath = HasClippingPath(box);
    DisposeHandleAndClear(&box->clippingPath);
    FreeItemDiskCopy(box, kItemClippingPath);
    s.path = kNoHandle;
    s.flags &= std::uint16_t(~kOutlineFileClipPath);
    ComputeOutlinePath(box, kTraceClipping | kTraceScanSources | kTraceNoPath);
    Handle path = kNoHandle;
    if (!(gWork.flags & kContentReadable) || hadPath) {
        s.type = kOutlineItem;
    } else {
        if (box->runaroundType == kOutlineAutoImage) {
            s.type = kOutlineNonWhiteAreas;
        } else if (s.type == kOutlineItem || s.type == kOutlineNonWhiteAreas) {
            // The file's own clipping path, when it names one.
            s.type = kOutlineEmbeddedPath;
            s.sourceIndex = 0xFF;
            s.innerEdges = 0;
        }
        FallBackToPictureSources(&s, true);
        if (s.type >= kOutlinePictureBounds) {
            if (s.type == kOutlineEmbeddedPath) s.innerEdges = 0;
            std::int16_t error = 0;
            path = BuildContentPath(box, s, kTraceClipping, &error);
            if (!path) {
                ReportRebuildError(error);
                s.type = kOutlineItem;
            }
        }
        if (path) path = FinishRebuiltPath(box, &s, path);
    }
    s.path = path;
    SetClippingSettings(box, s);
    ReleaseContentPathSources(true);
    FreePictureRenderCache(box);
    MarkDocumentChangedNoPrompt();
    if (HasClippingPath(box)) RedrawWhenPathsShown(box, kEditingClippingPaths);
    // A picture clipped to a path shows nothing of a plain background
    // behind it: the box gets none (a blend, or a coloured and shaded
    // background, stays).
    if (box->clippingType > kOutlineItem && HasClippingPath(box) && !IsItemBlendActive(box) &&
        (box->backgroundColor == 0 || box->backgroundShade == 0))
        box->flags |= kItemNoBackground;
    return path;
}
