// Selection marks in a painted document window on the headless display: a
// clicked item shows its handles over the painted page, and deselecting it
// gives back exactly the picture the window had before.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "editing/click_selection.h"
#include "editing/selection_marks.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/master_links.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "shell/document_paint.h"
#include "shell/spread_painting.h"
#include "system/display/display.h"
#include "system/display/surface.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "tests/document_window_fixture.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

class SelectionDisplayTest : public PaintedDocumentTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartDocumentWindows("VennarSelectionDisplay", PaintingProcedure, true));
        ASSERT_NO_FATAL_FAILURE(NewWindowDocument(288, 360, false, 1));
        ASSERT_NO_FATAL_FAILURE(OpenDocumentWindow(kWidth, kHeight, GetScreenRatio()));
        CurrentDocument->settings.hitBytes[0] = 3;
        CurrentTool = kToolItem;
        spread = GetSpreadByIndex(1);
        pageLeft = GetPageEntry(spread, 0)->rect.left;
    }
    void TearDown() override {
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = kToolItem;
        CloseDocumentWindows();
    }
    void Paint() {
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> pixels;
        pixels.reserve(kWidth * kHeight);
        for (int y = 0; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) pixels.push_back(sys::GetSurfacePixel(window, x, y));
        return pixels;
    }
    void Save(const std::string& name) const {
        const std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/selection_display";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sys::SaveWindowAsPng(window, dir + "/" + name + ".png"));
    }
    // The item's rectangle in window pixels.
    ShortRect InWindow(ItemRecord* item) {
        SetSpreadOrigin(GetItemSpreadIndex(item));
        ShortRect r;
        GetItemScreenRect(item, &r, false, 0);
        ShortPoint topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
        PortPointToScreen(&topLeft);
        PortPointToScreen(&bottomRight);
        ResetViewOrigin();
        return {topLeft.h, topLeft.v, bottomRight.h, bottomRight.v};
    }
    void Click(int h, int v) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {h, v});
        ClickSelect(false);
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
        sys::UpdateWindow(window);
    }
    int ChangedIn(const std::vector<std::uint32_t>& before, const ShortRect& r) const {
        int n = 0;
        for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, kHeight); y++)
            for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, kWidth); x++)
                n += sys::GetSurfacePixel(window, x, y) != before[y * kWidth + x];
        return n;
    }

    SpreadRecord* spread = nullptr;
    Fixed pageLeft = 0;
};

TEST_F(SelectionDisplayTest, AClickedItemShowsItsHandlesAndDeselectingRestoresTheWindow) {
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(60), pageLeft + Pt(60), Pt(140), pageLeft + Pt(180)});
    // Guides hidden: the highlight is taken away by painting its ring again.
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    Paint();
    Save("before");
    const std::vector<std::uint32_t> before = Pixels();
    const ShortRect r = InWindow(box);
    ASSERT_GT(r.right - r.left, 20);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(CurrentItem, box);
    Save("selected");
    // A handle square at each corner, just outside the box (its pixels on
    // the selected outline's ring, drawn in XOR over it, show white).
    const ShortRect corners[] = {{std::int16_t(r.left - 8), std::int16_t(r.top - 8), r.left, r.top},
                                 {r.right, std::int16_t(r.top - 8), std::int16_t(r.right + 8), r.top},
                                 {std::int16_t(r.left - 8), r.bottom, r.left, std::int16_t(r.bottom + 8)},
                                 {r.right, r.bottom, std::int16_t(r.right + 8), std::int16_t(r.bottom + 8)}};
    for (const ShortRect& corner : corners) EXPECT_GE(ChangedIn(before, corner), 8) << corner.left << "," << corner.top;
    // A click on the empty pasteboard beside the page deselects.
    Click(r.right + 200 < kWidth ? r.right + 200 : 5, r.bottom + 150 < kHeight ? r.bottom + 150 : kHeight - 5);
    EXPECT_EQ(CurrentItem, nullptr);
    Save("deselected");
    const ShortRect everything{0, 0, std::int16_t(kWidth), std::int16_t(kHeight)};
    EXPECT_EQ(ChangedIn(before, everything), 0);
}

TEST_F(SelectionDisplayTest, TheLinkingToolShowsTheChainsArrowsWhileABoxIsSelected) {
    TextBoxRecord* first = AddStoryBox(spread, {Pt(40), pageLeft + Pt(40), Pt(100), pageLeft + Pt(120)});
    TextBoxRecord* second = AddStoryBox(spread, {Pt(200), pageLeft + Pt(120), Pt(260), pageLeft + Pt(220)});
    first->nextBox = RefOf(second);
    second->previousBox = RefOf(first);
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    CurrentTool = kToolLinking;
    Paint();
    const std::vector<std::uint32_t> before = Pixels();
    SelectItem(first);
    sys::UpdateWindow(window);
    Save("linking");
    // The arrow runs between the boxes, in the gap where nothing else is drawn.
    const ShortRect a = InWindow(first), b = InWindow(second);
    const ShortRect gap{std::int16_t(std::min(a.right, b.left) - 2), a.bottom, std::int16_t(std::max(a.right, b.left) + 2), b.top};
    EXPECT_GT(ChangedIn(before, gap), 10);
    SelectItem(nullptr);
    sys::UpdateWindow(window);
    const ShortRect everything{0, 0, std::int16_t(kWidth), std::int16_t(kHeight)};
    EXPECT_EQ(ChangedIn(before, everything), 0);
}

}  // namespace

namespace {

// A nudged item's highlight and handles go with it: nothing is left where
// it stood.
TEST_F(SelectionDisplayTest, ANudgedItemTakesItsHandlesAlong) {
    ItemRecord* box = AddBox(spread, kItemPlain, {Pt(60), pageLeft + Pt(60), Pt(140), pageLeft + Pt(180)});
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    Paint();
    const std::vector<std::uint32_t> before = Pixels();
    const ShortRect r = InWindow(box);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_EQ(CurrentItem, box);
    ASSERT_TRUE(NudgeCurrentItem(Pt(40), Pt(40)));
    sys::QueuedMessage m;
    while (sys::PeekWindowMessage(&m, 0, 0, 0, sys::kPeekRemove | sys::kPeekNoYield)) sys::DispatchWindowMessage(m);
    sys::UpdateWindow(window);
    Save("nudged");
    const ShortRect moved = InWindow(box);
    auto cornerOf = [](const ShortRect& q, bool right, bool bottom) {
        const std::int16_t h = right ? q.right : std::int16_t(q.left - 8);
        const std::int16_t v = bottom ? q.bottom : std::int16_t(q.top - 8);
        return ShortRect{h, v, std::int16_t(h + 8), std::int16_t(v + 8)};
    };
    // The old place, but for what the moved item now covers of it.
    const ShortRect oldRing{std::int16_t(r.left - 8), std::int16_t(r.top - 8), std::int16_t(moved.left - 8),
                            std::int16_t(r.bottom + 8)};
    EXPECT_EQ(ChangedIn(before, oldRing), 0);
    const ShortRect oldTop{std::int16_t(r.left - 8), std::int16_t(r.top - 8), std::int16_t(r.right + 8),
                           std::int16_t(moved.top - 8)};
    EXPECT_EQ(ChangedIn(before, oldTop), 0);
    for (bool right : {false, true}) {
        for (bool bottom : {false, true}) {
            EXPECT_EQ(ChangedIn(before, cornerOf(r, right, bottom)), 0) << "where it stood " << right << bottom;
            EXPECT_GE(ChangedIn(before, cornerOf(moved, right, bottom)), 8) << "where it stands " << right << bottom;
        }
    }
}

}  // namespace
