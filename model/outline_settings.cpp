#include "model/outline_settings.h"

#include <algorithm>
#include <cstring>

#include "model/picture_fields.h"
#include "model/tagged_data.h"

namespace {

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// Documents written before the clipping became one record kept its source
// row and module type in the box's tagged data, 8 bytes most significant
// first (moduleTypeId, moduleTypeIndex, sourceIndex, 0).
constexpr std::uint32_t kClipExtrasTag = MakeTag("VZCX");
constexpr std::int32_t kClipExtrasSize = 8;

Fixed Clamp(Fixed value, Fixed low, Fixed high) { return std::clamp(value, low, high); }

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
    if (!item || item->kind != kItemPictureBox) return s;
    std::memcpy(&s, reinterpret_cast<const std::uint8_t*>(item) + kClippingBlock, sizeof s);
    ClampOutlineSettings(&s);
    return s;
}

void SetClippingSettings(ItemRecord* item, const OutlineSettings& s) {
    if (!item || item->kind != kItemPictureBox) return;
    std::memcpy(reinterpret_cast<std::uint8_t*>(item) + kClippingBlock, &s, sizeof s);
}

void AdoptStoredClipExtras(PictureBoxRecord* box) {
    if (!box || box->taggedData == kNoHandle) return;
    std::uint8_t bytes[kClipExtrasSize] = {};
    if (ReadTaggedData(TaggedItem(box), kTaggedItem, kClipExtrasTag, bytes, kClipExtrasSize) == kClipExtrasSize) {
        box->clipModuleTypeId =
            std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
        box->clipModuleTypeIndex = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
        box->clipSourceIndex = bytes[6];
    }
    if (HasTaggedData(TaggedItem(box), kTaggedItem, kClipExtrasTag))
        SetTaggedData(TaggedItem(box), kTaggedItem, kClipExtrasTag, kNoHandle);
}
