#include "pictures/metafile_import.h"

#include "pictures/metafile_walk.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include "model/document_slots.h"
#include "platform/metafile_playback.h"
#include "system/draw/metafile.h"
#include "system/draw/text.h"

namespace {

constexpr std::int32_t kMetafileOffset = 68;
constexpr std::int32_t kInsertedBytes = 20;  // SetWindowOrg and SetWindowExt, 10 bytes each

void PutWord(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }

// A record of two parameters, given in the metafile's reversed order.
void PutTwoParameterRecord(std::uint8_t* at, std::uint16_t function, std::int16_t last, std::int16_t first) {
    const std::uint32_t words = 5;
    std::memcpy(at, &words, 4);
    PutWord(at + 4, function);
    PutWord(at + 6, static_cast<std::uint16_t>(last));
    PutWord(at + 8, static_cast<std::uint16_t>(first));
}

std::int16_t Clamp16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); }

}  // namespace

std::int32_t MetafileUnitsPerInch(std::int32_t mode, std::int32_t* width, std::int32_t* height) {
    switch (mode) {
        case kMapModeLoMetric: return 254;
        case kMapModeHiMetric: return 2540;
        case kMapModeLoEnglish: return 100;
        case kMapModeHiEnglish: return 1000;
        case kMapModeTwips: return 1440;
        case kMapModeIsotropic:
        case kMapModeAnisotropic:
            if (mode == kMapModeAnisotropic && (*width == 0 || *height == 0)) {
                *width = *height = 2540;
            } else if (*width < 0 || *height < 0) {
                // A suggested aspect ratio, not a size.
                const std::int32_t h = *width;
                *width = 2540;
                *height = h != 0 ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*height) * 2540 / h) : 2540;
            }
            return 2540;
        default: return static_cast<std::int32_t>(std::lround(static_cast<double>(GetScreenPixelsPerPoint()) / 65536.0 * 72.0));
    }
}

Handle ImportMetafilePicture(const std::uint8_t* metafile, std::size_t size, std::int32_t unitsPerInch,
                             std::int32_t width, std::int32_t height) {
    sys::MetafileHeader header;
    if (!metafile || size > 0x7FFF0000 || !sys::ReadMetafileHeader(metafile, size, &header)) return kNoHandle;
    // The metafile's own window, when it sets one, is the picture's frame.
    bool hasExtent = false;
    ShortRect frame{0, 0, 0, 0};
    sys::ForEachMetafileRecord(metafile, size, [&](const sys::MetafileRecord& r) {
        if (r.function == sys::kMetaSetWindowOrg && r.paramCount >= 2) {
            frame.left = static_cast<std::int16_t>(r.params[1]);
            frame.top = static_cast<std::int16_t>(r.params[0]);
        } else if (r.function == sys::kMetaSetWindowExt && r.paramCount >= 2) {
            frame.right = static_cast<std::int16_t>(frame.left + static_cast<std::int16_t>(r.params[1]));
            frame.bottom = static_cast<std::int16_t>(frame.top + static_cast<std::int16_t>(r.params[0]));
            hasExtent = true;
        }
        return !hasExtent;
    });
    const std::size_t headerBytes = std::size_t(header.headerSize) * 2;
    if (headerBytes < sizeof(sys::MetafileHeader) || headerBytes > size) return kNoHandle;
    const std::int32_t total = static_cast<std::int32_t>(size) + kMetafileOffset + (hasExtent ? 0 : kInsertedBytes);
    Handle data = AllocateHandleClear(total);
    if (data == kNoHandle) return kNoHandle;
    auto* bytes = DerefHandleAs<std::uint8_t>(data);
    std::uint8_t* out = bytes + kMetafileOffset;
    if (hasExtent) {
        std::memcpy(out, metafile, size);
    } else {
        frame = {0, 0, Clamp16(width), Clamp16(height)};
        std::memcpy(out, metafile, headerBytes);
        PutTwoParameterRecord(out + headerBytes, sys::kMetaSetWindowOrg, 0, 0);
        PutTwoParameterRecord(out + headerBytes + 10, sys::kMetaSetWindowExt, Clamp16(height), Clamp16(width));
        std::memcpy(out + headerBytes + kInsertedBytes, metafile + headerBytes, size - headerBytes);
        // The header counts the two records too, so that playback reaches the last one.
        sys::MetafileHeader grown = header;
        grown.size = header.size + kInsertedBytes / 2;
        std::memcpy(out, &grown, sizeof grown);
    }
    // Every metafile that enters the program passes the one record walk.
    if (WalkMetafileRecords(out, static_cast<std::size_t>(total - kMetafileOffset), MapMetafileFontName) !=
        kMetafileWalkComplete) {
        FreeHandle(data);
        return kNoHandle;
    }
    PictureDataHeader picture{};
    picture.size = static_cast<std::uint32_t>(total);
    picture.bounds = frame;
    picture.kind = 1;
    if (MetafileNeedsCarefulDecoder()) picture.flags |= 0x0002;
    std::memcpy(bytes, &picture, sizeof picture);
    sys::PlaceableMetafileHeader placeable;
    placeable.left = 0;
    placeable.top = 0;
    placeable.right = Clamp16(width);
    placeable.bottom = Clamp16(height);
    placeable.unitsPerInch = static_cast<std::uint16_t>(std::clamp<std::int32_t>(unitsPerInch, 1, 65535));
    std::memcpy(bytes + kPictureImageOffset, &placeable, sizeof placeable);
    return data;
}

namespace {

// The labels' font: Arial, 12 by 6 pixels, bold, ANSI, drawn from its
// outlines in draft quality, of the sans-serif family.
sys::LogicalFont PlaceholderFont() {
    sys::LogicalFont font;
    font.height = 12;
    font.width = 6;
    font.weight = 700;
    font.charSet = 0;
    font.outPrecision = 4;        // outline fonts
    font.quality = 1;             // draft
    font.pitchAndFamily = 0x20;   // sans serif
    std::memcpy(font.faceName, "Arial", 6);
    return font;
}

struct LabelSize {
    std::int32_t width = 0, height = 0;
};

LabelSize MeasureLabel(sys::DeviceContext dc, const char* label) {
    LabelSize size;
    if (!label || !*label) return size;
    sys::DrawSize extent{};
    if (sys::GetTextExtentOf(dc, label, static_cast<int>(std::strlen(label)), &extent)) {
        size.width = extent.cx;
        size.height = extent.cy;
    }
    return size;
}

// A white rounded tag around the label, clipped to the picture, with the
// label centred on its bottom edge.
void DrawLabel(sys::DeviceContext dc, const ShortRect& rect, const char* label, const LabelSize& size,
               std::int32_t centreX, std::int32_t top) {
    if (!label || !*label) return;
    const std::int32_t width = size.width + 2 * size.height;
    const sys::DrawRect tag{centreX - width / 2, top, centreX - width / 2 + width, top + size.height + 1};
    const int level = sys::SaveContext(dc);
    sys::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    const std::int32_t corner = size.height * 2 / 3;
    sys::DrawRoundRect(dc, tag.left, tag.top, tag.right, tag.bottom, corner, corner);
    sys::DrawTextExtended(dc, centreX, tag.bottom, sys::kTextClipped, &tag, label, static_cast<int>(std::strlen(label)),
                          nullptr);
    sys::RestoreContext(dc, level);
}

}  // namespace

Handle MakePlaceholderPicture(const ShortRect& rect, const char* label1, const char* label2) {
    const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    const sys::LogicalFont logical = PlaceholderFont();

    LabelSize size1, size2;
    {
        const sys::DeviceContext measure = sys::NewMemoryContext(0);
        const sys::DrawObject font = sys::NewFontFromRecord(logical);
        if (measure && font) {
            const sys::DrawObject old = sys::SelectDrawingObject(measure, font);
            size1 = MeasureLabel(measure, label1);
            size2 = MeasureLabel(measure, label2);
            sys::SelectDrawingObject(measure, old);
        }
        if (font) sys::DeleteDrawingObject(font);
        if (measure) sys::DeleteContext(measure);
    }

    const sys::DeviceContext dc = sys::NewMetafileContext();
    if (!dc) return kNoHandle;
    sys::SetWindowOrigin(dc, rect.left, rect.top);
    sys::SetWindowExtent(dc, w, h);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockLightGrayBrush));
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    sys::DrawRectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullPen));
    const sys::DrawObject font = sys::NewFontFromRecord(logical);
    if (font) sys::SelectDrawingObject(dc, font);
    sys::SetTextColor(dc, sys::MakeColorRef(0, 0, 0));
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetTextAlign(dc, sys::kAlignBottom | sys::kAlignCenter);
    const std::int32_t centreX = rect.left + w / 2, centreY = rect.top + h / 2;
    DrawLabel(dc, rect, label1, size1, centreX, centreY - (size1.height + 1));
    DrawLabel(dc, rect, label2, size2, centreX, centreY);
    if (font) sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockSystemFont));
    const std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    if (font) sys::DeleteDrawingObject(font);
    if (metafile.empty()) return kNoHandle;
    return ImportMetafilePicture(metafile.data(), metafile.size(), 72, w, h);
}
