// Service entries over points, page locations, the current tool and
// Duplicate's offsets, through the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/duplicate.h"
#include "files/host_function_tables.h"
#include "geometry/tool_state.h"
#include "platform/transform.h"
#include "plugins/program_host_functions.h"
#include "vennar_plugin.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

class PointAndToolEntries : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
    }
};

TEST_F(PointAndToolEntries, PointsAndRectanglesThroughTheCallersRecords) {
    using PointEntry = std::uint32_t (*)(const FixedPoint*, const TransformRecord*, FixedPoint*);
    using RectEntry = std::uint32_t (*)(const FixedRect*, const TransformRecord*, FixedRect*);
    TransformRecord move{};
    MakeTranslateTransform(Pt(10), Pt(20), &move);
    const FixedPoint point{Pt(1), Pt(2)};  // v, h
    FixedPoint out{};
    ASSERT_EQ(Entry<PointEntry>(812)(&point, &move, &out), 0u);
    EXPECT_EQ(out.v, Pt(21));
    EXPECT_EQ(out.h, Pt(12));
    const FixedRect rect{Pt(0), Pt(0), Pt(5), Pt(5)};
    FixedRect bounds{};
    ASSERT_EQ(Entry<RectEntry>(813)(&rect, &move, &bounds), 0u);
    EXPECT_EQ(bounds.bottom - bounds.top, Pt(5));
    // Every pointer is checked before anything is written.
    for (const std::uint32_t number : {810u, 811u}) {
        using ViewEntry = std::uint32_t (*)(const FixedPoint*, FixedPoint*);
        EXPECT_EQ(Entry<ViewEntry>(number)(nullptr, &out), kPluginNullResult) << number;
        EXPECT_EQ(Entry<ViewEntry>(number)(&point, nullptr), kPluginNullResult) << number;
    }
    EXPECT_EQ(Entry<PointEntry>(812)(&point, nullptr, &out), kPluginNullResult);
    EXPECT_EQ(Entry<RectEntry>(813)(&rect, &move, nullptr), kPluginNullResult);
}

TEST_F(PointAndToolEntries, PageLocationsNeedADocument) {
    using Locate = std::uint32_t (*)(std::int32_t, std::int32_t, PageLocation*);
    PageLocation location{};
    EXPECT_EQ(Entry<Locate>(1138)(1, 1, &location), kPluginLimitBelowCount) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(Entry<Locate>(1138)(1, 1, nullptr), kPluginNullResult);
    ASSERT_EQ(Entry<Locate>(1138)(1, 1, &location), 0u);
    EXPECT_EQ(location.pageNumber, 1);
    const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPlain,
                             {page.top + Pt(50), page.left + Pt(50), page.top + Pt(90), page.left + Pt(90)});
    PageLocation itemPage{};
    ASSERT_EQ(Entry<std::uint32_t (*)(ItemRecord*, std::int32_t, PageLocation*)>(2493)(box, 1, &itemPage), 0u);
    EXPECT_EQ(itemPage.pageNumber, 1);
}

TEST_F(PointAndToolEntries, TheToolAndDuplicatesOffsets) {
    const std::int16_t tool = CurrentTool;
    Entry<void (*)(std::int32_t)>(1890)(7);
    EXPECT_EQ(Entry<std::int32_t (*)()>(1886)(), 7);
    std::uint32_t value = 0;
    ASSERT_EQ(Entry<std::uint32_t (*)(std::uint32_t*)>(153)(&value), 0u);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(Entry<std::uint32_t (*)(std::uint32_t*)>(153)(nullptr), kPluginNullResult);
    CurrentTool = tool;

    const FixedPoint offsets = DuplicateOffsets;
    Entry<void (*)(Fixed, Fixed)>(1888)(Pt(3), Pt(4));
    Fixed first = 0, second = 0;
    Entry<void (*)(Fixed*, Fixed*)>(1887)(&first, &second);
    EXPECT_EQ(first, Pt(3));
    EXPECT_EQ(second, Pt(4));
    EXPECT_EQ(DuplicateOffsets.v, Pt(3));
    Entry<void (*)(Fixed*, Fixed*)>(1887)(nullptr, nullptr);
    DuplicateOffsets = offsets;

    EXPECT_EQ(Entry<std::int32_t (*)(std::uint32_t)>(229)(0x3F3F3F3F), -1) << "no module has the creator";
}

}  // namespace

namespace {

TEST_F(PointAndToolEntries, KindsModulesAndTheDocumentsTextFlags) {
    auto kind = Entry<std::int32_t (*)(ItemRecord*, std::int32_t*)>(2494);
    std::int32_t shape = -1;
    SetCurrentItem(nullptr);
    EXPECT_EQ(kind(nullptr, &shape), 0) << "no item";
    using TextFlags = std::uint32_t (*)(std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*, std::uint16_t*);
    std::uint16_t f[5] = {9, 9, 9, 9, 9};
    EXPECT_EQ(Entry<TextFlags>(818)(&f[0], &f[1], &f[2], &f[3], &f[4]), 0u) << "no document";
    EXPECT_EQ(f[0], 9) << "nothing written";

    ASSERT_GE(NewDocument(false), 0);
    ItemRecord* box = AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(10), Pt(10), Pt(50), Pt(50)});
    box->shape = 9;
    EXPECT_EQ(kind(box, &shape), kItemPictureBox);
    EXPECT_EQ(shape, 9);
    EXPECT_EQ(kind(box, nullptr), kItemPictureBox) << "the shape pointer may be null";

    auto* word = reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 6;
    const std::uint16_t flags = static_cast<std::uint16_t>((1 << 7) | (1 << 9) | (1 << 11) | 1);
    std::memcpy(word, &flags, 2);
    ASSERT_EQ(Entry<TextFlags>(818)(&f[0], nullptr, &f[2], &f[3], &f[4]), 1u);
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 0);
    EXPECT_EQ(f[4], 1);

    using Identity = std::uint32_t (*)(std::int32_t, std::uint32_t*, std::uint32_t*, std::uint16_t*);
    std::uint32_t creator = 0, order = 0;
    std::uint16_t file = 0;
    EXPECT_EQ(Entry<Identity>(2542)(GetModuleCount(), &creator, &order, &file), 0u) << "past the module count";
    EXPECT_EQ(Entry<Identity>(2542)(-1, &creator, &order, &file), 0u);
    EXPECT_EQ(Entry<std::uint32_t (*)(std::uint32_t*)>(1882)(nullptr), kPluginNullResult);
}

}  // namespace
