#include "model/picture_fields.h"

#include "model/tagged_data.h"

namespace {

// The identity's entry in the box's tagged data: size and date, each most
// significant byte first.
constexpr std::uint32_t kFileIdentityTag = MakeTag("VZFI");
constexpr std::int32_t kFileIdentitySize = 8;

std::uint32_t BigLong(const std::uint8_t* bytes) {
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

}  // namespace

PictureFileIdentity GetPictureFileIdentity(const PictureBoxRecord* box) {
    std::uint8_t bytes[kFileIdentitySize] = {};
    auto* item = const_cast<PictureBoxRecord*>(box);
    if (!box || box->taggedData == kNoHandle ||
        ReadTaggedData(TaggedItem(item), kTaggedItem, kFileIdentityTag, bytes, kFileIdentitySize) != kFileIdentitySize)
        return {0, 0};
    return {BigLong(bytes), BigLong(bytes + 4)};
}

bool SetPictureFileIdentity(PictureBoxRecord* box, const PictureFileIdentity& identity) {
    if (!box) return false;
    if (identity == PictureFileIdentity{0, 0}) {
        if (box->taggedData != kNoHandle) SetTaggedData(TaggedItem(box), kTaggedItem, kFileIdentityTag, kNoHandle);
        return true;
    }
    std::uint8_t bytes[kFileIdentitySize];
    for (int i = 0; i < 4; i++) {
        bytes[i] = static_cast<std::uint8_t>(identity.size >> (24 - 8 * i));
        bytes[4 + i] = static_cast<std::uint8_t>(identity.date >> (24 - 8 * i));
    }
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(bytes, &data, kFileIdentitySize) != 0) return false;
    SetTaggedData(TaggedItem(box), kTaggedItem, kFileIdentityTag, data);
    FreeHandle(data);  // the entry holds a copy
    return true;
}

Fixed GetPictureScale(const PictureBoxRecord* box, bool vertical) {
    const Fixed value = GetPictureField(box, vertical ? picture_fields::kScaleV : picture_fields::kScaleH);
    return value == 0 ? kFixedOne : value;
}

Fixed GetPictureResolutionFactor(const PictureBoxRecord* box, bool vertical) {
    const Fixed value = GetPictureField(box, vertical ? picture_fields::kResolutionV : picture_fields::kResolutionH);
    return value == 0 ? kFixedOne : value;
}

ShortRect GetPictureFrameField(const PictureBoxRecord* box) {
    std::int16_t f[4];
    std::memcpy(f, box->pictureSettings + picture_fields::kFrame, sizeof f);
    return ShortRect{f[0], f[1], f[2], f[3]};
}

void SetPictureFrameField(PictureBoxRecord* box, const ShortRect& frame) {
    const std::int16_t f[4] = {frame.left, frame.top, frame.right, frame.bottom};
    std::memcpy(box->pictureSettings + picture_fields::kFrame, f, sizeof f);
}

std::uint16_t GetPictureColor(const PictureBoxRecord* box) {
    std::uint16_t color;
    std::memcpy(&color, box->pictureSettings + picture_fields::kColor, sizeof color);
    return color;
}

void SetPictureColor(PictureBoxRecord* box, std::uint16_t color) {
    std::memcpy(box->pictureSettings + picture_fields::kColor, &color, sizeof color);
}
