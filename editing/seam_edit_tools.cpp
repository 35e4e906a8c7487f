#include "editing/seam_edit_tools.h"

#include <algorithm>
#include <cstring>

#include "editing/box_tracking.h"
#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "editing/line_tracking.h"
#include "editing/mouse_drag.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "files/item_rendering.h"
#include "geometry/items/item_caches.h"
#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_handles.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_placement.h"
#include "model/selection.h"
#include "model/spread.h"
#include "platform/transform.h"
#include "shell/model_services_shell.h"
#include "shell/mouse_location.h"
#include "shell/snapping.h"
#include "shell/view_state.h"
#include "text/model_services_text.h"
#include "ui/event_polling.h"

namespace {

struct CreatingTool {
    std::int16_t tool;
    std::uint8_t kind;
    std::uint8_t shape;
};

// The palette's tools that make a box or a straight line by a drag.
constexpr CreatingTool kCreatingTools[] = {
    {4, kItemTextBox, kShapeRectangle},      {15, kItemPlain, kShapeRectangle},
    {17, kItemPlain, kShapeOval},            {21, kItemPictureBox, kShapeRectangle},
    {23, kItemPictureBox, kShapeOval},       {26, kItemPlain, kShapeOrthogonalLine},
    {27, kItemPlain, kShapeLine},            {32, kItemTextBox, 6},
    {33, kItemTextBox, 7},                   {34, kItemTextBox, 8},
    {35, kItemTextBox, kShapeOval},          {39, kItemPictureBox, 6},
    {40, kItemPictureBox, 7},                {41, kItemPictureBox, 8},
    {44, kItemPlain, 6},                     {45, kItemPlain, 7},
    {46, kItemPlain, 8},                     {52, kItemTextBox, kShapeOrthogonalLine},
    {53, kItemTextBox, kShapeLine},
};

// The stand-in defaults are keyed by their own tool numbers.
std::uint8_t DefaultsToolFor(std::uint8_t kind, bool line) {
    switch (kind) {
    case kItemTextBox: return line ? kToolTextPath : kToolTextBox;
    case kItemPictureBox: return kToolPictureBox;
    default: return line ? kToolLine : kToolBox;
    }
}

bool IsStraightLine(std::uint8_t shape) { return shape == kShapeLine || shape == kShapeOrthogonalLine; }

void ReleaseScratch() {
    if (ToolScratchItem) {
        FreeItemRecord(ToolScratchItem);
        ToolScratchItem = nullptr;
    }
    ToolScratchSource = nullptr;
}

}  // namespace

bool GetCreatingToolShape(std::int16_t tool, std::uint8_t* kind, std::uint8_t* shape) {
    for (const CreatingTool& t : kCreatingTools) {
        if (t.tool != tool) continue;
        if (kind) *kind = t.kind;
        if (shape) *shape = t.shape;
        return true;
    }
    return false;
}

bool StartItemCreation() {
    std::uint8_t kind = 0, shape = 0;
    if (!CurrentDocument || !GetCreatingToolShape(CurrentTool, &kind, &shape)) return false;
    const ShortPoint press = CurrentPressPoint();
    if (!WaitForDragStart(press)) return false;
    if (MousePageLocation.spreadIndex > 0)
        CurrentDocument->currentSpread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
    SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->currentSpread);
    if (!spread) return false;
    // The selection goes with its marks: the new item will be the selection.
    SelectItem(nullptr);
    if (!UseCurrentDocumentPort()) return false;
    SetCurrentSpreadOrigin();
    QueueEventRecord record{};
    record.h = press.h;
    record.v = press.v;
    const FixedPoint at = SnapMouseToGuides(0, &record, true, true, 0, 0, 0, 0);

    // The scratch item: the tool's defaults at the press point.
    if (ToolScratchItem) DisposeItemCopy();
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) return false;
    item->kind = kind;
    InitItemFromToolDefaults(item, shape, DefaultsToolFor(kind, IsStraightLine(shape)));
    item->kind = kind;
    item->shape = shape;
    item->spread = RefOf(spread);
    item->group = kNoItem;
    ToolScratchItem = item;
    ToolScratchSource = nullptr;

    const bool line = IsStraightLine(shape);
    PlacementCheck check;
    FixedPoint drag{0, 0};
    if (line) {
        SetItemBoundPoints(item, at, {at.v, at.h + kFixedOne}, true);
        drag = {0, kFixedOne};
    } else {
        item->geometry.box = {at.v, at.h, at.v + kFixedOne, at.h + kFixedOne};
        InvalidateItemCaches(item, 0x0180);
        BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
        const Fixed width = std::max<Fixed>(check.minimumWidth, kFixedOne) + 2 * item->frameWidth;
        const Fixed height = std::max<Fixed>(check.minimumHeight, kFixedOne) + 2 * item->frameWidth;
        EndPlacementCheck(&check);
        drag = {height, width};
    }
    // Down-right, up-right, up-left, down-left: the first the document takes.
    static constexpr int kSigns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    static constexpr std::int16_t kBoxHandles[4] = {8, 3, 1, 6};
    static constexpr FixedPoint kLineSteps[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    BeginPlacementCheck(item, kPlacementResize, &check, nullptr);
    std::int16_t handle = -1;
    for (int i = 0; i < 4 && handle < 0; i++) {
        if (line) {
            const FixedPoint end{at.v + kLineSteps[i].v * kFixedOne, at.h + kLineSteps[i].h * kFixedOne};
            SetItemBoundPoints(item, at, end, true);
        } else {
            const Fixed v2 = at.v + kSigns[i][0] * drag.v, h2 = at.h + kSigns[i][1] * drag.h;
            item->geometry.box = {std::min(at.v, v2), std::min(at.h, h2), std::max(at.v, v2), std::max(at.h, h2)};
            InvalidateItemCaches(item, 0x0180);
        }
        if (CheckItemPlacement(item, &check, true) == 0) handle = line ? 2 : kBoxHandles[i];
    }
    EndPlacementCheck(&check);
    if (handle < 0) {
        ReleaseScratch();
        return false;
    }
    HandleHitRecord hit{};
    InitTrackRecord(&hit);
    MakeBoxHandleHit(&hit, item, handle);
    if (line) {
        TrackLineEnd(&hit, true);
    } else {
        TrackBoxHandle(&hit, true);
    }
    // A track that placed nothing leaves the scratch item to free.
    if (ToolScratchItem == item) ReleaseScratch();
    return true;
}

void AddNewItemToDocument(ItemRecord* item, ItemRecord* parent) {
    if (!CurrentDocument || !item || item->kind >= kItemKindCount) return;
    InvalidateItemCaches(item, 0x81FF);
    ItemRecord* fresh = AllocItemRecord(item->kind, true);
    if (!fresh) return;
    std::memcpy(static_cast<void*>(fresh), item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    std::memset(fresh->caches, 0, sizeof fresh->caches);
    fresh->itemNumber = ++CurrentDocument->settings.itemCounter;
    fresh->group = kNoItem;
    fresh->next = kNoItem;
    // In no list yet: the relink below puts it in front of the spread's items.
    fresh->flags |= kItemFlagUnlinked;
    if (CurrentDocument->settings.showMode != 0) fresh->flags |= kItemFlagShowMode;
    else fresh->flags = static_cast<std::uint16_t>(fresh->flags & ~kItemFlagShowMode);
    ItemRecord* spread = parent && parent->kind == kItemSpread ? parent : ItemAt(item->spread);
    if (!spread) spread = GetSpreadByIndex(CurrentDocument->currentSpread);
    if (!spread) {
        FreeItemRecord(fresh);
        return;
    }
    fresh->spread = RefOf(spread);
    if (TextBoxRecord* box = AsTextBox(fresh); box && CreateBoxStory(box, 0) != 0) {
        FreeItemRecord(fresh);
        return;
    }
    // The scratch item's record is done with; what it owned is the new item's now.
    FreeItemRecord(item);
    if (ToolScratchItem == item) ToolScratchItem = nullptr;
    SelectItem(nullptr);
    RelinkItemAfter(fresh, spread);
    fresh->cacheFlags = static_cast<std::uint16_t>(fresh->cacheFlags | 0x01C0);
    InvalidateItemCaches(fresh, 0x8180);
    CurrentDocument->currentSpread = GetItemSpreadIndex(fresh);
    InvalidateItem(fresh, 0, fresh->kind == kItemTextBox);
    InvalidateItem(fresh, 16, true);
    InvalidateItemAndWrap(fresh, nullptr, false);
    ReflowChangedText(0);
    MarkDocumentModified();
    SelectItem(fresh);
    if (ReturnTool != CurrentTool) SetCurrentTool(ReturnTool, 0);
}
