#include "model/item_invalidation.h"

#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/spread.h"
#include "text/model_services_text.h"

bool DeferComposition = false;

namespace {

void MarkForReflow(TextBoxRecord* box) {
    if (!box) return;
    box->recomposeState = box->previousBox != kNoItem ? kRecomposeContinuing : kRecomposeWhole;
    box->compositionFlags &= static_cast<std::uint16_t>(~1);
    box->lineCount = 0;
}

}  // namespace

void MarkTextBoxForRecompose(TextBoxRecord* box) {
    if (!box) return;
    if (TextBoxRecord* next = TextBoxAt(box->nextBox); next && GetStoryLength(next->content) > 0) MarkForReflow(next);
    if (TextBoxRecord* previous = TextBoxAt(box->previousBox); previous && GetStoryLength(previous->content) > 0) {
        MarkForReflow(previous);
    }
    MarkForReflow(box);
}

void InvalidateItem(ItemRecord* item, std::uint16_t flags, bool recompose) {
    if (!item) return;
    // No document window shows the spreads yet, so only the reflow marks
    // have an effect.
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = group->memberCount - 1; i >= 0; i--) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member || ((member->itemFlags & kItemTableFlag) && i != 0 && member->kind != kItemGroup)) continue;
            InvalidateItem(member, flags, recompose);
        }
        return;
    }
    if (recompose) MarkTextBoxForRecompose(AsTextBox(item));
}

bool InvalidateSpread(std::int16_t) { return false; }

void RecomposeAllText(bool now) {
    if (!CurrentDocument) return;
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
            MarkForReflow(AsTextBox(cursor));
        }
    }
    ReflowChangedText(0);
    if (now) MarkDocumentModified();
    else MarkDocumentChangedNoPrompt();
}
