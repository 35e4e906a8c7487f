#include <gtest/gtest.h>

#include "files/item_rendering.h"
#include "platform/graphics_device.h"
#include "files/point_constraint.h"
#include "files/spread_order.h"
#include "geometry/items/fixed_geometry.h"
#include "shell/spread_painting.h"
#include "tests/model/model_fixture.h"

namespace {

constexpr Fixed P(int points) { return static_cast<Fixed>(points * 65536); }
FixedPoint At(int v, int h) { return {P(v), P(h)}; }

TEST(ConstrainPoint, PicksTheNearestCandidateOfTheFlags) {
    struct Case {
        const char* what;
        FixedPoint anchor, line, point;
        std::uint16_t flags;
        FixedPoint expected;
    };
    const Case cases[] = {
        {"no flags", At(0, 0), At(0, 0), At(3, 7), 0, At(3, 7)},
        {"on a diagonal already", At(0, 0), At(0, 0), At(5, 5), 0x0F, At(5, 5)},
        {"nearer the horizontal", At(0, 0), At(0, 0), At(1, 10), 0x0F, At(0, 10)},
        {"nearer the vertical", At(0, 0), At(0, 0), At(10, 1), 0x0F, At(10, 0)},
        {"diagonal only", At(0, 0), At(0, 0), At(4, 10), 0x01, At(10, 10)},
        {"anti-diagonal only", At(0, 0), At(0, 0), At(4, 10), 0x04, At(-10, 10)},
        {"a tie goes to the lower bit", At(0, 0), At(0, 0), At(4, 8), 0x03, At(8, 8)},
        {"line on one vertical: across it", At(2, 3), At(9, 3), At(5, 8), 0x10, At(2, 8)},
        {"line on one horizontal: across it", At(2, 3), At(2, 9), At(5, 8), 0x10, At(5, 3)},
        {"along a slanted line", At(0, 0), At(1, 2), At(10, 4), 0x10, At(10, 20)},
        {"perpendicular foot", At(0, 0), At(0, 10), At(5, 4), 0x20, At(0, 4)},
        {"perpendicular to no line", At(1, 1), At(1, 1), At(5, 4), 0x20, kNoPoint},
        {"no candidate bit", At(0, 0), At(0, 0), At(5, 4), 0x40, At(5, 4)},
    };
    for (const Case& c : cases) {
        const FixedPoint got = ConstrainPoint(c.anchor, c.line, c.point, c.flags);
        EXPECT_EQ(got, c.expected) << c.what << ": " << got.v / 65536.0 << "," << got.h / 65536.0;
    }
}

class SharedRoutines : public ModelTest {};

TEST_F(SharedRoutines, ReverseSpreadRangeNeverMovesTheMasters) {
    NewDocument(false);
    for (int i = 0; i < 5; i++) AppendDocumentSpread();
    CurrentDocument->settings.masterSpreadCount = 2;
    const std::int32_t count = CountSpreadListEntries();
    ASSERT_GE(count, 6);
    std::vector<ItemRef> before;
    for (std::int32_t i = 0; i < count; i++) before.push_back(RefOf(GetSpreadListEntry(i)));
    auto list = [&] {
        std::vector<ItemRef> now;
        for (std::int32_t i = 0; i < count; i++) now.push_back(RefOf(GetSpreadListEntry(i)));
        return now;
    };
    ReverseSpreadRange(3, 3);
    EXPECT_EQ(list(), before);
    ReverseSpreadRange(5, 2);
    EXPECT_EQ(list(), before);
    ReverseSpreadRange(1, 4);
    std::vector<ItemRef> expected = before;
    std::swap(expected[2], expected[5]);
    std::swap(expected[3], expected[4]);
    EXPECT_EQ(list(), expected);
}

std::vector<ItemRecord*> drawn;
std::vector<std::int16_t> erased;
void RecordDraw(ItemRecord* item, bool, std::int16_t erase) {
    drawn.push_back(item);
    erased.push_back(erase);
}
std::uint8_t NotPictures(ItemRecord* item) { return item->kind != kItemPictureBox; }

TEST_F(SharedRoutines, DrawsWhatMeetsTheAreaAndLeavesOutDragMarkedItems) {
    NewDocument(false);
    SpreadRecord* spread = GetSpreadListEntry(CountSpreadListEntries() - 1);
    ItemRecord* box = AddBox(spread, kItemPlain, {P(10), P(10), P(50), P(50)});
    ItemRecord* clear = AddBox(spread, kItemPlain, {P(10), P(60), P(50), P(100)});
    clear->flags |= 0x01;
    ItemRecord* picture = AddBox(spread, kItemPictureBox, {P(10), P(10), P(50), P(50)});
    ItemRecord* dragged = AddBox(spread, kItemPlain, {P(10), P(10), P(50), P(50)});
    dragged->cacheFlags |= kCacheDragMark;
    ItemRecord* far = AddBox(spread, kItemPlain, {P(5000), P(5000), P(5010), P(5010)});
    SetDrawItemProc(&RecordDraw);
    drawn.clear();
    erased.clear();
    const ShortRect area = {-32000, -32000, 2000, 2000};
    DrawItemsInArea(spread, area, 0, &NotPictures);
    SetDrawItemProc(nullptr);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), dragged), 0);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), picture), 0);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), far), 0);
    ASSERT_EQ(std::count(drawn.begin(), drawn.end(), box), 1);
    ASSERT_EQ(std::count(drawn.begin(), drawn.end(), clear), 1);
    for (std::size_t i = 0; i < drawn.size(); i++) EXPECT_EQ(erased[i], drawn[i] == clear ? 0 : 1);
}

TEST_F(SharedRoutines, AGroupDrawsItsMembersAtAnyDepthOnly) {
    NewDocument(false);
    SpreadRecord* spread = GetSpreadListEntry(CountSpreadListEntries() - 1);
    ItemRecord* a = AddBox(spread, kItemPlain, {P(10), P(10), P(50), P(50)});
    ItemRecord* b = AddBox(spread, kItemPlain, {P(60), P(10), P(90), P(50)});
    ItemRecord* outside = AddBox(spread, kItemPlain, {P(100), P(10), P(150), P(50)});
    GroupRecord* inner = MakePermanentGroup(spread, {a, b});
    ItemRecord* c = AddBox(spread, kItemPlain, {P(200), P(10), P(250), P(50)});
    GroupRecord* outer = MakePermanentGroup(spread, {inner, c});
    SetDrawItemProc(&RecordDraw);
    drawn.clear();
    DrawItemsInArea(outer, {-32000, -32000, 32000, 32000}, 0, nullptr);
    SetDrawItemProc(nullptr);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), outside), 0);
    for (ItemRecord* member : {a, b, c}) EXPECT_EQ(std::count(drawn.begin(), drawn.end(), member), 1);
}

TEST(RenderBuffer, LeavesNoDeviceBehindWhenItFails) {
    const ShortRect bounds = {0, 0, 16, 8};
    const Handle device = GetCurrentDevice();
    Handle buffer = NewRenderBuffer(bounds, 32, 0);
    ASSERT_NE(buffer, kNoHandle);
    DisposeOffscreenBuffer(buffer);
    EndRenderBuffer();
    EXPECT_EQ(GetCurrentDevice(), device);
    for (std::int64_t successes : {0, 1, 2, 3}) {
        FailAllocationsAfter(successes);
        buffer = NewRenderBuffer(bounds, 8, 0);
        StopFailingAllocations();
        if (buffer != kNoHandle) {
            DisposeOffscreenBuffer(buffer);
            EndRenderBuffer();
            continue;
        }
        EXPECT_EQ(GetRenderTempDevice(), kNoHandle) << successes;
        EXPECT_EQ(GetCurrentDevice(), device) << successes;
    }
}

}  // namespace
