#include "editing/undo_state.h"
#include "text/reflow.h"

#include <cstring>

#include "editing/clipboard_document.h"
#include "editing/current_tool.h"
#include "editing/duplicate.h"
#include "editing/edit_commands.h"
#include "editing/item_undo.h"
#include "editing/text_replacement_undo.h"
#include "editing/text_to_box_command.h"
#include "editing/text_undo.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/line_drawing.h"
#include "model/marching_outline.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/item_merge.h"
#include "shell/item_split.h"
#include "system/menu/menu.h"
#include "text/story.h"
#include "text/undo_record.h"
#include "ui/command_handlers.h"
#include "ui/menu_utilities.h"

namespace {

// Set while Undo runs on behalf of Redo of an item change.
bool gRedoingItemChange = false;
MenuAdjustment gNextMenuAdjustment = nullptr;

// After the scale or its flags changed: every line is drawn again and the
// scroll bars follow the new size.
void RefreshWholeDocumentView() {
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) InvalidatePortRect(port->portRect);
    ViewUpdateScrollBars();
}

// After text was put back or changed again: the text kinds change the
// story without drawing it, so the lines are composed and the window
// painted afresh (which shows the selection as it now stands).
void ShowTakenBackText() {
    ReflowChangedText(0);
    RefreshWholeDocumentView();
}

bool IsTextKind(std::int16_t kind) {
    return (kind >= kUndoTyping && kind <= kUndoFormatChange) || (kind >= kUndoDragMove && kind <= kUndoTextToBox);
}

// The text box the text kinds work on.
TextBoxRecord* CurrentUndoTextBox() { return CurrentTextBox; }

void NoteView(UndoViewState* view) {
    view->tool = CurrentTool;
    if (!CurrentDocument) {
        view->viewScale = kFixedOne;
        view->thumbnails = view->fitInWindow = 0;
        view->scrollH = 0;
        view->scrollV = 0;
        return;
    }
    const std::uint16_t flags = CurrentDocument->settings.displayFlags;
    view->viewScale = CurrentDocument->settings.viewScale;
    view->thumbnails = (flags & kViewThumbnails) ? 1 : 0;
    view->fitInWindow = (flags & kViewFitInWindow) ? 1 : 0;
    view->scrollH = CurrentDocument->scrollH;
    view->scrollV = CurrentDocument->scrollV;
}

void RestoreView(const UndoViewState& view) {
    RestoreUndoViewState(view.tool, view.viewScale, view.thumbnails, view.fitInWindow, view.scrollH, view.scrollV);
}

void KeepInsertionFormatsForRedo() {
    const StoryRecord* s = DerefStory(GetBoxStory(CurrentTextBox));
    if (!s) return;
    UndoState.redoInsertionChar = s->insertionChar;
    UndoState.redoInsertionCharStyle = s->insertionCharStyle;
    UndoState.redoInsertionPara = s->insertionPara;
    UndoState.redoInsertionParaStyle = s->insertionParaStyle;
}

void SetInsertionFormats(const CharAttributeSet& character, std::uint16_t charStyle, const ParaAttributeSet& para,
                         std::uint16_t paraStyle) {
    StoryRecord* s = DerefStory(GetBoxStory(CurrentTextBox));
    if (!s) return;
    s->insertionChar = character;
    s->insertionCharStyle = charStyle;
    s->insertionPara = para;
    s->insertionParaStyle = paraStyle;
}

// Takes the recorded operation back; false when it could not be.
bool TakeBack(std::int16_t kind) {
    switch (kind) {
        case kUndoItemChange: return ExchangeItemChange(gRedoingItemChange);
        case kUndoItemDeletion:
        case kUndoMerge: return UndoItemDeletion();
        case kUndoDuplication: return UndoDuplication();
        case kUndoSplitBox: return UndoSplitBox();
        case kUndoCut:
        case kUndoPaste:
        case kUndoDeletion:
        case kUndoTextToBox: {
            // The item an item deletion noted is gone by now: it is only
            // looked at by the kinds that keep their box.
            const ItemRecord* item = UndoState.undoItem;
            if (item && IsItemRecordInUse(item) && (item->kind == kItemPictureBox || item->kind == kItemModule))
                return RestoreItemContent(kind);
            return UndoTextOperation(kind);
        }
        default:
            if (IsTextKind(kind)) return UndoTextOperation(kind);
            return false;
    }
}

// Paste again: the clipboard's items anchored in the text under the Content
// tool or pasted from the item clipboard, else the clipboard's content.
void RedoPaste() {
    const bool items = GetScratchSpreadItem(kClipboardDocumentSlot, 1) != nullptr;
    if (items && CurrentTool == kToolContent && CurrentTextBox) PasteAnchoredItem(kClipboardDocumentSlot, 1);
    else if (items && CurrentTool != kToolContent) PasteItemsFromSpread(kClipboardDocumentSlot, 1, nullptr);
    else PasteContentFromClipboard();
}

void AdjustEditUndo(std::int16_t mode) {
    AdjustUndoMenuEntry();
    if (gNextMenuAdjustment) gNextMenuAdjustment(mode);
}

void UndoCommand(std::uint16_t, CommandOutcome* outcome) {
    if (UndoState.documentSlot != CurrentDocumentSlot) return;
    if (UndoState.undone != 0) RedoLastOperation();
    else if (UndoState.recorded != 0) UndoLastOperation();
    outcome->adjustMenus = true;
}

void RecordUndoState(std::int16_t kind) {
    // A replacement under way records its changes itself.
    if (IsRecordingTextReplacement()) return;
    if (kind == kUndoNothing && CurrentDocumentSlot != UndoState.documentSlot && TypedBefore == 0 && TypedAfter == 0)
        return;
    TypedBefore = TypedAfter = 0;
    if (UndoState.recorded == kUndoNothing && kind == kUndoNothing) return;
    if (UndoState.undone != 0) {
        UndoState.undone = UndoState.recorded = 0;
        FreeTextRedoData();
    }
    FreeItemUndoData();
    FreeTextUndoData();
    UndoState.recorded = kind;
    UndoState.story = kNoHandle;
    if (kind == kUndoNothing) {
        UndoState.undoItem = nullptr;
        return;
    }
    UndoState.undoItem = CurrentItem;
    UndoState.documentSlot = CurrentDocumentSlot;
    NoteView(&UndoState.recordView);
    // Whether the document marks a link source: the tool changes of Undo
    // clear the mark, and an item put back into the document restores it.
    UndoState.chainLinksShown =
        (CurrentDocument && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline)) ? 1 : 0;
    if (!RecordItemUndo(kind)) {
        // Without the copy nothing could be put back.
        UndoState.recorded = kUndoNothing;
        UndoState.undoItem = nullptr;
        return;
    }
    RecordTextUndo(kind);
}

// Every operation's PrepareUndo reaches the state here, and a closing
// document drops what the state holds of it.
const bool gInstalled = [] {
    UndoRecordingHooks hooks = GetUndoRecordingHooks();
    hooks.prepareUndo = RecordUndoState;
    hooks.dropUndoStateOfDocument = DropUndoStateOfDocument;
    SetUndoRecordingHooks(hooks);
    return true;
}();

}  // namespace

void UndoLastOperation() {
    const std::int16_t kind = UndoState.recorded;
    if (kind <= 0 || kind >= kUndoKindCount) return;
    const bool redoing = gRedoingItemChange;
    if (!redoing) {
        NoteView(&UndoState.undoView);
        RestoreView(UndoState.recordView);
    }
    UndoState.undone = 0;
    const bool text = IsTextKind(kind) && CurrentUndoTextBox();
    if (text) KeepInsertionFormatsForRedo();
    if (!TakeBack(kind)) {
        PrepareUndo(kUndoNothing);
        return;
    }
    ResetViewOrigin();
    if (text && CurrentUndoTextBox()) {
        SetInsertionFormats(UndoState.insertionChar, UndoState.insertionCharStyle, UndoState.insertionPara,
                            UndoState.insertionParaStyle);
        ShowTakenBackText();
    }
    MarkDocumentModified();
    if (kind == kUndoItemChange) {
        // The copy and the member lists were exchanged, not freed: the next
        // Undo or Redo exchanges them back.
        UndoState.recorded = redoing ? kUndoItemChange : kUndoUndone;
        UndoState.undone = redoing ? 0 : kUndoItemChange;
        return;
    }
    // The state is freed; what Redo needs of it (the item, the story, the
    // counts and the holders' text) stays.
    ItemRecord* item = UndoState.undoItem;
    const Handle story = UndoState.story;
    PrepareUndo(kUndoNothing);
    UndoState.undoItem = item;
    UndoState.story = story;
    UndoState.documentSlot = CurrentDocumentSlot;
    UndoState.recorded = kUndoUndone;
    UndoState.undone = kind;
}

void RedoLastOperation() {
    const std::int16_t kind = UndoState.undone;
    if (kind <= 0 || kind >= kUndoKindCount) return;
    UndoState.recorded = 0;
    UndoState.undone = 0;
    RestoreView(UndoState.undoView);
    const bool text = IsTextKind(kind) && CurrentUndoTextBox();
    bool done = true;
    switch (kind) {
        case kUndoCut: CutCommand(); break;
        case kUndoDeletion:
            // A Deletion takes out content: a picture that Get Picture
            // replaced under the Item tool goes again, not its box.
            if (AsPictureBox(CurrentItem) && CurrentTool != kToolContent) {
                const std::int16_t tool = CurrentTool;
                CurrentTool = kToolContent;
                DeleteCommand();
                CurrentTool = tool;
            } else {
                DeleteCommand();
            }
            break;
        case kUndoPaste: RedoPaste(); break;
        case kUndoItemChange:
            UndoState.recorded = kUndoItemChange;
            gRedoingItemChange = true;
            UndoLastOperation();
            gRedoingItemChange = false;
            break;
        case kUndoItemDeletion:
            if (UndoState.undoItem && IsItemRecordInUse(UndoState.undoItem))
                DeleteItemWithUndoRecord(UndoState.undoItem);
            break;
        case kUndoMerge: DoMergeCommand(UndoState.keptParameter); break;
        case kUndoDuplication: DuplicateSelectedItems(UndoState.undoItem, UndoState.copyCount); break;
        case kUndoTextToBox: TextToBezierBox(true); break;
        case kUndoSplitBox: DoSplitCommand(UndoState.keptParameter); break;
        default: done = RedoTextOperation(kind); break;
    }
    if (!done) {
        PrepareUndo(kUndoNothing);
        return;
    }
    if (text && CurrentUndoTextBox()) {
        SetInsertionFormats(UndoState.redoInsertionChar, UndoState.redoInsertionCharStyle,
                            UndoState.redoInsertionPara, UndoState.redoInsertionParaStyle);
        ShowTakenBackText();
    }
    if (UndoState.undoView.tool != CurrentTool && ItemChangeSubKind != kItemChangeNudge)
        SetCurrentTool(UndoState.undoView.tool, 0);
    MarkDocumentModified();
}

void RestoreUndoViewState(std::int32_t tool, Fixed viewScale, std::uint8_t thumbnails, std::uint8_t fitInWindow,
                          std::int16_t scrollH, std::int32_t scrollV) {
    ItemRecord* undoItem = UndoState.undoItem;
    if (undoItem && !IsItemRecordInUse(undoItem)) undoItem = nullptr;
    if (CurrentItem != undoItem) SelectItem(nullptr);
    if (tool != CurrentTool && ItemChangeSubKind != kItemChangeNudge) SetCurrentTool(tool, 0);
    if (CurrentDocument) {
        DocumentSettings& settings = CurrentDocument->settings;
        const bool wasThumbnails = (settings.displayFlags & kViewThumbnails) != 0;
        const bool wasFit = (settings.displayFlags & kViewFitInWindow) != 0;
        if (settings.viewScale != viewScale || wasThumbnails != (thumbnails != 0) || wasFit != (fitInWindow != 0)) {
            settings.displayFlags = static_cast<std::uint16_t>(
                (settings.displayFlags & ~(kViewThumbnails | kViewFitInWindow)) | (thumbnails ? kViewThumbnails : 0) |
                (fitInWindow ? kViewFitInWindow : 0));
            ViewZoom(viewScale, kZoomScaleOnly, nullptr);
            RefreshWholeDocumentView();
        }
        if (CurrentDocument->scrollH != scrollH || CurrentDocument->scrollV != scrollV) ViewScrollTo(scrollH, scrollV);
    }
    const std::int16_t kind = UndoState.recorded;
    if (kind != kUndoItemDeletion && kind != kUndoMerge && kind != kUndoSplitBox && undoItem &&
        CurrentItem != undoItem) {
        SelectItem(undoItem);
        SetSpreadOrigin(GetItemSpreadIndex(undoItem));
    }
}

bool CanUndoOrRedo() {
    return UndoState.recorded != 0 && UndoState.documentSlot == CurrentDocumentSlot && CurrentDocumentSlot >= 0;
}

std::string GetUndoMenuText() {
    if (!CanUndoOrRedo()) return GetIndexedString(kUndoTextList, kCantUndoEntry);
    if (UndoState.undone > 0 && UndoState.undone < kUndoKindCount)
        return GetIndexedString(kUndoTextList, static_cast<std::int16_t>(kFirstRedoEntry + UndoState.undone - 1));
    if (UndoState.recorded > 0 && UndoState.recorded < kUndoKindCount)
        return GetIndexedString(kUndoTextList, static_cast<std::int16_t>(kFirstUndoEntry + UndoState.recorded - 1));
    return GetIndexedString(kUndoTextList, kCantUndoEntry);
}

void AdjustUndoMenuEntry(std::uintptr_t menu) {
    const sys::MenuHandle bar = menu ? static_cast<sys::MenuHandle>(menu) : GetMainMenuBar();
    if (!bar) return;
    // The entry lives in the Edit menu, a pop-up of the bar.
    sys::MenuHandle owner = 0;
    int position = -1;
    if (!sys::FindMenuItem(bar, kCommandUndo, 0, &owner, &position)) return;
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoState | sys::kMenuInfoText;
    if (!sys::GetMenuItemInfo(owner, static_cast<std::uint32_t>(position), true, info)) return;
    info.text = GetUndoMenuText();
    const bool enabled = CanUndoOrRedo();
    info.state = enabled ? (info.state & ~(sys::kMenuGrayed | sys::kMenuDisabled)) : (info.state | sys::kMenuGrayed);
    sys::SetMenuItemInfo(owner, static_cast<std::uint32_t>(position), true, info);
}

void InstallUndoCommand() {
    RegisterCommandHandler(kCommandUndo, kCommandUndo, &UndoCommand, true, true);
    // A line's dash or stripe style is an item change like its width.
    GetLineStyleCommandHooks().endToolState = [](std::int16_t kind) { PrepareUndo(kind); };
    const MenuAdjustment previous = GetMenuAdjustment();
    if (previous != &AdjustEditUndo) {
        gNextMenuAdjustment = previous;
        SetMenuAdjustment(&AdjustEditUndo);
    }
}

void DropUndoStateOfDocument(std::int16_t slot) {
    if (slot < 0 || UndoState.documentSlot != slot) return;
    const std::int16_t current = CurrentDocumentSlot;
    // Dropped as its own document does it, so that nothing is left to write
    // into the records that are about to be freed.
    CurrentDocumentSlot = slot;
    FreeTextRedoData();
    TypedBefore = TypedAfter = 0;
    if (UndoState.recorded == kUndoNothing) UndoState.recorded = kUndoUndone;
    PrepareUndo(kUndoNothing);
    UndoState.undone = 0;
    UndoState.undoItem = nullptr;
    UndoState.documentSlot = -1;
    CurrentDocumentSlot = current;
}

void ResetUndoState() {
    FreeTextRedoData();
    TypedBefore = TypedAfter = 0;
    UndoState.undone = 0;
    if (UndoState.recorded == kUndoNothing) UndoState.recorded = kUndoUndone;
    const std::int16_t current = CurrentDocumentSlot;
    CurrentDocumentSlot = UndoState.documentSlot;
    PrepareUndo(kUndoNothing);
    CurrentDocumentSlot = current;
    UndoState.undoItem = nullptr;
    UndoState.documentSlot = -1;
    ItemChangeSubKind = 0;
}
