#include "model/text_records.h"

#include "model/item.h"

StoryRecord* DerefStory(Handle story) {
    if (story == kNoHandle || GetHandleSize(story) < static_cast<std::int32_t>(sizeof(StoryRecord))) return nullptr;
    return DerefHandleAs<StoryRecord>(story);
}

Handle GetBoxStory(const ItemRecord* box) {
    if (!box || box->kind != kItemTextBox) return kNoHandle;
    return DerefStory(box->content) ? box->content : kNoHandle;
}
