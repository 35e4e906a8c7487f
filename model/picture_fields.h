// The picture fields of a picture box record: where each lies in its
// settings block, their plain accessors and the picture flags. What needs no
// more than the record's bytes reads them here; the picture's data, previews
// and caches are pictures/picture_box.h's.
#pragma once

#include <cstdint>
#include <cstring>

#include "model/item.h"
#include "platform/fixed.h"

// Where the fields lie in the settings block of the model's picture box
// record. The placement fields lead it because item geometry reads them
// there.
namespace picture_fields {
constexpr int kAngle = 0, kSkew = 4, kOffsetH = 8, kOffsetV = 12, kScaleH = 16, kScaleV = 20;
constexpr int kResolutionH = 24, kResolutionV = 28;
constexpr int kFrame = 32;         // 4 x signed 16-bit: left, top, right, bottom
constexpr int kColor = 40;         // unsigned 16-bit
constexpr int kShade = 44;
constexpr int kContrastKind = 48, kContrastModel = 49;
// The halftone screen the picture prints with: which of frequency (bit 0),
// angle (bit 1) and function (bit 2) are its own, and the function (0 dot,
// 1 line, 2 ellipse, 3 square, 4 ordered dither).
constexpr int kHalftoneFlags = 50, kHalftoneFunction = 51;
constexpr int kScreenAngle = 52, kScreenFrequency = 56;
}  // namespace picture_fields

inline Fixed GetPictureField(const PictureBoxRecord* box, int offset) {
    Fixed value;
    std::memcpy(&value, box->pictureSettings + offset, sizeof value);
    return value;
}
inline void SetPictureField(PictureBoxRecord* box, int offset, Fixed value) {
    std::memcpy(box->pictureSettings + offset, &value, sizeof value);
}
// A zero scale or resolution factor is one that was never set: 1.0.
Fixed GetPictureScale(const PictureBoxRecord* box, bool vertical);
Fixed GetPictureResolutionFactor(const PictureBoxRecord* box, bool vertical);

// The size and modification date of the picture's data as last read,
// which tell whether two boxes show the same picture. Kept in the box's
// tagged data (none while both are 0).
struct PictureFileIdentity {
    std::uint32_t size;
    std::uint32_t date;
    bool operator==(const PictureFileIdentity&) const = default;
};
PictureFileIdentity GetPictureFileIdentity(const PictureBoxRecord* box);
// False when memory is out (the identity then stays as it was).
bool SetPictureFileIdentity(PictureBoxRecord* box, const PictureFileIdentity& identity);

ShortRect GetPictureFrameField(const PictureBoxRecord* box);
void SetPictureFrameField(PictureBoxRecord* box, const ShortRect& frame);
std::uint16_t GetPictureColor(const PictureBoxRecord* box);
void SetPictureColor(PictureBoxRecord* box, std::uint16_t color);

// Picture flags.
constexpr std::uint16_t kPictureDownsampled = 0x0001;  // printed from its file at the screen's resolution
constexpr std::uint16_t kPictureColorizeGrey = 0x0100;
constexpr std::uint16_t kPictureNegative = 0x0200;
constexpr std::uint16_t kPictureNoPrint = 0x0400;
// The picture's own OPI choice: when the job leaves the choice to each
// picture (OPI setting 3), a picture with this bit prints its OPI comments
// and leaves its data for the OPI server. It is the box's own: a page copy
// keeps it when its master's content is copied.
constexpr std::uint16_t kPictureOpiOmitted = 0x0800;
constexpr std::uint16_t kPictureGreeked = 0x1000;
constexpr std::uint16_t kPictureNotDrawn = 0x2000;
// The older greek byte that selection and region code read.
constexpr std::uint8_t kPictureDisplayGreekedByte = 0x10;
