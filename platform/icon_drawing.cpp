// Icon drawing from image lists.
#include "platform/icon_drawing.h"

#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

// A memory context over a one-bit bitmap, or a context with exactly two colours.
bool IsMonochromeTarget(sys::DeviceContext dc) {
    if (sys::DrawObject bitmap = sys::GetContextBitmap(dc)) {
        sys::BitmapInfo info;
        return sys::GetBitmapInfo(bitmap, &info) && info.planes * info.bitsPixel == 1;
    }
    return sys::QueryDeviceCaps(dc, sys::kCapsNumColors) == 2;
}

}  // namespace

int DrawImageListIcon(sys::DeviceContext dc, const LongRect& rect, std::uint32_t alignment, std::uint32_t drawFlags,
                      sys::ImageListHandle list) {
    std::int32_t width = 0, height = 0;
    if (!dc || !sys::GetImageSize(list, &width, &height) || width <= 0 || height <= 0) return 0;
    std::int32_t x = rect.left, y = rect.top;
    switch (alignment & 3) {
        case kIconCentreVertically: y = (rect.top + rect.bottom - height) / 2; break;
        case kIconBottom: y = rect.bottom - height; break;
        default: break;
    }
    if ((alignment & 0xC) == kIconCentreHorizontally) x = (rect.left + rect.right - width) / 2;
    const int count = sys::GetImageCount(list);
    if (drawFlags & kIconDisabled) {
        // The shape of the last image, embossed: highlight one pixel right
        // and down, then the shadow at the icon's place.
        sys::DeviceContext mem = sys::NewMemoryContext(dc);
        sys::DrawObject mono = sys::NewBitmap(width, height, 1, 1, nullptr);
        const sys::DrawObject old = sys::SelectDrawingObject(mem, mono);
        sys::PatternFill(mem, 0, 0, width, height, sys::kRopWhiteness);
        sys::DrawImageListImage(list, count - 1, mem, 0, 0, sys::kImageDrawTransparent);
        const sys::ColorRef text = sys::SetTextColor(dc, 0), back = sys::SetBackgroundColor(dc, 0xFFFFFF);
        const sys::DrawObject oldBrush = sys::GetCurrentDrawingObject(dc, sys::kObjectBrush);
        const struct {
            int color, offset;
        } passes[2] = {{sys::kColorButtonHighlight, 1}, {sys::kColorButtonShadow, 0}};
        for (const auto& pass : passes) {
            const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(pass.color));
            sys::SelectDrawingObject(dc, brush);
            sys::TransferBlock(dc, x + pass.offset, y + pass.offset, width, height, mem, 0, 0,
                               sys::kRopPatternWhereSourceBlack);
            sys::SelectDrawingObject(dc, oldBrush);
            sys::DeleteDrawingObject(brush);
        }
        sys::SetTextColor(dc, text);
        sys::SetBackgroundColor(dc, back);
        sys::SelectDrawingObject(mem, old);
        sys::DeleteDrawingObject(mono);
        sys::DeleteContext(mem);
        return 0;
    }
    const int index = count > 1 && IsMonochromeTarget(dc) ? count - 1 : 0;
    sys::DrawImageListImage(list, index, dc, x, y,
                            sys::kImageDrawTransparent | ((drawFlags & kIconSelected) ? sys::kImageDrawSelected : 0));
    return 0;
}

void DrawImageListIconInPort(const ShortRect& rect, std::uint32_t alignment, std::uint32_t drawFlags,
                             sys::ImageListHandle list) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    DrawImageListIcon(port->dc, LongRect{rect.left, rect.top, rect.right, rect.bottom}, alignment, drawFlags, list);
}
