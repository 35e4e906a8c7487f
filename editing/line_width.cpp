#include "editing/line_width.h"

#include "editing/item_redraw.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/line_drawing.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/owner_drawn_menus.h"
#include "ui/pending_error.h"

namespace {

Fixed gWidthList[kLineWidthListSize] = {0, IntToFixed(1), IntToFixed(2), IntToFixed(4),
                                                  IntToFixed(6), IntToFixed(8), IntToFixed(12)};
constexpr std::uint8_t kRunaroundItem = 1;
// The outline, its bounds and the transform follow the width and the
// arrowheads; the content's caches do not depend on them and stay.
constexpr std::uint16_t kShapeCaches = kChangePoints;

std::int16_t ArrowheadsOf(const ItemRecord* item) {
    return static_cast<std::int16_t>((item->lineFlags & kArrowheadMask) >> kArrowheadShift);
}

void WriteStyle(ItemRecord* item, Fixed width, std::int16_t arrowheads) {
    if (width >= 0) item->frameWidth = width;
    if (arrowheads >= 0)
        item->lineFlags = static_cast<std::uint8_t>((item->lineFlags & ~kArrowheadMask) |
                                                    ((arrowheads << kArrowheadShift) & kArrowheadMask));
    InvalidateItemCaches(item, kShapeCaches);
}

void LineStyleCommand(std::uint16_t command, CommandOutcome*) {
    if (!CurrentItem) return;
    if (command >= kCommandFirstWidth && command <= kCommandLastWidth) {
        // The Points/Inch preference as a factor on the point (1.0 for 72).
        const Fixed ratio = GetMeasurementSettings().pointsPerInchRatio;
        const Fixed factor = ratio > 0 ? ratio : kFixedOne;
        SetCurrentLineStyle(FixedMultiply(GetLineWidthListEntry(command - kCommandFirstWidth), factor), -1);
    } else if (command >= kCommandFirstArrowheads && command <= kCommandLastArrowheads) {
        SetCurrentLineStyle(-1, static_cast<std::int16_t>(command - kCommandFirstArrowheads));
    }
}

}  // namespace

Fixed GetLineWidthListEntry(int index) { return index >= 0 && index < kLineWidthListSize ? gWidthList[index] : 0; }

void SetLineWidthListEntry(int index, Fixed width) {
    if (index >= 0 && index < kLineWidthListSize) gWidthList[index] = width;
}

bool SetCurrentLineStyle(Fixed width, std::int16_t arrowheads) {
    ItemRecord* item = CurrentItem;
    if (!item) return true;
    const bool newWidth = width >= 0 && width != item->frameWidth;
    const bool newArrowheads = arrowheads >= 0 && arrowheads != ArrowheadsOf(item);
    if (!newWidth && !newArrowheads) return true;
    SetCursorById(-1);

    // Tried first: the line with its new outline must still stand where it is.
    const Fixed keptWidth = item->frameWidth;
    const std::uint8_t keptFlags = item->lineFlags;
    WriteStyle(item, width, arrowheads);
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementMove, &check, nullptr);
    const std::uint16_t refused = CheckItemPlacement(item, &check, false);
    EndPlacementCheck(&check);
    item->frameWidth = keptWidth;
    item->lineFlags = keptFlags;
    InvalidateItemCaches(item, kShapeCaches);
    if (refused != 0) {
        AlertErrorCode(PlacementMessage(refused));
        return false;
    }

    ItemChangeSubKind = 0;
    PrepareUndo(kUndoItemChange);
    InvalidateItem(item, 0, false);
    WriteStyle(item, width, arrowheads);
    // The text that runs around the line follows its new outline.
    if (item->runaroundType == kRunaroundItem) InvalidateItemAndWrap(item, nullptr, true);
    InvalidateItem(item, 0, false);
    if (GroupRecord* group = GroupAt(item->group)) UpdateGroupGeometry(group);
    ResetViewOrigin();
    MarkDocumentModified();
    return true;
}

namespace {

bool SetLineWidthFromKey(Fixed width) { return SetCurrentLineStyle(width, -1); }

std::int16_t WidthListPresets(const Fixed** presets) {
    static Fixed widths[kLineWidthListSize];
    for (int index = 0; index < kLineWidthListSize; ++index) widths[index] = GetLineWidthListEntry(index);
    *presets = widths;
    return kLineWidthListSize;
}

}  // namespace

void InstallLineStyleCommands() {
    // The width keys step through the same width list and change the width
    // as the Width entries do.
    LineWidthKeyHooks& keys = GetLineWidthKeyHooks();
    keys.setLineWidth = SetLineWidthFromKey;
    keys.widthPresets = WidthListPresets;
    RegisterCommandHandler(kCommandFirstWidth, kCommandLastWidth, LineStyleCommand, false, true);
    RegisterCommandHandler(kCommandFirstArrowheads, kCommandLastArrowheads, LineStyleCommand, false, true);
}
