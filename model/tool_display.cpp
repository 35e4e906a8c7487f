#include "model/tool_display.h"

#include "model/item_caches.h"
#include "model/text_records.h"

namespace {

void CountTextSelectionDisplay(ItemRecord* box, bool show) {
    StoryRecord* story = DerefStory(GetBoxStory(box));
    if (!story) return;
    if (show) {
        if (story->selectionDisplayCount < 0xFF) story->selectionDisplayCount++;
    } else if (story->selectionDisplayCount > 0) {
        story->selectionDisplayCount--;
    }
}

void TakePathAsDrawn(ItemRecord* item) {
    if (item) item->itemFlags = static_cast<std::uint16_t>(item->itemFlags & ~kItemAsDrawn);
}

void NoMenuState() {}
void NoDrawingBuffer() {}
void NoTextScroll(ItemRecord*, std::int32_t, std::int32_t) {}
ItemRecord* SameBox(ItemRecord* box, std::int32_t) { return box; }

ToolDisplayServices gServices = {CountTextSelectionDisplay, TakePathAsDrawn, NoMenuState,
                                 NoDrawingBuffer,           NoTextScroll,    SameBox};

}  // namespace

ToolDisplayServices& GetToolDisplayServices() { return gServices; }
