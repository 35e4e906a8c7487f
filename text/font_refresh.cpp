// Fonts changed: what was measured with the old ones is composed again.
#include "text/font_refresh.h"

#include "model/item_list.h"
#include "model/text_records.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/story.h"

void ResetTextFontCache() {
    // The current formats carry the font set-up made from them, and the
    // measured faces their widths and kerning.
    ResetCurrentFormats();
    ForgetFaceMetrics();
}

void InvalidateStoriesForFonts(SpreadRecord* spread, bool force) {
    if (!spread) return;
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false)) {
        TextBoxRecord* box = AsTextBox(item);
        if (!box || box->previousBox != kNoItem) continue;
        if (force) MarkTextForRecompose(box, 1);
    }
}
