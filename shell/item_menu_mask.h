// The Item menu's applicability mask: which entries of the Item menu make
// sense for the current item, one bit per 1-based position (separators count).
// Computed whenever the current item or its grouping, stacking, shape, lock,
// anchoring or selected points change; menu adjustment applies it to the
// Item menu and refines some entries by its own rules.
//
// Computing it also sets the Item > Edit entries and the Point/Segment Type
// entries from the item's paths and its selected points.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// Positions of the Item menu; bit k of the mask stands for position k.
enum ItemMenuPosition : int {
    kItemMenuModify = 1,
    kItemMenuFrame = 2,
    kItemMenuRunaround = 3,
    kItemMenuClipping = 4,
    kItemMenuDuplicate = 6,
    kItemMenuStepAndRepeat = 7,
    kItemMenuDelete = 8,
    kItemMenuGroup = 10,
    kItemMenuUngroup = 11,
    kItemMenuConstrain = 12,
    kItemMenuLock = 13,
    kItemMenuMerge = 14,
    kItemMenuSplit = 15,
    kItemMenuSendBackward = 17,
    kItemMenuSendToBack = 18,
    kItemMenuBringForward = 19,
    kItemMenuBringToFront = 20,
    kItemMenuSpaceAlign = 21,
    kItemMenuShape = 23,
    kItemMenuContent = 24,
    kItemMenuEdit = 25,
    kItemMenuPointSegmentType = 27,
    kItemMenuEntryCount = 27,
};
constexpr std::uint32_t ItemMenuBit(int position) { return 1u << position; }

// Entries of the Item > Edit and Point/Segment Type sub-menus.
constexpr std::uint16_t kCommandEditShape = 1401;
constexpr std::uint16_t kCommandEditRunaround = 1402;
constexpr std::uint16_t kCommandEditClippingPath = 1403;
constexpr std::uint16_t kCommandCornerPoint = 1501;
constexpr std::uint16_t kCommandSmoothPoint = 1502;
constexpr std::uint16_t kCommandSymmetricalPoint = 1503;
constexpr std::uint16_t kCommandStraightSegment = 1505;
constexpr std::uint16_t kCommandCurvedSegment = 1506;

// The document's path-editing mode (which path Item > Edit works on).
constexpr std::uint16_t kEditModeShape = 0x20;
constexpr std::uint16_t kEditModeRunaround = 0x40;
constexpr std::uint16_t kEditModeClippingPath = 0x80;

// The item flags of a path whose points are still being placed and of a
// member whose item commands act on its group.
constexpr std::uint16_t kItemUnderConstruction = kItemBusy;
constexpr std::uint16_t kItemBoundMember = kItemTableFlag;

extern std::uint32_t ItemMenuMask;

// Computes the mask for the current item, stores it in ItemMenuMask and
// answers it; with no current item 0xFFFFFFFF, and no menu is touched.
std::uint32_t ComputeItemMenuState();

// The selected points of a path and the segments between selected points.
struct PointSegmentCounts {
    int corner = 0, smooth = 0, symmetrical = 0;
    int straight = 0, curved = 0;
    bool Any() const { return corner + smooth + symmetrical + straight + curved > 0; }
};
// The repeated closing point of a closed path is not counted; the last point
// of an open sub-path (polygon or Bezier) has no following segment.
PointSegmentCounts CountSelectedPointTypes(Handle path);
// Sets the check marks of the point entries, and the segment entries'
// enabled state and check marks, from counts that hold something.
void ApplyPointSegmentCounts(const PointSegmentCounts& counts);
