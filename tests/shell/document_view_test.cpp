// The view of a document window: the visible spreads, the rulers' room and
// the origin of a spread far from the window.
#include <gtest/gtest.h>

#include "model/document.h"
#include "model/item.h"
#include "model/new_document.h"
#include "shell/spread_drawing.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

class DocumentViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDocumentTable();
        const Fixed margins[4] = {IntToFixed(36), IntToFixed(36), IntToFixed(36), IntToFixed(36)};
        MasterGuidesMode = true;
        ASSERT_GE(ApplyDocumentSetup(true, nullptr, IntToFixed(792), IntToFixed(612), margins, false, 1,
                                     IntToFixed(12), false, 1),
                  0);
        MasterGuidesMode = false;
        sys::WindowClass plain;
        plain.name = "DocumentViewTest";
        plain.procedure = sys::DefaultWindowProcedure;
        sys::RegisterWindowClass(plain);
        window = sys::CreateWindowWithClass(0, "DocumentViewTest", "", sys::kStyleOverlappedWindow, 0, 0, 900, 700, 0,
                                            0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ResetDocumentViewState();
        SetDocViewScale(kFixedOne);
    }
    void TearDown() override {
        sys::DestroyWindow(window);
        sys::UnregisterWindowClass("DocumentViewTest", 0);
        ShutDownDocumentTable();
    }
    sys::WindowHandle window = 0;
};

TEST_F(DocumentViewTest, TheRulersTakeTheirRoomFromTheViewAndMoveEverySpread) {
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
    const sys::Rect bare = GetDocViewRect(window);
    const sys::Point bareOrigin = GetSpreadOrigin(window, 1);
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    const sys::Rect ruled = GetDocViewRect(window);
    const sys::Point ruledOrigin = GetSpreadOrigin(window, 1);
    const int ruler = sys::GetSystemMetric(sys::kMetricMenuHeight);
    EXPECT_EQ(bare.left, 0);
    EXPECT_EQ(bare.top, 0);
    EXPECT_EQ(ruled.left, ruler);
    EXPECT_EQ(ruled.top, ruler);
    EXPECT_EQ(ruled.right, bare.right);
    EXPECT_EQ(bare.right, sys::GetClientRect(window).right - sys::GetSystemMetric(sys::kMetricVScrollWidth));
    EXPECT_EQ(ruledOrigin.x - bareOrigin.x, ruler);
    EXPECT_EQ(ruledOrigin.y - bareOrigin.y, ruler);
}

TEST_F(DocumentViewTest, VisibleSpreadsAndFarOrigins) {
    UpdateVisibleSpreads(window);
    EXPECT_EQ(GetDocumentViewState().firstVisibleSpread, 1);
    EXPECT_EQ(GetDocumentViewState().lastVisibleSpread, 1);

    // A spread row lower than the window can reach lies far above it.
    const int row = GetDocumentViewState().rowHeight;
    ASSERT_GT(row, 0);
    const std::int16_t far = static_cast<std::int16_t>(30000 / row + 2);
    EXPECT_EQ(GetSpreadOrigin(window, far).y, kFarSpreadOrigin);

    // An empty document shows no spread: first 1, last 0.
    CurrentDocument->settings.documentSpreadCount = 0;
    UpdateVisibleSpreads(window);
    EXPECT_EQ(GetDocumentViewState().firstVisibleSpread, 1);
    EXPECT_EQ(GetDocumentViewState().lastVisibleSpread, 0);
}

TEST_F(DocumentViewTest, TheRowHeightFollowsTheScaleOnlyWhenItChanges) {
    const Fixed rowPoints = CurrentDocument->settings.spreadHeight;
    EXPECT_EQ(GetDocumentViewState().rowHeight, (rowPoints + kFixedOne) >> 16) << "at 100 %: the row plus a point";
    SetDocViewScale(2 * kFixedOne);
    // 2.5 points of each row stay a 3.5-pixel gap at every scale.
    EXPECT_NEAR(GetDocumentViewState().rowHeight, (FixedToDouble(rowPoints) - 2.5) * 2 + 3.5, 1.0);
    const DocumentViewState before = GetDocumentViewState();
    SetDocViewScale(2 * kFixedOne);
    EXPECT_EQ(GetDocumentViewState().rowHeight, before.rowHeight);
    EXPECT_EQ(GetDocumentViewState().displayScale, before.displayScale);
}

}  // namespace

namespace {

TEST(TextChains, BoxesOfOneChainWhicheverWayTheLinksRun) {
    InitDocumentTable();
    auto box = [] {
        auto* b = static_cast<TextBoxRecord*>(AllocItemRecord(kItemTextBox, true));
        b->kind = kItemTextBox;
        return b;
    };
    TextBoxRecord *a = box(), *b = box(), *c = box(), *alone = box();
    a->nextBox = RefOf(b);
    b->previousBox = RefOf(a);
    b->nextBox = RefOf(c);
    c->previousBox = RefOf(b);
    ItemRecord* line = AllocItemRecord(kItemPlain, true);
    EXPECT_TRUE(IsInSameTextChain(a, a));
    EXPECT_TRUE(IsInSameTextChain(a, c));
    EXPECT_TRUE(IsInSameTextChain(c, a));
    EXPECT_TRUE(IsInSameTextChain(b, a));
    EXPECT_FALSE(IsInSameTextChain(a, alone));
    EXPECT_FALSE(IsInSameTextChain(a, line));
    EXPECT_FALSE(IsInSameTextChain(line, line));
    // A damaged chain that loops still gives an answer.
    c->nextBox = RefOf(a);
    EXPECT_FALSE(IsInSameTextChain(a, alone));
    EXPECT_FALSE(IsItemLocked(nullptr));
    line->flags |= kItemFlagLocked;
    EXPECT_TRUE(IsItemLocked(line));
    ShutDownDocumentTable();
}

}  // namespace
