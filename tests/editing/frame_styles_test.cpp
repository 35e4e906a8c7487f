// Frame style entries of menus, combos and pop-ups: the values that name a
// dash, a bitmap or a module frame, how entries measure, and the samples
// they draw.
#include "editing/frame_styles.h"

#include <gtest/gtest.h>

#include "editing/bitmap_frames.h"
#include "geometry/stroke/dash_stripe.h"
#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "tests/program_resources.h"
#include "ui/owner_drawn_menus.h"

namespace {

constexpr int kWidth = 240, kHeight = 20;

struct Canvas {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0, old = 0;
    std::uint8_t* bits = nullptr;
    Canvas() {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = kWidth;
        header.height = -kHeight;
        header.bitCount = 32;
        bitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
        old = sys::SelectDrawingObject(dc, bitmap);
    }
    ~Canvas() {
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
    int BlackIn(int left, int right) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = left; x < right; ++x) n += sys::GetPixelColor(dc, x, y) == 0;
        return n;
    }
};

class FrameStyleEntries : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test_resources::OpenProgramResourcesOnce()); }
    static sys::MeasureItemRecord Measure(std::uint32_t type, std::uint64_t value) {
        sys::MeasureItemRecord m;
        m.controlType = type;
        m.itemId = 9100;
        OwnerDrawItem item;
        item.measure = &m;
        HandleFrameStyleOwnerDraw(item, value);
        return m;
    }
    static void Draw(const Canvas& canvas, std::uint32_t type, std::uint64_t value) {
        sys::DrawItemRecord d;
        d.controlType = type;
        d.itemId = 9100;
        d.dc = canvas.dc;
        d.rect = sys::Rect{0, 0, kWidth, kHeight};
        OwnerDrawItem item;
        item.draw = &d;
        HandleFrameStyleOwnerDraw(item, value);
    }
};

TEST(FrameStyleValues, KindsByRange) {
    struct Case {
        std::uint16_t value, number;
        std::uint8_t kind;
    } cases[] = {{0, 0, kFrameKindDash},          {7999, 7999, kFrameKindDash},  {8000, 0, kFrameKindBitmap},
                 {8005, 5, kFrameKindBitmap},     {15999, 7999, kFrameKindBitmap}, {16000, 0, kFrameKindModule},
                 {16003, 3, kFrameKindModule}};
    for (const Case& c : cases) {
        std::uint16_t number = 1;
        std::uint8_t kind = 9;
        FrameStyleFromValue(c.value, &number, &kind);
        EXPECT_EQ(number, c.number) << c.value;
        EXPECT_EQ(kind, c.kind) << c.value;
        EXPECT_EQ(FrameStyleValue(number, kind), c.value);
    }
}

TEST_F(FrameStyleEntries, MeasuringByKindAndPlace) {
    const sys::MeasureItemRecord menu = Measure(sys::kOwnerDrawMenu, 1);  // "Dotted"
    EXPECT_EQ(menu.itemHeight, 20u);
    EXPECT_GT(menu.itemWidth, 104u);
    EXPECT_LE(menu.itemWidth, 204u);
    EXPECT_EQ(Measure(sys::kOwnerDrawMenu, 500).itemWidth, 104u) << "a missing id measures as an empty name";
    EXPECT_EQ(Measure(sys::kOwnerDrawComboBox, 1).itemWidth, 100u);
    EXPECT_EQ(Measure(sys::kOwnerDrawMenu, 16002).itemWidth, 0u) << "module frames measure 0 wide";
}

TEST_F(FrameStyleEntries, MenuEntriesShowTheirSamples) {
    {
        Canvas c;
        Draw(c, sys::kOwnerDrawMenu, 1);
        EXPECT_GT(c.BlackIn(100, kWidth), 50) << "the dotted sample right of the name";
    }
    {
        Canvas c;
        Draw(c, sys::kOwnerDrawMenu, 8005);
        EXPECT_GT(c.BlackIn(100, kWidth), 50) << "the bitmap frame's top edge";
    }
    {
        Canvas c;
        Draw(c, sys::kOwnerDrawMenu, 500);
        EXPECT_EQ(c.BlackIn(0, kWidth), 0) << "a missing style draws its background only";
    }
}

}  // namespace
