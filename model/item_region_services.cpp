#include "model/item_region_services.h"

#include "callbacks/callback_registry.h"
#include "geometry/items/view_flags.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "platform/graphics_port.h"
#include "ui/document_windows.h"
#include "ui/framework_errors.h"

namespace {

// Frames of another kind, and dashed or striped styles, need the extended drawing.
// Not built: the frame editor, which will say this of its own frames.
bool StyledFrame(const ItemRecord* item) {
    if (item->frameWidth == 0) return false;
    if (item->frameKind != 0) return true;
    DashStyleRecord style;
    return GetItemStyleRecord(item, &style) && style.count > 1;
}

ShapeRegion NoPictureArea(ItemRecord*, std::uint16_t) { return {}; }
// Not built: the picture box's rendered cache; until then no box has one.
PictureCacheState NoPictureCache(ItemRecord*) { return {}; }
void PictureRectIsContentRect(ItemRecord* box, ShortRect* out) { GetBoxContentScreenRect(box, out, false); }

// Modules answer callback 376 with the area of the frames they draw.
struct ModuleFrameRecord {
    std::uint32_t header[2];  // filled by the dispatcher
    ItemRecord* item;
    std::uint16_t kindFlags;
    ShapeRegion area;
};
ShapeRegion AskModulesForFrame(ItemRecord* item, std::uint16_t kindFlags) {
    ModuleFrameRecord record{{0, 0}, item, kindFlags, {}};
    DispatchModuleCallback(kTargetSubscribersOnly, 376, &record);
    return record.area;
}

ShapeRegion DrawRectShape(std::uint16_t kindFlags) {
    FixedRect page;
    if (!GetItemGeometryHooks().docDrawRect || !GetItemGeometryHooks().docDrawRect(&page)) return NewShapeRegion(kindFlags);
    ShortRect view;
    ItemRectToView(page, &view);
    return NewRectShapeRegion(view, kindFlags);
}

// With guides shown (bit 0x40) an item that shows its outline keeps the
// pixel ring just outside it for that outline, so what lies in front of an
// item hides that ring too.
std::uint8_t CurrentViewOptions() {
    return CurrentDocument && (CurrentDocument->settings.displayFlags & kViewGuidesShown) ? 0x40 : 0;
}

// Without an event record the mouse is nowhere near an item.
std::uint32_t NoEventPoint() { return PackShortPoint(-32768, -32768); }

// A document without a window (hidden, or no frame yet) counts as active
// while no document window is.
bool CurrentDocumentWindowIsActive() {
    return GetDocumentWindowHandle(CurrentDocumentSlot) == GetActiveDocumentWindow();
}

ItemRegionServices gServices = {StyledFrame,
                                NoPictureArea,   NoPictureCache,        PictureRectIsContentRect,
                                AskModulesForFrame, DrawRectShape,      NoEventPoint,
                                nullptr,                CurrentViewOptions, CurrentDocumentWindowIsActive};

}  // namespace

ItemRegionServices& GetItemRegionServices() { return gServices; }
