#include "model/outline_settings.h"

#include <algorithm>
#include <cstring>

#include "model/picture_fields.h"
#include "model/tagged_data.h"

namespace {

// A picture box holds the clipping's flag bits in its option byte, with
// Outside Edges Only and Invert beside them.
constexpr std::uint8_t kStoredFlagBits = 0x1F;
constexpr std::uint8_t kStoredOutsideEdgesOnly = 0x20;
constexpr std::uint8_t kStoredClipInvert = 0x40;

using picture_fields::kClipNoise, picture_fields::kClipSmoothness, picture_fields::kClipThreshold;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// The clipping's source row and module type have no room in the picture box
// record: they live in the box's tagged data, 8 bytes most significant
// first (moduleTypeId, moduleTypeIndex, sourceIndex, 0). Without the entry
// they are 0; a reader that does not know the tag keeps it as it stands.
constexpr std::uint32_t kClipExtrasTag = MakeTag("VZCX");
constexpr std::int32_t kClipExtrasSize = 8;

void ReadClipExtras(const PictureBoxRecord* box, OutlineSettings* s) {
    std::uint8_t bytes[kClipExtrasSize] = {};
    auto* item = const_cast<PictureBoxRecord*>(box);
    if (box->taggedData == kNoHandle ||
        ReadTaggedData(TaggedItem(item), kTaggedItem, kClipExtrasTag, bytes, kClipExtrasSize) != kClipExtrasSize)
        return;
    s->moduleTypeId = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    s->moduleTypeIndex = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    s->sourceIndex = bytes[6];
}

void WriteClipExtras(PictureBoxRecord* box, const OutlineSettings& s) {
    if (s.moduleTypeId == 0 && s.moduleTypeIndex == 0 && s.sourceIndex == 0) {
        if (box->taggedData != kNoHandle) SetTaggedData(TaggedItem(box), kTaggedItem, kClipExtrasTag, kNoHandle);
        return;
    }
    const std::uint8_t bytes[kClipExtrasSize] = {
        std::uint8_t(s.moduleTypeId >> 24), std::uint8_t(s.moduleTypeId >> 16), std::uint8_t(s.moduleTypeId >> 8),
        std::uint8_t(s.moduleTypeId),       std::uint8_t(s.moduleTypeIndex >> 8), std::uint8_t(s.moduleTypeIndex),
        s.sourceIndex,                      0};
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(bytes, &data, kClipExtrasSize) != 0) return;  // no room: the values stay as they were
    SetTaggedData(TaggedItem(box), kTaggedItem, kClipExtrasTag, data);
    FreeHandle(data);  // the entry holds a copy
}

Fixed Clamp(Fixed value, Fixed low, Fixed high) { return std::clamp(value, low, high); }

std::uint8_t StoredFlags(const OutlineSettings& s) {
    std::uint8_t bits = static_cast<std::uint8_t>(s.flags & kStoredFlagBits);
    if (s.innerEdges == 0) bits |= kStoredOutsideEdgesOnly;
    return bits;
}

}  // namespace

bool OutlineEdgesDiffer(const OutlineSettings& a, const OutlineSettings& b) {
    return a.outset != b.outset || a.left != b.left || a.bottom != b.bottom || a.right != b.right;
}

void ClampOutlineSettings(OutlineSettings* s) {
    if (s->type > kOutlineLastType) s->type = kOutlineItem;
    s->outset = Clamp(s->outset, -kOutlineMostOutset, kOutlineMostOutset);
    s->left = Clamp(s->left, -kOutlineMostOutset, kOutlineMostOutset);
    s->bottom = Clamp(s->bottom, -kOutlineMostOutset, kOutlineMostOutset);
    s->right = Clamp(s->right, -kOutlineMostOutset, kOutlineMostOutset);
    s->noise = Clamp(s->noise, 0, kOutlineMostOutset);
    s->smoothness = Clamp(s->smoothness, 0, 100 * kFixedOne);
    s->threshold = Clamp(s->threshold, 0, kFixedOne);
    if (s->innerEdges > 1) s->innerEdges = 1;
    if (s->invert > 1) s->invert = 1;
}

OutlineSettings GetRunaroundSettings(const ItemRecord* item) {
    OutlineSettings s{};
    if (!item) return s;
    std::memcpy(&s, reinterpret_cast<const std::uint8_t*>(item) + kRunaroundBlock, sizeof s);
    // A line keeps its custom style in the word that boxes give the module
    // type's creator.
    if (IsLine(item)) s.moduleTypeId = 0;
    ClampOutlineSettings(&s);
    return s;
}

void SetRunaroundSettings(ItemRecord* item, const OutlineSettings& s) {
    if (!item) return;
    OutlineSettings stored = s;
    if (IsLine(item)) stored.moduleTypeId = item->frameWord;
    std::memcpy(reinterpret_cast<std::uint8_t*>(item) + kRunaroundBlock, &stored, sizeof stored);
}

OutlineSettings GetClippingSettings(const ItemRecord* item) {
    OutlineSettings s{};
    const PictureBoxRecord* box = item && item->kind == kItemPictureBox ? static_cast<const PictureBoxRecord*>(item) : nullptr;
    if (!box) return s;
    s.type = box->clippingType;
    const std::uint8_t bits = box->clipOptions;
    s.flags = bits & kStoredFlagBits;
    s.innerEdges = (bits & kStoredOutsideEdgesOnly) ? 0 : 1;
    s.invert = (bits & kStoredClipInvert) ? 1 : 0;
    s.outset = GetPictureField(box, picture_fields::kClipOutsets);
    s.left = GetPictureField(box, picture_fields::kClipOutsets + 4);
    s.bottom = GetPictureField(box, picture_fields::kClipOutsets + 8);
    s.right = GetPictureField(box, picture_fields::kClipOutsets + 12);
    s.noise = GetPictureField(box, kClipNoise);
    s.smoothness = GetPictureField(box, kClipSmoothness);
    s.threshold = GetPictureField(box, kClipThreshold);
    s.path = box->clippingPath;
    s.purgeReference = box->clippingReference;
    ReadClipExtras(box, &s);
    ClampOutlineSettings(&s);
    return s;
}

void SetClippingSettings(ItemRecord* item, const OutlineSettings& s) {
    PictureBoxRecord* box = item && item->kind == kItemPictureBox ? static_cast<PictureBoxRecord*>(item) : nullptr;
    if (!box) return;
    box->clippingType = s.type;
    box->clipOptions = static_cast<std::uint8_t>(StoredFlags(s) | (s.invert ? kStoredClipInvert : 0));
    SetPictureField(box, picture_fields::kClipOutsets, s.outset);
    SetPictureField(box, picture_fields::kClipOutsets + 4, s.left);
    SetPictureField(box, picture_fields::kClipOutsets + 8, s.bottom);
    SetPictureField(box, picture_fields::kClipOutsets + 12, s.right);
    SetPictureField(box, kClipNoise, s.noise);
    SetPictureField(box, kClipSmoothness, s.smoothness);
    SetPictureField(box, kClipThreshold, s.threshold);
    box->clippingPath = s.path;
    box->clippingReference = s.purgeReference;
    WriteClipExtras(box, s);
}
