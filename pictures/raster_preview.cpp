#include "pictures/raster_preview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/builtin_models.h"
#include "colour/context_stack.h"
#include "model/item_services.h"
#include "pictures/raster_reader.h"
#include "platform/graphics_device.h"
#include "platform/memory.h"
#include "system/window/window.h"
#include "ui/document_windows.h"
#include "ui/event_polling.h"
#include "ui/progress.h"

namespace {

constexpr std::int16_t kErrorMemoryFull = -108;
constexpr std::uint32_t kContextPreview = 4;

// Where each row's diffusion error starts, by the file rows before it.
constexpr std::int32_t kRowStartErrors[16] = {3, -1, 4, -6, 1, -2, 5, -5, 6, -3, 2, -1, 6, -6, 4, -2};

// Bytes of a bottom-up bitmap row: whole 32-bit words.
std::int64_t DibRowBytes(std::int64_t width, int depth) { return (width * depth + 31) / 32 * 4; }

// Grey to 16 levels: entry value + error + 16, the sum clamped at both ends.
std::vector<std::uint8_t> GreyDitherTable() {
    std::vector<std::uint8_t> t(288, 0);
    for (int v = 0; v < 256; ++v) t[std::size_t(16 + v)] = std::uint8_t((v & 0xF0) | (v >> 4));
    std::fill(t.begin() + 272, t.end(), std::uint8_t(0xFF));
    return t;
}

// Colour channels: entry value + error + 256, clamping the sum to 0..255.
std::vector<std::uint8_t> ColourDitherTable() {
    std::vector<std::uint8_t> t(768, 0);
    for (int v = 0; v < 256; ++v) t[std::size_t(256 + v)] = std::uint8_t(v);
    std::fill(t.begin() + 512, t.end(), std::uint8_t(255));
    return t;
}

std::uint8_t Lookup(const std::vector<std::uint8_t>& table, std::int32_t at) {
    return table[std::size_t(std::clamp<std::int32_t>(at, 0, std::int32_t(table.size()) - 1))];
}

// The screen's 256 colours and the index of the nearest for each 12-bit RGB.
struct ScreenColours {
    sys::RgbQuad palette[256] = {};
    std::uint8_t inverse[4096] = {};
};

void LoadScreenColours(ScreenColours* c) {
    GetStandardColorTable(8, c->palette);
    const std::uint8_t* inverse = GetProgramInverseTable();
    if (!inverse && BuildProgramPalette()) inverse = GetProgramInverseTable();
    if (inverse) {
        std::memcpy(c->inverse, inverse, sizeof c->inverse);
        return;
    }
    // No program palette: the nearest of the standard colours.
    for (int i = 0; i < 4096; ++i) {
        const int r = (i >> 8) * 17, g = ((i >> 4) & 15) * 17, b = (i & 15) * 17;
        int best = 0, bestDistance = 1 << 30;
        for (int k = 0; k < 256; ++k) {
            const int dr = r - c->palette[k].red, dg = g - c->palette[k].green, db = b - c->palette[k].blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) best = k, bestDistance = d;
        }
        c->inverse[i] = std::uint8_t(best);
    }
}

std::uint32_t Key12(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return ((r & 0xF0) << 4) | (g & 0xF0) | (b >> 4); }

// Shows a kept alpha's transparent parts as white, so that the image ANDed
// in after the mask leaves what lies under them.
void OverWhite(std::uint8_t* value, std::uint8_t alpha) { *value = std::uint8_t(std::min(255, *value + (255 - alpha))); }

void RedrawPageField() {
    if (const sys::WindowHandle field = GetPageField(GetActiveDocumentWindow())) sys::InvalidateWindowRect(field, nullptr, true);
}

void Put16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8); }
void Put32(std::uint8_t* p, std::uint32_t v) { Put16(p, v & 0xFFFF), Put16(p + 2, v >> 16); }

// A 40-byte bitmap information header.
void PutInfoHeader(std::uint8_t* p, std::int32_t width, std::int32_t height, int depth, std::uint32_t imageSize,
                   std::int32_t pixelsPerMetre, std::uint32_t colors) {
    std::memset(p, 0, 40);
    Put32(p, 40);
    Put32(p + 4, std::uint32_t(width));
    Put32(p + 8, std::uint32_t(height));
    Put16(p + 12, 1);
    Put16(p + 14, std::uint32_t(depth));
    Put32(p + 20, imageSize);
    Put32(p + 24, std::uint32_t(pixelsPerMetre));
    Put32(p + 28, std::uint32_t(pixelsPerMetre));
    Put32(p + 32, colors);
}

// StretchDIBits of the whole bitmap onto the same rectangle: its 14 words
// before the bitmap.
void PutStretchRecord(std::uint8_t* p, std::uint32_t recordBytes, std::uint32_t rop, std::int32_t width,
                      std::int32_t height) {
    Put32(p, recordBytes / 2);
    Put16(p + 4, 0x0F43);
    Put32(p + 6, rop);
    Put16(p + 10, 0);  // colours are RGB
    const std::int32_t words[8] = {height, width, 0, 0, height, width, 0, 0};
    for (int i = 0; i < 8; ++i) Put16(p + 12 + 2 * i, std::uint32_t(words[i]) & 0xFFFF);
}

// A palette picture's own colour map, shown as the preview's colour table:
// its colours stay exactly as they are, where the screen's 256 would change
// them (and a palette picture is never diffused to make up for it).
struct OwnColours {
    std::vector<sys::RgbQuad> map;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;

    // Rows reduced by averaging cells may hold colours of no entry: they
    // take the nearest.
    std::uint8_t Index(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
        if (const auto found = indexOf.find(key); found != indexOf.end()) return found->second;
        std::size_t best = 0;
        int bestDistance = 1 << 30;
        for (std::size_t k = 0; k < map.size(); ++k) {
            const int dr = r - map[k].red, dg = g - map[k].green, db = b - map[k].blue;
            const int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) best = k, bestDistance = d;
        }
        return indexOf[key] = std::uint8_t(best);
    }
};

// The own map of a palette picture of 4 or 8 bits with no extra samples and
// at most 256 entries; empty for any other picture.
OwnColours LoadOwnColours(const RasterReadSummary& s) {
    OwnColours own;
    if (s.photometric != 3 || s.extraSamples != 0) return own;
    const std::vector<std::uint32_t> palette = GetRasterPalette();
    if (palette.empty() || palette.size() > 256) return own;
    const bool levels4 = s.bitsPerSample == 4;
    own.map.resize(palette.size());
    // The first index of a colour the map repeats wins.
    for (std::size_t i = palette.size(); i-- > 0;) {
        const std::uint32_t c = palette[i];
        sys::RgbQuad& q = own.map[i];
        if (levels4) {
            q.red = std::uint8_t(((c >> 8) & 15) * 17), q.green = std::uint8_t(((c >> 4) & 15) * 17), q.blue = std::uint8_t((c & 15) * 17);
        } else {
            q.red = std::uint8_t(c >> 16), q.green = std::uint8_t(c >> 8), q.blue = std::uint8_t(c);
        }
        q.reserved = 0;
        own.indexOf[std::uint32_t(q.red) << 16 | std::uint32_t(q.green) << 8 | q.blue] = std::uint8_t(i);
    }
    return own;
}

struct Build {
    std::int16_t kind = 0;
    bool fullGrey = false;
    bool visible = false;
    Fixed resolution = 0;
    Handle data = kNoHandle;
};

std::int16_t BuildPreviewData(Build& b, Fixed* horizontalScale, Fixed* verticalScale) {
    const RasterReadSummary s = GetRasterReadSummary();
    PipelineRequest request;
    FillPreviewRequest(b.kind, b.resolution, &request);
    if (const std::int16_t e = PicturePipeline(request)) return e;
    const RasterPipelineSize size = GetRasterPipelineSize();
    if (size.width == 0 || size.height == 0 || size.width > 0x7FFF || size.height > 0x7FFF) return kRasterEmptyStrip;
    const std::int32_t width = std::int32_t(size.width), height = std::int32_t(size.height);
    const std::uint32_t cellWidth = std::max<std::uint32_t>(GetRasterTagValue(kTagCellWidth), 1);
    const std::uint32_t cellLength = std::max<std::uint32_t>(GetRasterTagValue(kTagCellLength), 1);
    const std::int64_t asked = std::max<std::int64_t>(std::llabs(b.resolution), 1);
    // The resolution reached over the one asked for.
    *horizontalScale = Fixed(std::min<std::int64_t>(((std::int64_t(s.xResolution) / cellWidth) << 16) / asked, INT32_MAX));
    *verticalScale = Fixed(std::min<std::int64_t>(((std::int64_t(s.yResolution) / cellLength) << 16) / asked, INT32_MAX));

    const bool screen = GetOutputMode() == kOutputScreen;
    const int depth = b.kind == kPreviewLineArt ? 1 : b.kind == kPreviewGrey ? (b.fullGrey ? 8 : 4) : b.kind == kPreviewIndexed ? 8 : 24;
    const std::int32_t colors = depth == 24 ? 0 : 1 << depth;
    std::vector<std::uint8_t> dither;
    if (b.kind == kPreviewGrey && !b.fullGrey && screen) dither = GreyDitherTable();
    const bool alpha = request.layout.extraChannels != 0;
    OwnColours own;
    if (b.kind == kPreviewIndexed && !alpha) own = LoadOwnColours(s);
    const bool ownColours = !own.map.empty();
    if (b.kind == kPreviewIndexed && !ownColours) dither = ColourDitherTable();
    const bool diffuse = screen && depth < 24 && std::uint32_t(depth) < s.bitsPerPixel && !dither.empty();

    // Both resolutions are the picture's over the reduction, in pixels per metre.
    const std::int64_t dpi = ((std::int64_t(s.xResolution) / cellWidth) + 0x8000) >> 16;
    const std::int32_t ppm = std::int32_t(std::min<std::int64_t>(dpi * 3937 / 100, 0x7FFFFFFF));
    const std::int64_t rowBytes = DibRowBytes(width, depth), maskRowBytes = DibRowBytes(width, 1);
    std::int32_t imageInfo = kBitmapInfoOffset, maskInfo = 0;
    if (alpha) {
        b.data = BuildMaskedPreviewData(width, height, depth, std::int32_t(std::min<std::int64_t>(dpi, 0x7FFF)), &maskInfo, &imageInfo);
        if (b.data == kNoHandle) return kErrorMemoryFull;
    } else {
        ConvertedBitmapLayout layout;
        if (!LayoutConvertedBitmap(width, height, depth, colors, &layout)) return kErrorMemoryFull;
        b.data = NewConvertedBitmap(layout, ppm, ppm);
        if (b.data == kNoHandle) return kErrorMemoryFull;
        auto* bytes = DerefHandleAs<std::uint8_t>(b.data);
        // The bitmap file: its bits after the headers and table, its size
        // the data's after the converted header.
        Put32(bytes + kBitmapFileHeaderOffset + 2, std::uint32_t(layout.totalSize - kBitmapFileHeaderOffset));
        Put32(bytes + kBitmapFileHeaderOffset + 10, std::uint32_t(54 + 4 * colors));
    }
    {
        auto* head = DerefHandleAs<ConvertedPictureHeader>(b.data);
        if ((b.kind == kPreviewGrey && b.fullGrey) || b.kind >= 4) {
            head->flags |= kPictureFlagDirect;
            head->lineArtMode = kLineArtDirect;
        }
    }
    ScreenColours screenColours;
    if (b.kind == kPreviewIndexed && !ownColours) LoadScreenColours(&screenColours);
    {
        std::uint8_t* table = DerefHandleAs<std::uint8_t>(b.data) + imageInfo + 40;
        for (std::int32_t i = 0; i < colors; ++i) {
            std::uint8_t* q = table + i * 4;
            if (ownColours) {
                const sys::RgbQuad c = std::size_t(i) < own.map.size() ? own.map[std::size_t(i)] : sys::RgbQuad{};
                q[0] = c.blue, q[1] = c.green, q[2] = c.red;
            } else if (b.kind == kPreviewIndexed) {
                q[0] = screenColours.palette[i].blue, q[1] = screenColours.palette[i].green, q[2] = screenColours.palette[i].red;
            } else {
                q[0] = q[1] = q[2] = std::uint8_t(depth == 1 ? i * 255 : depth == 4 ? i * 17 : i);
            }
            q[3] = 0;
        }
    }

    // Modules may watch the rows being reduced, or reduce them themselves.
    PreviewReductionCallbackRecord watch{};
    if (IsCallbackSubscribed(kCallbackPreviewReduction) != 0) {
        watch.data = b.data;
        watch.kind = b.kind;
        watch.inverseTable = b.kind == kPreviewIndexed ? screenColours.inverse : GetProgramInverseTable();
        watch.ditherTable = dither.empty() ? nullptr : dither.data();
        DispatchModuleCallback(kTargetEveryone, kCallbackPreviewReduction, &watch);
    }
    const bool showProgress = b.visible && screen;
    if (showProgress) UpdateProgressBar(0, 0);

    const std::uint32_t bytesPerPixel = std::max<std::uint32_t>(size.bytesPerPixel, 1);
    std::vector<std::uint8_t> row(std::size_t(width) * bytesPerPixel + 8, 0);
    for (std::int32_t y = 0; y < height; ++y) {
        if (const std::int16_t e = FetchPipelineRow(row.data())) return e;
        // Re-read: the data may have moved while the row was read.
        std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(b.data);
        const std::int64_t storedRow = height - 1 - y;
        std::uint8_t* dest = bytes + imageInfo + 40 + 4 * colors + storedRow * rowBytes;
        const std::int32_t start = kRowStartErrors[(std::uint64_t(y) * cellLength) % 16];
        if (alpha) {
            std::uint8_t* mask = bytes + maskInfo + 48 + storedRow * maskRowBytes;
            const std::uint32_t at = b.kind == kPreviewGrey ? 1 : 0;
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t* pixel = row.data() + std::size_t(x) * bytesPerPixel;
                if (pixel[at] != 0) mask[x / 8] |= std::uint8_t(0x80 >> (x % 8));
                if (b.kind == kPreviewGrey) OverWhite(pixel, pixel[1]);
                else for (int c = 1; c < 4; ++c) OverWhite(pixel + c, pixel[0]);
            }
        }
        if (b.kind == kPreviewLineArt) {
            std::memcpy(dest, row.data(), std::size_t(width + 7) / 8);
        } else if (b.kind == kPreviewGrey) {
            const std::uint32_t step = alpha ? 2 : 1;
            if (depth == 8) {
                for (std::int32_t x = 0; x < width; ++x) dest[x] = row[std::size_t(x) * step];
            } else {
                std::int32_t error = start;
                for (std::int32_t x = 0; x < width; ++x) {
                    const std::uint8_t value = row[std::size_t(x) * step];
                    std::uint8_t level = value;
                    if (diffuse) {
                        level = Lookup(dither, value + error + 16);
                        error = value + error - level;
                    }
                    dest[x / 2] |= std::uint8_t((x & 1) ? (level >> 4) : (level & 0xF0));
                }
            }
        } else if (b.kind == kPreviewIndexed) {
            const std::uint8_t* inverse = screenColours.inverse;
            auto pixel = [&](std::int32_t x) { return row.data() + std::size_t(x) * 4; };
            if (ownColours) {
                for (std::int32_t x = 0; x < width; ++x) dest[x] = own.Index(pixel(x)[1], pixel(x)[2], pixel(x)[3]);
            } else if (!diffuse) {
                for (std::int32_t x = 0; x < width; ++x) dest[x] = inverse[Key12(pixel(x)[1], pixel(x)[2], pixel(x)[3])];
            } else {
                // White at the row's end stays white.
                std::int32_t end = width;
                while (end > 0 && pixel(end - 1)[1] == 255 && pixel(end - 1)[2] == 255 && pixel(end - 1)[3] == 255)
                    dest[--end] = inverse[0xFFF];
                PreviewRowReductionRecord own{};
                if (watch.reductionCallback > 0 && end > 0) {
                    own.destination = dest;
                    own.source = row.data();
                    own.count = std::uint32_t(end);
                    DispatchModuleCallback(kTargetFirstEligible, watch.reductionCallback, &own);
                    bytes = DerefHandleAs<std::uint8_t>(b.data);
                    dest = bytes + imageInfo + 40 + 4 * colors + storedRow * rowBytes;
                }
                if (!own.handled) {
                    std::int32_t error[3] = {2 * start, 2 * start, 2 * start};
                    for (std::int32_t x = 0; x < end; ++x) {
                        std::uint8_t v[3];
                        for (int c = 0; c < 3; ++c) v[c] = Lookup(dither, pixel(x)[1 + c] + error[c] + 256);
                        const std::uint8_t index = inverse[Key12(v[0], v[1], v[2])];
                        dest[x] = index;
                        const sys::RgbQuad& chosen = screenColours.palette[index];
                        error[0] = v[0] - chosen.red, error[1] = v[1] - chosen.green, error[2] = v[2] - chosen.blue;
                    }
                }
            }
        } else {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = row.data() + std::size_t(x) * 4;
                dest[x * 3] = p[3], dest[x * 3 + 1] = p[2], dest[x * 3 + 2] = p[1];
            }
        }
        // Escape (or, silently, any key or click waiting) stops the build.
        const std::int32_t consumed = std::int32_t(std::min<std::uint64_t>(std::uint64_t(y + 1) * cellLength, INT32_MAX));
        if (showProgress ? CheckUserInterrupt(consumed, std::int32_t(std::min<std::uint32_t>(s.height, INT32_MAX))) != 0
                         : (!b.visible && IsUserInterruptPending() != 0) || CheckUserInterrupt(-1, 0) != 0)
            return kPreviewCancelled;
    }
    if (showProgress) UpdateProgressBar(100, 0);
    return 0;
}

}  // namespace

void FillPreviewRequest(std::int16_t kind, Fixed resolution, PipelineRequest* request) {
    *request = PipelineRequest{};
    // The sign only says whether the build is silent.
    const Fixed target = Fixed(std::min<std::int64_t>(std::llabs(resolution), INT32_MAX));
    request->resolutionH = request->resolutionV = target;
    request->options = 0;
    request->destination = kPipelineDestinationScreen;
    const bool grey = kind == kPreviewLineArt || kind == kPreviewGrey;
    request->model = grey ? kModelGray : kModelRgb;
    PixelLayout& layout = request->layout;
    layout.bits = kind == kPreviewLineArt ? 1 : 8;
    layout.inverted = grey ? 1 : 0;
    layout.alignment = 1;
    // Kept alpha: after the grey value, before red, green and blue.
    const bool keep = IsRasterReadOpen() && GetRasterReadSummary().keepAlpha && kind != kPreviewLineArt;
    if (keep) {
        layout.extraChannels = 1;
        layout.extraPlacement = grey ? 1 : 0;
        layout.extraKinds[0] = 2;
    }
    layout.leadingPad = !grey && !keep ? 1 : 0;
    request->kind = kind;
}

Handle BuildMaskedPreviewData(std::int32_t width, std::int32_t height, int depth, std::int32_t dpi,
                              std::int32_t* maskInfoOffset, std::int32_t* imageInfoOffset) {
    if (width <= 0 || height <= 0 || width > 0x7FFF || height > 0x7FFF) return kNoHandle;
    const std::int64_t colors = depth == 24 ? 0 : std::int64_t(1) << depth;
    const std::int64_t mask = 40 + 8 + DibRowBytes(width, 1) * height;
    const std::int64_t image = 40 + 4 * colors + DibRowBytes(width, depth) * height;
    const std::int64_t total = mask + image + 168;
    if (total > INT32_MAX / 2) return kNoHandle;
    Handle data = AllocateHandleClear(std::int32_t(total));
    if (data == kNoHandle) return kNoHandle;
    auto* p = DerefHandleAs<std::uint8_t>(data);
    ConvertedPictureHeader head{};
    head.totalSize = std::uint32_t(total);
    head.frameRight = std::int16_t(width);
    head.frameBottom = std::int16_t(height);
    head.kind = kPictureKindMetafile;
    std::memcpy(p, &head, sizeof head);
    // Placeable header: key, handle, bounds, units per inch, reserved, checksum.
    std::uint8_t* q = p + 46;
    Put32(q, 0x9AC6CDD7);
    Put16(q + 10, std::uint32_t(width));
    Put16(q + 12, std::uint32_t(height));
    Put16(q + 14, std::uint32_t(std::max(dpi, 1)));
    // Metafile header: type, header words, version, size in words, objects,
    // largest record in words, parameters.
    q = p + 68;
    const std::int64_t maskRecord = 28 + mask, imageRecord = 28 + image;
    Put16(q, 1);
    Put16(q + 2, 9);
    Put16(q + 4, 0x300);
    Put32(q + 6, std::uint32_t((total - 68) / 2));
    Put16(q + 10, 0);
    Put32(q + 12, std::uint32_t(std::max(maskRecord, imageRecord) / 2));
    Put16(q + 16, 0);
    q = p + 86;
    Put32(q, 5), Put16(q + 4, 0x020B), Put16(q + 6, 0), Put16(q + 8, 0);
    q = p + 96;
    // Parameters run backwards: the height, then the width.
    Put32(q, 5), Put16(q + 4, 0x020C), Put16(q + 6, std::uint32_t(height)), Put16(q + 8, std::uint32_t(width));
    const std::int32_t ppm = std::int32_t(std::int64_t(dpi) * 3937 / 100);
    q = p + 106;
    PutStretchRecord(q, std::uint32_t(maskRecord), 0x00EE0086, width, height);
    PutInfoHeader(q + 28, width, height, 1, std::uint32_t(mask - 48), ppm, 2);
    Put32(q + 28 + 44, 0xFFFFFF);  // black, then white where the picture is opaque
    *maskInfoOffset = std::int32_t(106 + 28);
    q = p + 106 + maskRecord;
    PutStretchRecord(q, std::uint32_t(imageRecord), 0x008800C6, width, height);
    PutInfoHeader(q + 28, width, height, depth, std::uint32_t(image - 40 - 4 * colors), ppm, std::uint32_t(colors));
    *imageInfoOffset = std::int32_t(106 + maskRecord + 28);
    q = p + total - 6;
    Put32(q, 3), Put16(q + 4, 0);
    return data;
}

std::int16_t BuildRasterPreview(Fixed resolution, Fixed* horizontalScale, Fixed* verticalScale, Handle* data,
                                std::int16_t kind, bool noPageFieldRedraw, bool fullGrey) {
    *data = kNoHandle;
    if (IsCallbackSubscribed(kCallbackBuildRasterPreview) > 0) {
        RasterPreviewCallbackRecord record{};
        record.resolution = resolution;
        record.horizontalScale = *horizontalScale;
        record.verticalScale = *verticalScale;
        record.kind = kind;
        record.noPageFieldRedraw = noPageFieldRedraw;
        record.fullGrey = fullGrey;
        DispatchModuleCallback(kTargetFirstEligible, kCallbackBuildRasterPreview, &record);
        if (record.handled) {
            *horizontalScale = record.horizontalScale;
            *verticalScale = record.verticalScale;
            *data = record.data;
            EndRasterRead();
            return record.error;
        }
    }
    if (!IsRasterReadOpen()) return kErrorMemoryFull;
    Build b;
    b.kind = std::clamp<std::int16_t>(kind, kPreviewLineArt, 5);
    b.fullGrey = fullGrey;
    b.visible = resolution > 0;
    b.resolution = resolution;
    std::int16_t error = 0;
    {
        std::uint32_t subjectCode = 0, subject = 0;
        GetRasterReadSubject(&subjectCode, &subject);
        ScopedColorContext context(kContextPreview, 0, subjectCode, subject);
        error = BuildPreviewData(b, horizontalScale, verticalScale);
    }
    EndRasterRead();
    if (error != 0 && b.data != kNoHandle) FreeHandle(b.data);
    // The progress bar covered the page field, also when the build stopped.
    if (b.visible && GetOutputMode() == kOutputScreen && !noPageFieldRedraw) RedrawPageField();
    if (error != 0) return error;
    *data = b.data;
    return 0;
}
