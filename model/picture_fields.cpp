#include "model/picture_fields.h"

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
