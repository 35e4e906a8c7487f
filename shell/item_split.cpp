#include "shell/item_split.h"

#include <vector>

#include "callbacks/callback_registry.h"
#include "editing/chain_link_arrows.h"
#include "editing/item_redraw.h"
#include "editing/item_undo.h"
#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_split.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "model/item_transfer.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "plugins/include/vennar_plugin.h"
#include "shell/item_menu_mask.h"
#include "shell/spread_painting.h"
#include "text/reflow.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/event_polling.h"

namespace {

constexpr std::int16_t kTargetSubscribers = -2;
constexpr std::int16_t kNormalizeCancelled = -27;

void FinishWithoutChange() { SetCursorById(0); }

}  // namespace

void DoSplitCommand(std::int16_t command) {
    ItemRecord* item = CurrentItem;
    if (!item || item->kind == kItemGroup || ShapeInMask(item->shape, kLineShapeMask) ||
        !ShapeInMask(item->shape, kOwnPathShapeMask))
        return;
    if (command != kCommandSplitOutsidePaths && command != kCommandSplitAllPaths) return;
    SetCursorById(-1);
    SetCurrentSpreadOrigin();

    Handle copy = GetItemPath(item);
    PathReplaceWithCopy(&copy);
    if (copy == kNoHandle) {
        FinishWithoutChange();
        return;
    }
    FixedRect bounds{};
    GetPathBounds(copy, &bounds);
    const bool alt = (EventModifiers & kModifierAlt) != 0;
    if (alt || command == kCommandSplitOutsidePaths) {
        PathData(copy)->flags &= static_cast<std::uint16_t>(~kPathSimplicityValid);
        // A cancelled normalisation leaves a path that is neither the item's
        // nor simple: nothing is split from it.
        if (NormalizePath(&copy, alt ? kNormalizeEvenOddClockwise : kNormalizeEvenOdd, false, false) ==
            kNormalizeCancelled) {
            DisposePathAndClear(&copy);
            FinishWithoutChange();
            return;
        }
    }
    Handle* pieces = SplitPathIntoShapes(copy, command == kCommandSplitOutsidePaths);
    DisposePathAndClear(&copy);
    std::int16_t count = 0;
    for (Handle* p = pieces; p && *p; ++p) count++;
    if (count < 2) {
        DisposeSplitShapes(pieces);
        FinishWithoutChange();
        return;
    }
    SplitItemCallbackRecord ask{{0, 0}, item, count, 0};
    DispatchModuleCallback(kTargetSubscribers, kCallbackSplitItem, &ask);
    if (ask.refusal != 0) {
        DisposeSplitShapes(pieces);
        FinishWithoutChange();
        return;
    }

    ShapeRegion area{};
    GetItemUpdateRegion(item, &area);
    PrepareUndo(kUndoSplitBox);
    UndoState.keptParameter = command;
    RecordSplitPiece(item);
    DrawSelectionMarks(nullptr, 0);

    // The pieces are in the item's untransformed coordinates: every piece is
    // turned back by the item's angle about the centre of the whole path, so
    // that each stays where it was on the page.
    const Fixed centreV = bounds.top / 2 + bounds.bottom / 2;
    const Fixed centreH = bounds.left / 2 + bounds.right / 2;
    const Fixed angle = GetItemEffectiveAngle(item);
    SetItemAngle(item, 0);
    DisposeItemPath(item);
    SetItemPath(item, pieces[0]);
    InvalidateItemCaches(item, 0x81FF);
    ItemRecord* previous = item;
    for (std::int16_t i = 1; i < count; i++) {
        // A piece of a chained text box stands alone, with a story of its own.
        ItemRecord* piece = CopyItemToDocument(CurrentDocumentSlot, item, CurrentDocumentSlot, previous);
        if (!piece) {
            DisposePathAndClear(&pieces[i]);
            continue;
        }
        DisposeItemPath(piece);
        SetItemPath(piece, pieces[i]);
        piece->group = kNoItem;
        RotateItemAboutPoint(piece, angle, centreV, centreH, false);
        InvalidateItemCaches(piece, 0x81FF);
        InvalidateItem(piece, 0, true);
        RecordSplitPiece(piece);
        previous = piece;
    }
    FreePointer(pieces);
    RotateItemAboutPoint(item, angle, centreV, centreH, false);
    InvalidateItemCaches(item, 0x81FF);
    InvalidateItem(item, 0, true);

    ReflowChangedText(0);
    RedrawChangedItem(item, 2, &area, true);
    if (item->kind == kItemTextBox) ReflowChangedText(0);
    if ((CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) && item->kind == kItemTextBox)
        DrawTextChainLinks(item);
    DisposeShapeRegion(&area);
    DrawSelectionMarks(nullptr, 1);
    SetCursorById(0);
    ComputeItemMenuState();
}
