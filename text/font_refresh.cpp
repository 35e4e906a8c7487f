// Until lines are composed, a text box marked for recomposition only keeps
// the mark; the reflow picks the boxes up.
#include "text/font_refresh.h"

#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "text/story.h"
#include "text/text_records.h"

namespace {

std::int32_t gMarked = 0;

void Mark(TextBoxRecord* box) {
    MarkTextBoxForRecompose(box);
    ++gMarked;
}

}  // namespace

void ResetTextFontCache() {}

void InvalidateStoriesForFonts(SpreadRecord* spread, bool force) {
    if (!spread) return;
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem) continue;
        if (force) Mark(box);
    }
}

void MarkTextForRecompose(SpreadRecord* spread, std::int16_t mode) {
    if (!spread || mode != 1) return;
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
        if (TextBoxRecord* box = AsTextBox(item)) Mark(box);
}

std::int32_t TakeRecomposeMarkCount() {
    const std::int32_t marked = gMarked;
    gMarked = 0;
    return marked;
}
