#include "text/anchored_runarounds.h"

#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document_slots.h"
#include "model/item_painting.h"
#include "model/runaround.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_chain.h"

bool HasShapedPath(Handle path) {
    PathRecord* record = path != kNoHandle ? PathData(path) : nullptr;
    if (!record) return false;
    std::int32_t points = 0;
    for (std::int16_t i = 0; i < record->subPathCount; ++i)
        if (const SubPathRecord* sub = PathSubPath(path, i)) points += sub->pointCount;
    return points > 1;
}

namespace {

// An item whose anchor is in no composed text is not drawn; one that moved
// is drawn again over the new lines, which are drawn whole beneath it.
bool LeftOut(ItemRecord* item) {
    if (item->itemFlags & (kAnchorHidden | kAnchorMarked)) return true;
    if (!IsItemShown(item) || (item->cacheFlags & kCacheHiddenWhileDragged)) return true;
    if (item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask)) return true;
    if (const PictureBoxRecord* picture = AsPictureBox(item))
        return HasShapedPath(picture->clippingPath) || HasShapedPath(item->runaroundPath);
    return false;
}

}  // namespace

void SubtractAnchoredRunarounds(TextBoxRecord* box, std::int32_t from, std::int32_t to, sys::DrawObject area) {
    if (!box || !area || box->anchoredCount == 0 || to < from) return;
    const Handle story = GetBoxStory(box);
    for (std::int32_t at = from; at <= to;) {
        std::int32_t found = at;
        if (!FindSpecialRun(story, &found, 1, 1, nullptr, to + 1) || found < 0 || found > to) break;
        ItemRecord* item = FindAnchoredItemAt(story, found, box);
        if (item && !LeftOut(item)) {
            ShapeRegion runaround = MakeRunaroundShape(item, true, 0, kWantSystemRegion);
            if (ShapeRegionKind(runaround) == kShapeRegionSystem && runaround.handle)
                sys::CombineRegions(area, area, static_cast<sys::DrawObject>(runaround.handle), sys::kCombineDiff);
            DisposeShapeRegion(&runaround);
        }
        at = found + 3;
    }
}
