#include "text/shared_drawing_records.h"

namespace {

struct SharedDrawing {
    TransformRecord transform{};
    ShortRect rect{};
    sys::DrawObject regions[3] = {};
    // Program-wide values of the item editing and the text drawing code.
    std::int32_t itemEditingFirst = 0, itemEditingSecond = 0, textDrawing = 0;
};
SharedDrawing gShared;

}  // namespace

void InitSharedDrawingRecords() {
    FreeSharedRegions();
    SetIdentityTransform(&gShared.transform);
    gShared.rect = ShortRect{5, 5, 37, 37};
    for (sys::DrawObject& region : gShared.regions) region = sys::NewRectRegion(0, 0, 0, 0);
    gShared.itemEditingFirst = 0;
    gShared.itemEditingSecond = 5;
    gShared.textDrawing = 0;
}

void FreeSharedRegions() {
    for (sys::DrawObject& region : gShared.regions) {
        if (region != 0) sys::DeleteDrawingObject(region);
        region = 0;
    }
}

const TransformRecord& GetTextDrawingTransform() { return gShared.transform; }
const ShortRect& GetSharedDrawingRect() { return gShared.rect; }
sys::DrawObject GetSharedRegion(int index) { return index >= 0 && index < 3 ? gShared.regions[index] : 0; }
