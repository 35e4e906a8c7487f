#include "editing/current_tool.h"

#include "callbacks/callback_registry.h"
#include "editing/chain_link_arrows.h"
#include "editing/selection_marks.h"
#include "editing/text_undo.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_painting.h"
#include "model/marching_outline.h"
#include "model/ruler_marks.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "text/story.h"
#include "ui/command_handlers.h"
#include "ui/event_polling.h"

namespace {

bool IsPathUnderConstruction(const ItemRecord* item) { return item && (item->itemFlags & kItemAsDrawn); }

void FinishPathOfCurrentItem() {
    if (IsPathUnderConstruction(CurrentItem)) GetToolDisplayServices().finishPathDrawing(CurrentItem);
}

bool IsCreationTool(std::int32_t tool) { return tool >= kToolRectangleTextBox && !IsLinkingTool(tool); }

void UpdateReturnTool(std::int32_t tool) {
    if (tool == kToolItem || tool == kToolContent || tool == kToolZoom || (EventModifiers & kModifierAlt)) {
        ReturnTool = static_cast<std::int16_t>(tool);
    } else if ((tool >= kToolFirstUserBox && tool <= kToolLastUserBox)) {
        // The user box tools keep the tool to return to.
    } else if (ReturnTool != kToolItem && ReturnTool != kToolContent) {
        ReturnTool = kToolContent;
    }
}

void NotifyModuleItem(std::int16_t callback, ItemRecord* item) {
    TextPathCallbackRecord record{};
    record.item = item;
    DispatchModuleCallback(kTargetEveryone, callback, &record);
}

// The outline and marks of a text box whose chain arrows come or go: the
// marks stay on top of the outline.
void OutlineBetweenMarks(ItemRecord* box) {
    SetCurrentSpreadOrigin();
    DrawSelectionMarks(nullptr, 0);
    PaintItemOutline(true, box);
    DrawSelectionMarks(nullptr, 1);
}

// Takes the displays of tool `from` off the current text box and puts those
// of tool `to` on, each while CurrentTool shows the tool whose display moves.
void MoveTextBoxDisplays(ItemRecord* box, std::int16_t from, std::int16_t to) {
    CurrentTool = from;
    if (from == kToolContent) {
        GetToolDisplayServices().showTextSelection(box, false);
        PaintChainOutlines(false);
        SetCurrentSpreadOrigin();
    } else if (IsLinkingTool(from) && !IsLinkingTool(to)) {
        ChainLinksSuppressed = false;
        DrawTextChainLinks(box);
        OutlineBetweenMarks(box);
        PaintChainOutlines(false);
        SetCurrentSpreadOrigin();
    }
    CurrentTool = to;
    if (to == kToolContent) {
        GetToolDisplayServices().showTextSelection(box, true);
        PaintChainOutlines(true);
        UpdateDocumentWindowNow();
    } else if (IsLinkingTool(to) && !IsLinkingTool(from)) {
        PaintChainOutlines(true);
        OutlineBetweenMarks(box);
        ChainLinksSuppressed = false;
        DrawTextChainLinks(box);
        SetCurrentSpreadOrigin();
        UpdateDocumentWindowNow();
    }
}

void MoveToolDisplays(std::int16_t from, std::int16_t to) {
    ItemRecord* item = CurrentItem;
    switch (item->kind) {
        case kItemGroup: {
            if (to == kToolItem || to == kToolContent || to == kToolRotation) break;
            // A group cannot stay selected under a creation tool.
            const GroupRecord* group = AsGroup(item);
            if (group->groupFlags & kGroupTemporary) PrepareUndo(0);
            if (item->itemFlags & kItemTableFlag) DispatchModuleCallback(kTargetEveryone, kCallbackTableGridDeselected, nullptr);
            SelectItem(nullptr);
            break;
        }
        case kItemTextBox: MoveTextBoxDisplays(item, from, to); break;
        case kItemModule:
            if (from == kToolContent) NotifyModuleItem(kCallbackTextPathDeselected, item);
            if (to == kToolContent) {
                NotifyModuleItem(kCallbackTextPathSelected, item);
                UpdateDocumentWindowNow();
            }
            break;
        default: break;
    }
}

// With the Item tool a group is selected, not one of its members.
void SelectGroupForItemTool(std::int16_t from) {
    ItemRecord* item = CurrentItem;
    if (!item) return;
    if (CurrentTool == kToolItem && from == kToolContent && (item->itemFlags & kItemTableFlag) &&
        item->kind != kItemGroup) {
        GroupRecord* parent = GroupAt(item->group);
        if (parent && GroupAt(parent->group)) SetCurrentItem(parent);
    }
    if (CurrentTool == kToolItem && CurrentItem) {
        if (GroupRecord* parent = GroupAt(CurrentItem->group)) SelectItem(parent);
    }
}

}  // namespace



bool IsLinkingTool(std::int32_t tool) { return tool == kToolLinking || tool == kToolUnlinking; }

void SetCurrentTool(std::int32_t tool, std::int16_t linkMarkFlag) {
    const std::int16_t from = CurrentTool;
    const std::int16_t to = static_cast<std::int16_t>(tool);
    if (!CurrentDocument && IsDocumentSlotInUse(kClipboardDocumentSlot)) SetCurrentDocument(kClipboardDocumentSlot);
    UseCurrentDocumentPort();
    FinishPathOfCurrentItem();
    CurrentTool = to;
    UpdateReturnTool(tool);
    if (OpenDocumentWindowCount > 1 && CurrentDocument) {
        std::uint16_t& flags = CurrentDocument->documentFlags;
        flags = static_cast<std::uint16_t>(linkMarkFlag ? flags | kWindowFlagMarchingOutline
                                                        : flags & ~kWindowFlagMarchingOutline);
        if (linkMarkFlag && IsLinkingTool(from)) {
            DrawMarchingOutline(false, false, GetMarchingOutlineItem());
            ResetViewOrigin();
            if (!CurrentItem) DrawTextChainLinks(nullptr);
            flags = static_cast<std::uint16_t>(flags & ~kWindowFlagMarchingOutline);
        }
    }
    if (IsCreationTool(from) && (to == kToolItem || to == kToolContent || to == kToolZoom || IsLinkingTool(to))) {
        DrawRulerMouseMarks(kRulerMarksRemove, FixedPoint{0, 0});
    }
    if (to != from) {
        if (!CurrentItem) {
            if (to == kToolPolygonPictureBox || to == kToolPolygonTextBox || to == kToolPolyline ||
                to == kToolPolylineTextPath)
                GetToolDisplayServices().prepareDrawingBuffer();
            return;
        }
        SetCurrentSpreadOrigin();
        MoveToolDisplays(from, to);
        SelectGroupForItemTool(from);
        ResetViewOrigin();
        GetToolDisplayServices().computeItemMenuState();
        AdjustMenus(0);
    }
    FinishPathOfCurrentItem();
    if (to == kToolPolygonPictureBox || to == kToolPolygonTextBox || to == kToolPolyline || to == kToolPolylineTextPath)
        GetToolDisplayServices().prepareDrawingBuffer();
}

namespace {

// The dialogs of the lower layers change the tool through this.
const bool gToolChangeInstalled = [] {
    SetToolChangeHooks({SetCurrentTool});
    return true;
}();

}  // namespace
