// The HSB colour wheel control.
#include "colour/colour_wheel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "colour/colour_conversion.h"
#include "colour/colour_swatches.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/control_handlers.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::uint32_t kWheelClassId = 0x5A57;  // "WZ"
constexpr std::int32_t kPixelsPerMetre = 2834;
constexpr std::int32_t kQuadrantSectors = 36;    // of 2.5 degrees
constexpr std::int32_t kWheelSectors = 144;
constexpr std::int32_t kRings = 64;
constexpr std::uint16_t kMarkerBlackFrom = 0xC000;

// The control's record in the window's data container.
struct WheelControlData {
    std::uint8_t tracked;  // the colour was set by tracking
    HsbValue colour;
    Handle image;
};

Handle gPalette = kNoHandle;

// 16.16 tangents of 2.5, 5, ... 87.5 degrees and "90".
const std::array<std::int64_t, kQuadrantSectors>& SectorTangents() {
    static const std::array<std::int64_t, kQuadrantSectors> table = [] {
        std::array<std::int64_t, kQuadrantSectors> t{};
        for (int s = 0; s < kQuadrantSectors - 1; ++s)
            t[s] = std::llround(std::tan((s + 1) * 2.5 * M_PI / 180.0) * 65536.0);
        t[kQuadrantSectors - 1] = 0xFFFFFF;
        return t;
    }();
    return table;
}

// Bounds of the palette display's 10-degree sectors (slope, 16.16).
constexpr std::int64_t kPaletteSlopes[8] = {0x2E15, 0x5C29, 0x947B, 0xD70A, 0x130A4, 0x1BAE1, 0x2C000, 0x5AB85};

std::uint32_t ScaleFactor(std::uint16_t brightness) { return brightness > 0x7FFF ? brightness + 1u : brightness; }

WheelImage* ImageOf(Handle image) { return image != kNoHandle ? DerefHandleAs<WheelImage>(image) : nullptr; }

bool PaletteDisplay() {
    Handle device = GetMainDevice();
    const GraphicsDevice* record = device != kNoHandle ? DeviceRecord(device) : nullptr;
    return record && record->type == kIndexedWithPalette;
}

std::uint32_t FaceColour() {
    const std::uint32_t face = sys::GetSystemColor(sys::kColorButtonFace);  // 0x00BBGGRR
    return (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);      // 0x00RRGGBB
}

// The square the wheel fills: its side, and its offset in a non-square control.
struct Square {
    std::int32_t half;  // the wheel's centre lies between pixels half - 1 and half
    std::int32_t left;
    std::int32_t top;
};
Square SquareOf(std::int32_t width, std::int32_t height) {
    const std::int32_t side = std::min(width, height);
    return Square{side / 2, (width - side) / 2, (height - side) / 2};
}

// The four mirrored pixels of quadrant point (a, b), a to the right and b
// up from the centre, 1-based: upper right, upper left, lower left, lower
// right, as top-down (x, y).
void MirroredPixels(const Square& sq, std::int32_t a, std::int32_t b, std::int32_t xs[4], std::int32_t ys[4]) {
    const std::int32_t right = sq.left + sq.half + a - 1, left = sq.left + sq.half - a;
    const std::int32_t up = sq.top + sq.half - b, down = sq.top + sq.half + b - 1;
    xs[0] = right, ys[0] = up;
    xs[1] = left, ys[1] = up;
    xs[2] = left, ys[2] = down;
    xs[3] = right, ys[3] = down;
}

std::int32_t RowBytes(const WheelImage& image) { return static_cast<std::int32_t>(sys::DibRowBytes(image.header.width, image.header.bitCount)); }

// Image rows are bottom-up.
std::uint8_t* PixelAt(Handle image, std::int32_t x, std::int32_t y) {
    WheelImage* record = ImageOf(image);
    const std::int32_t row = record->header.height - 1 - y;
    return DerefHandleAs<std::uint8_t>(record->bits) + static_cast<std::size_t>(row) * RowBytes(*record) +
           static_cast<std::size_t>(x) * (record->header.bitCount / 8);
}

void FillTrueColourCache(Handle image, std::int32_t radius) {
    WheelImage* record = ImageOf(image);
    const std::int32_t width = record->header.width, height = record->header.height;
    auto* cache = DerefHandleAs<std::uint16_t>(record->cache);
    std::fill(cache, cache + static_cast<std::size_t>(width) * height * 3, 0);
    const Square sq = SquareOf(width, height);
    const auto& tangents = SectorTangents();
    const std::int64_t r2 = static_cast<std::int64_t>(radius) * radius;
    for (std::int32_t b = 1; b <= radius; ++b)
        for (std::int32_t a = 1; a <= radius; ++a) {
            const std::int64_t d2 = static_cast<std::int64_t>(a) * a + static_cast<std::int64_t>(b) * b;
            if (d2 >= r2) break;
            std::int32_t k = 1;
            while (k < kRings && static_cast<std::int64_t>(k * radius / kRings) * (k * radius / kRings) < d2) ++k;
            std::int32_t s = 0;
            while (s < kQuadrantSectors - 1 && static_cast<std::int64_t>(a) * 65536 > tangents[s] * b) ++s;
            const std::int32_t sectors[4] = {35 - s, 36 + s, 107 - s, 108 + s};
            std::int32_t xs[4], ys[4];
            MirroredPixels(sq, a, b, xs, ys);
            for (int m = 0; m < 4; ++m) {
                const std::uint16_t hsb[3] = {static_cast<std::uint16_t>(sectors[m] * 65535 / kWheelSectors),
                                              static_cast<std::uint16_t>(k * 65535 / kRings), 0xFFFF};
                std::uint16_t* at = cache + (static_cast<std::size_t>(ys[m]) * width + xs[m]) * 3;
                HsbToRgb(hsb, at);  // never black at full brightness: zeros mark "outside"
            }
        }
}

void RenderTrueColour(Handle image, std::uint16_t brightness) {
    WheelImage* record = ImageOf(image);
    const std::int32_t width = record->header.width, height = record->header.height;
    const auto* cache = DerefHandleAs<std::uint16_t>(record->cache);
    auto* bits = DerefHandleAs<std::uint8_t>(record->bits);
    const std::int32_t rowBytes = RowBytes(*record);
    const std::uint32_t face = FaceColour();
    const std::uint32_t scale = ScaleFactor(brightness);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint16_t* c = cache + static_cast<std::size_t>(y) * width * 3;
        // Rows are stored bottom-up.
        auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::size_t>(height - 1 - y) * rowBytes);
        for (std::int32_t x = 0; x < width; ++x, c += 3) {
            std::uint32_t pixel = face;
            if (c[0] | c[1] | c[2]) {
                const std::uint32_t red = (c[0] * scale) >> 24, green = (c[1] * scale) >> 24, blue = (c[2] * scale) >> 24;
                pixel = red << 16 | green << 8 | blue;  // blue, green, red, 0 in memory
            }
            row[x] = pixel;
        }
    }
}

// The image's colour table: each wheel entry's index in the program palette.
// An entry the palette edit had no room for takes the program palette's
// nearest colour to its base colour.
void FillColourTable(WheelImage* image) {
    const std::uint16_t* base = GetWheelBaseColors();
    for (std::int32_t i = 0; i < kWheelPaletteSize; ++i) {
        std::uint16_t index = GetSwatchPaletteIndex(gPalette, i);
        if (index == kNoPaletteEntry) {
            const sys::DrawObject program = GetProgramPalette();
            const int nearest = program ? sys::GetNearestPaletteIndex(program, sys::MakeColorRef(base[i * 3] >> 8, base[i * 3 + 1] >> 8,
                                                                                                   base[i * 3 + 2] >> 8))
                                        : 0;
            index = static_cast<std::uint16_t>(nearest < 0 ? 0 : nearest);
        }
        image->colourTable[i] = index;
    }
}

void FillPaletteIndices(Handle image, std::int32_t radius) {
    WheelImage* record = ImageOf(image);
    const std::int32_t width = record->header.width, height = record->header.height;
    for (std::int32_t y = 0; y < height; ++y) std::memset(PixelAt(image, 0, y), kWheelFaceIndex, static_cast<std::size_t>(width));
    const Square sq = SquareOf(width, height);
    const std::int64_t r2 = static_cast<std::int64_t>(radius) * radius;
    for (std::int32_t b = 1; b <= radius; ++b)
        for (std::int32_t a = 1; a <= radius; ++a) {
            const std::int64_t d2 = static_cast<std::int64_t>(a) * a + static_cast<std::int64_t>(b) * b;
            if (d2 >= r2) break;
            std::int32_t xs[4], ys[4];
            MirroredPixels(sq, a, b, xs, ys);
            std::uint8_t indices[4];
            if (d2 * 25 < r2) {
                std::fill(indices, indices + 4, kWheelWhiteIndex);
            } else {
                const std::int32_t ring = d2 * 25 < 4 * r2 ? 108 : d2 * 25 < 9 * r2 ? 72 : d2 * 25 < 16 * r2 ? 36 : 0;
                // The slope up over across picks the 10-degree sector.
                const std::int64_t slope = static_cast<std::int64_t>(b) * 65536 / a;
                std::int32_t j = 0;
                while (j < 8 && slope >= kPaletteSlopes[j]) ++j;
                indices[0] = static_cast<std::uint8_t>(ring + j);
                indices[1] = static_cast<std::uint8_t>(ring + 17 - j);
                indices[2] = static_cast<std::uint8_t>(ring + 18 + j);
                indices[3] = static_cast<std::uint8_t>(ring + 35 - j);
            }
            for (int m = 0; m < 4; ++m) *PixelAt(image, xs[m], ys[m]) = indices[m];
        }
}

// The marker's centre in top-down image coordinates.
void MarkerPoint(const WheelImage& image, const HsbValue& colour, std::int32_t radius, std::int32_t* x, std::int32_t* y) {
    const Square sq = SquareOf(image.header.width, image.header.height);
    const std::int32_t r = static_cast<std::int32_t>(static_cast<std::int64_t>(colour.saturation) * radius / 65535);
    const double angle = colour.hue * 2.0 * M_PI / 65535.0;
    const std::int32_t px = sq.left + sq.half + static_cast<std::int32_t>(r * std::cos(angle));
    const std::int32_t py = sq.top + sq.half - static_cast<std::int32_t>(r * std::sin(angle));
    // Never std::clamp: an image under 5 pixels has no range between 2 and size - 3.
    *x = std::max(2, std::min(px, image.header.width - 3));
    *y = std::max(2, std::min(py, image.header.height - 3));
}

void InvertMarker(Handle image, const HsbValue& colour, std::int32_t radius) {
    std::int32_t cx = 0, cy = 0;
    MarkerPoint(*ImageOf(image), colour, radius, &cx, &cy);
    const WheelImage& record = *ImageOf(image);
    for (std::int32_t y = std::max(cy - 2, 0); y <= std::min(cy + 2, record.header.height - 1); ++y)
        for (std::int32_t x = std::max(cx - 2, 0); x <= std::min(cx + 2, record.header.width - 1); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, PixelAt(image, x, y), 4);
            pixel = (~pixel) & 0xFFFFFFu;
            std::memcpy(PixelAt(image, x, y), &pixel, 4);
        }
}

WheelControlData* DataOf(std::int32_t item) {
    std::uint32_t handler = 0;
    if (GetControlHandlerId(item, &handler) != 0 || handler == 0) return nullptr;
    std::uint32_t dataId = 0;
    void* data = nullptr;
    if (GetControlHandlerData(handler, &dataId, &data) != 0) return nullptr;
    return static_cast<WheelControlData*>(data);
}

bool ClientSize(std::int32_t item, std::int32_t* width, std::int32_t* height) {
    sys::Rect rect{};
    if (GetItemLocalRect(item, &rect) != 0) return false;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return true;
}

void DrawPaletteMarker(std::int32_t item, const WheelControlData& data) {
    std::int32_t width = 0, height = 0;
    // A wheel of radius 0 has no colour to mark.
    if (!ClientSize(item, &width, &height) || ColorWheelRadius(width, height) <= 0) return;
    WheelImage* image = ImageOf(data.image);
    if (!image) return;
    if (BeginControlDrawing(item) != 0) return;
    sys::DeviceContext dc = 0;
    if (GetControlDrawingDC(item, &dc) == 0 && dc) {
        std::int32_t x = 0, y = 0;
        MarkerPoint(*image, data.colour, ColorWheelRadius(width, height), &x, &y);
        const sys::ColorRef colour = data.colour.brightness >= kMarkerBlackFrom ? 0x000000u : 0xFFFFFFu;
        sys::DrawObject brush = sys::NewSolidBrush(colour);
        sys::FillRectWithBrush(dc, sys::DrawRect{x - 2, y - 2, x + 3, y + 3}, brush);
        sys::DeleteDrawingObject(brush);
    }
    EndControlDrawing(item);
}

void Track(std::int32_t item) {
    WheelControlData* data = DataOf(item);
    sys::WindowHandle window = 0;
    std::int32_t width = 0, height = 0;
    if (!data || GetControlWindow(item, &window) != 0 || !ClientSize(item, &width, &height)) return;
    const sys::Point point = sys::ScreenToClient(window, sys::GetCursorPosition());
    const Square sq = SquareOf(width, height);
    HsbValue colour{};
    if (!ColorWheelPointColor(point.x - (sq.left + sq.half), point.y - (sq.top + sq.half), ColorWheelRadius(width, height),
                              data->colour.brightness, &colour))
        return;
    data->tracked = 1;
    SetColorWheelColor(item, &colour);
}

void ColorWheelProc(ControlEventRecord* e) {
    switch (e->event) {
        case kControlPaint:
            PaintColorWheel(e->item, static_cast<sys::DeviceContext>(e->data1));
            e->result = 1;
            return;
        case kControlMouseDown:
            StartControlAutoRepeat(e->item, 0);
            e->result = 1;
            return;
        case kControlTrackStep:
            Track(e->item);
            e->result = 1;
            return;
        case kControlPaletteChange:
            if (IsWheelPaletteActive()) {
                InvalidateControl(e->item, false);
                e->result = 1;
            }
            return;
        case kControlDestroy:
            if (WheelControlData* data = DataOf(e->item)) {
                DisposeWheelImage(data->image);
                data->image = kNoHandle;
            }
            return;
        default:
            return;
    }
}

}  // namespace

std::int32_t ColorWheelRadius(std::int32_t width, std::int32_t height) {
    const std::int32_t half = std::min(width, height) / 2;
    return half < 2 ? -1 : half - 2;
}

bool ColorWheelPointColor(std::int32_t dx, std::int32_t dy, std::int32_t radius, std::uint16_t brightness,
                          HsbValue* out) {
    // A wheel of radius 0 has no point to pick (and saturation would divide by it).
    if (radius <= 0 || !out) return false;
    const std::int64_t x = static_cast<std::int64_t>(dx) * 65536, y = static_cast<std::int64_t>(dy) * 65536;
    const double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    std::int64_t d = (static_cast<std::int64_t>(length) + 0x8000) >> 16;
    d = std::min<std::int64_t>(d, radius);
    const ShortRect around{-1000, -1000, 1000, 1000};  // centred on the origin
    std::int16_t angle = 0;
    PointToAngle(around, static_cast<std::uint32_t>(static_cast<std::uint16_t>(dx)) |
                             static_cast<std::uint32_t>(static_cast<std::uint16_t>(dy)) << 16,
                 &angle);
    const std::int32_t degrees = ((450 - angle) % 360 + 360) % 360;
    out->saturation = static_cast<std::uint16_t>(d * 65535 / radius);
    out->hue = static_cast<std::uint16_t>(degrees * 65535 / 360);
    out->brightness = brightness;
    return true;
}

const std::uint16_t* GetWheelBaseColors() {
    static const std::array<std::uint16_t, kWheelPaletteSize * 3> table = [] {
        std::array<std::uint16_t, kWheelPaletteSize * 3> t{};
        const std::uint16_t rings[4] = {0xFFFC, 0xBFFD, 0x7FFE, 0x3FFF};
        for (int ring = 0; ring < 4; ++ring)
            for (int hue = 0; hue < 36; ++hue) {
                const std::uint16_t hsb[3] = {static_cast<std::uint16_t>(910 + 1820 * hue), rings[ring], 0xFFFF};
                HsbToRgb(hsb, &t[static_cast<std::size_t>((ring * 36 + hue) * 3)]);
            }
        t[kWheelWhiteIndex * 3] = t[kWheelWhiteIndex * 3 + 1] = t[kWheelWhiteIndex * 3 + 2] = 0xFFFF;
        return t;
    }();
    // The button face follows the system's colours.
    static std::array<std::uint16_t, kWheelPaletteSize * 3> current;
    current = table;
    const std::uint32_t face = FaceColour();
    current[kWheelFaceIndex * 3] = static_cast<std::uint16_t>((face >> 16 & 0xFF) * 257);
    current[kWheelFaceIndex * 3 + 1] = static_cast<std::uint16_t>((face >> 8 & 0xFF) * 257);
    current[kWheelFaceIndex * 3 + 2] = static_cast<std::uint16_t>((face & 0xFF) * 257);
    return current.data();
}

void SetWheelPalette(Handle palette) { gPalette = palette; }
Handle GetWheelPalette() { return gPalette; }
// The palette's first byte is its installed flag.
bool IsWheelPaletteActive() { return gPalette != kNoHandle && DerefHandle(gPalette) && *DerefHandleAs<std::uint8_t>(gPalette) != 0; }

void ScaleWheelPalette(Handle palette, std::uint16_t brightness) {
    if (palette == kNoHandle) return;
    const std::uint16_t* base = GetWheelBaseColors();
    const std::uint32_t scale = ScaleFactor(brightness);
    for (int i = 0; i < kWheelPaletteSize; ++i) {
        const std::uint32_t s = i == kWheelFaceIndex ? 65536u : scale;
        const std::uint16_t rgb[3] = {static_cast<std::uint16_t>((base[i * 3] * s) >> 16),
                                      static_cast<std::uint16_t>((base[i * 3 + 1] * s) >> 16),
                                      static_cast<std::uint16_t>((base[i * 3 + 2] * s) >> 16)};
        SetSwatchPaletteColor(palette, i, rgb);
    }
    AnimateSwatchPalette(palette);
}

void DisposeWheelImage(Handle image) {
    WheelImage* record = ImageOf(image);
    if (!record) return;
    if (record->cache != kNoHandle) FreeHandle(record->cache);
    if (record->bits != kNoHandle) FreeHandle(record->bits);
    FreeHandle(image);
}

Handle DrawColorWheel(std::int32_t, Handle image, std::int32_t width, std::int32_t height, const HsbValue& colour) {
    const std::int32_t radius = ColorWheelRadius(width, height);
    if (radius < 0) {
        DisposeWheelImage(image);
        return kNoHandle;
    }
    const bool palette = PaletteDisplay() && IsWheelPaletteActive();
    WheelImage* record = ImageOf(image);
    const bool rebuild = !record || record->header.width != width || record->header.height != height ||
                         (record->paletteMode != 0) != palette;
    if (rebuild) {
        DisposeWheelImage(image);
        image = AllocateHandleClear(sizeof(WheelImage));
        if (image == kNoHandle) return kNoHandle;
        WheelImage fresh{};
        fresh.header.width = width;
        fresh.header.height = height;
        fresh.header.bitCount = palette ? 8 : 32;
        fresh.header.xPelsPerMeter = fresh.header.yPelsPerMeter = kPixelsPerMetre;
        fresh.header.clrUsed = palette ? kWheelPaletteSize : 0;
        fresh.paletteMode = palette ? 1 : 0;
        if (palette) FillColourTable(&fresh);
        fresh.bits = AllocateHandleClear(static_cast<std::int32_t>(sys::DibRowBytes(width, fresh.header.bitCount)) * height);
        fresh.cache = palette ? kNoHandle : AllocateHandleClear(width * height * 6);
        std::memcpy(DerefHandle(image), &fresh, sizeof fresh);
        if (fresh.bits == kNoHandle || (!palette && fresh.cache == kNoHandle)) {
            DisposeWheelImage(image);
            return kNoHandle;
        }
        if (palette) FillPaletteIndices(image, radius);
        else FillTrueColourCache(image, radius);
    }
    if (!palette) {
        RenderTrueColour(image, colour.brightness);
        // A wheel of radius 0 has no colour to mark (nor is it tracked).
        if (radius > 0) InvertMarker(image, colour, radius);
    }
    return image;
}

std::uint32_t GetWheelImagePixel(Handle image, std::int32_t x, std::int32_t y) {
    WheelImage* record = ImageOf(image);
    if (!record || x < 0 || y < 0 || x >= record->header.width || y >= record->header.height) return 0;
    if (record->paletteMode) return *PixelAt(image, x, y);
    std::uint32_t pixel;
    std::memcpy(&pixel, PixelAt(image, x, y), 4);
    return pixel & 0xFFFFFFu;
}

void PaintColorWheel(std::int32_t item, sys::DeviceContext dc) {
    ClearFrameworkError();
    WheelControlData* data = DataOf(item);
    std::int32_t width = 0, height = 0;
    if (!data || !dc || !ClientSize(item, &width, &height)) return;
    data->image = DrawColorWheel(item, data->image, width, height, data->colour);
    WheelImage* record = ImageOf(data->image);
    if (!record) return;
    ++record->lockCount;
    sys::DrawObject previous = 0;
    const bool palette = record->paletteMode != 0;
    if (palette) {
        ScaleWheelPalette(gPalette, data->colour.brightness);
        previous = sys::SelectContextPalette(dc, GetProgramPalette(), false);
        sys::RealizeContextPalette(dc);
    }
    sys::DibDescription dib;
    dib.header = record->header;
    if (palette) {
        dib.colors.resize(kWheelPaletteSize);
        for (int i = 0; i < kWheelPaletteSize; ++i)
            dib.colors[static_cast<std::size_t>(i)] =
                sys::RgbQuad{static_cast<std::uint8_t>(record->colourTable[i] & 0xFF), static_cast<std::uint8_t>(record->colourTable[i] >> 8), 0, 0};
    }
    const std::size_t size = static_cast<std::size_t>(GetHandleSize(record->bits));
    sys::StretchDibPixels(dc, 0, 0, width, height, 0, 0, width, height, DerefHandleAs<std::uint8_t>(record->bits), size, dib,
                          palette ? sys::kDibPaletteColors : sys::kDibRgbColors, sys::kRopSourceCopy);
    if (palette) {
        sys::SelectContextPalette(dc, previous, false);
        DrawPaletteMarker(item, *data);
    }
    if (WheelImage* again = ImageOf(data->image)) --again->lockCount;
}

std::uint32_t CreateColorWheelControl(std::int32_t item) {
    if (!IsControlClassRegistered(ColorWheelProc))
        if (std::uint32_t e = RegisterControlClass(ColorWheelProc, kWheelClassId)) return e;
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(ColorWheelProc, 0, &handler)) return e;
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    static_assert(sizeof(WheelControlData) <= 64);
    std::memset(address, 0, sizeof(WheelControlData));
    return BindDialogControl(handler, item);
}

bool GetColorWheelColor(std::int32_t item, HsbValue* out) {
    WheelControlData* data = DataOf(item);
    if (!data || !out) return false;
    *out = data->colour;
    return true;
}

void SetColorWheelColor(std::int32_t item, const HsbValue* colour) {
    WheelControlData* data = DataOf(item);
    if (!data) return;
    if (colour) data->colour = *colour;
    const HsbValue now = data->colour;
    if (IsWheelPaletteActive() && PaletteDisplay()) {
        ScaleWheelPalette(gPalette, now.brightness);
        if (!colour) DrawPaletteMarker(item, *data);
        else InvalidateControl(item, false);
    } else {
        InvalidateControl(item, false);
    }
    std::int32_t answer = 0;
    data = DataOf(item);
    if (!data) return;
    if (data->tracked) {
        data->tracked = 0;
        NotifyItemHit(item, 1, 0, &answer);
    } else {
        NotifyItemChanged(item, 1, 0, &answer);
    }
}
