#include "system/controls/image_list.h"

#include <cmath>
#include <unordered_map>

#include "system/window/window.h"

namespace sys {

namespace {

struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    std::vector<uint8_t> transparent;
};

struct ImageList {
    int32_t width = 0, height = 0;
    uint32_t flags = 0;
    std::vector<Picture> images;
};

std::unordered_map<IconHandle, Picture>& Icons() {
    static std::unordered_map<IconHandle, Picture> icons;
    return icons;
}
std::unordered_map<ImageListHandle, ImageList>& Lists() {
    static std::unordered_map<ImageListHandle, ImageList> lists;
    return lists;
}
std::unordered_map<uint32_t, IconHandle>& Standard() {
    static std::unordered_map<uint32_t, IconHandle> standard;
    return standard;
}
uint32_t NextHandle() {
    static uint32_t next = 0x00D00001;
    return next++;
}

ColorRef ToColorRef(uint32_t rgb) { return MakeColorRef(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)); }

void DrawPicture(DeviceContext dc, const Picture& p, int32_t x, int32_t y, bool selected) {
    ColorRef hi = GetSystemColor(kColorHighlight);
    for (int32_t j = 0; j < p.height; ++j)
        for (int32_t i = 0; i < p.width; ++i) {
            size_t k = static_cast<size_t>(j) * static_cast<size_t>(p.width) + static_cast<size_t>(i);
            if (!p.transparent.empty() && p.transparent[k]) continue;
            ColorRef c = ToColorRef(p.pixels[k]);
            if (selected && ((i + j) & 1)) c = hi;
            SetPixelColor(dc, x + i, y + j, c);
        }
}

// The standard icons, drawn as the classic 32 × 32 shapes.
Picture DrawStandard(uint32_t id) {
    Picture p;
    p.width = p.height = 32;
    p.pixels.assign(32 * 32, 0);
    p.transparent.assign(32 * 32, 1);
    auto set = [&](int x, int y, uint32_t c) {
        if (x < 0 || y < 0 || x >= 32 || y >= 32) return;
        p.pixels[static_cast<size_t>(y * 32 + x)] = c;
        p.transparent[static_cast<size_t>(y * 32 + x)] = 0;
    };
    auto disc = [&](double r, uint32_t fill, uint32_t edge) {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double d = std::hypot(x - 15.5, y - 15.5);
                if (d <= r) set(x, y, d > r - 1.2 ? edge : fill);
            }
    };
    const uint32_t white = 0xFFFFFF, black = 0x000000;
    switch (id) {
        case kIconHand: {
            disc(15.5, 0xFF0000, 0x800000);
            for (int k = -2; k <= 2; ++k)
                for (int t = 9; t <= 22; ++t) {
                    set(t + k, t, white);
                    set(31 - t + k, t, white);
                }
            break;
        }
        case kIconExclamation: {
            for (int y = 1; y < 31; ++y) {
                double half = (y - 1) * 15.0 / 30.0;
                for (int x = 0; x < 32; ++x) {
                    double dx = std::fabs(x - 15.5);
                    if (dx <= half) set(x, y, dx > half - 1.2 || y > 29 ? black : 0xFFFF00);
                }
            }
            for (int y = 9; y < 22; ++y)
                for (int x = 14; x <= 17; ++x) set(x, y, black);
            for (int y = 24; y < 28; ++y)
                for (int x = 14; x <= 17; ++x) set(x, y, black);
            break;
        }
        case kIconQuestion:
        case kIconAsterisk: {
            disc(15.5, id == kIconAsterisk ? 0x0000FF : 0xFFFFFF, id == kIconAsterisk ? 0x000080 : 0x000080);
            uint32_t ink = id == kIconAsterisk ? white : 0x0000FF;
            if (id == kIconAsterisk) {
                for (int y = 6; y < 10; ++y)
                    for (int x = 14; x <= 17; ++x) set(x, y, ink);
                for (int y = 12; y < 26; ++y)
                    for (int x = 14; x <= 17; ++x) set(x, y, ink);
            } else {
                for (int y = 0; y < 32; ++y)
                    for (int x = 0; x < 32; ++x) {
                        double d = std::hypot(x - 15.5, y - 12.0);
                        if (d >= 4.0 && d <= 7.5 && (y < 12 || x > 16)) set(x, y, ink);
                    }
                for (int y = 16; y < 21; ++y)
                    for (int x = 14; x <= 17; ++x) set(x, y, ink);
                for (int y = 23; y < 27; ++y)
                    for (int x = 14; x <= 17; ++x) set(x, y, ink);
            }
            break;
        }
        default: {
            // The application icon: a page with a blue title band.
            for (int y = 3; y < 29; ++y)
                for (int x = 5; x < 27; ++x) set(x, y, (x == 5 || x == 26 || y == 3 || y == 28) ? black : (y < 9 ? 0x000080 : white));
            break;
        }
    }
    return p;
}

}  // namespace

IconHandle NewIcon(int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                   const std::vector<uint8_t>& transparent) {
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return 0;
    size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels.size() != n || (!transparent.empty() && transparent.size() != n)) return 0;
    IconHandle h = NextHandle();
    Icons()[h] = Picture{width, height, pixels, transparent};
    return h;
}

IconHandle NewIconFromResource(const uint8_t* data, size_t size) {
    DibDescription dib;
    size_t used = 0;
    if (!ReadDibDescription(data, size, dib, &used)) return 0;
    int32_t width = dib.header.width;
    int32_t height = dib.header.height / 2;  // the colour rows, then the mask rows
    int bits = dib.header.bitCount;
    if (width <= 0 || height <= 0 || width > 256 || height > 256) return 0;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return 0;
    size_t rowBytes = DibRowBytes(width, bits), maskRow = DibRowBytes(width, 1);
    const uint8_t* pix = data + used;
    size_t need = rowBytes * static_cast<size_t>(height) + maskRow * static_cast<size_t>(height);
    if (size - used < need) return 0;
    const uint8_t* mask = pix + rowBytes * static_cast<size_t>(height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    std::vector<uint8_t> transparent(pixels.size());
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pix + rowBytes * static_cast<size_t>(height - 1 - y);
        const uint8_t* mrow = mask + maskRow * static_cast<size_t>(height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t c = 0;
            auto fromTable = [&](uint32_t index) {
                if (index < dib.colors.size()) c = (uint32_t(dib.colors[index].red) << 16) | (uint32_t(dib.colors[index].green) << 8) | dib.colors[index].blue;
            };
            switch (bits) {
                case 1: fromTable((row[x / 8] >> (7 - x % 8)) & 1); break;
                case 4: fromTable((row[x / 2] >> (x % 2 ? 0 : 4)) & 15); break;
                case 8: fromTable(row[x]); break;
                case 24: c = (uint32_t(row[x * 3 + 2]) << 16) | (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3]; break;
                case 32: c = (uint32_t(row[x * 4 + 2]) << 16) | (uint32_t(row[x * 4 + 1]) << 8) | row[x * 4]; break;
            }
            size_t k = static_cast<size_t>(y * width + x);
            pixels[k] = c;
            transparent[k] = (mrow[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return NewIcon(width, height, pixels, transparent);
}

IconHandle LoadStandardIcon(uint32_t id) {
    auto it = Standard().find(id);
    if (it != Standard().end() && Icons().count(it->second)) return it->second;
    if (id < kIconApplication || id > kIconAsterisk) return 0;
    IconHandle h = NextHandle();
    Icons()[h] = DrawStandard(id);
    Standard()[id] = h;
    return h;
}

bool DestroyIcon(IconHandle icon) {
    for (auto& [id, h] : Standard())
        if (h == icon) return true;
    return Icons().erase(icon) > 0;
}

bool GetIconSize(IconHandle icon, int32_t* width, int32_t* height) {
    auto it = Icons().find(icon);
    if (it == Icons().end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return true;
}

bool DrawIconHandle(DeviceContext dc, IconHandle icon, int32_t x, int32_t y) {
    auto it = Icons().find(icon);
    if (it == Icons().end()) return false;
    DrawPicture(dc, it->second, x, y, false);
    return true;
}

ImageListHandle NewImageList(int32_t width, int32_t height, uint32_t flags) {
    if (width <= 0 || height <= 0 || width > 1024 || height > 1024) return 0;
    ImageListHandle h = NextHandle();
    Lists()[h] = ImageList{width, height, flags, {}};
    return h;
}

bool DestroyImageList(ImageListHandle list) { return Lists().erase(list) > 0; }

int AddImagesMasked(ImageListHandle list, DrawObject bitmap, ColorRef maskColor) {
    auto it = Lists().find(list);
    BitmapInfo bi;
    if (it == Lists().end() || !GetBitmapInfo(bitmap, &bi)) return -1;
    ImageList& l = it->second;
    if (bi.width < l.width || bi.height < l.height) return -1;
    DeviceContext mem = NewMemoryContext(0);
    DrawObject old = SelectDrawingObject(mem, bitmap);
    int first = static_cast<int>(l.images.size());
    for (int32_t sx = 0; sx + l.width <= bi.width; sx += l.width) {
        Picture p{l.width, l.height, {}, {}};
        p.pixels.resize(static_cast<size_t>(l.width * l.height));
        p.transparent.resize(p.pixels.size());
        for (int32_t y = 0; y < l.height; ++y)
            for (int32_t x = 0; x < l.width; ++x) {
                ColorRef c = GetPixelColor(mem, sx + x, y);
                size_t k = static_cast<size_t>(y * l.width + x);
                p.pixels[k] = (uint32_t(ColorRed(c)) << 16) | (uint32_t(ColorGreen(c)) << 8) | ColorBlue(c);
                p.transparent[k] = (l.flags & kImageListMask) && c == (maskColor & 0xFFFFFF);
            }
        l.images.push_back(std::move(p));
    }
    SelectDrawingObject(mem, old);
    DeleteContext(mem);
    return first;
}

int AddIconToImageList(ImageListHandle list, IconHandle icon) {
    auto it = Lists().find(list);
    auto ic = Icons().find(icon);
    if (it == Lists().end() || ic == Icons().end()) return -1;
    ImageList& l = it->second;
    // Scaled to the list's size by nearest pixel.
    Picture p{l.width, l.height, {}, {}};
    p.pixels.resize(static_cast<size_t>(l.width * l.height));
    p.transparent.resize(p.pixels.size());
    for (int32_t y = 0; y < l.height; ++y)
        for (int32_t x = 0; x < l.width; ++x) {
            size_t s = static_cast<size_t>((y * ic->second.height / l.height) * ic->second.width + x * ic->second.width / l.width);
            size_t k = static_cast<size_t>(y * l.width + x);
            p.pixels[k] = ic->second.pixels[s];
            p.transparent[k] = ic->second.transparent.empty() ? 0 : ic->second.transparent[s];
        }
    l.images.push_back(std::move(p));
    return static_cast<int>(l.images.size()) - 1;
}

int GetImageCount(ImageListHandle list) {
    auto it = Lists().find(list);
    return it == Lists().end() ? 0 : static_cast<int>(it->second.images.size());
}

bool RemoveImage(ImageListHandle list, int index) {
    auto it = Lists().find(list);
    if (it == Lists().end()) return false;
    if (index == -1) {
        it->second.images.clear();
        return true;
    }
    if (index < 0 || index >= static_cast<int>(it->second.images.size())) return false;
    it->second.images.erase(it->second.images.begin() + index);
    return true;
}

bool GetImageSize(ImageListHandle list, int32_t* width, int32_t* height) {
    auto it = Lists().find(list);
    if (it == Lists().end()) return false;
    if (width) *width = it->second.width;
    if (height) *height = it->second.height;
    return true;
}

bool DrawImageListImage(ImageListHandle list, int index, DeviceContext dc, int32_t x, int32_t y, uint32_t style) {
    auto it = Lists().find(list);
    if (it == Lists().end() || index < 0 || index >= static_cast<int>(it->second.images.size())) return false;
    Picture p = it->second.images[static_cast<size_t>(index)];
    if (!(style & kImageDrawTransparent) && !(it->second.flags & kImageListMask)) p.transparent.clear();
    DrawPicture(dc, p, x, y, style & kImageDrawSelected);
    return true;
}

size_t CountIconsAndImageLists() { return Icons().size() + Lists().size(); }

}  // namespace sys
