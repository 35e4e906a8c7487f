#include "editing/edit_commands.h"
#include "system/window/messages.h"
#include "ui/field_edit_commands.h"

#include <cstring>
#include <utility>
#include <vector>

#include "editing/clipboard_document.h"
#include "editing/item_redraw.h"
#include "editing/item_undo.h"
#include "editing/selection_marks.h"
#include "editing/system_clipboard.h"
#include "editing/text_undo.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/get_picture.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "shell/clipboard_window.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"
#include <algorithm>
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "editing/current_tool.h"
#include "editing/text_to_box_command.h"
#include "model/item_transfer.h"
#include "model/tagged_data.h"
#include "shell/text_linking.h"
#include "system/draw/draw.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "text/text_keys.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"

namespace {

TextBoxRecord* ContentTextBox() {
    ItemRecord* item = CurrentItem;
    return IsContentAddressed(item) ? AsTextBox(item) : nullptr;
}
PictureBoxRecord* ContentPictureBox() {
    ItemRecord* item = CurrentItem;
    return IsContentAddressed(item) ? AsPictureBox(item) : nullptr;
}
ModuleItemRecord* ContentModuleItem() {
    ItemRecord* item = CurrentItem;
    return IsContentAddressed(item) ? AsModuleItem(item) : nullptr;
}

// The module item's content goes into the undo state, where Undo finds it;
// the item lets go of its purged copy.
void KeepModuleContentForUndo(ModuleItemRecord* item) {
    if (UndoState.contentSlots[0] != kNoHandle && UndoState.contentSlots[0] != item->content)
        DisposeHandleAndClear(&UndoState.contentSlots[0]);
    UndoState.contentSlots[0] = item->content;
    item->content = kNoHandle;
    ReleaseModuleContent(item);
}

// The picture's runaround came from the picture itself.
bool HasPictureRunaround(const PictureBoxRecord* box) {
    return box->runaroundType > 1 && box->runaroundType != 7 && box->runaroundPath != kNoHandle &&
           (box->runaroundFlags & 1) != 0;
}

// A picture's runaround kept when the picture goes: its settings, and its
// path moved out of the picture's space into the box's, where the box keeps
// it as a path of its own once the picture has gone.
struct KeptRunaround {
    std::uint8_t type;
    std::uint8_t bytes[3];
    std::uint32_t word;
    Fixed outsets[4];
    std::uint32_t word2;
    std::uint32_t longWord;
    Handle path;
    std::uint16_t flags;
    std::uint16_t moduleIndex;
};

KeptRunaround TakeRunaroundIntoBoxSpace(PictureBoxRecord* box) {
    KeptRunaround kept{box->runaroundType, {box->runaroundBytes[0], box->runaroundBytes[1], box->runaroundBytes[2]},
                       box->runaroundWord, {box->runaroundOutsets[0], box->runaroundOutsets[1], box->runaroundOutsets[2],
                                            box->runaroundOutsets[3]},
                       box->runaroundWord2, box->runaroundLong, box->runaroundPath, box->runaroundFlags,
                       box->runaroundModuleIndex};
    // Picture space to the page, the page to the box, then from the corner
    // of the box's content area: where a box without a picture places a
    // path of its own.
    TransformRecord toBox;
    SetIdentityTransform(&toBox);
    if (const TransformRecord* picture = GetPictureTransform(box)) ConcatTransforms(picture, &toBox, &toBox);
    if (const TransformRecord* inverse = GetItemInverseTransform(box)) ConcatTransforms(&toBox, inverse, &toBox);
    FixedRect content;
    GetBoxContentRect(box, &content, false);
    TransformRecord corner;
    MakeTranslateTransform(-content.left, -content.top, &corner);
    ConcatTransforms(&toBox, &corner, &toBox);
    TransformPath(kept.path, &toBox);
    // Out of the box while the picture goes, so that its removal leaves the path alone.
    box->runaroundType = 1;
    box->runaroundPath = kNoHandle;
    box->runaroundReference = 0;
    return kept;
}

void PutRunaroundBack(PictureBoxRecord* box, const KeptRunaround& kept) {
    box->runaroundType = kept.type;
    std::memcpy(box->runaroundBytes, kept.bytes, sizeof kept.bytes);
    box->runaroundWord = kept.word;
    std::memcpy(box->runaroundOutsets, kept.outsets, sizeof kept.outsets);
    box->runaroundWord2 = kept.word2;
    box->runaroundLong = kept.longWord;
    box->runaroundPath = kept.path;
    box->runaroundFlags = kept.flags;
    box->runaroundModuleIndex = kept.moduleIndex;
    InvalidateItemCaches(box, kChangeAll);
}

std::vector<std::uint8_t> HandleBytes(Handle handle) {
    const std::int32_t size = handle != kNoHandle ? GetHandleSize(handle) : 0;
    if (size <= 0) return {};
    const auto* bytes = DerefHandleAs<std::uint8_t>(handle);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

void RefreshClipboardWindow() {
    if (const sys::WindowHandle shown = GetClipboardWindow(); shown != 0) {
        sys::InvalidateWindowRect(shown, nullptr, true);
        sys::UpdateWindow(shown);
    }
}

// --- The dispatcher's side -------------------------------------------------------

// The open documents, the clipboard document among them.
int CountOpenDocuments() {
    int open = 0;
    for (std::int16_t slot = 0; slot <= kClipboardDocumentSlot; ++slot) open += IsDocumentSlotInUse(slot);
    return open;
}

void EditCommand(std::uint16_t command, CommandOutcome*) {
    // Cut, Copy and Delete need a document besides the clipboard document.
    const bool documents = CountOpenDocuments() > 1;
    switch (command) {
        case kCommandCut:
            if (!documents) return;
            CutCommand();
            MarkDocumentModified();
            RefreshClipboardWindow();
            break;
        case kCommandCopy:
            if (!documents) return;
            PrepareUndo(kUndoNothing);
            if (CurrentTool == kToolContent) {
                CopyContentToClipboard();
            } else {
                SetCursorById(-1);
                StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread);
            }
            RefreshClipboardWindow();
            break;
        case kCommandPaste:
            DropStaleClipboardState();
            if (GetClipboardKind() == kClipboardItems) {
                SetCursorById(-1);
                if (CurrentTool == kToolContent && AsTextBox(CurrentItem)) PasteAnchoredItem(kClipboardDocumentSlot, kItemClipboardSpread);
                else PasteItemsFromSpread(kClipboardDocumentSlot, kItemClipboardSpread, nullptr);
            } else {
                PasteContentFromClipboard();
            }
            if (CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot) MarkDocumentModified();
            break;
        case kCommandDelete:
            if (!documents) return;
            DeleteCommand();
            break;
        case kCommandCopyItems:
            if (!documents || !CurrentItem) return;
            PrepareUndo(kUndoNothing);
            SetCursorById(-1);
            StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread);
            RefreshClipboardWindow();
            break;
        case kCommandCutItems: {
            if (!documents || !CurrentItem) return;
            const std::int16_t tool = CurrentTool;
            CurrentTool = kToolItem;
            CutCommand();
            CurrentTool = tool;
            MarkDocumentModified();
            RefreshClipboardWindow();
            break;
        }
        default: break;
    }
}

MenuAdjustment gNextAdjustment = nullptr;

// Before a menu opens: content another program put on the clipboard
// replaces the program's own.
void AdjustEditMenu(std::int16_t mode) {
    // Adjustments installed again may chain back to this one.
    static bool adjusting = false;
    if (adjusting) return;
    adjusting = true;
    DropStaleClipboardState();
    if (gNextAdjustment) gNextAdjustment(mode);
    adjusting = false;
}

}  // namespace

bool IsContentAddressed(const ItemRecord* item) {
    if (!item || CurrentTool != kToolContent) return false;
    return item->kind == kItemTextBox || !ShapeInMask(item->shape, kLineShapeMask);
}

namespace {

// Draws (1) or removes (0) the current item's marks in its document's window.
void ShowSelectionMarks(std::int16_t show) {
    if (!CurrentItem) return;
    GraphicsPort* kept = CurrentPort();
    ViewStateRecord view;
    SaveViewState(&view);
    if (UseCurrentDocumentPort()) {
        SetSpreadOrigin(GetItemSpreadIndex(CurrentItem));
        DrawSelectionMarks(nullptr, show);
    }
    RestoreViewState(view);
    SetCurrentPort(kept);
}

// The handles stand out beyond the item, past what its deletion repaints:
// they go first, and come back when the deletion is refused.
void DeleteSelectedItems(ItemRecord* item) {
    // A path being edited loses its selected points instead, with marks of its own.
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemBusy)) {
        DeleteItemWithUndoRecord(item);
        return;
    }
    ShowSelectionMarks(0);
    if (!DeleteItemWithUndoRecord(item) && CurrentItem == item && IsItemRecordInUse(item)) ShowSelectionMarks(1);
}

// The text that follows a cut is composed and drawn at once, as after a
// paste: left to the next paint it would show the old lines.
void CutTextAndReflow(TextBoxRecord* box, std::int16_t holder) {
    const Handle story = GetBoxStory(box);
    SetTextCaretShown(false);
    if (CutTextToHolder(0, holder))
        PrepareUndo(kUndoNothing);
    else
        ReflowAndRedrawText(story);
}

}  // namespace

void CutCommand() {
    if (TextBoxRecord* box = ContentTextBox()) {
        PrepareUndo(kUndoCut);
        SaveSpacesAfterSelection(true);
        CutTextAndReflow(box, kClipboardTextHolder);
        return;
    }
    if (PictureBoxRecord* box = ContentPictureBox()) {
        const std::uint8_t runaround = box->runaroundType;
        CopyPictureToSystemClipboard(box);
        // Recorded first: the undo state's copy of the box shares its
        // object, so Undo puts the object back with the picture.
        PrepareUndo(kUndoCut);
        // The object goes onto the object clipboard, and out of the box.
        if (OleRecordOf(box)) {
            CopyOleObjectToClipboard(box, nullptr, 0);
            DisposeOleObject(box);
        }
        ClearPictureFromBox(box);
        if (runaround > 1) InvalidateItemAndWrap(box, nullptr, false);
        ClipboardKind = kClipboardNothing;
        return;
    }
    if (ModuleItemRecord* item = ContentModuleItem()) {
        // Recorded first: the content then belongs to the undo state, which
        // keeps it for Undo instead of freeing it with the item.
        PrepareUndo(kUndoCut);
        KeepModuleContentForUndo(item);
        return;
    }
    ItemRecord* item = CurrentItem;
    if (!item) return;
    if (StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread)) DeleteSelectedItems(item);
}

std::int32_t CopyContentToClipboard() {
    // Items and content are never on the clipboard together.
    {
        const std::int16_t saved = CurrentDocumentSlot;
        if (ItemRecord* held = GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread)) {
            SetCurrentDocument(static_cast<std::int16_t>(kClipboardDocumentSlot | 0x100));
            if (GroupRecord* group = AsGroup(held)) {
                while (group->memberCount > 0) {
                    ItemRecord* member = GetGroupMember(group, static_cast<std::int16_t>(group->memberCount - 1));
                    RemoveItemFromGroup(member, false);
                    DisposeItem(member, false);
                }
            }
            DisposeItem(held, false);
            SetCurrentDocument(static_cast<std::int16_t>(saved | 0x100));
        }
        if (ClipboardKind == kClipboardItems) ClipboardKind = kClipboardNothing;
    }
    // That undo would put back text from the holder this Copy replaces.
    if (UndoState.recorded == kUndoCut) PrepareUndo(kUndoNothing);
    if (ContentTextBox()) {
        SaveSpacesAfterSelection(false);
        CopyTextToHolder(kClipboardTextHolder);
    } else if (PictureBoxRecord* box = ContentPictureBox()) {
        CopyPictureToSystemClipboard(box);
        if (OleRecordOf(box) && box->content != kNoHandle)
            CopyOleObjectToClipboard(box, DerefHandle(box->content), static_cast<std::size_t>(GetHandleSize(box->content)));
        else if (OleRecordOf(box))
            CopyOleObjectToClipboard(box, nullptr, 0);
    }
    return 1;
}

void PasteContentFromClipboard(Handle toFree) {
    PrepareUndo(kUndoPaste);
    if (TextBoxRecord* box = ContentTextBox()) {
        // The pasted text is composed and drawn at once, with the pages its
        // chain needs added now: left to the next paint it would show the
        // old lines and add pages while the window is drawn.
        const Handle story = GetBoxStory(box);
        SetTextCaretShown(false);
        if (!PasteTextFromHolder(kClipboardTextHolder)) ReflowAndRedrawText(story);
    } else if (PictureBoxRecord* box = ContentPictureBox()) {
        // The marks stand out beyond the box, past what the paste repaints:
        // they go first, the window is painted at once without them (the
        // paint would clip them to the box), and they are drawn whole on top,
        // as after an item paste.
        const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
        if (window) ShowSelectionMarks(0);
        PastePictureFromClipboard(box);
        ResetViewOrigin();
        MarkDocumentModified();
        if (toFree != kNoHandle) FreeHandle(toFree);
        if (window) {
            const bool marks = SelectionMarksOnPaint;
            SelectionMarksOnPaint = false;
            sys::UpdateWindow(window);
            SelectionMarksOnPaint = marks;
            ShowSelectionMarks(1);
        }
    }
}

std::int16_t DeleteCommand() {
    if (TextBoxRecord* box = ContentTextBox()) {
        PrepareUndo(kUndoDeletion);
        SaveSpacesAfterSelection(false);
        CutTextAndReflow(box, kUndoTextHolder);
        return 0;
    }
    if (PictureBoxRecord* box = ContentPictureBox()) {
        std::int16_t answer = 1;  // Yes: the runaround goes with the picture
        if (HasPictureRunaround(box)) {
            SetAlertTextsFromList(kDeleteRunaroundText, 0, 0, 0);
            answer = AlertWithWarningIcon(kAlertDeleteRunaround, nullptr);
            if (answer == 2) return kMessageUserCancelled;
        }
        PrepareUndo(kUndoDeletion);
        const std::uint8_t runaround = box->runaroundType;
        const bool keep = answer == kAlertButtonNo;
        KeptRunaround kept{};
        if (keep) kept = TakeRunaroundIntoBoxSpace(box);
        // A cleared box's object goes with its picture.
        DisposeOleObject(box);
        ClearPictureFromBox(box);
        if (keep) {
            PutRunaroundBack(box, kept);
        } else if (runaround > 1 &&
                   !(ItemFileVersion() < 10 && box->runaroundType == 5 && (box->runaroundFlags & 1) != 0)) {
            InvalidateItemAndWrap(box, nullptr, false);
        }
        return 0;
    }
    if (ModuleItemRecord* item = ContentModuleItem()) {
        PrepareUndo(kUndoDeletion);
        KeepModuleContentForUndo(item);
        return 0;
    }
    if (ItemRecord* item = CurrentItem) DeleteSelectedItems(item);
    return 0;
}

void DeleteItemForUndo(ItemRecord* item) {
    if (!item) return;
    if (item->anchorId == 0) {
        InvalidateItem(item, 0, false);
        if (item != CurrentItem) SetCurrentItem(item);
        PrepareUndo(kUndoItemDeletion);
        // The content stays with the undo state rather than going with the
        // item: a lone text box's story with the item copy (the box gets a
        // new one to take with it), a picture or a module item's content in
        // the content slots.
        if (ItemRecord* copy = DerefHandleAs<ItemRecord>(UndoState.itemCopy)) {
            TextBoxRecord* box = AsTextBox(item);
            if (box && box->nextBox == kNoItem && box->previousBox == kNoItem && copy->content == box->content)
                box->content = NewStory(CurrentDocumentSlot);
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                UndoState.contentSlots[0] = std::exchange(picture->content, kNoHandle);
                UndoState.contentSlots[1] = std::exchange(picture->pictureRecord, kNoHandle);
                UndoState.contentSlots[2] = std::exchange(picture->contentTaggedData, kNoHandle);
            }
            if (ModuleItemRecord* module = AsModuleItem(item)) KeepModuleContentForUndo(module);
        }
        SetCurrentItem(nullptr);
        DisposeItem(item, true);
        return;
    }
    DeleteAnchoredItemFromText(item);
    ReflowChangedText(0);
}

void CopyPictureToSystemClipboard(PictureBoxRecord* box) {
    if (!box) return;
    EmptySystemClipboard();
    LoadPictureData(box, 0);
    const Handle data = box->content;
    if (box->embeddedObject == 0 && data != kNoHandle && GetHandleSize(data) > 0)
        WriteSystemClipboard(GetHandleSize(data), kFormatPict, DerefHandle(data));
    using namespace picture_fields;
    PictureClipboardRecord record;
    record.pictureType = box->pictureContentType;
    record.colorId = static_cast<std::int16_t>(GetPictureColor(box));
    record.shade = GetPictureField(box, kShade);
    record.angle = GetPictureField(box, kAngle);
    record.skew = GetPictureField(box, kSkew);
    record.offsetAcross = GetPictureField(box, kOffsetH);
    record.offsetDown = GetPictureField(box, kOffsetV);
    record.scaleAcross = GetPictureField(box, kScaleH);
    record.scaleDown = GetPictureField(box, kScaleV);
    record.furtherScale[0] = GetPictureField(box, kResolutionH);
    record.furtherScale[1] = GetPictureField(box, kResolutionV);
    record.contrastKind = box->pictureSettings[kContrastKind];
    record.contrastModel = box->pictureSettings[kContrastModel];
    record.settingBytes[0] = box->pictureSettings[kHalftoneFlags];
    record.settingBytes[1] = box->pictureSettings[kHalftoneFunction];
    record.settingLongs[0] = static_cast<std::uint32_t>(GetPictureField(box, kScreenAngle));
    record.settingLongs[1] = static_cast<std::uint32_t>(GetPictureField(box, kScreenFrequency));
    record.secondType = box->pictureStorageKind;
    // How the picture's own data is to be read (direct colour, careful
    // run-lengths) goes with it: the pasted data is made afresh.
    if (data != kNoHandle && GetHandleSize(data) >= static_cast<std::int32_t>(sizeof(ConvertedPictureHeader)))
        record.dataField = DerefHandleAs<const ConvertedPictureHeader>(data)->flags;
    record.pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & 0x1FFF) | ((box->runaroundBytes[1] & 1) << 13));
    record.sections[0] = HandleBytes(box->pictureRecord);
    record.sections[1] = MakePictureColorSection(CurrentDocument ? CurrentDocument->colorList : kNoHandle,
                                                 GetPictureColor(box));
    record.sections[2] = HandleBytes(box->contentTaggedData);
    record.sections[3] = MakeClippingPart(box);
    if (record.contrastKind == 3 && data != kNoHandle) {
        const std::size_t maps = record.pictureType < 3 ? 256 : record.contrastModel == 3 ? 1024 : 768;
        const std::vector<std::uint8_t> bytes = HandleBytes(data);
        if (bytes.size() >= maps) record.sections[4].assign(bytes.end() - static_cast<std::ptrdiff_t>(maps), bytes.end());
    }
    const std::vector<std::uint8_t> bytes = WritePictureRecord(record);
    if (PictureRecordFormat != 0)
        WriteSystemClipboard(static_cast<std::int32_t>(bytes.size()), PictureRecordFormat, bytes.data());
    ClipboardKind = kClipboardNothing;
}

void InstallEditCommands() {
    // Once: the menu adjustments are chained, and a second link would loop.
    static bool installed = false;
    if (installed) return;
    installed = true;
    RegisterCommandHandler(kCommandCut, kCommandPaste, &EditCommand, true, true);
    RegisterCommandHandler(kCommandDelete, kCommandDelete, &EditCommand, true, true);
    // The keyboard copy and cut of items fill the clipboard: the menus are
    // adjusted at once, or Paste would stay greyed, and its key refused,
    // until a menu next opened.
    RegisterCommandHandler(kCommandCopyItems, kCommandCutItems, &EditCommand, true, true);
    gNextAdjustment = GetMenuAdjustment();
    SetMenuAdjustment(&AdjustEditMenu);
}

void PasteAnchoredItem(std::int16_t sourceDocument, std::int16_t spreadIndex) {
    TextBoxRecord* box = CurrentTextBox ? CurrentTextBox : AsTextBox(CurrentItem);
    if (!box) return;
    if (CurrentDocument && CurrentDocument->masterView && IsMasterAutomaticBox(box)) {
        AlertErrorCode(kMessageAutomaticMasterBox);
        return;
    }
    CurrentTextBox = box;
    PrepareUndo(kUndoPaste);
    // A first item inside a group means the clipboard holds several.
    ItemRecord* first = nullptr;
    {
        const std::int16_t saved = CurrentDocumentSlot;
        SetCurrentDocument(static_cast<std::int16_t>(sourceDocument | 0x100));
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[spreadIndex]);
        first = spread ? GetNextItem(spread, true) : nullptr;
        SetCurrentDocument(static_cast<std::int16_t>(saved | 0x100));
    }
    if (const std::int16_t refusal = CheckAnchoredPaste(first, box, false); refusal != 0 || !first) {
        AlertErrorCode(refusal != 0 ? refusal : kMessageCannotAnchor);
        PrepareUndo(kUndoNothing);
        return;
    }
    if (!DerefStory(GetBoxStory(box))) {
        PrepareUndo(kUndoNothing);
        return;
    }
    // The copy stands directly before its text box, where the composer
    // looks for the box's anchored items.
    ItemRecord* before = ItemAt(box->spread);
    for (ItemRecord* at = before ? ItemAt(before->next) : nullptr; at && at != box; at = ItemAt(at->next)) before = at;
    ItemRecord* copy = before ? TransferItemToDocument(sourceDocument, first, CurrentDocumentSlot, before, true, false) : nullptr;
    if (!copy) {
        PrepareUndo(kUndoNothing);
        return;
    }
    if (AnchorItemInText(box, copy, -1, true) != 0) {
        DisposeItem(copy, false);
        PrepareUndo(kUndoNothing);
    }
}

// The picture another program (or this one) put on the clipboard, as a
// metafile picture or a packed bitmap, placed into the box. False when the
// clipboard holds neither or its data gives no picture (then said so);
// otherwise the format it came from.
std::uint32_t PasteClipboardPictureData(PictureBoxRecord* box) {
    for (const std::uint32_t format : {std::uint32_t(kSystemMetafilePicture), std::uint32_t(kSystemDib)}) {
        if (ReadSystemClipboard(kNoHandle, format) != 0) continue;
        const Handle bytes = AllocateHandle(0);
        if (bytes == kNoHandle) return 0;
        const std::int32_t size = ReadSystemClipboard(bytes, format);
        const bool placed = PasteClipboardPicture(box, format, DerefHandleAs<const std::uint8_t>(bytes),
                                                  size > 0 ? static_cast<std::size_t>(size) : 0, false);
        FreeHandle(bytes);
        return placed ? format : 0;
    }
    // A bitmap object: its pixels as a packed 24-bit bitmap.
    const Handle object = AllocateHandle(0);
    if (object == kNoHandle) return 0;
    sys::DrawObject bitmap = 0;
    if (ReadSystemClipboard(object, kSystemBitmap) == 1) std::memcpy(&bitmap, DerefHandle(object), sizeof bitmap);
    FreeHandle(object);
    if (bitmap == 0) return 0;
    const std::vector<std::uint8_t> packed = PackedDibOfBitmap(bitmap);
    sys::DeleteDrawingObject(bitmap);
    const bool placed = PasteClipboardPicture(box, kPastedBitmapFormat, packed.empty() ? nullptr : packed.data(),
                                              packed.size(), false);
    return placed ? kSystemBitmap : 0;
}

// Not built: the picture paste of the picture import, which takes over from here.
void PastePictureFromClipboard(PictureBoxRecord* box) {
    if (!box) return;
    // An object that can be embedded wins over the pictures beside it.
    if (PasteOleObjectIntoPictureBox(box)) return;
    const std::uint32_t format = PasteClipboardPictureData(box);
    if (format == 0 || PictureRecordFormat == 0) return;
    const Handle bytes = AllocateHandle(0);
    if (bytes == kNoHandle) return;
    std::int32_t size = ReadSystemClipboard(bytes, PictureRecordFormat);
    if (size <= 0) {
        // A copy whose picture data went only with its object on the
        // object clipboard.
        if (sys::GlobalHandle held = GetOleClipboardData(PictureRecordFormat)) {
            const std::size_t length = sys::GlobalSize(held);
            if (length > 0 && length < 0x7FFFFFFF && ResizeHandle(bytes, static_cast<std::int32_t>(length))) {
                std::memcpy(DerefHandle(bytes), sys::GlobalLock(held), length);
                sys::GlobalUnlock(held);
                size = static_cast<std::int32_t>(length);
            }
            sys::GlobalFree(held);
        }
    }
    PictureClipboardRecord record;
    // The clipboard block carries one spare byte after the record, as every
    // block the program writes under a format of its own does.
    const auto* data = DerefHandleAs<std::uint8_t>(bytes);
    const bool read = size > 0 && (ReadPictureRecord(data, static_cast<std::size_t>(size), &record) ||
                                   ReadPictureRecord(data, static_cast<std::size_t>(size) - 1, &record));
    if (read) {
        using namespace picture_fields;
        // A runaround path the new picture took into its coordinates follows
        // the placement the record gives it.
        const bool carried = RunaroundFollowsNewPicture(box) && MapRunaroundPath(box, false);
        SetPictureField(box, kAngle, record.angle);
        SetPictureField(box, kSkew, record.skew);
        SetPictureField(box, kOffsetH, record.offsetAcross);
        SetPictureField(box, kOffsetV, record.offsetDown);
        // A metafile's factors follow the units the clipboard gave it: its
        // scales keep the copied picture's size.
        Fixed scaleH = record.scaleAcross, scaleV = record.scaleDown;
        if (format == kSystemMetafilePicture && record.furtherScale[0] != 0 && record.furtherScale[1] != 0) {
            scaleH = FixedDivide(FixedMultiply(scaleH, record.furtherScale[0]), GetPictureResolutionFactor(box, false));
            scaleV = FixedDivide(FixedMultiply(scaleV, record.furtherScale[1]), GetPictureResolutionFactor(box, true));
        }
        SetPictureField(box, kScaleH, scaleH);
        SetPictureField(box, kScaleV, scaleV);
        SetPictureField(box, kShade, record.shade);
        // The record's colour stands when no colour part replaces it (the
        // colours every document has travel so), as long as this document
        // has that colour.
        const Handle colours = GetCurrentColorList();
        const bool ownColour = record.sections[1].empty() && record.colorId >= 0 && colours != kNoHandle &&
                               IsColorInList(colours, static_cast<ColorId>(record.colorId));
        SetPictureColor(box, ownColour ? static_cast<std::uint16_t>(record.colorId)
                                       : ImportPastedPictureColor(record.sections[1]));
        box->pictureContentType = record.pictureType;
        box->pictureSettings[kContrastKind] = record.contrastKind;
        box->pictureSettings[kContrastModel] = record.contrastModel;
        box->pictureSettings[kHalftoneFlags] = record.settingBytes[0];
        box->pictureSettings[kHalftoneFunction] = record.settingBytes[1];
        SetPictureField(box, kScreenAngle, static_cast<Fixed>(record.settingLongs[0]));
        SetPictureField(box, kScreenFrequency, static_cast<Fixed>(record.settingLongs[1]));
        box->pictureStorageKind = record.secondType;
        if (box->content != kNoHandle &&
            GetHandleSize(box->content) >= static_cast<std::int32_t>(sizeof(ConvertedPictureHeader)))
            DerefHandleAs<ConvertedPictureHeader>(box->content)->flags = record.dataField;
        box->pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & ~0x1FFF) | (record.pictureFlags & 0x1FFF));
        // The record's bit 13 is the item's own flag that the copy put there.
        box->runaroundBytes[1] = static_cast<std::uint8_t>((box->runaroundBytes[1] & ~1) | ((record.pictureFlags >> 13) & 1));
        // The copied picture's file link comes with it.
        if (!record.sections[0].empty()) {
            Handle link = kNoHandle;
            if (CopyBytesToNewHandle(record.sections[0].data(), &link,
                                     static_cast<std::int32_t>(record.sections[0].size())) == 0) {
                DisposeHandleAndClear(&box->pictureRecord);
                box->pictureRecord = link;
            }
        }
        // So do the tagged data of its content, when they are well formed.
        const std::vector<std::uint8_t>& tags = record.sections[2];
        if (!tags.empty() && IsTaggedDataListWellFormed(tags.data(), static_cast<std::int32_t>(tags.size()))) {
            Handle list = kNoHandle;
            if (CopyBytesToNewHandle(tags.data(), &list, static_cast<std::int32_t>(tags.size())) == 0) {
                DisposeHandleAndClear(&box->contentTaggedData);
                box->contentTaggedData = list;
            }
        }
        // The copied picture's clipping path comes with it.
        const std::vector<std::uint8_t>& clipping = record.sections[3];
        if (!clipping.empty()) RestoreClippingPart(box, clipping.data(), clipping.size());
        box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
        if (carried) MapRunaroundPath(box, true);
        // A custom contrast goes with its table, appended behind the
        // picture; without the table there is no custom contrast.
        if (box->pictureSettings[kContrastKind] == 3) {
            const std::vector<std::uint8_t>& table = record.sections[4];
            const std::int32_t at = GetHandleSize(box->content);
            if (!table.empty() && at > 0 && ResizeHandle(box->content, at + static_cast<std::int32_t>(table.size()))) {
                std::memcpy(DerefHandleAs<std::uint8_t>(box->content) + at, table.data(), table.size());
                auto* head = DerefHandleAs<ConvertedPictureHeader>(box->content);
                head->appendedOffset = static_cast<std::uint32_t>(at);
                head->totalSize = static_cast<std::uint32_t>(at + static_cast<std::int32_t>(table.size()));
            } else {
                box->pictureSettings[kContrastKind] = 0;
            }
        }
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        InvalidatePictureCaches(box, 0x1FF);
        InvalidateItem(box, 0, false);
    }
    FreeHandle(bytes);
}
