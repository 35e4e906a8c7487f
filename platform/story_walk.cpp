#include "platform/story_walk.h"

#include <cstring>

#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/tagged_data.h"

namespace {

bool StartsStory(const ItemRecord* item) {
    return item->kind == kItemTextBox && static_cast<const TextBoxRecord*>(item)->previousBox == kNoItem;
}

// The items of the view in walk order: spread after spread, each spread's
// list from its head. A box's anchored items stand before it in that list,
// nested ones before their own box, so they come first, depth first.
ItemRecord* Following(ItemRecord* item, std::int16_t* spreadIndex) {
    ItemRecord* next = item ? GetNextItem(item, false) : nullptr;
    while (!next) {
        if (++*spreadIndex > CountViewSpreads()) return nullptr;
        next = GetSpreadFirstItem(*spreadIndex, false);
    }
    return next;
}

}  // namespace

TextBoxRecord* NextStoryStartBox(ItemRecord* item) {
    if (!CurrentDocument) return nullptr;
    if (item && item->kind == kItemTextBox) {
        auto* box = static_cast<TextBoxRecord*>(item);
        for (int guard = 0; box->previousBox != kNoItem && guard < 100000; guard++) {
            auto* previous = static_cast<TextBoxRecord*>(ItemAt(box->previousBox));
            if (!previous) break;
            box = previous;
        }
        item = box;
    }
    std::int16_t spreadIndex = item ? GetItemSpreadIndex(item) : 0;
    if (item && spreadIndex <= 0) return nullptr;  // not in the current view
    for (ItemRecord* cursor = Following(item, &spreadIndex); cursor; cursor = Following(cursor, &spreadIndex))
        if (StartsStory(cursor)) return static_cast<TextBoxRecord*>(cursor);
    return nullptr;
}

ItemRecord* FindItemByTaggedData(std::int16_t kind, std::uint32_t tag, Handle data) {
    if (!CurrentDocument || kind == kTaggedPage || kind == kTaggedItemAlso || kind == kTaggedDocument) return nullptr;
    const std::int32_t wanted = GetHandleSize(data);
    std::int16_t spreadIndex = 0;
    for (ItemRecord* item = Following(nullptr, &spreadIndex); item; item = Following(item, &spreadIndex)) {
        if (kind != kTaggedItem && item->kind != kItemTextBox && item->kind != kItemPictureBox) continue;
        Handle found = GetTaggedData(TaggedItem(item), kind, tag);
        if (found == kNoHandle) continue;
        const bool match = GetHandleSize(found) >= wanted &&
                           (wanted == 0 || std::memcmp(DerefHandle(found), DerefHandle(data), wanted) == 0);
        FreeHandle(found);
        if (match) return item;
    }
    return nullptr;
}
