#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/font_table.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/owner_drawn_menus.h"

namespace {

struct Seen {
    bool measure = false;
    bool draw = false;
    std::uint64_t data = 0;
    int calls = 0;
} gSeen;

void Recorder(const OwnerDrawItem& item, std::uint64_t data) {
    gSeen.measure = item.measure != nullptr;
    gSeen.draw = item.draw != nullptr;
    gSeen.data = data;
    ++gSeen.calls;
}

TEST(OwnerDrawnMenusTest, HandleOwnerDrawItemPassesTheRecordAndTheChosenData) {
    struct Case {
        bool isMeasure;
        int dataFlag;
        std::uint64_t expected;
    };
    const Case cases[] = {{true, 0, 2801}, {true, 1, 0xABCDEF}, {false, 0, 2801}, {false, 1, 0xABCDEF}};
    std::vector<std::uint32_t> pixels(4);
    sys::DeviceContext dc =
        sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), 2, 2, 8});
    for (const Case& c : cases) {
        gSeen = {};
        sys::MeasureItemRecord m{sys::kOwnerDrawMenu, 0, 2801, 0, 0, 0xABCDEF};
        sys::DrawItemRecord d;
        d.controlType = sys::kOwnerDrawMenu;
        d.itemId = 2801;
        d.itemData = 0xABCDEF;
        d.dc = dc;
        void* record = c.isMeasure ? static_cast<void*>(&m) : static_cast<void*>(&d);
        EXPECT_EQ(HandleOwnerDrawItem(record, c.dataFlag, c.isMeasure, Recorder), 1);
        EXPECT_EQ(gSeen.measure, c.isMeasure);
        EXPECT_EQ(gSeen.draw, !c.isMeasure);
        EXPECT_EQ(gSeen.data, c.expected);
    }
    // Nothing to call, nothing to draw on, or no record: the request is left alone.
    gSeen = {};
    sys::MeasureItemRecord m;
    sys::DrawItemRecord noDc;
    EXPECT_EQ(HandleOwnerDrawItem(&m, 0, true, nullptr), 0);
    EXPECT_EQ(HandleOwnerDrawItem(nullptr, 0, true, Recorder), 0);
    EXPECT_EQ(HandleOwnerDrawItem(&noDc, 0, false, Recorder), 0);
    EXPECT_EQ(gSeen.calls, 0);
    sys::DeleteContext(dc);
}

sys::MeasureItemRecord Measure(OwnerDrawRoutine routine, std::uint32_t id) {
    sys::MeasureItemRecord m{sys::kOwnerDrawMenu, 0, id, 0, 0, 0};
    HandleOwnerDrawItem(&m, 0, true, routine);
    return m;
}

class OwnerDrawnEntryTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160, kHeight = 24;
    void SetUp() override {
        pixels_.assign(kWidth * kHeight, 0);
        dc_ = sys::NewSurfaceContext(
            sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels_.data()), kWidth, kHeight, kWidth * 4});
    }
    void TearDown() override {
        sys::DeleteContext(dc_);
        ForgetOwnerDrawnMenuEntries();
    }
    void Draw(OwnerDrawRoutine routine, std::uint32_t id, std::uint32_t state) {
        sys::DrawItemRecord d;
        d.controlType = sys::kOwnerDrawMenu;
        d.itemId = id;
        d.itemAction = sys::kOwnerDrawActionDrawEntire;
        d.itemState = state;
        d.dc = dc_;
        d.rect = {0, 0, kWidth, kHeight};
        ASSERT_EQ(HandleOwnerDrawItem(&d, 0, false, routine), 1);
    }
    // Pixels in [left, right) that differ from the background colour.
    int Marked(int left, int right, sys::ColorRef background) {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = left; x < right; ++x)
                if (sys::GetPixelColor(dc_, x, y) != background) ++n;
        return n;
    }
    std::vector<std::uint32_t> pixels_;
    sys::DeviceContext dc_ = 0;
};

TEST_F(OwnerDrawnEntryTest, IconTextEntryMeasuresItsPartsAndPaintsInTheSelectionColours) {
    const std::vector<std::uint32_t> red(12 * 12, 0x00FF0000);
    sys::IconHandle icon = sys::NewIcon(12, 12, red, std::vector<std::uint8_t>(12 * 12, 0));
    ASSERT_NE(icon, 0u);
    SetOwnerDrawnMenuEntry(2801, {0, 0, "Body"});
    SetOwnerDrawnMenuEntry(2802, {0, 0, "Body\tCtrl+1"});
    SetOwnerDrawnMenuEntry(2803, {icon, 0, "Body"});
    SetOwnerDrawnMenuEntry(2804, {0, 0, "&Body"});
    const auto plain = Measure(DrawIconTextMenuItem, 2801);
    const auto withShortcut = Measure(DrawIconTextMenuItem, 2802);
    const auto withIcon = Measure(DrawIconTextMenuItem, 2803);
    const auto missing = Measure(DrawIconTextMenuItem, 4900);
    EXPECT_GT(plain.itemWidth, static_cast<std::uint32_t>(kMenuCheckWidth + kMenuTextMargin));
    EXPECT_GT(withShortcut.itemWidth, plain.itemWidth + kMenuTextMargin);
    EXPECT_EQ(withIcon.itemWidth, plain.itemWidth + 12 + 4);
    EXPECT_EQ(Measure(DrawIconTextMenuItem, 2804).itemWidth, plain.itemWidth);  // the mnemonic mark takes no room
    EXPECT_GE(plain.itemHeight, static_cast<std::uint32_t>(kMenuMinimumHeight));
    // An entry nobody described still gets a row instead of collapsing.
    EXPECT_EQ(missing.itemWidth, static_cast<std::uint32_t>(kMenuCheckWidth + kMenuTextMargin));
    EXPECT_EQ(missing.itemHeight, static_cast<std::uint32_t>(kMenuMinimumHeight));

    const sys::ColorRef highlight = sys::GetSystemColor(sys::kColorHighlight);
    const sys::ColorRef menu = sys::GetSystemColor(sys::kColorMenu);
    Draw(DrawIconTextMenuItem, 2803, sys::kOwnerDrawStateSelected);
    EXPECT_EQ(sys::GetPixelColor(dc_, kWidth - 1, 0), highlight);
    EXPECT_EQ(sys::GetPixelColor(dc_, kMenuCheckWidth + 6, kHeight / 2), sys::MakeColorRef(0xFF, 0, 0));
    EXPECT_GT(Marked(kMenuCheckWidth + 16, kMenuCheckWidth + 60, highlight), 0);  // the label
    Draw(DrawIconTextMenuItem, 2801, 0);
    EXPECT_EQ(sys::GetPixelColor(dc_, kWidth - 1, 0), menu);
    EXPECT_EQ(Marked(0, kMenuCheckWidth, menu), 0);  // no check mark
    EXPECT_EQ(Marked(kWidth - 40, kWidth, menu), 0);  // no shortcut
    Draw(DrawIconTextMenuItem, 2802, sys::kOwnerDrawStateChecked);
    EXPECT_GT(Marked(0, kMenuCheckWidth, menu), 0);
    EXPECT_GT(Marked(kWidth - 40, kWidth, menu), 0);  // the shortcut at the right edge
    sys::DestroyIcon(icon);
}

TEST_F(OwnerDrawnEntryTest, BitmapEntryShowsItsBitmapAndMeasuresIt) {
    const std::vector<std::uint32_t> blue(10 * 6, 0x000000FF);  // blue-green-red-alpha
    sys::DrawObject bitmap = sys::NewBitmap(10, 6, 1, 32, blue.data());
    ASSERT_NE(bitmap, 0u);
    SetOwnerDrawnMenuEntry(2501, {0, bitmap, ""});
    const auto m = Measure(DrawBitmapMenuItem, 2501);
    EXPECT_EQ(m.itemWidth, static_cast<std::uint32_t>(kMenuCheckWidth + 10 + kMenuTextMargin));
    EXPECT_EQ(m.itemHeight, static_cast<std::uint32_t>(kMenuMinimumHeight));
    Draw(DrawBitmapMenuItem, 2501, 0);
    EXPECT_EQ(sys::GetPixelColor(dc_, kMenuCheckWidth, kHeight / 2), sys::MakeColorRef(0, 0, 0xFF));
    EXPECT_EQ(sys::GetPixelColor(dc_, kMenuCheckWidth + 10, kHeight / 2), sys::GetSystemColor(sys::kColorMenu));
    // Forgotten: the entry paints its background and nothing else.
    ForgetOwnerDrawnMenuEntry(2501);
    Draw(DrawBitmapMenuItem, 2501, 0);
    EXPECT_EQ(Marked(0, kWidth, sys::GetSystemColor(sys::kColorMenu)), 0);
    sys::DeleteDrawingObject(bitmap);
}

TEST_F(OwnerDrawnEntryTest, FontEntryShowsTheFontsNameAndSurvivesAnUnknownNumber) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const auto first = Measure(DrawFontMenuItem, kFontMenuFirstId);
    EXPECT_GT(first.itemWidth, static_cast<std::uint32_t>(kMenuCheckWidth + kMenuTextMargin));
    const auto unknown = Measure(DrawFontMenuItem, kFontMenuFirstId + 30000);
    EXPECT_EQ(unknown.itemWidth, static_cast<std::uint32_t>(kMenuCheckWidth + kMenuTextMargin));
    EXPECT_GE(unknown.itemHeight, static_cast<std::uint32_t>(kMenuMinimumHeight));
    const sys::ColorRef menu = sys::GetSystemColor(sys::kColorMenu);
    Draw(DrawFontMenuItem, kFontMenuFirstId, 0);
    EXPECT_GT(Marked(kMenuCheckWidth, kWidth, menu), 0);
    Draw(DrawFontMenuItem, kFontMenuFirstId + 30000, 0);
    EXPECT_EQ(Marked(0, kWidth, menu), 0);
}

}  // namespace
