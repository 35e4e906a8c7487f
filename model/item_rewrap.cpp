#include "model/item_rewrap.h"

#include "model/runaround.h"

namespace {

ItemRewrapHooks Hooks;

}  // namespace

void SetItemRewrapHooks(const ItemRewrapHooks& hooks) { Hooks = hooks; }
const ItemRewrapHooks& GetItemRewrapHooks() { return Hooks; }

void GetItemUpdateRegion(ItemRecord* item, ShapeRegion* out) {
    if (!out) return;
    *out = {};
    if (!item) return;
    ShapeRegion area = MakeRunaroundShape(item, false, 0, kWantSystemRegion);
    if (ShapeRegionKind(area) != kShapeRegionNone && (item->runaroundType == 0 || !IsShapeRegionEmpty(area))) {
        ShapeRegionInset(area, -1, 0);
        *out = area;
        return;
    }
    DisposeShapeRegion(&area);
    *out = MakeRunaroundShape(item, false, 0, kWantPath);
}

void InvalidateItemAndWrap(ItemRecord* item, const ShapeRegion* oldArea, bool reflowNow) {
    if (Hooks.invalidateItemAndWrap) Hooks.invalidateItemAndWrap(item, oldArea, reflowNow);
}
