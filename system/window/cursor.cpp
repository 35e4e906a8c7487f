// Cursor shapes and the show count.
#include <map>

#include "system/display/display.h"
#include "system/window/cursor.h"
#include "system/window/window_internal.h"

namespace sys {
namespace {

struct CursorState {
    std::map<CursorHandle, CursorImage> cursors;
    std::map<uint32_t, CursorHandle> standard;
    CursorHandle next = 0x00020000;
    CursorHandle current = 0;
    int showCount = 0;
};

CursorState& Cursors() {
    static CursorState s;
    return s;
}

bool IsStandardId(uint32_t id) {
    switch (id) {
        case kCursorArrow: case kCursorIBeam: case kCursorWait: case kCursorCross: case kCursorUpArrow:
        case kCursorSizeNwse: case kCursorSizeNesw: case kCursorSizeWe: case kCursorSizeNs: case kCursorSizeAll:
        case kCursorNo: case kCursorHand: case kCursorAppStarting: case kCursorHelp:
            return true;
    }
    return false;
}

}  // namespace

namespace detail {
void ResetCursorState() {
    auto& c = Cursors();
    c.current = 0;
    c.showCount = 0;
    for (auto it = c.cursors.begin(); it != c.cursors.end();) {
        if (it->second.standardId == 0)
            it = c.cursors.erase(it);
        else
            ++it;
    }
}
}  // namespace detail

CursorHandle LoadStandardCursor(uint32_t id) {
    auto& c = Cursors();
    if (!IsStandardId(id)) return 0;
    auto it = c.standard.find(id);
    if (it != c.standard.end()) return it->second;
    CursorImage image;
    image.standardId = id;
    image.width = image.height = 32;
    CursorHandle h = c.next++;
    c.cursors[h] = image;
    c.standard[id] = h;
    return h;
}

CursorHandle CreateCursorFromMasks(Point hotSpot, int32_t width, int32_t height, const uint8_t* andMask,
                                   const uint8_t* xorMask) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !andMask || !xorMask) return 0;
    int rowBytes = ((width + 15) / 16) * 2;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int byte = y * rowBytes + x / 8, bit = 0x80 >> (x % 8);
            bool a = andMask[byte] & bit, b = xorMask[byte] & bit;
            uint32_t px;
            if (!a)
                px = b ? 0xFFFFFFFF : 0xFF000000;
            else
                px = b ? 0xFF000000 : 0x00000000;  // inverted areas show black: no inversion on every desktop
            argb[static_cast<size_t>(y) * width + x] = px;
        }
    return CreateCursorFromImage(hotSpot, width, height, argb.data());
}

CursorHandle CreateCursorFromImage(Point hotSpot, int32_t width, int32_t height, const uint32_t* argb) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || !argb) return 0;
    auto& c = Cursors();
    CursorImage image;
    image.width = width;
    image.height = height;
    image.hotSpot = Point{std::min(std::max(hotSpot.x, 0), width - 1), std::min(std::max(hotSpot.y, 0), height - 1)};
    image.pixels.assign(argb, argb + static_cast<size_t>(width) * height);
    CursorHandle h = c.next++;
    c.cursors[h] = std::move(image);
    return h;
}

bool DestroyCursorShape(CursorHandle cursor) {
    auto& c = Cursors();
    auto it = c.cursors.find(cursor);
    if (it == c.cursors.end() || it->second.standardId != 0) return false;
    if (c.current == cursor) SetCursorShape(0);
    c.cursors.erase(it);
    return true;
}

const CursorImage* GetCursorImage(CursorHandle cursor) {
    auto& c = Cursors();
    auto it = c.cursors.find(cursor);
    return it == c.cursors.end() ? nullptr : &it->second;
}

CursorHandle SetCursorShape(CursorHandle cursor) {
    auto& c = Cursors();
    if (cursor && !c.cursors.count(cursor)) return c.current;
    CursorHandle old = c.current;
    if (old == cursor) return old;
    c.current = cursor;
    CurrentDisplay().CursorChanged(cursor, c.showCount >= 0);
    return old;
}

CursorHandle GetCursorShape() { return Cursors().current; }

int ShowCursorCount(bool show) {
    auto& c = Cursors();
    bool before = c.showCount >= 0;
    c.showCount += show ? 1 : -1;
    if (before != (c.showCount >= 0)) CurrentDisplay().CursorChanged(c.current, c.showCount >= 0);
    return c.showCount;
}

bool IsCursorShown() { return Cursors().showCount >= 0; }

}  // namespace sys
