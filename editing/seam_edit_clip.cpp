#include "editing/seam_edit_clip.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "editing/clipboard_document.h"
#include "editing/current_tool.h"
#include "editing/system_clipboard.h"
#include "editing/text_to_box_command.h"
#include "editing/undo_state.h"
#include "model/item_caches.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/tagged_data.h"
#include "model/item_invalidation.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "shell/model_services_shell.h"
#include "shell/text_linking.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_chain.h"
#include "text/text_selection.h"
#include "text/text_selection_display.h"
#include "system/draw/draw.h"
#include "ui/pending_error.h"

namespace {

// An item anchored in text runs the text around its own shape: a custom
// runaround path goes, negative outsets become 0, and an item without a
// runaround keeps the text 1 pt away on every side.
void MakeRunaroundOfAnchoredItem(ItemRecord* item) {
    if (item->runaroundType != 0) {
        DisposeHandleAndClear(&item->runaroundPath);
        item->runaroundReference = 0;
        for (Fixed& outset : item->runaroundOutsets) outset = std::max<Fixed>(outset, 0);
        // Documents before version 10 keep one outset for all four sides.
        if (CurrentDocument && CurrentDocument->settings.documentVersion < 10)
            for (Fixed& outset : item->runaroundOutsets) outset = item->runaroundOutsets[0];
    } else {
        for (Fixed& outset : item->runaroundOutsets) outset = IntToFixed(1);
    }
    item->runaroundType = 1;
}

}  // namespace

void PasteItemsIntoText() {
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
        SetCurrentDocument(static_cast<std::int16_t>(kClipboardDocumentSlot | 0x100));
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[kItemClipboardSpread]);
        first = spread ? GetNextItem(spread, true) : nullptr;
        SetCurrentDocument(static_cast<std::int16_t>(saved | 0x100));
    }
    if (const std::int16_t refusal = CheckAnchoredPaste(first, box, false); refusal != 0 || !first) {
        AlertErrorCode(refusal != 0 ? refusal : kMessageCannotAnchor);
        PrepareUndo(kUndoNothing);
        return;
    }
    const Handle story = GetBoxStory(box);
    StoryRecord* record = DerefStory(story);
    if (!record) {
        PrepareUndo(kUndoNothing);
        return;
    }
    const std::int32_t start = record->selectionStart, end = record->selectionEnd;
    // The copy stands directly before its text box, where the composer
    // looks for the box's anchored items.
    ItemRecord* before = ItemAt(box->spread);
    for (ItemRecord* at = before ? ItemAt(before->next) : nullptr; at && at != box; at = ItemAt(at->next)) before = at;
    ItemRecord* copy = before ? TransferItemToDocument(kClipboardDocumentSlot, first, CurrentDocumentSlot, before, false, false) : nullptr;
    if (!copy) {
        PrepareUndo(kUndoNothing);
        return;
    }
    // The selection the item replaces goes to the undo holder.
    if (start < end && CopyTextToHolder(kUndoTextHolder)) {
        DisposeItem(copy, false);
        PrepareUndo(kUndoNothing);
        return;
    }
    // The highlight (or the caret) comes off before the item takes its place.
    if (start < end) InvertTextRange(story, start, end);
    else if (TextCaretShown) ToggleTextCaret(story);
    if (start < end && DeleteTextAndPlaceCaret(story, start, end, false, false)) {
        InvertTextRange(story, start, end);
        DisposeItem(copy, false);
        PrepareUndo(kUndoNothing);
        return;
    }
    std::uint16_t id = 0;
    if (InsertAnchorGroup(story, start, &id) != 0) {
        if (start < end) PasteTextFromHolder(kUndoTextHolder);
        DisposeItem(copy, false);
        PrepareUndo(kUndoNothing);
        return;
    }
    copy->anchorId = id;
    box->anchoredCount++;
    MakeRunaroundOfAnchoredItem(copy);
    InvalidateItemCaches(copy, kChangeAll);
    FinishAnchorInsertion(box, story, start);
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
    std::vector<std::uint8_t> packed;
    sys::BitmapInfo info;
    if (sys::GetBitmapInfo(bitmap, &info) && info.width > 0 && info.height > 0) {
        sys::DibDescription dib;
        dib.header.width = info.width;
        dib.header.height = info.height;
        dib.header.planes = 1;
        dib.header.bitCount = 24;
        const std::size_t rowBytes = (static_cast<std::size_t>(info.width) * 3 + 3) / 4 * 4;
        packed.assign(40 + rowBytes * static_cast<std::size_t>(info.height), 0);
        if (sys::GetDibPixels(0, bitmap, 0, static_cast<std::uint32_t>(info.height), packed.data() + 40, dib, 0) ==
            info.height) {
            sys::BitmapInfoHeader header;
            header.width = info.width;
            header.height = info.height;
            header.bitCount = 24;
            std::memcpy(packed.data(), &header, 40);
        } else {
            packed.clear();
        }
    }
    sys::DeleteDrawingObject(bitmap);
    const bool placed = PasteClipboardPicture(box, kPastedBitmapFormat, packed.empty() ? nullptr : packed.data(),
                                              packed.size(), false);
    return placed ? kSystemBitmap : 0;
}

void PastePictureFromClipboard(PictureBoxRecord* box) {
    if (!box) return;
    const std::uint32_t format = PasteClipboardPictureData(box);
    if (format == 0 || PictureRecordFormat == 0) return;
    const Handle bytes = AllocateHandle(0);
    if (bytes == kNoHandle) return;
    const std::int32_t size = ReadSystemClipboard(bytes, PictureRecordFormat);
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

void DeleteAnchoredItemFromText(ItemRecord* item) {
    ItemRecord* owner = GetAnchorOwner(item);
    TextBoxRecord* box = AsTextBox(owner);
    if (!box || owner == item) return;
    const Handle story = GetBoxStory(box);
    const std::int32_t offset = FindAnchorOffset(story, item);
    if (offset < 0) return;
    DeleteStoryRange(story, offset, offset + 1);
    InvalidateItem(box, 0, true);
}
