// The pixels of a page covered by a grid of coloured boxes, painted whole
// at 100 % and 400 % and in part through an update area of two rectangles.
// The paint takes shortcuts for rectangles, pens and brushes; each case's
// pixels are pinned by a hash of the window taken from the plain paths, so
// a shortcut that paints one pixel differently fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/items/view_scale.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "shell/view_scrolling.h"
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "tests/callback_subscriber.h"
#include "tests/document_window_fixture.h"

namespace {

constexpr int kWidth = 1024, kHeight = 768;
// The callback that tells modules of each item drawn.
constexpr std::int32_t kItemDrawingCallback = 97;

class BoxGridPaint : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarBoxGridPaint"));
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(612, 792, false, 1));
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, kFixedOne));
    }
    void TearDown() override { CloseDocumentWindows(); }

    // 200 opaque boxes in 10 columns and 20 rows over page 1, in six
    // colours; every seventh has a 2 pt frame in a colour of its own, and
    // every eleventh is a see-through text box, so that frames, pens and
    // the items under see-through ones are drawn too.
    void AddGrid(bool varied) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* after = spread;
        for (int i = 0; i < 200; i++) {
            const int column = i % 10, row = i / 10;
            const bool text = varied && i % 11 == 5;
            ItemRecord* item = AllocItemRecord(text ? kItemTextBox : kItemPlain, true);
            item->kind = text ? kItemTextBox : kItemPlain;
            item->shape = kShapeRectangle;
            const Fixed left = page.left + Pt(36 + column * 54), top = page.top + Pt(36 + row * 36);
            item->geometry.box = {top, left, top + Pt(30), left + Pt(48)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            item->runaroundType = 1;
            for (Fixed& outset : item->runaroundOutsets) outset = 0;
            item->backgroundColor = text ? 0 : static_cast<std::uint16_t>(2 + i % 6);
            item->backgroundShade = text ? 0 : static_cast<std::uint32_t>(kFixedOne);
            if (varied && i % 7 == 3) {
                item->frameWidth = Pt(2);
                item->frameColor = static_cast<std::uint16_t>(2 + (i + 3) % 6);
                item->frameShade = static_cast<std::uint32_t>(kFixedOne);
            }
            RelinkItemAfter(item, after);
            after = item;
        }
    }

    // A plain opaque box after `after` in the stacking list (behind it).
    ItemRecord* AddBox(ItemRecord* after, int left, int top, int width, int height, std::uint16_t colour) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed l = page.left + Pt(left), t = page.top + Pt(top);
        item->geometry.box = {t, l, t + Pt(height), l + Pt(width)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->runaroundType = 1;
        for (Fixed& outset : item->runaroundOutsets) outset = 0;
        item->backgroundColor = colour;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        RelinkItemAfter(item, after);
        return item;
    }

    // The window pixel at a point of page 1, in points from its corner.
    std::uint32_t PagePixel(int h, int v) const {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        SetSpreadOrigin(1);
        const FixedPoint view = ScalePointToView(page.top + Pt(v), page.left + Pt(h));
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        return sys::GetSurfacePixel(window, FixedRoundToInt(view.h) + origin.h, FixedRoundToInt(view.v) + origin.v);
    }

    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }

    // FNV-1a over the window's pixels, alpha left out.
    std::uint64_t Hash() const {
        sys::WindowSurface surface;
        EXPECT_TRUE(sys::GetWindowSurface(window, &surface));
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < surface.height; y++) {
            const std::uint8_t* row = surface.pixels + std::ptrdiff_t(y) * surface.stride;
            for (int x = 0; x < surface.width; x++)
                for (int c = 0; c < 3; c++) h = (h ^ row[x * 4 + c]) * 1099511628211ull;
        }
        return h;
    }

    // The number of colours on a coarse grid of the window: the boxes show.
    int Colours() const {
        std::vector<std::uint32_t> seen;
        for (int y = 4; y < kHeight; y += 8)
            for (int x = 4; x < kWidth; x += 8) {
                const std::uint32_t c = sys::GetSurfacePixel(window, x, y);
                if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
            }
        return static_cast<int>(seen.size());
    }
};

struct GridCase {
    const char* name;
    bool varied;
    int scale;      // per cent
    bool partial;   // two rectangles of the window repainted over black
    std::uint64_t hash;
};

TEST_F(BoxGridPaint, PaintsThePixelsItAlwaysHas) {
    const GridCase cases[] = {
        {"plain grid at 100 %", false, 100, false, 8540500129283204269ull},
        {"plain grid at 400 %", false, 400, false, 6001591177040568129ull},
        {"plain grid, two rectangles", false, 100, true, 11296631635113821940ull},
        {"framed and see-through at 100 %", true, 100, false, 696618968431169599ull},
        {"framed and see-through, two rectangles", true, 100, true, 15469327450740161058ull},
    };
    bool varied = false;
    AddGrid(false);
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.varied != varied) {
            while (ItemRecord* item = GetSpreadFirstItem(1, true)) {
                if (item == GetSpreadByIndex(1)) break;
                DisposeItem(item, false);
            }
            AddGrid(c.varied);
            varied = c.varied;
        }
        const Fixed scale = static_cast<Fixed>((std::int64_t(c.scale) << 16) / 100);
        SetDocViewScale(scale);
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollV = 0;
        ASSERT_TRUE(ScrollToPage(1));
        if (scale > kFixedOne) {
            const std::int32_t margin = static_cast<std::int32_t>((std::int64_t(36) * scale) >> 16);
            ScrollDocView(-margin, -margin);
        }
        Paint();
        EXPECT_GE(Colours(), 4);
        if (c.partial) {
            sys::FillWindowRects(window, {sys::Rect{0, 0, kWidth, kHeight}}, 0);
            const sys::Rect update[2] = {{90, 70, 431, 333}, {300, 250, 700, 610}};
            for (const sys::Rect& r : update) sys::InvalidateWindowRect(window, &r, false);
            sys::UpdateWindow(window);
        }
        EXPECT_EQ(Hash(), c.hash);
    }
}

// Boxes side by side may be drawn together; a box behind another that it
// overlaps must still not show over the one in front, whatever was drawn
// with the front one.
TEST_F(BoxGridPaint, ABoxBehindShowsOnlyWhereTheFrontOnesLeaveIt) {
    ItemRecord* front = AddBox(GetSpreadByIndex(1), 100, 100, 100, 60, 2);
    ItemRecord* beside = AddBox(front, 300, 100, 100, 60, 4);
    AddBox(beside, 150, 130, 100, 60, 3);  // behind the first, below and right of it
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    ASSERT_TRUE(ScrollToPage(1));
    Paint();
    const std::uint32_t frontOnly = PagePixel(120, 110), behindOnly = PagePixel(230, 180);
    ASSERT_NE(frontOnly, behindOnly);
    ASSERT_NE(frontOnly, PagePixel(350, 130));
    EXPECT_EQ(PagePixel(175, 145), frontOnly);
    EXPECT_EQ(PagePixel(195, 155), frontOnly);
    EXPECT_EQ(PagePixel(210, 140), behindOnly);
}

// A box behind a tall box drawn together with a shorter one beside it,
// starting below the shorter one's bottom: it meets the tall one all the
// same and shows only where that one leaves it.
TEST_F(BoxGridPaint, ABoxBehindATallOneShowsOnlyWhereItLeavesIt) {
    ItemRecord* tall = AddBox(GetSpreadByIndex(1), 100, 100, 100, 200, 2);
    ItemRecord* shorter = AddBox(tall, 300, 100, 100, 60, 4);
    AddBox(shorter, 150, 200, 100, 60, 3);  // behind the tall one, below the shorter one's bottom
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    ASSERT_TRUE(ScrollToPage(1));
    Paint();
    const std::uint32_t tallOnly = PagePixel(120, 150), behindOnly = PagePixel(230, 250);
    ASSERT_NE(tallOnly, behindOnly);
    EXPECT_EQ(PagePixel(175, 230), tallOnly);
    EXPECT_EQ(PagePixel(195, 250), tallOnly);
    EXPECT_EQ(PagePixel(210, 240), behindOnly);
}

// Opaque boxes side by side are drawn together, outlines first; while a
// module is told of each item drawn they are drawn one by one. Both must give
// the same pixels, with the current box in the selected look among the
// others in the guide look, and with guides hidden (no outlines).
TEST_F(BoxGridPaint, BoxesDrawnTogetherPaintAsDrawnOneByOne) {
    struct Case {
        const char* name;
        bool guides;
        int current;  // the index in the grid of the current box, or -1
    };
    const Case cases[] = {
        {"guides, a current box", true, 57},
        {"guides, the first box current", true, 0},
        {"no guides, a current box", false, 123},
    };
    AddGrid(false);
    std::vector<ItemRecord*> grid;
    for (ItemRecord* item = GetSpreadFirstItem(1, true); item && item != GetSpreadByIndex(1);
         item = GetNextItem(item, true))
        grid.push_back(item);
    ASSERT_EQ(grid.size(), 200u);
    SetDocViewScale(kFixedOne);
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    ASSERT_TRUE(ScrollToPage(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.guides) CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        else CurrentDocument->settings.displayFlags &= ~kViewGuidesShown;
        CurrentItem = c.current >= 0 ? grid[static_cast<std::size_t>(199 - c.current)] : nullptr;
        Paint();
        const std::uint64_t together = Hash();
        test_callbacks::Listen({kItemDrawingCallback}, [](std::int16_t, void*) {});
        Paint();
        const std::uint64_t oneByOne = Hash();
        test_callbacks::StopHost();
        EXPECT_EQ(together, oneByOne);
    }
    CurrentItem = nullptr;
}

}  // namespace
