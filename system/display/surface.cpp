// Top-level windows' pixels: access for drawing, filling and saving.
#include "system/display/surface.h"

#include "system/display/display.h"
#include "system/display/png_writer.h"
#include "system/window/window_internal.h"

namespace sys {
using namespace detail;

bool GetWindowSurface(WindowHandle window, WindowSurface* out, Point* origin, bool wholeWindow) {
    WindowRecord* w = Find(window);
    WindowRecord* top = TopLevelOf(w);
    if (!w || !top || top->pixels.empty()) return false;
    if (out) {
        out->pixels = top->pixels.data();
        out->width = top->surfaceWidth;
        out->height = top->surfaceHeight;
        out->stride = top->surfaceStride;
    }
    if (origin) {
        Point t = WindowOriginOnScreen(*top);
        Point o = wholeWindow ? WindowOriginOnScreen(*w) : ClientOriginOnScreen(*w);
        *origin = Point{o.x - t.x, o.y - t.y};
    }
    return true;
}

void MarkSurfaceChanged(WindowHandle topLevel, const Rect& rect) {
    WindowRecord* w = Find(topLevel);
    if (!w || IsChild(*w)) return;
    Rect r = IntersectRects(rect, Rect{0, 0, w->surfaceWidth, w->surfaceHeight});
    if (!r.IsEmpty()) CurrentDisplay().SurfaceChanged(topLevel, r);
}

uint32_t GetSurfacePixel(WindowHandle topLevel, int32_t x, int32_t y) {
    WindowRecord* w = Find(topLevel);
    if (!w || IsChild(*w) || x < 0 || y < 0 || x >= w->surfaceWidth || y >= w->surfaceHeight) return 0;
    const uint8_t* p = &w->pixels[static_cast<size_t>(y) * w->surfaceStride + static_cast<size_t>(x) * 4];
    return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

void FillWindowRects(WindowHandle window, const std::vector<Rect>& rects, uint32_t color, bool wholeWindow) {
    WindowRecord* w = Find(window);
    WindowRecord* top = TopLevelOf(w);
    if (!w || !top || top->pixels.empty()) return;
    Point t = WindowOriginOnScreen(*top);
    Point o = wholeWindow ? WindowOriginOnScreen(*w) : ClientOriginOnScreen(*w);
    int dx = o.x - t.x, dy = o.y - t.y;
    std::vector<Rect> visible = GetVisibleRects(window, wholeWindow);
    uint8_t b = static_cast<uint8_t>(color >> 16), g = static_cast<uint8_t>(color >> 8), r = static_cast<uint8_t>(color);
    Rect changed;
    for (const Rect& want : rects)
        for (const Rect& v : visible) {
            Rect c = IntersectRects(want, v);
            if (c.IsEmpty()) continue;
            c = OffsetRect(c, dx, dy);
            c = IntersectRects(c, Rect{0, 0, top->surfaceWidth, top->surfaceHeight});
            for (int32_t y = c.top; y < c.bottom; ++y) {
                uint8_t* p = &top->pixels[static_cast<size_t>(y) * top->surfaceStride + static_cast<size_t>(c.left) * 4];
                for (int32_t x = c.left; x < c.right; ++x, p += 4) {
                    p[0] = b;
                    p[1] = g;
                    p[2] = r;
                    p[3] = 0xFF;
                }
            }
            changed = UnionRects(changed, c);
        }
    if (!changed.IsEmpty()) MarkSurfaceChanged(top->handle, changed);
}

bool SaveWindowAsPng(WindowHandle topLevel, const std::string& path) {
    WindowRecord* w = Find(topLevel);
    if (!w || IsChild(*w) || w->pixels.empty()) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(w->surfaceWidth) * w->surfaceHeight * 3);
    uint8_t* out = rgb.data();
    for (int32_t y = 0; y < w->surfaceHeight; ++y) {
        const uint8_t* p = &w->pixels[static_cast<size_t>(y) * w->surfaceStride];
        for (int32_t x = 0; x < w->surfaceWidth; ++x, p += 4, out += 3) {
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
        }
    }
    return WritePngRgb(path, rgb.data(), w->surfaceWidth, w->surfaceHeight);
}

}  // namespace sys
