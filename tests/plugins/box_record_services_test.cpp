// Older-interface modules read, make and replace items through box records
// reached from the host callback record; every handle the host gives out
// comes back through DisposeBoxRecord.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>

#include "../model/model_fixture.h"
#include "geometry/paths/path_record.h"
#include "model/item_list.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "text/text_chain.h"
#include "plugins/box_record_services.h"
#include "plugins/host_callback_record.h"
#include "plugins/published_shapes.h"
#include "tests/program_resources.h"
#include "vennar_host_record.h"
#include "vennar_published_records.h"

namespace {

template <typename T>
T At(const void* base, int offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(base) + offset, sizeof value);
    return value;
}
template <typename T>
void Put(void* base, int offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(base) + offset, &value, sizeof value);
}

using Word = std::uintptr_t;

class BoxRecordServices : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        record = CreateHostCallbackRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
    }
    void TearDown() override {
        DisposeHostCallbackRecord();
        ModelTest::TearDown();
    }
    // The slot's routine with full-register arguments.
    template <typename... A>
    Word Call(std::size_t offset, A... arguments) {
        std::uintptr_t routine = 0;
        std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
        return reinterpret_cast<Word (*)(decltype(Word(arguments))...)>(routine)(Word(arguments)...);
    }
    FixedRect OnPage(int top, int left, int bottom, int right) const {
        return {page.top + Pt(top), page.left + Pt(left), page.top + Pt(bottom), page.left + Pt(right)};
    }
    HostCallbackRecord* record = nullptr;
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

TEST_F(BoxRecordServices, AnItemIsReadAndReplacedThroughItsRecord) {
    ItemRecord* oval = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    oval->shape = kShapeOval;
    const std::uint32_t id = oval->itemNumber;
    const std::int32_t handles = CountLiveHandles();
    auto* box = reinterpret_cast<PublishedBoxRecord*>(
        Call(offsetof(HostCallbackRecord, GetItemBoxRecord), 0, reinterpret_cast<Word>(oval), 0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetPointerSize(box), 246);
    EXPECT_EQ(box->typeCode, 14);
    // Turned and moved down by the module, then put back.
    box->angle = Pt(10);
    Put<Fixed>(box, 130, At<Fixed>(box, 130) + Pt(20));
    Put<Fixed>(box, 138, At<Fixed>(box, 138) + Pt(20));
    EXPECT_EQ(static_cast<std::int16_t>(Call(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord),
                                             reinterpret_cast<Word>(box), reinterpret_cast<Word>(oval), 0, 0)),
              0);
    EXPECT_EQ(oval->angle, Pt(10));
    EXPECT_EQ(oval->geometry.box.top, page.top + Pt(30));
    EXPECT_EQ(oval->geometry.box.bottom, page.top + Pt(130));
    EXPECT_EQ(oval->kind, kItemPictureBox);
    EXPECT_EQ(oval->shape, kShapeOval);
    EXPECT_EQ(oval->itemNumber, id);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(box), 1);
    EXPECT_EQ(CountLiveHandles(), handles);
    ExpectConsistent();
}

TEST_F(BoxRecordServices, AShapedPolygonRecordMakesACurvedPictureBox) {
    ItemRecord* source = AddPathBox(spread, OnPage(10, 10, 110, 210));
    auto* shaped = reinterpret_cast<ShapedBoxRecord*>(
        Call(offsetof(HostCallbackRecord, GetItemShapedBoxRecord), 0, reinterpret_cast<Word>(source), 0));
    ASSERT_NE(shaped, nullptr);
    EXPECT_EQ(GetPointerSize(shaped), 254);
    EXPECT_EQ(shaped->marker, 0x88FE);
    EXPECT_EQ(shaped->kindCode, 4);
    EXPECT_EQ(shaped->shapeCode, 5);
    shaped->kindCode = 5;  // as a picture box
    const std::int32_t items = [&] {
        std::int32_t n = 0;
        for (ItemRecord* at = ItemAt(spread->next); at; at = ItemAt(at->next)) n++;
        return n;
    }();
    auto* made = reinterpret_cast<ItemRecord*>(
        Call(offsetof(HostCallbackRecord, NewItemFromBoxRecord), reinterpret_cast<Word>(shaped), 0,
             reinterpret_cast<Word>(spread), 0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, kItemPictureBox);
    EXPECT_EQ(made->shape, kShapePathBox);
    ASSERT_NE(GetItemPath(made), kNoHandle);
    EXPECT_TRUE(PathHasCurves(GetItemPath(made))) << "the straight figures were fitted with curves";
    std::int32_t after = 0;
    for (ItemRecord* at = ItemAt(spread->next); at; at = ItemAt(at->next)) after++;
    EXPECT_EQ(after, items + 1);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(shaped), 1);
    ExpectConsistent();
}

TEST_F(BoxRecordServices, DefaultRecordsByTypeAndByKindAndShapeCodes) {
    const std::int32_t handles = CountLiveHandles();
    auto* oval = reinterpret_cast<PublishedBoxRecord*>(Call(offsetof(HostCallbackRecord, NewDefaultBoxRecord), 14, 1));
    ASSERT_NE(oval, nullptr);
    EXPECT_EQ(oval->typeCode, 14);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(oval), 1);
    EXPECT_EQ(Call(offsetof(HostCallbackRecord, NewDefaultBoxRecord), 9, 1), 0u) << "type 9 names no item";

    auto* text = reinterpret_cast<ShapedBoxRecord*>(Call(offsetof(HostCallbackRecord, NewDefaultShapedBoxRecord), 3, 3, 0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->kindCode, 3);
    EXPECT_EQ(text->shapeCode, 3);
    EXPECT_EQ(At<Fixed>(text, 180), Pt(12));
    EXPECT_EQ(At<Fixed>(text, 4), Pt(36)) << "the corner radius";
    EXPECT_EQ(text->box.colorId, 1);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(text), 1);
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(BoxRecordServices, TypeCodesOfItemsWithTheirPublishedRectangle) {
    ItemRecord* box = AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210));
    box->shape = kShapeOval;
    FixedRect rect{};
    EXPECT_EQ(static_cast<std::int32_t>(Call(offsetof(HostCallbackRecord, GetItemTypeCode), reinterpret_cast<Word>(box),
                                             reinterpret_cast<Word>(&rect))),
              14);
    EXPECT_EQ(rect.bottom, page.top + Pt(108)) << "inset as in a copy";
    SetCurrentItem(nullptr);
    EXPECT_EQ(static_cast<std::int32_t>(Call(offsetof(HostCallbackRecord, GetItemTypeCode), 0, 0)), -1);
}

TEST_F(BoxRecordServices, ARecordNamingNoItemChangesNothing) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(10, 10, 110, 210));
    const ItemRecord before = *box;
    PublishedBoxRecord bad{};
    bad.typeCode = 10;
    EXPECT_EQ(static_cast<std::int16_t>(Call(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord),
                                             reinterpret_cast<Word>(&bad), reinterpret_cast<Word>(box), 0, 0)),
              -50);
    EXPECT_EQ(Call(offsetof(HostCallbackRecord, NewItemFromBoxRecord), reinterpret_cast<Word>(&bad), 0,
                   reinterpret_cast<Word>(spread), 0),
              0u);
    EXPECT_EQ(std::memcmp(&before, box, sizeof before), 0);
}

}  // namespace

// A picture box put back through its own record keeps its picture file
// record, its placement, its screen and what the record does not carry.
TEST_F(BoxRecordServices, APictureBoxPutBackThroughItsRecordKeepsItsPicture) {
    namespace pf = picture_fields;
    auto* picture = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210)));
    PictureFileRecordHead head{};
    head.fileType = 0x54494646;
    picture->pictureRecord = NewPictureFileRecord(head, "pictures/a.tif");
    for (const auto [field, value] : {std::pair{pf::kAngle, Pt(12)}, std::pair{pf::kSkew, Pt(3)},
                                      std::pair{pf::kOffsetH, Pt(4)}, std::pair{pf::kOffsetV, Pt(-5)},
                                      std::pair{pf::kShade, Pt(40)}, std::pair{pf::kScreenAngle, Pt(15)},
                                      std::pair{pf::kScreenFrequency, Pt(85)}})
        SetPictureField(picture, field, value);
    picture->pictureSettings[pf::kHalftoneFlags] = 3;
    picture->pictureSettings[pf::kFrame] = 9;
    std::uint8_t before[sizeof picture->pictureSettings];
    std::memcpy(before, picture->pictureSettings, sizeof before);
    const std::int32_t handles = CountLiveHandles();
    auto* box = reinterpret_cast<PublishedBoxRecord*>(
        Call(offsetof(HostCallbackRecord, GetItemBoxRecord), 0, reinterpret_cast<Word>(picture), 0));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(At<Handle>(box, 170), kNoHandle);
    EXPECT_EQ(static_cast<std::int16_t>(Call(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord),
                                             reinterpret_cast<Word>(box), reinterpret_cast<Word>(picture), 0, 0)),
              0);
    ASSERT_NE(picture->pictureRecord, kNoHandle);
    EXPECT_STREQ(GetPictureFileRecordPath(picture->pictureRecord), "pictures/a.tif");
    // Mode 4 makes the function the picture's own as well.
    EXPECT_EQ(+picture->pictureSettings[pf::kHalftoneFlags], 7);
    picture->pictureSettings[pf::kHalftoneFlags] = 3;
    EXPECT_EQ(std::memcmp(picture->pictureSettings, before, sizeof before), 0);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(box), 1);
    EXPECT_EQ(CountLiveHandles(), handles);
    ExpectConsistent();
}

// A text box's record names its chain neighbours and anchored item count
// where modules read them; put back, the box keeps its chain and the
// spacing values the record does not carry.
TEST_F(BoxRecordServices, ATextBoxRecordNamesItsChainAndKeepsItsSpacing) {
    TextBoxRecord* first = AddStoryBox(spread, OnPage(10, 10, 60, 110));
    TextBoxRecord* middle = AddStoryBox(spread, OnPage(70, 10, 120, 110));
    TextBoxRecord* last = AddStoryBox(spread, OnPage(130, 10, 180, 110));
    ASSERT_TRUE(LinkTextBoxes(first, middle));
    ASSERT_TRUE(LinkTextBoxes(middle, last));
    AddAnchored(middle, {Pt(0), Pt(0), Pt(10), Pt(10)});
    middle->interParagraphMax = Pt(6);
    middle->firstBaselineOffset = Pt(9);
    auto* box = reinterpret_cast<PublishedBoxRecord*>(
        Call(offsetof(HostCallbackRecord, GetItemBoxRecord), 0, reinterpret_cast<Word>(middle), 0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(At<ItemRef>(box, 210), middle->nextBox);
    EXPECT_EQ(At<ItemRef>(box, 214), middle->previousBox);
    EXPECT_EQ(At<std::uint16_t>(box, 220), middle->anchoredCount);
    EXPECT_EQ(+middle->anchoredCount, 1);
    const ItemRef next = middle->nextBox, previous = middle->previousBox;
    EXPECT_EQ(static_cast<std::int16_t>(Call(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord),
                                             reinterpret_cast<Word>(box), reinterpret_cast<Word>(middle), 0, 0)),
              0);
    EXPECT_EQ(middle->interParagraphMax, Pt(6));
    EXPECT_EQ(middle->firstBaselineOffset, Pt(9));
    EXPECT_EQ(middle->nextBox, next);
    EXPECT_EQ(middle->previousBox, previous);
    Call(offsetof(HostCallbackRecord, DisposeBoxRecord), reinterpret_cast<Word>(box), 1);
    ExpectConsistent();
}

// Reading an item's type code and rectangle makes a copy of the item: what
// the copy holds (a picture's file record, a path) is released again.
TEST_F(BoxRecordServices, TypeCodesLeaveNoHandlesBehind) {
    auto* picture = static_cast<PictureBoxRecord*>(AddBox(spread, kItemPictureBox, OnPage(10, 10, 110, 210)));
    PictureFileRecordHead head{};
    head.fileType = 0x54494646;
    picture->pictureRecord = NewPictureFileRecord(head, "pictures/a.tif");
    ItemRecord* text = AddStoryBox(spread, OnPage(120, 10, 160, 110));
    ItemRecord* path = AddPathBox(spread, OnPage(170, 10, 200, 110));
    for (ItemRecord* item : {static_cast<ItemRecord*>(picture), text, path}) {
        const std::int32_t handles = CountLiveHandles();
        FixedRect rect{};
        EXPECT_GE(static_cast<std::int32_t>(Call(offsetof(HostCallbackRecord, GetItemTypeCode),
                                                 reinterpret_cast<Word>(item), reinterpret_cast<Word>(&rect))),
                  0);
        EXPECT_EQ(CountLiveHandles(), handles) << +item->kind;
    }
}
