#include "shell/new_items.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "model/undo_recording.h"
#include "editing/box_tracking.h"
#include "editing/current_tool.h"
#include "editing/freehand.h"
#include "editing/item_redraw.h"
#include "editing/line_tracking.h"
#include "editing/measurements.h"
#include "editing/track_record.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/master_links.h"
#include "model/mouse_drag.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "shell/mouse_location.h"
#include "shell/snapping.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "text/reflow.h"
#include "text/text_chain.h"
#include "ui/event_polling.h"

namespace {

constexpr std::int16_t kCallbackModuleItemCreated = 150;
constexpr std::uint16_t kNewSubPathFlags = 0x60;

bool IsSelectingTool(std::int16_t tool) { return tool == kToolItem || tool == kToolContent; }

// The auto-constrain preference of the current document (bit 14 of the
// flag word at 4 of its preferences).
bool AutoConstrainOn() {
    if (!CurrentDocument) return false;
    std::uint16_t flags = 0;
    std::memcpy(&flags, reinterpret_cast<const std::uint8_t*>(&CurrentDocument->settings) + 4, 2);
    return (flags & 0x4000) != 0;
}

bool IsBox(const ItemRecord* item) {
    return item && item->kind != kItemSpread && item->kind != kItemGroup && !ShapeInMask(item->shape, kLineShapeMask);
}

void ReleaseScratch() {
    if (ToolScratchItem) DisposeItemCopy(nullptr);
    ToolScratchItem = nullptr;
    ToolScratchSource = nullptr;
}

// Without a stored default (no resources to read, or a default that could
// be neither read nor built): item runaround of a point, lines a point
// wide, text boxes one column with a point of inset.
void SetBuiltInDefaults(ItemRecord* item, std::uint8_t kind) {
    item->backgroundColor = 1;
    item->runaroundType = 1;
    for (Fixed& outset : item->runaroundOutsets) outset = kFixedOne;
    if (kind == kItemPlain) item->frameWidth = kFixedOne;
    if (kind == kItemTextBox) {
        auto* box = static_cast<TextBoxRecord*>(item);
        box->columnCount = 1;
        for (Fixed& inset : box->textInsets) inset = kFixedOne;
    }
}

}  // namespace

void InitItemFromToolDefaults(ItemRecord* item, Fixed v, Fixed h, std::int16_t tool) {
    if (!item) return;
    const std::uint8_t recordKind = item->kind < kItemKindCount ? item->kind : GetToolItemKind(tool);
    const auto recordSize = static_cast<std::size_t>(kItemRecordSize[recordKind]);
    if (IsSelectingTool(tool)) {
        // A blank group: the marquee of the selecting tools.
        std::memset(static_cast<void*>(item), 0, recordSize);
        item->kind = kItemGroup;
        item->shape = kShapeRectangle;
    } else {
        std::memset(static_cast<void*>(item), 0, recordSize);
        auto* defaults = static_cast<ItemRecord*>(GetToolDefaultsRecord(tool));
        if (defaults) {
            const std::uint8_t kind = defaults->kind < kItemKindCount ? defaults->kind : GetToolItemKind(tool);
            // Never more than the record holds: a tool of another kind may
            // stand for a shape (kind 0 shape 10 is made by a text-box tool).
            std::memcpy(static_cast<void*>(item), defaults,
                        std::min(recordSize, static_cast<std::size_t>(kItemRecordSize[kind])));
            FreePointer(defaults);
        }
        if (!defaults) SetBuiltInDefaults(item, recordKind);
        // A default built for a line leaves its kind and shape unset.
        item->kind = recordKind;
        item->shape = GetToolShape(tool);
    }
    SetNewItemGeometry(item, v, h);
}

void SetNewItemGeometry(ItemRecord* item, Fixed v, Fixed h) {
    if (!item || ShapeInMask(item->shape, kOwnPathShapeMask)) return;
    if (ShapeInMask(item->shape, kLineShapeMask)) {
        SetItemBoundPoints(item, {v, h}, {v, h + kFixedOne}, true);
        return;
    }
    Fixed width = 0, height = 0;
    TextBoxRecord* box = AsTextBox(item);
    GetMinimumBoxSize(item, box ? std::max<std::int32_t>(1, box->columnCount) : 1, &width, &height);
    if (item->kind == kItemModule) {
        // The module may ask for more room for its content.
        ModuleItemCallbackRecord record{};
        record.item = item;
        record.minimumWidth = width - 2 * item->frameWidth;
        record.minimumHeight = height - 2 * item->frameWidth;
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleMinimumSize, &record);
        width = record.minimumWidth + 2 * item->frameWidth;
        height = record.minimumHeight + 2 * item->frameWidth;
    }
    SetItemBoxRect(item, {v, h, v + height, h + width}, false);
}

namespace {
ModuleToolTypeSource gModuleToolTypes = nullptr;
}  // namespace

void SetModuleToolTypeSource(ModuleToolTypeSource source) { gModuleToolTypes = source; }

void InitNewItem(ItemRecord* item, std::int16_t tool, ItemRecord* spread, Fixed v, Fixed h) {
    if (!item) return;
    InitItemFromToolDefaults(item, v, h, tool);
    if (ModuleItemRecord* module = AsModuleItem(item); module && IsModuleTool(tool)) {
        // The item type and the owning module of the tool's slot; with no
        // module item types registered the slot is empty.
        std::uint32_t type = 0;
        std::int16_t owner = -1;
        if (!gModuleToolTypes || !gModuleToolTypes(tool, &type, &owner)) {
            type = 0;
            owner = -1;
        }
        module->moduleItemType = type;
        module->moduleIndex = owner;
    }
    item->group = kNoItem;
    item->spread = RefOf(spread);
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
        item->itemFlags |= kItemAsDrawn;
        Handle path = NewEmptyPath();
        if (path != kNoHandle && PathAddSubPath(path, kNewSubPathFlags) < 0) DisposeHandleAndClear(&path);
        SetItemPath(item, path);
    }
}

std::int16_t FindNewItemPlacement(ItemRecord* item, FixedPoint at, ItemRecord* reference) {
    if (!item) return -1;
    const bool line = ShapeInMask(item->shape, kStraightLineMask);
    // The drag so far: the new box's size, or the line's one point.
    FixedPoint drag{0, kFixedOne};
    if (!line) drag = {item->geometry.box.bottom - at.v, item->geometry.box.right - at.h};
    // Down-right, up-right, up-left, down-left: the first the document takes.
    static constexpr int kSigns[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    static constexpr std::int16_t kBoxHandles[4] = {8, 3, 1, 6};
    // The far end of a line: right, down, left, up.
    static constexpr int kLineSteps[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementResize, &check, reference);
    std::int16_t handle = -1;
    for (int i = 0; i < 4 && handle < 0; i++) {
        if (line) {
            const Fixed length = std::max(std::abs(drag.h), std::abs(drag.v));
            const FixedPoint end{at.v + kLineSteps[i][0] * length, at.h + kLineSteps[i][1] * length};
            SetItemBoundPoints(item, at, end, true);
        } else {
            const Fixed v2 = at.v + kSigns[i][0] * drag.v, h2 = at.h + kSigns[i][1] * drag.h;
            item->geometry.box = {std::min(at.v, v2), std::min(at.h, h2), std::max(at.v, v2), std::max(at.h, h2)};
            InvalidateItemCaches(item, 0x0180);
        }
        if (CheckItemPlacement(item, &check, true) == 0) handle = line ? 2 : kBoxHandles[i];
    }
    EndPlacementCheck(&check);
    return handle;
}

bool StartItemCreation() {
    const std::int16_t tool = CurrentTool;
    if (!CurrentDocument || !IsItemCreatingTool(tool) || IsModuleTool(tool)) return false;
    const std::uint8_t kind = GetToolItemKind(tool);
    const std::uint8_t shape = GetToolShape(tool);
    const bool path = ShapeInMask(shape, kOwnPathShapeMask);
    const bool line = ShapeInMask(shape, kStraightLineMask);
    const ShortPoint press = CurrentPressPoint();
    if (!path && !WaitForDragStart(press)) return false;
    if (MousePageLocation.spreadIndex > 0)
        CurrentDocument->currentSpread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
    SpreadRecord* spread = GetSpreadByIndex(CurrentDocument->currentSpread);
    if (!spread) return false;
    // With auto-constrain a box that is the current item takes the new item in.
    ItemRecord* parent = spread;
    ItemRecord* current = CurrentItem;
    if (AutoConstrainOn() && IsBox(current) && current->anchorId == 0) {
        parent = current;
    } else {
        ViewStateRecord view{};
        SaveViewState(&view);
        SelectItem(nullptr);
        RestoreViewState(view);
    }
    if (!UseCurrentDocumentPort()) return false;
    SetCurrentSpreadOrigin();
    QueueEventRecord record{};
    record.h = press.h;
    record.v = press.v;
    FixedPoint at = SnapMouseToGuides(0, &record, true, true, 0, 0, 0, 0);
    if (parent != spread) {
        // Clamped into the parent in its own frame (a turned or skewed box's
        // rectangle is not its outline on the spread); the new item stands
        // in spread coordinates like the parent's other members.
        const bool turned = IsItemTransformed(parent);
        const FixedPoint local = turned ? TransformPoint(at.v, at.h, GetItemInverseTransform(parent)) : at;
        FixedRect inside{};
        GetItemShapeRect(parent, &inside, false);
        const FixedPoint clamped{std::clamp(local.v, inside.top, std::max(inside.top, inside.bottom)),
                                 std::clamp(local.h, inside.left, std::max(inside.left, inside.right))};
        if (clamped.v != local.v || clamped.h != local.h)
            at = turned ? TransformPoint(clamped.v, clamped.h, GetItemTransform(parent)) : clamped;
    }

    // The scratch item: the tool's defaults at the press point.
    ReleaseScratch();
    ItemRecord* item = AllocItemRecord(kind, true);
    if (!item) return false;
    item->kind = kind;
    InitNewItem(item, tool, spread, at.v, at.h);
    ToolScratchItem = item;
    ToolScratchSource = nullptr;

    if (IsFreehandTool(tool)) {
        TrackFreehandTool(at.v, at.h);
        if (ToolScratchItem == item) ReleaseScratch();
        return true;
    }
    if (path) {
        // Point-by-point drawing is the path tools' own press.
        ReleaseScratch();
        return false;
    }
    const std::int16_t handle = FindNewItemPlacement(item, at, parent != spread ? parent : nullptr);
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

void AttachNewItem(ItemRecord* item, ItemRecord* parent) {
    if (!item || !CurrentDocument) return;
    if (CurrentDocument->settings.showMode != 0) {
        item->flags |= kItemFlagShowMode;
        item->runaroundType = 0;
    } else {
        item->flags = static_cast<std::uint16_t>(item->flags & ~kItemFlagShowMode);
    }
    ItemRecord* spread = parent && parent->kind == kItemSpread ? parent : parent ? ItemAt(parent->spread) : nullptr;
    if (!spread) spread = ItemAt(item->spread);
    if (!spread) return;
    item->spread = RefOf(spread);
    // In no list yet: the relink puts it in front of the spread's items.
    item->next = kNoItem;
    item->flags |= kItemFlagUnlinked;
    RelinkItemAfter(item, spread);
    if (parent && parent != spread && AutoConstrainOn()) ConstrainItemInBox(item, parent);
    item->cacheFlags = static_cast<std::uint16_t>(item->cacheFlags | 0x01C0);
    if (PictureBoxRecord* box = AsPictureBox(item)) {
        // An empty picture at 100 % in Black at full shade, no colour class,
        // and the low picture flags at their defaults: bit 0 (proxies at
        // 400 dpi) set and the 7-bit value 127. Whatever the tool's default
        // holds there, a new box starts from these.
        box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags | 0x00FF);
        box->pictureContentType = 0;
        SetPictureColor(box, 1);
        SetPictureField(box, picture_fields::kShade, kFixedOne);
        SetPictureField(box, picture_fields::kScaleH, kFixedOne);
        SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    } else if (item->kind == kItemModule) {
        ModuleItemCallbackRecord announce{};
        announce.item = item;
        DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemCreated, &announce);
    }
}

bool AddNewItemToDocument(ItemRecord* item, ItemRecord* parent) {
    if (!CurrentDocument || !item || item->kind >= kItemKindCount) return false;
    // The caches go with the scratch record; the new item builds its own.
    FreeItemShapeCaches(item);
    FreeRunaroundCache(item);
    InvalidateItemCaches(item, 0x81FF);
    // The change open before the item was drawn ends: Undo does not reach
    // back past the new item.
    PrepareUndo(kUndoNothing);
    ItemRecord* fresh = AllocItemRecord(item->kind, false);
    if (!fresh) return false;
    std::memcpy(static_cast<void*>(fresh), item, static_cast<std::size_t>(kItemRecordSize[item->kind]));
    std::memset(fresh->caches, 0, sizeof fresh->caches);
    fresh->itemNumber = ++CurrentDocument->settings.itemCounter;
    fresh->group = kNoItem;
    fresh->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
    if (TextBoxRecord* box = AsTextBox(fresh); box && CreateBoxStory(box, 0) != 0) {
        FreeItemRecord(fresh);
        return false;
    }
    // The scratch record is done with; what it owned is the new item's now.
    if (ToolScratchItem == item) {
        ToolScratchItem = nullptr;
        ToolScratchSource = nullptr;
    }
    FreeItemRecord(item);
    SelectItem(nullptr);
    if (!parent) parent = ItemAt(fresh->spread);
    if (!parent) parent = GetSpreadByIndex(CurrentDocument->currentSpread);
    AttachNewItem(fresh, parent);
    InvalidateItemCaches(fresh, 0x8180);
    CurrentDocument->currentSpread = GetItemSpreadIndex(fresh);
    InvalidateItem(fresh, 0, fresh->kind == kItemTextBox);
    InvalidateItem(fresh, 16, true);
    InvalidateItemAndWrap(fresh, nullptr, false);
    ReflowChangedText(0);
    MarkDocumentModified();
    SelectItem(fresh);
    if (ReturnTool != CurrentTool) SetCurrentTool(ReturnTool, 0);
    // A master item drawn past its page's left edge is marked as such.
    UpdateMasterItemEdgeFlag(fresh, 0);
    return true;
}

void ApplyTextBoxToolDefaults(TextBoxRecord* box) {
    if (!box) return;
    const std::uint8_t shape = box->shape;
    auto* defaults = static_cast<TextBoxRecord*>(GetToolDefaultsRecord(kToolRectangleTextBox));
    if (!defaults || defaults->kind != kItemTextBox) {
        if (defaults) FreePointer(defaults);
        // A missing default: one column with a point of inset all round.
        box->kind = kItemTextBox;
        box->shape = shape ? shape : static_cast<std::uint8_t>(kShapeRectangle);
        box->columnCount = 1;
        for (Fixed& inset : box->textInsets) inset = kFixedOne;
        for (Fixed& outset : box->runaroundOutsets) outset = kFixedOne;
        return;
    }
    // The look and the text settings; the geometry and links stay the box's.
    const ItemGeometry geometry = box->geometry;
    const ItemRef spread = box->spread, group = box->group, next = box->next;
    const std::uint32_t number = box->itemNumber;
    const Handle story = box->content, tagged = box->taggedData;
    std::memcpy(static_cast<void*>(box), defaults, kToolDefaultHeadSize);
    std::memcpy(reinterpret_cast<std::uint8_t*>(box) + 296, reinterpret_cast<const std::uint8_t*>(defaults) + 296,
                static_cast<std::size_t>(kItemStoredSize[kItemTextBox] - 296));
    FreePointer(defaults);
    box->geometry = geometry;
    box->itemNumber = number;
    box->content = story;
    box->taggedData = tagged;
    box->spread = spread;
    box->group = group;
    box->next = next;
    box->kind = kItemTextBox;
    box->shape = shape ? shape : static_cast<std::uint8_t>(kShapeRectangle);
}

void InstallNewItemHooks() {
    NewItemHooks hooks = GetNewItemHooks();
    hooks.initItemFromToolDefaults = InitItemFromToolDefaults;
    hooks.applyTextBoxToolDefaults = ApplyTextBoxToolDefaults;
    hooks.addNewItemToDocument = AddNewItemToDocument;
    SetNewItemHooks(hooks);
}
