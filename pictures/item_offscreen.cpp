#include "pictures/item_offscreen.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "colour/colour_helpers.h"
#include "model/document.h"
#include "geometry/items/view_flags.h"
#include "geometry/items/view_scale.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/spread.h"
#include "pictures/picture_render.h"
#include "platform/dib.h"
#include "platform/graphics_port.h"

namespace {
ItemRenderingHooks gHooks;
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};

// Every pixel's bits inverted, as an inverted rectangle over the whole
// buffer leaves them; the buffer is marked so.
void InvertPixels(Handle buffer) {
    if (PixelMapRecord* map = LockOffscreenBuffer(buffer)) {
        const std::int32_t rows = map->bounds.bottom - map->bounds.top;
        const std::int32_t bytes = (std::int32_t(map->bounds.right - map->bounds.left) * map->pixelSize + 7) / 8;
        const std::int32_t stride = PixelMapRowBytes(*map);
        for (std::int32_t y = 0; map->baseAddress && y < rows; ++y) {
            std::uint8_t* row = map->baseAddress + std::int64_t(y) * stride;
            for (std::int32_t x = 0; x < bytes; ++x) row[x] = std::uint8_t(~row[x]);
        }
        UnlockOffscreenBuffer(buffer);
    }
    DerefHandleAs<OffscreenBuffer>(buffer)->reserved |= kBufferInverted;
}

// The buffer as a packed bitmap: its header, colour table and rows.
Handle PackBuffer(Handle buffer) {
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    Handle packed = kNoHandle;
    if (map && map->bitmapDescription && map->baseAddress) {
        sys::BitmapInfoHeader header = *map->bitmapDescription;
        const int depth = header.bitCount;
        const std::int32_t colours = depth == 1 ? 2 : depth <= 8 ? 1 << depth : 0;
        const auto* table = reinterpret_cast<const std::uint8_t*>(map->bitmapDescription) + 40;
        const std::int32_t height = std::abs(header.height);
        const std::int64_t rowBytes = sys::DibRowBytes(header.width, depth);
        const std::int64_t plain = rowBytes * height;
        // The rows bottom-up, as a packed bitmap keeps them.
        std::vector<std::uint8_t> rows(std::size_t(std::max<std::int64_t>(plain, 1)));
        for (std::int32_t y = 0; y < height; ++y) {
            const std::int32_t from = header.height > 0 ? y : height - 1 - y;
            std::memcpy(rows.data() + std::size_t(y) * std::size_t(rowBytes),
                        map->baseAddress + std::int64_t(from) * PixelMapRowBytes(*map), std::size_t(rowBytes));
        }
        header.height = height;
        header.compression = sys::kCompressionRgb;
        header.sizeImage = std::uint32_t(plain);
        std::vector<std::uint8_t> rle;
        if (depth == 4 || depth == 8) {
            rle.resize(std::size_t(plain));
            std::uint32_t compression = 0;
            const std::int32_t n = CompressDibRle(rows.data(), header, rle.data(), std::int32_t(plain), &compression);
            if (n > 0 && n < plain) {
                rle.resize(std::size_t(n));
                header.compression = compression;
                header.sizeImage = std::uint32_t(n);
            } else {
                rle.clear();
            }
        }
        const std::vector<std::uint8_t>& bits = rle.empty() ? rows : rle;
        const std::int64_t total = 40 + 4 * std::int64_t(colours) + std::int64_t(header.sizeImage);
        if (total < 0x7FFFFFFF) packed = AllocateHandle(std::int32_t(total));
        if (packed) {
            auto* out = DerefHandleAs<std::uint8_t>(packed);
            std::memcpy(out, &header, 40);
            if (colours) std::memcpy(out + 40, table, std::size_t(4 * colours));
            std::memcpy(out + 40 + 4 * colours, bits.data(), header.sizeImage);
        }
    }
    UnlockOffscreenBuffer(buffer);
    return packed;
}
sys::DrawObject CopyRegion(sys::DrawObject region) {
    sys::DrawObject copy = sys::NewRectRegion(0, 0, 0, 0);
    if (copy) sys::CombineRegions(copy, region, 0, sys::kCombineCopy);
    return copy;
}

bool gRenderingInProgress = false;
bool gKeepingDithering = false;

// A bound coordinate in pixels. Plain: round(scale x (c - 1.0)) + 1,
// rounded once from the exact product. The view mapping rounds the
// product to 16.16 first, as the document window maps its items (at 1.0
// the coordinate rounded).
std::int16_t BoundToPixel(Fixed scale, Fixed c, bool viewMapping) {
    std::int64_t pixel;
    if (viewMapping) {
        pixel = scale == kFixedOne ? (std::int64_t(c) + 0x8000) >> 16
                                   : (std::int64_t(FixedMultiply(scale, Fixed(std::max<std::int64_t>(std::int64_t(c) - kFixedOne, INT32_MIN)))) + 0x18000) >> 16;
    } else {
        const std::int64_t product = std::int64_t(scale) * (std::int64_t(c) - kFixedOne);  // 32.32
        pixel = ((product + (std::int64_t(1) << 31)) >> 32) + 1;
    }
    return std::int16_t(std::clamp<std::int64_t>(pixel, -32768, 32767));
}

bool HiddenWhileDragged(const ItemRecord* item) { return (item->cacheFlags & kCacheHiddenWhileDragged) != 0; }

// A text box hidden while it is dragged hides its anchored items with it
// (they stand before it in the spread's list): those that are not dragged
// themselves are drawn on their own.
void DrawAnchorsOfDraggedBox(ItemRecord* box, sys::DrawObject area) {
    if (box->kind != kItemTextBox || !HiddenWhileDragged(box) || static_cast<TextBoxRecord*>(box)->anchoredCount == 0)
        return;
    for (ItemRecord* before = GetPreviousItem(box, false); before && before->anchorId != 0;
         before = GetPreviousItem(before, false)) {
        if (HiddenWhileDragged(before)) continue;
        sys::DrawObject region = CopyRegion(area);
        PaintItemTree(before, region);
        sys::DeleteDrawingObject(region);
    }
}

// The same for every text box the rendering covers: the item, a group's
// members at any depth, or a spread's items.
void DrawAnchorsOfDraggedBoxes(ItemRecord* item, sys::DrawObject area) {
    if (item->kind != kItemGroup && item->kind != kItemSpread) {
        DrawAnchorsOfDraggedBox(item, area);
        return;
    }
    const std::int16_t spread = GetItemSpreadIndex(item->kind == kItemSpread ? item : ItemAt(item->spread));
    for (ItemRecord* each = GetSpreadFirstItem(spread, true); each; each = GetNextItem(each, true))
        if (item->kind == kItemSpread || IsItemInGroup(each, item)) DrawAnchorsOfDraggedBox(each, area);
}
}  // namespace

void SetItemRenderingHooks(const ItemRenderingHooks& hooks) { gHooks = hooks; }

void PlaceOffscreenImage(Handle buffer, std::int16_t left, std::int16_t top) {
    if (!buffer) return;
    auto* b = DerefHandleAs<OffscreenBuffer>(buffer);
    const ShortRect r = b->map.bounds;
    b->map.bounds = ShortRect{left, top, std::int16_t(left + r.right - r.left), std::int16_t(top + r.bottom - r.top)};
}

Fixed FitRenderScale(Fixed width, Fixed height, std::int32_t targetWidth, std::int32_t targetHeight, bool neverEnlarge) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0) return kFixedOne;
    const std::int64_t h = (std::int64_t(targetWidth) << 32) / width, v = (std::int64_t(targetHeight) << 32) / height;
    std::int64_t scale = std::min(h, v);
    if (neverEnlarge) scale = std::min<std::int64_t>(scale, kFixedOne);
    return Fixed(std::clamp<std::int64_t>(scale, 1, 0x7FFFFFFF));
}

Handle RenderItemsOffscreen(ItemRecord* item, const ShortRect* area, Fixed viewScale, const ShortRect* windowRect,
                            std::uint32_t options, PixelFormat format, const void* drawingProcs, RenderItemFilter filter) {
    if (!item || !CurrentDocument) return kNoHandle;
    // Marked for the drawing code from here to the end, nested renderings
    // restoring the mark of the one they are drawn in.
    const bool savedInProgress = std::exchange(gRenderingInProgress, true);
    const bool savedKeeping = std::exchange(gKeepingDithering, (options & kRenderKeepDithering) != 0);
    DocumentSettings& settings = CurrentDocument->settings;
    const Fixed savedScale = settings.viewScale;
    const std::int16_t savedMode = GetOutputMode();
    // Without a scale the item is fitted into the window rectangle.
    const bool fitted = viewScale <= 0 && windowRect;
    if (fitted) {
        FixedRect bounds{};
        GetItemBounds(item, &bounds, true, 0);
        viewScale = FitRenderScale(bounds.right - bounds.left, bounds.bottom - bounds.top, windowRect->right - windowRect->left,
                                   windowRect->bottom - windowRect->top, (options & kRenderNeverEnlarge) != 0);
    }
    if (viewScale > 0) settings.viewScale = viewScale;
    ShortRect rect{};
    if (windowRect && !fitted) {
        rect = *windowRect;
    } else {
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        const Fixed scale = ItemViewScale();
        const bool viewMapping = (options & kRenderViewMapping) != 0;
        rect = {BoundToPixel(scale, bounds.left, viewMapping), BoundToPixel(scale, bounds.top, viewMapping),
                BoundToPixel(scale, bounds.right, viewMapping), BoundToPixel(scale, bounds.bottom, viewMapping)};
    }
    ShortRect drawn = rect;
    if (area && !IntersectShortRects(rect, *area, &drawn)) drawn = {0, 0, 0, 0};
    // A packed bitmap is read from a section.
    if (format == 0) format = GetScreenPixelFormat();
    if (!(options & kRenderReturnBuffer)) format = PixelFormat(format | kFormatSection);
    const bool oneBit = (format & kFormatDepthMask) == 1;
    Handle buffer = kNoHandle;
    if (options & kRenderGrowPixel) rect = {std::int16_t(rect.left - 1), std::int16_t(rect.top - 1), std::int16_t(rect.right + 1),
                                            std::int16_t(rect.bottom + 1)};
    if (rect.right > rect.left && rect.bottom > rect.top) {
        buffer = BeginOffscreenPort(format, kNoHandle, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom),
                                    (options & kRenderUncheckedBuffer) ? 2 : 3, &kWhite);
    }
    if (buffer) {
        SelectOffscreenBuffer(buffer);
        SetOutputMode((options & kRenderScreenMode) ? kOutputScreen : kOutputOffscreen);
        const bool savedOneBit = SetOneBitTargetFlag(oneBit);
        // A one-bit drawing is monochrome: the colour flag is cleared while
        // it draws. Colour dithering follows the colour flag in DIB formats
        // unless the caller keeps it as it is.
        const bool savedOneBitScreen = OneBitScreenFlag(), savedColour = DeepScreenFlag();
        if (oneBit) SetScreenColorFlags(savedOneBitScreen, false);
        const bool savedDithering = GetColorDithering();
        if (!(options & kRenderKeepDithering) && (format & kFormatSection)) SetColorDithering(savedColour && !oneBit);
        if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
            sys::DrawObject region = sys::NewRectRegion(drawn.left, drawn.top, drawn.right, drawn.bottom);
            // The caller's drawing procedures and item filter for this
            // rendering only.
            GraphicsPort* port = CurrentPort();
            DrawingProcs* const savedProcs = port ? port->drawingProcs : nullptr;
            if (port && drawingProcs) port->drawingProcs = static_cast<DrawingProcs*>(const_cast<void*>(drawingProcs));
            const ItemDrawFilter savedFilter = ItemDrawingFilter;
            ItemDrawingFilter = filter;
            ItemRecord* spread = item->kind == kItemSpread ? item : ItemAt(item->spread);
            const bool inFront = (settings.preferenceFlags & kPreferenceGuidesInFront) != 0;
            if ((options & kRenderPage) && spread) {
                if (gHooks.framePages) gHooks.framePages(spread, oneBit);
                if (!inFront && gHooks.drawPageOutlines) gHooks.drawPageOutlines(spread);
            }
            if ((options & kRenderMarginGuides) && spread && gHooks.drawMarginGuides) gHooks.drawMarginGuides(spread);
            sys::DrawObject whole = (options & kRenderDraggedAnchors) ? CopyRegion(region) : 0;
            PaintItemTree(item, region);
            if (whole) {
                DrawAnchorsOfDraggedBoxes(item, whole);
                sys::DeleteDrawingObject(whole);
            }
            if ((options & kRenderPage) && spread && inFront) {
                if (gHooks.drawPageOutlines) gHooks.drawPageOutlines(spread);
                RepaintPageOfItemIfNeeded(item);
            }
            if ((options & kRenderSelectionMarks) && gHooks.drawSelectionMarks) gHooks.drawSelectionMarks();
            ItemDrawingFilter = savedFilter;
            if (port) port->drawingProcs = savedProcs;
            sys::DeleteDrawingObject(region);
        }
        if (options & kRenderInvert) InvertPixels(buffer);
        SetColorDithering(savedDithering);
        SetScreenColorFlags(savedOneBitScreen, savedColour);
        SetOneBitTargetFlag(savedOneBit);
        SetOutputMode(savedMode);
        EndOffscreenPort();
        // The caller places the image: a fitted one is centred in its
        // target, anything else starts at the origin.
        if (fitted) {
            const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
            PlaceOffscreenImage(buffer, std::int16_t(windowRect->left + (windowRect->right - windowRect->left - w) / 2),
                       std::int16_t(windowRect->top + (windowRect->bottom - windowRect->top - h) / 2));
        } else {
            PlaceOffscreenImage(buffer, 0, 0);
        }
        if (!(options & kRenderReturnBuffer)) {
            Handle packed = PackBuffer(buffer);
            DisposeOffscreenBuffer(buffer);
            buffer = packed;
        }
    }
    settings.viewScale = savedScale;
    gKeepingDithering = savedKeeping;
    gRenderingInProgress = savedInProgress;
    return buffer;
}

bool ItemRenderingInProgress() { return gRenderingInProgress; }

bool ItemRenderingKeepsDithering() { return gRenderingInProgress && gKeepingDithering; }
