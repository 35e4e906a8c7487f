#include "editing/drag_feedback.h"

#include "model/document_view_hooks.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/path_point_marks.h"
#include "model/ruler_marks.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "platform/resource_manager.h"

// The item image of the Rotation tool and of the drag, which both render it.
Handle FeedbackImage = kNoHandle;
bool ItemImageRendering = false;

std::int16_t DragFeedbackSpread = 0;
Handle DragFeedbackImage = kNoHandle;
bool ShowContentsTracking = false;
bool ViewScrolling = false;

namespace {

constexpr std::uint16_t kPenPatternXor = 10;
constexpr std::int16_t kTransferXor = 2;
constexpr std::int16_t kSolidPattern = 1, kGreyPattern = 3, kBandsPattern = 104, kBarsPattern = 105,
                       kDottedPattern = 110;

}  // namespace

void DrawDragOutline(ItemRecord* item) {
    if (!item) return;
    // A dragged point shows its own segments and marks; while the view
    // scrolls under it those would be left behind, so the whole outline
    // stands in.
    const HandleHitRecord& hit = DragHandleHit;
    const bool pointHit = hit.pointIndex >= 0 &&
                          (hit.kind >= 3 || (hit.kind == 2 && ShapeInMask(item->shape, kOwnPathShapeMask)));
    if (pointHit && AutoScrollKind == 0) {
        DrawPathPointMarks(&hit, true, false);
        return;
    }
    // A line thinner than two pixels would vanish in its own outline.
    if (ShapeInMask(item->shape, kLineShapeMask) && FixedToDouble(item->frameWidth) * FixedToDouble(ItemViewScale()) < 2.0) {
        DrawLineAsPath(item, false);
        return;
    }
    DrawItemShape(0, item, -kFixedOne);
}

void DrawGroupDragOutline(ItemRecord* group) {
    if (!group) return;
    // Bands read well on upright groups, bars on turned ones.
    const Fixed angle = GetItemEffectiveAngle(group) + kFixedHalf;
    const std::int32_t r = (angle >> 16) % 90;
    SetPenPatternResource(r < 23 || r > 68 ? kBandsPattern : kBarsPattern);
    DrawItemShape(0, group, -kFixedOne);
}

void DrawDragFeedback(sys::DrawObject areaClip, sys::DrawObject rulerClip, Handle image) {
    GraphicsPort* port = CurrentPort();
    ItemRecord* scratch = ToolScratchItem;
    if (!port) return;
    PenState pen;
    GetPenState(&pen);
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    if (areaClip) SetClipRegion(areaClip);
    if (image == kNoHandle) {
        if (scratch) {
            SetPenMode(kPenPatternXor);
            SetPenSize(1, 1);
            if (scratch->kind == kItemGroup && !(scratch->itemFlags & kItemTableFlag)) {
                DrawGroupDragOutline(scratch);
            } else {
                if ((ShapeInMask(scratch->shape, kOwnPathShapeMask) && (scratch->itemFlags & kItemBusy)) || ShowContentsTracking)
                    SetPenPatternResource(kSolidPattern);
                else
                    SetPenPatternResource(ShapeInMask(scratch->shape, kLineShapeMask) ? kDottedPattern : kGreyPattern);
                DrawDragOutline(scratch);
            }
        }
    } else if (PixelMapRecord* map = LockOffscreenBuffer(image)) {
        ShortRect destination = map->bounds;
        if (image == FeedbackImage && scratch) {
            // The item image follows the scratch item (or the constrained
            // group whose box it is) wherever the track has taken it.
            ItemRecord* placed = scratch;
            GroupRecord* parent = GroupAt(scratch->group);
            if (parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == scratch) placed = parent;
            GetItemScreenRect(placed, &destination, true, kBoundsWithTextOrClip);
        }
        CopyPixelRect(map, port->pixelMap, map->bounds, destination, kTransferXor, 0);
        UnlockOffscreenBuffer(image);
    }
    if (rulerClip) SetClipRegion(rulerClip);
    if (!ViewScrolling) DrawRulerItemMarks();
    SetClipRegion(saved);
    sys::DeleteDrawingObject(saved);
    SetPenState(&pen);
}
