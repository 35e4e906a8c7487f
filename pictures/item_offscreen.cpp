#include "pictures/item_offscreen.h"

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_painting.h"
#include "platform/graphics_port.h"

namespace {
constexpr RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
}  // namespace

Handle RenderItemsOffscreen(ItemRecord* item, const ShortRect* area, Fixed viewScale, const ShortRect* windowRect,
                            std::uint32_t, PixelFormat format, const void* drawingProcs, RenderItemFilter filter) {
    if (!item || !CurrentDocument) return kNoHandle;
    DocumentSettings& settings = CurrentDocument->settings;
    const Fixed savedScale = settings.viewScale;
    if (viewScale > 0) settings.viewScale = viewScale;
    ShortRect rect{};
    if (windowRect) rect = *windowRect;
    else GetItemScreenRect(item, &rect, false, 0);
    ShortRect drawn = rect;
    if (area && !IntersectShortRects(rect, *area, &drawn)) drawn = {0, 0, 0, 0};
    Handle buffer = kNoHandle;
    if (rect.right > rect.left && rect.bottom > rect.top) {
        buffer = BeginOffscreenPort(format, kNoHandle, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom),
                                    1, &kWhite);
    }
    if (buffer) {
        SelectOffscreenBuffer(buffer);
        if (drawn.right > drawn.left && drawn.bottom > drawn.top) {
            sys::DrawObject region = sys::NewRectRegion(drawn.left, drawn.top, drawn.right, drawn.bottom);
            // The caller's drawing procedures and item filter for this
            // rendering only.
            GraphicsPort* port = CurrentPort();
            DrawingProcs* const savedProcs = port ? port->drawingProcs : nullptr;
            if (port && drawingProcs) port->drawingProcs = static_cast<DrawingProcs*>(const_cast<void*>(drawingProcs));
            const ItemDrawFilter savedFilter = ItemDrawingFilter;
            ItemDrawingFilter = filter;
            PaintItemTree(item, region);
            ItemDrawingFilter = savedFilter;
            if (port) port->drawingProcs = savedProcs;
            sys::DeleteDrawingObject(region);
        }
        EndOffscreenPort();
    }
    settings.viewScale = savedScale;
    return buffer;
}
