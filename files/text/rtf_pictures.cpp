// A picture's data block is built as the picture boxes keep it: the 46-byte
// header, then a bitmap file header and the device-independent bitmap, or a
// placeable metafile header and the metafile. Every size the stream gives is
// checked against the bytes that came before anything is made.
#include "files/text/rtf_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/stroke/dash_stripe.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "model/spread.h"
#include "pictures/get_picture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "pictures/pict_conversion.h"
#include "platform/dib.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story.h"

namespace {

constexpr std::int16_t kBadPicture = -1;
constexpr std::int16_t kNoMemory = -108;
constexpr std::int32_t kMetafileOffset = 68;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::int32_t kScreenDpi = 96;

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(x >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The 46-byte head every picture data block starts with.
std::vector<std::uint8_t> Head(std::size_t total, std::uint16_t width, std::uint16_t height, std::uint16_t kind) {
    std::vector<std::uint8_t> block(total, 0);
    Put32(block, 0, static_cast<std::uint32_t>(total));
    Put16(block, 8, width);
    Put16(block, 10, height);
    Put16(block, 12, kind);
    return block;
}

struct Made {
    std::vector<std::uint8_t> block;
    std::int32_t width = 0, height = 0;  // picture units
    std::uint16_t colorClass = 0;
    std::int32_t goalWidth = 0, goalHeight = 0;
    std::int32_t mappingMode = 8;
};

// A device-independent bitmap whose headers, palette and rows fit its bytes.
std::int16_t FromDib(const std::uint8_t* dib, std::size_t size, const RtfPictureDescription& p, Made* made) {
    if (size < 40) return kBadPicture;
    sys::BitmapInfoHeader info;
    std::memcpy(&info, dib, sizeof info);
    if (info.size < 40 || info.size > size || info.width <= 0 || info.height == 0 || info.height == INT32_MIN ||
        info.planes != 1)
        return kBadPicture;
    const std::uint32_t bits = info.bitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kBadPicture;
    if (info.compression != sys::kCompressionRgb) return kBadPicture;
    const std::uint64_t colours = bits < 24 ? (info.clrUsed ? info.clrUsed : 1u << bits) : info.clrUsed;
    if (colours > 256 && bits < 24) return kBadPicture;
    const std::uint64_t rows = (static_cast<std::uint64_t>(info.width) * bits + 31) / 32 * 4;
    const std::uint64_t need = info.size + colours * 4 + rows * static_cast<std::uint64_t>(std::abs(info.height));
    if (need > size || need > 0x7FFFFF00u) return kBadPicture;
    if (info.width > 0xFFFF || std::abs(info.height) > 0xFFFF) return kBadPicture;
    const auto bytes = static_cast<std::size_t>(need);
    made->block = Head(bytes + 60, static_cast<std::uint16_t>(info.width),
                       static_cast<std::uint16_t>(std::abs(info.height)), kPictureKindBitmap);
    made->block[46] = 'B';
    made->block[47] = 'M';
    Put32(made->block, 48, static_cast<std::uint32_t>(bytes + 14));
    const std::uint32_t palette = bits < 24 ? 1u << bits : 0;
    Put32(made->block, 56, 54 + 4 * std::min<std::uint32_t>(palette, static_cast<std::uint32_t>(colours)));
    std::memcpy(made->block.data() + 60, dib, bytes);
    made->width = info.width;
    made->height = std::abs(info.height);
    made->colorClass = bits == 1 ? 2 : 3;
    // Without a resolution or a goal the screen's resolution gives both.
    std::int32_t xPels = info.xPelsPerMeter, yPels = info.yPelsPerMeter;
    if (xPels <= 0 && p.goalWidth <= 0) xPels = kScreenDpi * 3937 / 100;
    if (yPels <= 0 && p.goalHeight <= 0) yPels = kScreenDpi * 3937 / 100;
    Put32(made->block, 60 + 24, static_cast<std::uint32_t>(std::max(xPels, 0)));
    Put32(made->block, 60 + 28, static_cast<std::uint32_t>(std::max(yPels, 0)));
    // A missing goal is the bitmap's own size at its resolution.
    auto goal = [](std::int32_t given, std::int32_t pixels, std::int32_t perMetre) {
        if (given > 0) return given;
        const double dpi = perMetre > 0 ? perMetre * 100.0 / 3937.0 : kScreenDpi;
        return static_cast<std::int32_t>(std::lround(pixels * 1440.0 / dpi));
    };
    made->goalWidth = goal(p.goalWidth, made->width, xPels);
    made->goalHeight = goal(p.goalHeight, made->height, yPels);
    made->mappingMode = 8;
    return 0;
}

// A device-dependent bitmap: the rows as the system takes them (each padded
// to 16 bits, the top row first) made into a bitmap of the system, which
// gives it back as device-independent data at its own depth.
std::int16_t FromDeviceBitmap(const RtfPictureDescription& p, Made* made) {
    const std::int64_t bits = static_cast<std::int64_t>(p.planes) * p.bitsPerPixel;
    if (p.pictureWidth <= 0 || p.pictureHeight <= 0 || p.pictureWidth > 0xFFFF || p.pictureHeight > 0xFFFF ||
        p.planes <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return kBadPicture;
    const std::uint64_t row = (static_cast<std::uint64_t>(p.pictureWidth) * static_cast<std::uint64_t>(bits) + 15) / 16 * 2;
    if (row * static_cast<std::uint64_t>(p.pictureHeight) > p.data.size()) return kBadPicture;
    const sys::DrawObject bitmap = sys::NewBitmap(p.pictureWidth, p.pictureHeight, p.planes, p.bitsPerPixel, p.data.data());
    if (!bitmap) return kNoMemory;
    const Handle dib = BitmapToDibData(0, bitmap, 0);
    const bool deleted = sys::DeleteDrawingObject(bitmap);
    if (dib == kNoHandle || !deleted) {
        if (dib != kNoHandle) FreeHandle(dib);
        return kNoMemory;
    }
    const auto* bytes = DerefHandleAs<std::uint8_t>(dib);
    const std::vector<std::uint8_t> packed(bytes, bytes + GetHandleSize(dib));
    FreeHandle(dib);
    return FromDib(packed.data(), packed.size(), p, made);
}

std::int16_t FromMetafile(const RtfPictureDescription& p, Made* made) {
    if (p.data.size() < 18 || p.pictureWidth < 0 || p.pictureHeight < 0) return kBadPicture;
    auto points = [&](std::int32_t n, std::int32_t goal) -> std::int32_t {
        switch (p.mappingMode) {
            case 1: return static_cast<std::int32_t>(std::lround(goal / 20.0));
            case 2: return static_cast<std::int32_t>(std::lround(n * 72.0 / 254.0));
            case 3: return static_cast<std::int32_t>(std::lround(n * 72.0 / 2540.0));
            case 4: return static_cast<std::int32_t>(std::lround(n * 72.0 / 100.0));
            case 5: return static_cast<std::int32_t>(std::lround(n * 72.0 / 1000.0));
            case 6: return static_cast<std::int32_t>(std::lround(n / 20.0));
            default: return n;
        }
    };
    if (p.mappingMode < 1 || p.mappingMode > 8) return kBadPicture;
    const std::int32_t w = points(p.pictureWidth, p.goalWidth), h = points(p.pictureHeight, p.goalHeight);
    if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return kBadPicture;
    made->block = Head(p.data.size() + kMetafileOffset, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h),
                       kPictureKindMetafile);
    Put32(made->block, 46, kPlaceableKey);
    // The bounding box: left and top 0, right and bottom the picture's size.
    Put16(made->block, 56, static_cast<std::uint16_t>(w));
    Put16(made->block, 58, static_cast<std::uint16_t>(h));
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= Get16(made->block.data() + 46 + 2 * i);
    Put16(made->block, 66, checksum);
    std::memcpy(made->block.data() + kMetafileOffset, p.data.data(), p.data.size());
    made->width = w;
    made->height = h;
    // A zero goal is the picture's own size.
    made->goalWidth = p.goalWidth > 0 ? p.goalWidth : w * 20;
    made->goalHeight = p.goalHeight > 0 ? p.goalHeight : h * 20;
    made->mappingMode = p.mappingMode;
    return 0;
}

// A Macintosh picture: its PICT data (from the picture's own size word)
// converted into picture data; the goal is picw x 20 by pich x 20 twips.
std::int16_t FromMacPicture(const RtfPictureDescription& p, Made* made) {
    if (p.data.size() < 10 || p.data.size() > 0x7FFFFFF0u) return kBadPicture;
    Handle source = kNoHandle;
    if (CopyBytesToNewHandle(p.data.data(), &source, static_cast<std::int32_t>(p.data.size())) != 0) return kNoMemory;
    Handle converted = kNoHandle;
    const std::uint16_t code = ConvertPictHandleCode(source, 0, &converted);
    FreeHandle(source);
    if (code != 0 || converted == kNoHandle) return kBadPicture;
    const std::int32_t size = GetHandleSize(converted);
    if (size < kMetafileOffset) {
        FreeHandle(converted);
        return kBadPicture;
    }
    made->block.assign(DerefHandleAs<std::uint8_t>(converted), DerefHandleAs<std::uint8_t>(converted) + size);
    FreeHandle(converted);
    made->width = Get16(made->block.data() + 8);
    made->height = Get16(made->block.data() + 10);
    if (made->width <= 0 || made->height <= 0) return kBadPicture;
    made->goalWidth = (p.pictureWidth > 0 ? p.pictureWidth : made->width) * 20;
    made->goalHeight = (p.pictureHeight > 0 ? p.pictureHeight : made->height) * 20;
    made->colorClass = 0;
    made->mappingMode = 8;
    return 0;
}

// The item before which a new item of the box's spread stands.
ItemRecord* ItemBefore(TextBoxRecord* box) {
    ItemRecord* before = ItemAt(box->spread);
    while (before && ItemAt(before->next) != box) before = ItemAt(before->next);
    return before;
}

Fixed ToFixed(double v) { return static_cast<Fixed>(std::lround(std::clamp(v, -32767.0, 32767.0) * 65536.0)); }

}  // namespace

std::uint16_t RtfListedDashStyle(std::uint16_t id) {
    Handle list = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&list);
    const DashStyleRecord* style = list != kNoHandle ? FindDashStyleById(list, id) : nullptr;
    const bool listed = style && style->added == 0;
    if (borrowed) ReleaseDashStyleList(list);
    return listed ? id : 0;
}

std::int16_t AnchorRtfPicture(const RtfPictureDescription& p, TextBoxRecord* box, std::int32_t offset) {
    if (p.kind == RtfPictureKind::kOs2Metafile) return 0;
    if (p.data.empty()) return 0;
    Made made;
    std::int16_t error = 0;
    if (p.kind == RtfPictureKind::kMacPicture) error = FromMacPicture(p, &made);
    else if (p.kind == RtfPictureKind::kMetafile) error = FromMetafile(p, &made);
    else if (p.kind == RtfPictureKind::kDibitmap) error = FromDib(p.data.data(), p.data.size(), p, &made);
    else error = FromDeviceBitmap(p, &made);
    if (error) return error;

    const double goalW = made.goalWidth / 20.0, goalH = made.goalHeight / 20.0;
    if (goalW <= 0 || goalH <= 0 || p.scaleX <= 0 || p.scaleY <= 0) return kBadPicture;
    const double resH = made.width / goalW;
    const double resV = made.mappingMode == 7 ? resH : made.height / goalH;
    const double boxW = (made.goalWidth - p.cropLeft - p.cropRight) / 20.0 * p.scaleX / 100.0;
    const double boxH = (made.goalHeight - p.cropTop - p.cropBottom) / 20.0 * p.scaleY / 100.0;
    if (boxW <= 0 || boxH <= 0 || boxW > 3456 || boxH > 3456 || resH <= 0 || resV <= 0) return kBadPicture;
    // Without a text box of the story (a module's import into a story alone)
    // the picture is checked but has nowhere to stand.
    if (!box) return 0;

    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(made.block.data(), &data, static_cast<std::int32_t>(made.block.size())) != 0)
        return kNoMemory;
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    if (!item) {
        FreeHandle(data);
        return kNoMemory;
    }
    item->kind = kItemPictureBox;
    PictureBoxRecord* picture = AsPictureBox(item);
    item->shape = kShapeRectangle;
    item->geometry.box = {0, 0, ToFixed(boxH), ToFixed(boxW)};
    item->frameWidth = p.frameWidth;
    item->frameShade = static_cast<std::uint32_t>(p.frameShade);
    item->frameStyle = p.frameStyle;
    RelinkItemAfter(item, ItemBefore(box));
    PictureFileInfo info{};
    info.data = data;
    info.fileType = 0;
    info.horizontalScale = ToFixed(resH);
    info.verticalScale = ToFixed(resV);
    info.boundsRight = ToFixed(made.width / resH);
    info.boundsBottom = ToFixed(made.height / resV);
    info.colorClass = made.colorClass;
    PlaceImportedPicture(picture, &info, "", false);
    using namespace picture_fields;
    SetPictureField(picture, kScaleH, ToFixed(p.scaleX / 100.0 / resH));
    SetPictureField(picture, kScaleV, ToFixed(p.scaleY / 100.0 / resV));
    SetPictureField(picture, kOffsetH, ToFixed(-p.cropLeft / 20.0));
    SetPictureField(picture, kOffsetV, ToFixed(-p.cropTop / 20.0));
    StoryRecord* s = DerefStory(GetBoxStory(box));
    const std::uint32_t kind = s ? s->insertionChar.specialKind : 0;
    error = AnchorItemInText(box, item, offset, false);
    if ((s = DerefStory(GetBoxStory(box)))) s->insertionChar.specialKind = kind;
    if (error) {
        UnlinkItem(item);
        DisposeHandleAndClear(&picture->content);
        DisposeHandleAndClear(&picture->pictureRecord);
        FreeItemRecord(item);
        return kNoMemory;
    }
    if (p.scaled) FitPictureToBox(picture, 0, 1, 0, 0);
    return 0;
}

std::string RtfPictureGroup(Handle story, std::int32_t offset, TextBoxRecord* box) {
    using namespace picture_fields;
    ItemRecord* item = FindAnchoredItemAt(story, offset, box);
    PictureBoxRecord* picture = AsPictureBox(item);
    // Data purged or still in the document file is read back first.
    if (!picture || LoadPictureData(picture, 0) != 0 || picture->content == kNoHandle) return {};
    const std::int32_t total = GetHandleSize(picture->content);
    if (total < kMetafileOffset) return {};
    std::vector<std::uint8_t> block(static_cast<std::size_t>(total));
    std::memcpy(block.data(), DerefHandle(picture->content), block.size());
    const std::uint16_t kind = Get16(block.data() + 12);
    if (kind != kPictureKindBitmap && kind != kPictureKindMetafile) return {};
    const double resH = GetPictureResolutionFactor(picture, false) / 65536.0;
    const double resV = GetPictureResolutionFactor(picture, true) / 65536.0;
    const double scaleH = GetPictureScale(picture, false) / 65536.0, scaleV = GetPictureScale(picture, true) / 65536.0;
    const double offH = GetPictureField(picture, kOffsetH) / 65536.0, offV = GetPictureField(picture, kOffsetV) / 65536.0;
    if (resH <= 0 || resV <= 0 || scaleH <= 0 || scaleV <= 0) return {};
    auto round = [](double v) { return static_cast<long long>(std::floor(v + 0.5)); };
    std::string out = "{\\pict";
    if (item->frameWidth != 0) {
        out += item->frameWidth < 0x18000 ? "\\brdrhair" : "\\brdrth";
        if (item->frameShade <= 0x8000) out += "\\brdrsh";
        if (item->frameStyle == 5 && RtfListedDashStyle(5) == 5) out += "\\brdrdb";
        else if (item->frameStyle == 1 && RtfListedDashStyle(1) == 1) out += "\\brdrdot";
    }
    double naturalW = 0, naturalH = 0;
    std::size_t dataStart = 0;
    if (kind == kPictureKindBitmap) {
        sys::BitmapInfoHeader info;
        std::memcpy(&info, block.data() + 60, sizeof info);
        naturalW = info.width / resH;
        naturalH = std::abs(info.height) / resV;
        const std::uint32_t bits = info.planes * info.bitCount;
        // The goal is the natural size, which the reader's geometry turns
        // back into this resolution.
        out += "\\dibitmap0\\picw" + std::to_string(info.width) + "\\pich" + std::to_string(std::abs(info.height)) +
               "\\picwgoal" + std::to_string(round(20 * naturalW)) + "\\pichgoal" + std::to_string(round(20 * naturalH)) +
               "\\wbmbitspixel" + std::to_string(bits) + "\\wbmplanes1\\wbmwidthbytes" +
               std::to_string((static_cast<std::uint64_t>(info.width) * info.bitCount + 7) / 8);
        dataStart = 60;
    } else {
        const std::int16_t left = static_cast<std::int16_t>(Get16(block.data() + 52));
        const std::int16_t top = static_cast<std::int16_t>(Get16(block.data() + 54));
        const std::int16_t right = static_cast<std::int16_t>(Get16(block.data() + 56));
        const std::int16_t bottom = static_cast<std::int16_t>(Get16(block.data() + 58));
        naturalW = (right - left) / resH;
        naturalH = (bottom - top) / resV;
        out += "\\wmetafile8\\picw" + std::to_string(Get16(block.data() + 8)) + "\\pich" +
               std::to_string(Get16(block.data() + 10)) + "\\picwgoal" + std::to_string(round(naturalW * 20)) +
               "\\pichgoal" + std::to_string(round(naturalH * 20));
        dataStart = kMetafileOffset;
    }
    const long long sx = round(scaleH * resH * 100), sy = round(scaleV * resV * 100);
    if (sx != 100) out += "\\picscalex" + std::to_string(sx);
    if (sy != 100) out += "\\picscaley" + std::to_string(sy);
    const double boxW = (item->geometry.box.right - item->geometry.box.left) / 65536.0;
    const double boxH = (item->geometry.box.bottom - item->geometry.box.top) / 65536.0;
    const long long cropL = round(-offH * 20), cropT = round(-offV * 20);
    const long long cropR = round(20 * (naturalW - boxW / (scaleH * resH) - (-offH)));
    const long long cropB = round(20 * (naturalH - boxH / (scaleV * resV) - (-offV)));
    if (cropL) out += "\\piccropl" + std::to_string(cropL);
    if (cropT) out += "\\piccropt" + std::to_string(cropT);
    if (cropR) out += "\\piccropr" + std::to_string(cropR);
    if (cropB) out += "\\piccropb" + std::to_string(cropB);
    out += "\r\n";
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t digits = 0;
    for (std::size_t i = dataStart; i < block.size(); ++i) {
        out.push_back(kHex[block[i] >> 4]);
        out.push_back(kHex[block[i] & 15]);
        if ((digits += 2) % 254 == 0) out += "\r\n";
    }
    out += "}\r\n";
    return out;
}
