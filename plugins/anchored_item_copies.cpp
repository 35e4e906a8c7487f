#include "plugins/anchored_item_copies.h"

#include "model/item_list.h"
#include "model/item_operations.h"
#include "text/anchored_items.h"
#include "text/story.h"

// The caller (the copy record services) hands over the item it made from
// the module's copy.
ItemRecord* CreateAnchoredItemFromCopy(ItemRecord* made, TextBoxRecord* box, std::int32_t offset) {
    if (!box) box = CurrentTextBox;
    if (!made || !box || box->anchorId != 0 || !DerefStory(GetBoxStory(box))) return nullptr;
    if (made->kind == kItemGroup || made->anchorId != 0) return nullptr;
    if (const TextBoxRecord* text = AsTextBox(made); text && text->anchoredCount > 0) return nullptr;
    const std::int32_t length = DerefStory(GetBoxStory(box))->length;
    if (offset < 0 || offset > length) return nullptr;
    // On the box's spread, directly before the box.
    ItemRecord* before = ItemAt(box->spread);
    for (ItemRecord* at = before ? ItemAt(before->next) : nullptr; at && at != box; at = ItemAt(at->next))
        if (at != made) before = at;
    if (!before) return nullptr;
    RelinkItemAfter(made, before);
    if (AnchorItemInText(box, made, offset, false) != 0) {
        UnlinkItem(made);  // the text is as it was; the item is the caller's again
        return nullptr;
    }
    return made;
}
