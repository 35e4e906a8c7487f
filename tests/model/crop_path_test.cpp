// Outlines cropped to their box's inner shape.
#include <gtest/gtest.h>

#include "geometry/paths/path_record.h"
#include "model/crop_path.h"
#include "tests/model/item_document_test.h"

namespace {

ItemRecord* gBox = nullptr;
ItemRecord* TheBox() { return gBox; }

class CropPathTest : public ItemDocumentTest {
protected:
    void TearDown() override {
        SetCropBoxHook(nullptr);
        gBox = nullptr;
        ItemDocumentTest::TearDown();
    }
};

TEST_F(CropPathTest, TheOutlineKeepsOnlyWhatLiesInTheBox) {
    gBox = AddBox(spread, kItemPlain, {Pt(9), Pt(9), Pt(51), Pt(101)});  // inner rectangle 10,10 - 50,100
    gBox->shape = kShapeRectangle;
    Handle path = NewRectPath({Pt(0), Pt(0), Pt(30), Pt(200)});
    ASSERT_NE(path, kNoHandle);

    EXPECT_FALSE(CropPathToBox(path, 0, false, 0));  // no box to crop to
    FixedRect bounds{};
    GetPathBounds(path, &bounds);
    EXPECT_EQ(bounds, (FixedRect{Pt(0), Pt(0), Pt(30), Pt(200)}));

    SetCropBoxHook(TheBox);
    ASSERT_TRUE(CropPathToBox(path, 0, false, 0));
    GetPathBounds(path, &bounds);
    EXPECT_EQ(bounds, (FixedRect{Pt(10), Pt(10), Pt(30), Pt(100)}));
    EXPECT_FALSE(CropPathToBox(kNoHandle, 0, false, 0));
    DisposeHandleAndClear(&path);
}

}  // namespace
