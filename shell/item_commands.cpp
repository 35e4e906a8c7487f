#include "shell/item_commands.h"

#include "shell/style_commands.h"

#include "callbacks/callback_registry.h"
#include "editing/item_undo.h"
#include "editing/modify_dialog.h"
#include "editing/space_align.h"
#include "editing/selection_marks.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/stacking_order.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "shell/command_dispatch.h"
#include "shell/menu_commands.h"
#include "shell/new_items.h"
#include "shell/tools.h"
#include "text/story.h"
#include "ui/pending_error.h"

namespace {

bool HaveDocument() {
    return CurrentDocument && CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kClipboardDocumentSlot;
}

// The user hears that nothing happened.
void NotAvailable(std::uint16_t, CommandOutcome*) { SystemBeep(); }

void SpaceAlignCommand(std::uint16_t, CommandOutcome*) {
    if (HaveDocument()) RunSpaceAlignDialog();
}

// The Modify dialog and its Frame pane of a module's item are the module's
// to show: callback 160 (Modify) or 169 (Frame) asks first.
struct ModuleModifyRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::int16_t value;
    std::uint8_t reserved[6];
};
static_assert(sizeof(ModuleModifyRecord) == 24);

// Whether the program's own dialog is wanted for a module's item: for
// Modify only when a module cleared the value, for Frame unless one set it.
bool ModuleLeavesDialogToProgram(ItemRecord* item, std::uint16_t command) {
    const bool frame = command == kCommandFramePane;
    const std::int32_t callback = frame ? kCallbackModuleFrame : kCallbackModuleModify;
    ModuleModifyRecord record{callback, 0, item, static_cast<std::int16_t>(frame ? 0 : 1), {}};
    DispatchModuleCallback(kTargetEveryone, callback, &record);
    return record.value == 0;
}

void ModifyCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument() || !CurrentItem) return;
    if (CurrentItem->kind == kItemModule && command <= kCommandFramePane &&
        !ModuleLeavesDialogToProgram(CurrentItem, command))
        return;
    ModifyDialogRequest request;
    request.item = CurrentItem;
    request.command = command;
    RunModifyDialog(request);
}

// Style > Shade > Other...: the Modify dialog with the focus in the line's
// or the picture's shade.
void ShadeOtherCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument() || !CurrentItem) return;
    // A text box's Style menu is the text's (for a text path only with the
    // Content tool; with the Item tool it is the line's).
    if (CurrentItem->kind == kItemTextBox &&
        (!ShapeInMask(CurrentItem->shape, kLineShapeMask) || CurrentTool == kToolContent)) {
        // The text's shade is the Character Attributes dialog's.
        if (!OpenCharacterDialogOnShade()) NotAvailable(command, nullptr);
        return;
    }
    const bool line = ShapeInMask(CurrentItem->shape, kLineShapeMask);
    ModifyDialogRequest request;
    request.item = CurrentItem;
    request.command = kModifyCommand;
    request.focusField = line ? kLineShadeField : kPictureShadeField;
    request.focusFlag = 1;
    RunModifyDialog(request);
}

// Which of Modify, Frame and Runaround the Item menu offers for the current item.
bool ItemMenuOffers(std::int32_t command) {
    ComputeItemMenuState();
    const int position = command == kModifyCommand ? kItemMenuModify
                         : command == kModifyFrameCommand ? kItemMenuFrame
                                                          : kItemMenuRunaround;
    return (ItemMenuMask & ItemMenuBit(position)) != 0;
}

void DeleteCurrentItem(std::uint16_t, CommandOutcome*) {
    if (HaveDocument() && CurrentItem) DeleteItemWithUndoRecord(CurrentItem);
}

void GroupCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument() || !CurrentItem) return;
    switch (command) {
        case kCommandGroup: GroupSelection(); break;
        case kCommandUngroup: UngroupSelection(); break;
        default:
            if (CurrentItem->kind == kItemGroup) ToggleGroupConstraint(static_cast<GroupRecord*>(CurrentItem));
            break;
    }
}

void StackingCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument() || !CurrentItem) return;
    switch (command) {
        case kCommandSendBackward: SendBackwardOrToBack(true); break;
        case kCommandSendToBack: SendBackwardOrToBack(false); break;
        case kCommandBringForward: BringForwardOrToFront(true); break;
        default: BringForwardOrToFront(false); break;
    }
}

// A box that is being drawn keeps its path-editing mode.
bool LockedForEditing(const ItemRecord* item) { return item && (item->itemFlags & kItemBusy); }

void PathEditingCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument()) return;
    ItemRecord* item = CurrentItem;
    if (LockedForEditing(item)) return;
    if (item) {
        SetSpreadOrigin(GetItemSpreadIndex(item));
        DrawSelectionMarks(nullptr, 0);  // removes the marks and deselects the points
    }
    CurrentDocument->settings.editFlags = NextPathEditingMode(CurrentDocument->settings.editFlags, command);
    if (item) DrawSelectionMarks(nullptr, 1);
}

bool TextBoxHoldsText(ItemRecord* item) {
    if (!item || item->kind != kItemTextBox) return false;
    const StoryRecord* story = DerefStory(GetBoxStory(item));
    return story && story->length > 0;
}

bool PictureBoxHoldsPicture(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    return box && (box->content != kNoHandle || box->contentReference != 0 || box->pictureRecord != kNoHandle);
}

// The question before the content goes; false when the user cancels.
bool ContentMayGo() {
    SetAlertTextsFromList(0, kAlertTextDropsContent, 0, 0);
    return AlertWithWarningIcon(kAlertConversion, nullptr) == kAlertButtonOk;
}

// The smallest text box of the item's shape that the text box tools'
// defaults allow: its insets, columns and gutters and its frame.
bool LargeEnoughForText(const ItemRecord* item) {
    // A line becomes a text path, which has no smallest size.
    if (ShapeInMask(item->shape, kLineShapeMask)) return true;
    TextBoxRecord scratch{};
    scratch.kind = kItemTextBox;
    InitItemFromToolDefaults(&scratch, 0, 0, GetToolForItemShape(kItemTextBox, item->shape));
    Fixed width = 0, height = 0;
    GetMinimumBoxSize(&scratch, 0, &width, &height);
    FixedRect shape{};
    GetItemShapeRect(item, &shape, false);
    return shape.right - shape.left >= width && shape.bottom - shape.top >= height;
}

void ContentCommand(std::uint16_t command, CommandOutcome*) {
    if (!HaveDocument()) return;
    ItemRecord* item = CurrentItem;
    if (!item || (item->kind != kItemPlain && item->kind != kItemTextBox && item->kind != kItemPictureBox)) return;
    switch (command) {
        case kCommandContentPicture:
            if (item->kind == kItemPictureBox) return;
            if (TextBoxHoldsText(item) && !ContentMayGo()) return;
            break;
        case kCommandContentText:
            if (item->kind == kItemTextBox) return;
            if (PictureBoxHoldsPicture(item) && !ContentMayGo()) return;
            if (!ShapeInMask(item->shape, kLineShapeMask) && !LargeEnoughForText(item)) {
                AlertErrorCode(kMessageBoxTooSmall);
                return;
            }
            break;
        default:
            if (item->kind == kItemPlain) return;
            if ((TextBoxHoldsText(item) || PictureBoxHoldsPicture(item)) && !ContentMayGo()) return;
            break;
    }
    // The new item stands where the old one was; the old content cannot come
    // back with Undo, so nothing before the change can be undone either.
    PrepareUndo(kUndoNothing);
    const std::uint8_t kind = command == kCommandContentPicture ? kItemPictureBox
                              : command == kCommandContentText  ? kItemTextBox
                                                                : kItemPlain;
    if (ChangeItemKind(item, kind)->kind == kind) MarkDocumentModified();
}

}  // namespace

std::uint16_t NextPathEditingMode(std::uint16_t mode, std::uint16_t command) {
    auto clear = [&mode](std::uint16_t bits) { mode = static_cast<std::uint16_t>(mode & ~bits); };
    switch (command) {
        case kCommandEditClippingPath:
            mode ^= kEditClippingPath;
            if (mode & kEditClippingPath) clear(kEditRunaroundPath);
            break;
        case kCommandEditRunaround:
            mode ^= kEditRunaroundPath;
            if (mode & kEditRunaroundPath) clear(kEditClippingPath);
            break;
        case kCommandEditShape:
            if (mode & (kEditRunaroundPath | kEditClippingPath)) {
                mode |= kEditShapePoints;
                clear(kEditBoxHandles | kEditRunaroundPath | kEditClippingPath);
            } else {
                mode ^= kEditShapePoints;
                if (mode & kEditShapePoints) clear(kEditBoxHandles);
                else mode |= kEditBoxHandles;
            }
            break;
        default: break;
    }
    return mode;
}

void RegisterItemCommands() {
    SetModifyMenuQuery(ItemMenuOffers);
    RegisterShellCommand(kCommandShadeOther, kCommandShadeOther, ShadeOtherCommand, false, true);
    RegisterShellCommand(kCommandFirstModifyPane, kCommandClippingPane, ModifyCommand, true, true);
    RegisterShellCommand(kCommandDeleteItem, kCommandDeleteItem, DeleteCurrentItem, true, true);
    RegisterShellCommand(kCommandGroup, kCommandConstrain, GroupCommand, true, true);
    RegisterShellCommand(kCommandSendBackward, kCommandBringToFront, StackingCommand, true, true);
    RegisterShellCommand(kCommandSpaceAlign, kCommandSpaceAlign, SpaceAlignCommand, false, true);
    RegisterShellCommand(kCommandEditShape, kCommandEditClippingPath, PathEditingCommand, false, true);
    RegisterShellCommand(kCommandContentPicture, kCommandContentNone, ContentCommand, true, true);
}
