#include "model/story_copy_hooks.h"

namespace {

std::int16_t NoStoryCopy(std::int16_t, TextBoxRecord*, std::int16_t, TextBoxRecord*) { return 0; }
std::int16_t NoRangeInsert(Handle, std::int32_t, Handle, std::int32_t, std::int32_t, bool) { return 0; }
std::int16_t NoRangeInsertInBox(TextBoxRecord*, std::int32_t, Handle, std::int32_t, std::int32_t, bool) { return 0; }
std::int16_t NoClear(Handle) { return 0; }
std::int32_t NoText(Handle, std::int32_t, std::int32_t, void*, bool) { return 0; }
ItemRecord* NoAnchoredItem(Handle, std::int32_t, TextBoxRecord*) { return nullptr; }
std::int32_t NoAnchor(Handle, const ItemRecord*) { return -1; }
void NoRefresh(Handle) {}

// Constant-initialised, so that it holds before any table is installed.
StoryCopyHooks Hooks{NoStoryCopy, NoRangeInsert, NoRangeInsertInBox, NoClear, NoText, NoAnchoredItem, NoAnchor, NoRefresh};

}  // namespace

void SetStoryCopyHooks(const StoryCopyHooks& hooks) {
    Hooks.copyStoryIntoBox = hooks.copyStoryIntoBox ? hooks.copyStoryIntoBox : NoStoryCopy;
    Hooks.insertStoryRange = hooks.insertStoryRange ? hooks.insertStoryRange : NoRangeInsert;
    Hooks.insertStoryRangeInBox = hooks.insertStoryRangeInBox ? hooks.insertStoryRangeInBox : NoRangeInsertInBox;
    Hooks.clearStoryWithItems = hooks.clearStoryWithItems ? hooks.clearStoryWithItems : NoClear;
    Hooks.extractStoryText = hooks.extractStoryText ? hooks.extractStoryText : NoText;
    Hooks.findAnchoredItemAt = hooks.findAnchoredItemAt ? hooks.findAnchoredItemAt : NoAnchoredItem;
    Hooks.findAnchorOffset = hooks.findAnchorOffset ? hooks.findAnchorOffset : NoAnchor;
    Hooks.refreshInsertionFormats = hooks.refreshInsertionFormats ? hooks.refreshInsertionFormats : NoRefresh;
}

const StoryCopyHooks& GetStoryCopyHooks() { return Hooks; }
