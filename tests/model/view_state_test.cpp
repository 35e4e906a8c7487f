// The view geometry of a document in a window on the headless display: the
// scale and row height, the origins, the view rectangles, the visible
// spreads, pages and items, and the saved view state.
#include <gtest/gtest.h>

#include <cstdint>

#include "model/item_services.h"
#include "model/new_document.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "model_fixture.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

// A facing document of small pages in two columns (spreads 1 | 2-3) at 50 %
// in a window of its own.
class ViewStateTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        CloseAllResourceFiles();
        ASSERT_GT(InitResourceManager(sys::GetProgramModulePath().c_str()), 0);
        ASSERT_TRUE(LoadApplicationPreferences());
        sys::WindowClass wc;
        wc.name = "VennarViewStateTest";
        wc.procedure = sys::DefaultWindowProcedure;
        wc.background = sys::ClassBackground::Color(0x00FFFFFF);
        sys::RegisterWindowClass(wc);
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        MasterGuidesMode = true;
        slot = ApplyDocumentSetup(true, nullptr, Pt(360), Pt(288), margins, true, 2, Pt(12), false, 1);
        MasterGuidesMode = false;
        ASSERT_EQ(slot, 0);
        ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        window = sys::CreateWindowWithClass(0, "VennarViewStateTest", "Document1", sys::kStyleVisible, 0, 0, 760, 560,
                                            0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ASSERT_NE(OpenDocumentPort(slot, window), nullptr);
        ASSERT_TRUE(UseCurrentDocumentPort());
        SetDocViewScale(kFixedHalf);
    }
    void TearDown() override {
        SetOutputMode(kOutputScreen);
        CloseDocumentPort(slot);
        sys::DestroyWindow(window);
        sys::ResetWindowSystem();
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        ModelTest::TearDown();
    }

    std::int16_t slot = -1;
    sys::WindowHandle window = 0;
};

TEST_F(ViewStateTest, RowHeightFollowsTheScaleWithAFixedGap) {
    const Fixed rowPoints = CurrentDocument->settings.spreadHeight;
    struct Case {
        Fixed scale;
        std::int32_t expected;
    } cases[] = {
        {kFixedOne, (rowPoints + kFixedOne) >> 16},
        {kFixedHalf, (FixedMultiply(rowPoints - 0x28000, kFixedHalf) + 0x38000) >> 16},
        {2 * kFixedOne, (FixedMultiply(rowPoints - 0x28000, 2 * kFixedOne) + 0x38000) >> 16},
    };
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    for (const Case& c : cases) {
        SetDocViewScale(c.scale);
        EXPECT_EQ(view.spreadRowHeight, c.expected) << c.scale;
        EXPECT_EQ(CurrentDocument->settings.viewScale, c.scale);
        EXPECT_EQ(GetDisplayScale(CurrentDocument), FixedDivide(c.scale, GetScreenRatio()));
    }
    // The same scale again changes nothing, even a row height set meanwhile.
    view.spreadRowHeight = 7;
    SetDocViewScale(2 * kFixedOne);
    EXPECT_EQ(view.spreadRowHeight, 7);
}

TEST_F(ViewStateTest, SpreadOriginsFollowScrollRulersAndRows) {
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    const std::int16_t row = view.spreadRowHeight;
    const std::int16_t ruler = GetRulerWidth();
    CurrentDocument->scrollH = 30;
    CurrentDocument->scrollV = 10;
    struct Case {
        bool rulers;
        std::int16_t spread;
        ShortPoint expected;
    } cases[] = {
        {false, 1, {-30, -10}},
        {false, 2, {-30, static_cast<std::int16_t>(row - 10)}},
        {true, 2, {static_cast<std::int16_t>(ruler - 30), static_cast<std::int16_t>(row - 10 + ruler)}},
        {false, 9, {0, static_cast<std::int16_t>(8 * row - 10)}},  // beyond the spread count: h is 0
    };
    for (const Case& c : cases) {
        std::uint16_t& flags = CurrentDocument->settings.displayFlags;
        flags = static_cast<std::uint16_t>(c.rulers ? flags | kViewRulersShown : flags & ~kViewRulersShown);
        ShortPoint origin;
        GetSpreadOrigin(c.spread, &origin);
        EXPECT_EQ(origin, c.expected) << c.spread << (c.rulers ? " with rulers" : "");
    }
    // A spread far below the window is put far above it.
    CurrentDocument->scrollV = -40000;
    ShortPoint far;
    GetSpreadOrigin(1, &far);
    EXPECT_EQ(far.v, kFarSpreadOrigin);

    // After SetSpreadOrigin spread pixels are port coordinates.
    CurrentDocument->scrollV = 10;
    SetSpreadOrigin(2);
    ShortPoint origin;
    GetSpreadOrigin(2, &origin);
    EXPECT_EQ(CurrentPort()->portRect.left, -origin.h);
    EXPECT_EQ(CurrentPort()->portRect.top, -origin.v);
    EXPECT_EQ(GetCurrentSpreadOrigin(), PackShortPoint(static_cast<std::int16_t>(-origin.h), static_cast<std::int16_t>(-origin.v)));
    ResetViewOrigin();
    EXPECT_EQ(CurrentPort()->portRect.left, 0);
    EXPECT_EQ(CurrentPort()->portRect.top, 0);
    EXPECT_EQ(GetCurrentSpreadOrigin(), 0u);
}

TEST_F(ViewStateTest, ViewRectanglesAndVisibleSpreads) {
    const int hBar = sys::GetSystemMetric(sys::kMetricHScrollHeight), vBar = sys::GetSystemMetric(sys::kMetricVScrollWidth);
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
    ShortRect view;
    GetDocViewRect(&view);
    const sys::Rect client = sys::GetClientRect(window);
    EXPECT_EQ(view, (ShortRect{0, 0, static_cast<std::int16_t>(client.right - vBar), static_cast<std::int16_t>(client.bottom - hBar)}));
    CurrentDocument->settings.displayFlags |= kViewRulersShown;
    ShortRect withRulers;
    GetDocViewRect(&withRulers);
    EXPECT_EQ(withRulers.left, GetRulerWidth());
    EXPECT_EQ(withRulers.top, GetRulerWidth());
    // A print job sees the whole port, and clipping only tests for emptiness.
    SetOutputMode(kOutputSystemPrinting);
    ShortRect printing;
    GetDocViewRect(&printing);
    EXPECT_EQ(printing, CurrentPort()->portRect);
    ShortRect outside{-500, -500, -400, -400};
    EXPECT_TRUE(ClipRectToDocView(&outside));
    SetOutputMode(kOutputScreen);
    EXPECT_FALSE(ClipRectToDocView(&outside));

    // Two spreads fit the window at 50 %; scrolling past the first leaves the second.
    UpdateVisibleSpreads();
    DocumentViewState state = GetDocumentViewState(CurrentDocument);
    EXPECT_EQ(state.firstVisibleSpread, 1);
    EXPECT_EQ(state.lastVisibleSpread, 2);
    EXPECT_TRUE(IsSpreadInView(2));
    EXPECT_FALSE(IsSpreadInView(3));
    CurrentDocument->scrollV = state.spreadRowHeight + 5;
    UpdateVisibleSpreads();
    EXPECT_EQ(state.firstVisibleSpread, 2);
    EXPECT_FALSE(IsSpreadInView(1));
    EXPECT_EQ(GetCurrentPageIndex(), 2);
    CurrentDocument->scrollH = 2000;
    EXPECT_EQ(GetCurrentPageIndex(), 3) << "no page reaches the position: the spread's last";

    // An empty document view shows no spread.
    CurrentDocument->settings.documentSpreadCount = 0;
    UpdateVisibleSpreads();
    EXPECT_EQ(state.firstVisibleSpread, 1);
    EXPECT_EQ(state.lastVisibleSpread, 0);
    EXPECT_FALSE(IsSpreadInView(1));
    CurrentDocument->settings.documentSpreadCount = 2;
}

TEST_F(ViewStateTest, PagesAndItemsInViewFollowTheScrollPosition) {
    ResetViewOrigin();
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewRulersShown);
    SpreadRecord* second = GetSpreadByIndex(2);
    const FixedRect page3 = GetPageEntry(second, 1)->rect;
    ItemRecord* box = AddBox(second, kItemPlain, {page3.top + Pt(10), page3.left + Pt(10), page3.top + Pt(40),
                                                  page3.left + Pt(40)});
    const std::int16_t column3 = static_cast<std::int16_t>(PageColumn(page3.left));
    ShortRect view;
    GetDocViewRect(&view);
    struct Case {
        std::int16_t scrollH;
        std::int32_t scrollV;
        bool page3InView, boxVisible;
    } cases[] = {
        {0, 0, true, true},
        {3000, 0, false, false},    // scrolled far to the right of every page
        {0, 100000, false, false},  // below the last spread
    };
    for (const Case& c : cases) {
        CurrentDocument->scrollH = c.scrollH;
        CurrentDocument->scrollV = c.scrollV;
        EXPECT_EQ(IsPageInView(2, column3, 3), c.page3InView) << c.scrollH << "," << c.scrollV;
        EXPECT_EQ(IsItemVisible(box), c.boxVisible) << c.scrollH << "," << c.scrollV;
    }
    CurrentDocument->scrollH = 0;
    CurrentDocument->scrollV = 0;
    EXPECT_FALSE(IsPageInView(3, 0, 1)) << "a spread the document does not have";
    EXPECT_FALSE(IsItemVisible(nullptr));
}

TEST_F(ViewStateTest, SavedViewStateComesBack) {
    SetSpreadOrigin(2);
    ViewStateRecord saved;
    SaveViewState(&saved);
    const ShortRect port = CurrentPort()->portRect;
    ResetViewOrigin();
    SetDocViewScale(2 * kFixedOne);
    CurrentDocument->settings.displayFlags |= kViewThumbnails;
    RestoreViewState(saved);
    EXPECT_EQ(CurrentPort()->portRect, port);
    EXPECT_EQ(CurrentDocument->settings.viewScale, kFixedHalf);
    EXPECT_EQ(CurrentDocument->settings.displayFlags & kViewThumbnails, 0);
    EXPECT_EQ(SpreadOriginPair, (ShortPoint{port.left, port.top}));

    const FixedPoint a{Pt(10), Pt(20)}, b{Pt(30), Pt(60)};
    EXPECT_EQ(InterpolateFixedPoint(a, b, kFixedHalf), (FixedPoint{Pt(20), Pt(40)}));
    EXPECT_EQ(InterpolateFixedPoint(a, b, 0), a);
}

}  // namespace
