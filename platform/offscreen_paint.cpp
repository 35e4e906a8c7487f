#include "platform/offscreen_paint.h"

#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/offscreen.h"

namespace {

// The off-screen paint: its buffer, the pixel map the port drew on before
// and the box it covers.
Handle gPaintBuffer = kNoHandle;
PixelMapRecord* gPaintSavedMap = nullptr;
ShortRect gPaintBox{0, 0, 0, 0};

}  // namespace

bool BeginOffscreenPaint(std::int16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (!port) return gPaintBuffer == kNoHandle && mode != 0;
    if (mode == 0) {
        sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(clip);
        sys::DrawRect box{};
        const bool empty = IsRegionEmpty(clip);
        sys::GetRegionBounds(clip, &box);
        sys::DeleteDrawingObject(clip);
        if (empty || gPaintBuffer != kNoHandle) return false;
        gPaintBox = {static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
                     static_cast<std::int16_t>(box.right), static_cast<std::int16_t>(box.bottom)};
        gPaintBuffer = NewOffscreenBuffer(kFormatMarked, PackPoint(gPaintBox.left, gPaintBox.top),
                                          PackPoint(gPaintBox.right, gPaintBox.bottom), 2, kNoHandle, false, 0, nullptr);
        if (gPaintBuffer == kNoHandle) return false;
        gPaintSavedMap = port->pixelMap;
        SetPortPixelMap(LockOffscreenBuffer(gPaintBuffer));
        ClipToShortRect(gPaintBox);
        EraseShortRect(gPaintBox);
        return true;
    }
    if (gPaintBuffer == kNoHandle) return true;
    PixelMapRecord* map = DerefHandleAs<PixelMapRecord>(gPaintBuffer);
    SetPortPixelMap(gPaintSavedMap);
    if (mode == 1 && map->systemBitmap) {
        // The buffer's pixels reach the window in one copy.
        sys::DeviceContext source = sys::NewMemoryContext(port->dc);
        const sys::DrawObject previous = sys::SelectDrawingObject(source, map->systemBitmap);
        sys::TransferBlock(port->dc, gPaintBox.left, gPaintBox.top, gPaintBox.right - gPaintBox.left,
                           gPaintBox.bottom - gPaintBox.top, source, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(source, previous);
        sys::DeleteContext(source);
    }
    ClipToShortRect(port->portRect);
    UnlockOffscreenBuffer(gPaintBuffer);
    DisposeOffscreenBuffer(gPaintBuffer);
    gPaintBuffer = kNoHandle;
    gPaintSavedMap = nullptr;
    return true;
}
