#include "text/story_walk.h"

#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/tagged_data.h"
#include "model/text_records.h"
#include "text/special_text.h"
#include "text/story.h"

namespace {

bool StartsStory(const ItemRecord* item) {
    return item->kind == kItemTextBox && static_cast<const TextBoxRecord*>(item)->previousBox == kNoItem;
}

// The items of the view in stacking order: spread after spread, each
// spread's list from its head.
ItemRecord* Following(ItemRecord* item, std::int16_t* spreadIndex) {
    ItemRecord* next = item ? GetNextItem(item, false) : nullptr;
    while (!next) {
        if (++*spreadIndex > CountViewSpreads()) return nullptr;
        next = GetSpreadFirstItem(*spreadIndex, false);
    }
    return next;
}

constexpr int kDeepestAnchoring = 32;  // a damaged document cannot loop

// The story boxes of one story in walk order: the text boxes anchored in it,
// in the order of their anchors in the text (a box that holds anchored items
// after the boxes anchored in its own story), then the box itself.
// Anchored items that are no text boxes stand in the order too, as places to
// resume from, and are never answered.
void AppendStoryBoxes(TextBoxRecord* box, std::vector<ItemRecord*>* order, int depth) {
    Handle story = GetBoxStory(box);
    const StoryRecord* record = story != kNoHandle ? DerefStory(story) : nullptr;
    if (record && depth < kDeepestAnchoring) {
        const std::int32_t length = record->length;
        std::uint32_t word = 0;
        for (std::int32_t at = 0; at < length; at += 3) {  // an anchor is its character and two of id
            if (!FindSpecialRun(story, &at, 1, kSpecialAnchor, &word, length) || at < 0) break;
            ItemRecord* anchored = FindStoryAnchoredItem(story, at);
            if (!anchored || anchored == box) continue;
            if (anchored->kind == kItemTextBox && static_cast<TextBoxRecord*>(anchored)->anchoredCount > 0)
                AppendStoryBoxes(static_cast<TextBoxRecord*>(anchored), order, depth + 1);
            else order->push_back(anchored);
        }
    }
    order->push_back(box);
}

}  // namespace

TextBoxRecord* NextStoryStartBox(ItemRecord* item) {
    if (!CurrentDocument) return nullptr;
    // The walk resumes at the box of the outermost story that holds the item
    // and, for a chain, at the chain's first box.
    ItemRecord* top = item;
    for (int depth = 0; top && top->anchorId != 0 && depth < kDeepestAnchoring; depth++) {
        ItemRecord* owner = FindAnchorOwnerBox(top);
        if (!owner || owner == top) break;
        top = owner;
    }
    auto toChainStart = [](ItemRecord* found) {
        if (!found || found->kind != kItemTextBox) return found;
        auto* box = static_cast<TextBoxRecord*>(found);
        for (int guard = 0; box->previousBox != kNoItem && guard < 100000; guard++) {
            auto* previous = static_cast<TextBoxRecord*>(ItemAt(box->previousBox));
            if (!previous) break;
            box = previous;
        }
        return static_cast<ItemRecord*>(box);
    };
    top = toChainStart(top);
    if (item == top || item == nullptr || item->anchorId == 0) item = top;
    std::int16_t spreadIndex = top ? GetItemSpreadIndex(top) : 0;
    if (top && spreadIndex <= 0) return nullptr;  // not in the current view
    bool passed = item == nullptr;
    std::vector<ItemRecord*> boxes;
    for (ItemRecord* cursor = top ? top : Following(nullptr, &spreadIndex); cursor;
         cursor = Following(cursor, &spreadIndex)) {
        // Anchored boxes are reached through the stories that hold them.
        if (cursor->anchorId != 0 || !StartsStory(cursor)) {
            if (cursor == top) passed = true;
            continue;
        }
        boxes.clear();
        AppendStoryBoxes(static_cast<TextBoxRecord*>(cursor), &boxes, 0);
        for (ItemRecord* box : boxes) {
            if (passed && box->kind == kItemTextBox) return static_cast<TextBoxRecord*>(box);
            if (box == item) passed = true;
        }
        passed = true;  // an item its story no longer anchors resumes after that story
    }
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
