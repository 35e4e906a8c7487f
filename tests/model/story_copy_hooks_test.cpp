#include "model/story_copy_hooks.h"

#include <gtest/gtest.h>

#include "text/story_copy.h"

namespace {

// Without a story store every entry can still be called: nothing is copied
// or read, and no anchor is found.
TEST(StoryCopyHooks, AnEmptyTableCopiesNothing) {
    SetStoryCopyHooks({});
    const StoryCopyHooks& stories = GetStoryCopyHooks();
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(stories.copyStoryIntoBox(0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(stories.insertStoryRange(kNoHandle, 0, kNoHandle, 0, 1, true), 0);
    EXPECT_EQ(stories.insertStoryRangeInBox(nullptr, 0, kNoHandle, 0, 1, true), 0);
    EXPECT_EQ(stories.clearStoryWithItems(kNoHandle), 0);
    EXPECT_EQ(stories.extractStoryText(kNoHandle, 0, 4, buffer, false), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(stories.findAnchoredItemAt(kNoHandle, 0, nullptr), nullptr);
    EXPECT_EQ(stories.findAnchorOffset(kNoHandle, nullptr), -1);
    InstallStoryCopyHooks();
}

}  // namespace
