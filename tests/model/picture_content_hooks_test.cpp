#include "model/picture_content_hooks.h"

#include <gtest/gtest.h>

#include "model/item_operations.h"

namespace {

// Without the picture code a box's data is not loaded: the copy code sees
// what the box holds.
TEST(PictureContentHooks, AnEmptyTableLeavesTheBoxAsItIs) {
    const PictureContentHooks saved = GetPictureContentHooks();
    SetPictureContentHooks({});
    PictureBoxRecord box{};
    box.content = kNoHandle;
    box.contentReference = 1;
    EXPECT_EQ(LoadPictureData(&box), kNoHandle);
    EXPECT_EQ(box.contentReference, 1);
    SetPictureContentHooks(saved);
}

}  // namespace
