#include "model/mouse_hits.h"

PageLocation MousePageLocation{};
std::int16_t LastClickedSpread = 0;

namespace {

bool NoBlend(ItemRecord*) { return false; }
ItemBlendTest gBlendTest = NoBlend;

MouseHitHooks Hooks;

}  // namespace

void SetItemBlendTest(ItemBlendTest test) { gBlendTest = test ? test : NoBlend; }
bool IsItemBlendActive(ItemRecord* item) { return item && gBlendTest(item); }

MouseHitHooks GetMouseHitHooks() { return Hooks; }
void SetMouseHitHooks(const MouseHitHooks& hooks) { Hooks = hooks; }

void MouseLocatePage(PageLocation* out) {
    if (Hooks.locatePageAtMouse) Hooks.locatePageAtMouse(out);
    else *out = PageLocation{};
}

bool MouseLocateSpread(bool wholeRow) { return Hooks.locateSpreadUnderMouse && Hooks.locateSpreadUnderMouse(wholeRow); }

ItemRecord* MouseFindItem(ItemRecord* start, bool select) {
    return Hooks.findItemAtPoint ? Hooks.findItemAtPoint(start, select) : nullptr;
}

bool MouseHitsItemShape(ItemRecord* item, FixedPoint point, Fixed tolerance) {
    return Hooks.hitTestItemShape && Hooks.hitTestItemShape(item, point, tolerance);
}
