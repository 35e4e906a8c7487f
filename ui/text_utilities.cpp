// Fitting texts to widths, focus frames, the zoom animation and bitmaps in transfer modes.
#include "ui/text_utilities.h"

#include <cstring>
#include <string>

#include "platform/graphics_port.h"
#include "system/controls/control_support.h"
#include "system/draw/text.h"
#include "ui/framework_errors.h"

namespace {

constexpr const char* kEllipsis = "...";

std::int32_t Width(const std::string& text, sys::DeviceContext dc) { return MeasureTextWidth(text.c_str(), dc); }

void Store(char* destination, const std::string& text) { std::memcpy(destination, text.c_str(), text.size() + 1); }

}  // namespace

std::int32_t MeasureTextWidth(const char* text, sys::DeviceContext dc) {
    if (text == nullptr || *text == '\0') return 0;
    sys::DrawSize size{};
    const int length = static_cast<int>(std::strlen(text));
    if (!sys::GetTextExtentOf(dc, text, length, &size)) return 0;
    return size.cx;
}

std::int32_t TruncateTextToWidth(char* text, std::int32_t width, sys::DeviceContext dc) {
    if (text == nullptr) return 0;
    std::string s(text);
    const std::int32_t full = Width(s, dc);
    if (full <= width) return full;
    // Keep the longest start that fits with the ellipsis (a binary search: widths only grow).
    std::size_t low = 0, high = s.size();
    if (Width(kEllipsis, dc) > width) {
        text[0] = '\0';
        return 0;
    }
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (Width(s.substr(0, mid) + kEllipsis, dc) <= width) low = mid;
        else high = mid - 1;
    }
    // Do not end on a blank before the dots.
    while (low > 0 && s[low - 1] == ' ') --low;
    const std::string result = s.substr(0, low) + kEllipsis;
    Store(text, result);
    return Width(result, dc);
}

std::int32_t AbbreviatePathToWidth(char* path, std::int32_t width, sys::DeviceContext dc) {
    if (path == nullptr) return 0;
    const std::string s(path);
    const std::int32_t full = Width(s, dc);
    if (full <= width) return full;
    // Drop leading folders one at a time.
    std::size_t at = s.find('/', 1);
    while (at != std::string::npos) {
        const std::string candidate = std::string(kEllipsis) + s.substr(at);
        if (Width(candidate, dc) <= width) {
            Store(path, candidate);
            return Width(candidate, dc);
        }
        at = s.find('/', at + 1);
    }
    const std::size_t slash = s.rfind('/');
    Store(path, slash == std::string::npos ? s : s.substr(slash + 1));
    return TruncateTextToWidth(path, width, dc);
}

void DrawXorFocusRect(sys::DeviceContext dc, const sys::Rect& rect) {
    const sys::ColorRef text = sys::SetTextColor(dc, 0x000000);
    const sys::ColorRef background = sys::SetBackgroundColor(dc, 0xFFFFFF);
    sys::controls::DrawFocusRectangle(dc, rect);
    sys::SetTextColor(dc, text);
    sys::SetBackgroundColor(dc, background);
}

void ZoomRectangle(const sys::Rect& from, const sys::Rect& to, std::int32_t steps) {
    if (steps <= 0) steps = 8;
    const sys::WindowHandle desktop = sys::GetDesktopWindowHandle();
    const sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(desktop));
    if (dc == 0) return;
    const sys::DrawObject pen = sys::NewPen(0, 1, 0x808080);
    const sys::DrawObject oldPen = sys::SelectDrawingObject(dc, pen);
    const sys::DrawObject oldBrush = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullBrush));
    const int oldRop = sys::SetRop2(dc, sys::kRop2XorPen);
    for (std::int32_t i = 1; i <= steps; ++i) {
        auto at = [&](std::int32_t a, std::int32_t b) { return a + (b - a) * i / steps; };
        const sys::Rect r{at(from.left, to.left), at(from.top, to.top), at(from.right, to.right),
                          at(from.bottom, to.bottom)};
        // Drawn and drawn again: the inverting pen leaves the screen as it was.
        for (int pass = 0; pass < 2; ++pass) sys::DrawRectangle(dc, r.left, r.top, r.right, r.bottom);
    }
    sys::SetRop2(dc, oldRop);
    sys::SelectDrawingObject(dc, oldBrush);
    sys::SelectDrawingObject(dc, oldPen);
    sys::DeleteDrawingObject(pen);
    sys::ReleaseWindowDeviceContext(desktop, dc);
}

std::uint32_t OffsetRectangle(std::int16_t* rect, std::int16_t dh, std::int16_t dv) {
    ClearFrameworkError();
    if (rect == nullptr) return SetFrameworkError(kFrameworkBadArgument);
    rect[0] = static_cast<std::int16_t>(rect[0] + dh);
    rect[1] = static_cast<std::int16_t>(rect[1] + dv);
    rect[2] = static_cast<std::int16_t>(rect[2] + dh);
    rect[3] = static_cast<std::int16_t>(rect[3] + dv);
    return kFrameworkOk;
}

void InsetRectBy(sys::Rect* rect, std::int32_t dx, std::int32_t dy) {
    if (rect == nullptr) return;
    rect->left += dx;
    rect->right -= dx;
    rect->top += dy;
    rect->bottom -= dy;
}

sys::DrawObject DrawBitmapInRect(const sys::Rect& rect, sys::DrawObject bitmap, std::int16_t mode) {
    GraphicsPort* port = CurrentPort();
    sys::BitmapInfo info;
    if (port == nullptr || port->dc == 0 || bitmap == 0 || !sys::GetBitmapInfo(bitmap, &info)) return bitmap;
    // Black pixels are the drawn ones, as the transfer modes count them.
    std::uint32_t rop = sys::kRopSourceCopy;
    switch (mode) {
        case kTransferOr: rop = sys::kRopSourceAnd; break;
        case kTransferXor: rop = sys::kRopNotSourceXorDest; break;
        case kTransferBic: rop = sys::kRopMergePaint; break;
    }
    const sys::DeviceContext source = sys::NewMemoryContext(port->dc);
    if (source == 0) return bitmap;
    const sys::DrawObject previous = sys::SelectDrawingObject(source, bitmap);
    sys::StretchBlock(port->dc, rect.left, rect.top, rect.Width(), rect.Height(), source, 0, 0, info.width,
                      info.height, rop);
    sys::SelectDrawingObject(source, previous);
    sys::DeleteContext(source);
    return bitmap;
}
