#include "editing/seam_edit_clip.h"

#include <vector>

#include "editing/clipboard_document.h"
#include "editing/system_clipboard.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_invalidation.h"
#include "pictures/picture_box.h"
#include "shell/model_services_shell.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/story.h"
#include "ui/pending_error.h"

void PasteItemsIntoText() {
    PrepareUndo(kUndoPaste);
    ItemRecord* item = GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread);
    // A first item inside a group means the clipboard holds several.
    ItemRecord* first = nullptr;
    {
        const std::int16_t saved = CurrentDocumentSlot;
        SetCurrentDocument(static_cast<std::int16_t>(kClipboardDocumentSlot | 0x100));
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(CurrentDocument->spreadList)[kItemClipboardSpread]);
        first = spread ? GetNextItem(spread, true) : nullptr;
        SetCurrentDocument(static_cast<std::int16_t>(saved | 0x100));
    }
    (void)item;
    if (const std::int16_t refusal = CheckAnchoredPaste(first, CurrentTextBox, false); refusal != 0 || !first) {
        AlertErrorCode(refusal != 0 ? refusal : kMessageCannotAnchor);
        PrepareUndo(kUndoNothing);
    }
}

void PastePictureFromClipboard(PictureBoxRecord* box) {
    if (!box || PictureRecordFormat == 0) return;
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
        SetPictureField(box, kAngle, record.angle);
        SetPictureField(box, kSkew, record.skew);
        SetPictureField(box, kOffsetH, record.offsetAcross);
        SetPictureField(box, kOffsetV, record.offsetDown);
        SetPictureField(box, kScaleH, record.scaleAcross);
        SetPictureField(box, kScaleV, record.scaleDown);
        SetPictureField(box, kShade, record.shade);
        box->pictureFlags = static_cast<std::uint16_t>((box->pictureFlags & ~0x1FFF) | (record.pictureFlags & 0x1FFF));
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
