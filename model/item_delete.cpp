#include "model/item_delete.h"

#include <vector>

#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/model_strings.h"
#include "model/spread.h"
#include "shell/model_services_shell.h"
#include "text/model_services_text.h"

namespace {

struct DeleteCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    std::uint8_t veto;
};

// The text boxes inside root whose chain links lead outside it.
void CollectCrossingBoxes(ItemRecord* root, ItemRecord* item, std::vector<TextBoxRecord*>& out) {
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = group->memberCount - 1; i >= 0; i--) CollectCrossingBoxes(root, GetGroupMember(group, i), out);
        return;
    }
    TextBoxRecord* box = AsTextBox(item);
    if (!box) return;
    auto outside = [&](ItemRef ref) {
        ItemRecord* other = ItemAt(ref);
        return other && other != root && !IsItemInGroup(other, root);
    };
    if (outside(box->previousBox) || outside(box->nextBox)) out.push_back(box);
}

}  // namespace

bool DeleteItem(ItemRecord* item) {
    if (!item) return true;
    if ((item->itemFlags & kItemTableFlag) && item->kind != kItemGroup && item->group != kNoItem) {
        item = ItemAt(item->group);  // a cell stands for its table
    }
    DeleteCallbackRecord record{};
    record.item = item;
    SendModuleCallback(kCallbackDeleteItemVeto, &record);
    if (record.veto != 0) return false;
    TextBoxRecord* box = AsTextBox(item);
    const bool simple = item->kind != kItemGroup && item->group == kNoItem && !(box && box->anchoredCount > 0 &&
                                                                                 box->previousBox == kNoItem &&
                                                                                 box->nextBox == kNoItem);
    if (!simple) {
        // One question for the whole deletion, asked before any link is cut,
        // so that Cancel leaves every chain as it was.
        const int entry = item->group != kNoItem && item->kind != kItemGroup ? kQuestionDeleteFromGroup
                                                                              : kQuestionDeleteLinkedBoxes;
        if (!AlertWithWarningIcon(kAlertCaution, kQuestionList, static_cast<std::int16_t>(entry))) return false;
        std::vector<TextBoxRecord*> crossing;
        CollectCrossingBoxes(item, item, crossing);
        for (TextBoxRecord* inside : crossing) {
            ItemRecord* previous = ItemAt(inside->previousBox);
            if (previous && previous != item && !IsItemInGroup(previous, item)) UnlinkTextBox(inside, 1, true);
            ItemRecord* next = ItemAt(inside->nextBox);
            if (next && next != item && !IsItemInGroup(next, item)) UnlinkTextBox(inside, 2, true);
        }
    }
    if (item == CurrentItem || IsItemInGroup(CurrentItem, item)) SetCurrentItem(nullptr);
    DisposeItem(item, true);
    return true;
}
