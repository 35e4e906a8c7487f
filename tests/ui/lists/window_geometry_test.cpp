// Where framework windows and their controls lie, and the drop cursors.
#include <vector>

#include "system/controls/dialog.h"
#include "tests/callback_subscriber.h"
#include "tests/ui/lists/framework_fixture.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/window_geometry.h"
#include "ui/window_placement.h"

namespace {

class WindowGeometryTest : public ListsFrameworkTest {
protected:
    void SetUp() override {
        ListsFrameworkTest::SetUp();
        id_ = Open();
        ASSERT_EQ(PushCurrentWindow(id_), 0u);
    }
    void TearDown() override {
        PopCurrentWindow();
        test_callbacks::StopHost();
        ListsFrameworkTest::TearDown();
    }
    std::uint32_t id_ = 0;
};

// The client area goes where it is asked, or onto the work area when the
// window must stay on the screen.
TEST_F(WindowGeometryTest, TheClientAreaGoesWhereAsked) {
    sys::Rect rect{100, 120, 400, 320};
    ASSERT_EQ(SetCurrentWindowBounds(&rect, 0), 0u);
    EXPECT_EQ(rect, (sys::Rect{100, 120, 400, 320}));
    sys::Rect frame{}, client{};
    ASSERT_EQ(GetWindowFrameRect(&frame), 0u);
    ASSERT_EQ(GetWindowClientRect(&client), 0u);
    EXPECT_EQ(frame, rect);
    EXPECT_EQ(client, (sys::Rect{0, 0, 300, 200}));
    sys::Point screen{};
    ASSERT_EQ(WindowPointToScreen({5, 6}, &screen), 0u);
    EXPECT_EQ(screen, (sys::Point{105, 126}));

    const sys::Rect work = GetWorkArea();
    sys::Rect off{work.right - 50, 10, work.right + 250, 210};
    ASSERT_EQ(SetCurrentWindowBounds(&off, kBoundsKeepOnScreen), 0u);
    EXPECT_LE(sys::GetWindowRect(GetFrameworkSystemWindow(id_)).right, work.right);
    EXPECT_EQ(off.Width(), 300);
    EXPECT_EQ(SetCurrentWindowClientRect(sys::Rect{10, 10, 10, 50}), kFrameworkBadArgument);

    sys::Rect fit{work.right - 10, work.bottom - 10, work.right + 90, work.bottom + 90};
    EXPECT_TRUE(FitRectOnScreen(&fit));
    EXPECT_EQ(fit, (sys::Rect{work.right - 100, work.bottom - 100, work.right, work.bottom}));
    EXPECT_FALSE(FitRectOnScreen(&fit));
}

TEST_F(WindowGeometryTest, DialogUnitsAndTheControlUnderAPoint) {
    const sys::Rect units{0, 0, 40, 16};
    sys::Rect pixels{}, back{};
    ASSERT_EQ(DialogToScreenRect(id_, units, &pixels, 0), 0u);
    EXPECT_EQ(pixels, sys::MapDialogRect(GetFrameworkSystemWindow(id_), units));
    ASSERT_EQ(DialogToScreenRect(id_, pixels, &back, 1), 0u);
    EXPECT_EQ(back, units);

    sys::Rect item{};
    ASSERT_EQ(GetItemRectInWindow(30, &item), 0u);
    sys::Point inside{};
    ASSERT_EQ(WindowPointToScreen({(item.left + item.right) / 2, (item.top + item.bottom) / 2}, &inside), 0u);
    std::uint32_t window = 0;
    std::int32_t control = 0;
    ASSERT_EQ(FindWindowItemAtScreenPoint(inside, &window, &control, 0), 0u);
    EXPECT_EQ(window, id_);
    EXPECT_EQ(control, 30);
    sys::Point corner{};
    ASSERT_EQ(WindowPointToScreen({1, 1}, &corner), 0u);
    ASSERT_EQ(FindWindowItemAtScreenPoint(corner, &window, &control, 0), 0u);
    EXPECT_EQ(window, id_);
    EXPECT_EQ(control, -1);
    ASSERT_EQ(FindWindowItemAtScreenPoint({-500, -500}, &window, &control, 0), 0u);
    EXPECT_EQ(window, 0u);
}

// A row of buttons: the first keeps its place (or moves by the offset), each
// next one follows the previous at the gap of its kind.
TEST_F(WindowGeometryTest, ButtonsLineUpInARow) {
    for (std::int32_t item : {901, 902, 903})
        ASSERT_EQ(CreateDialogControl(0, item, kDialogControlPushButton, sys::Rect{0, 100, 20, 116}), 0u);
    ASSERT_EQ(ResetControlPlacement(901, 0, 0), 0u);
    sys::Rect r{};
    ASSERT_EQ(GetItemRectInWindow(901, &r), 0u);
    EXPECT_EQ(r, (sys::Rect{0, 100, 20, 116}));
    ASSERT_EQ(ResetControlPlacement(901, 10, 2), 0u);
    ASSERT_EQ(PlaceControlAfter(902, 901, 0, kGapNone), 0u);
    ASSERT_EQ(PlaceControlAfter(903, 902, 3, kGapGroup), 0u);
    ASSERT_EQ(GetItemRectInWindow(902, &r), 0u);
    EXPECT_EQ(r, (sys::Rect{30, 102, 50, 118}));
    ASSERT_EQ(GetItemRectInWindow(903, &r), 0u);
    EXPECT_EQ(r, (sys::Rect{58, 105, 78, 121}));
    EXPECT_EQ(PlaceControlAfter(902, 901, 0, 3), kFrameworkBadArgument);
    EXPECT_EQ(PlaceControlAfter(902, 999, 0, kGapRelated), kFrameworkNoControl);
}

void SharedDataClass(ControlEventRecord* e) { e->result = 0; }

TEST_F(WindowGeometryTest, AControlClassSharesOneValue) {
    std::intptr_t data = -1;
    EXPECT_EQ(GetControlClassData(SharedDataClass, &data), kFrameworkNoHandler);
    ASSERT_EQ(RegisterControlClass(SharedDataClass, 77), 0u);
    ASSERT_EQ(GetControlClassData(SharedDataClass, &data), 0u);
    EXPECT_EQ(data, 0);
    ASSERT_EQ(SetControlClassData(SharedDataClass, 0x1234), 0u);
    ASSERT_EQ(GetControlClassData(SharedDataClass, &data), 0u);
    EXPECT_EQ(data, 0x1234);
    EXPECT_EQ(GetControlClassData(SharedDataClass, nullptr), kFrameworkBadArgument);
    UnregisterControlClass(SharedDataClass);
}

std::vector<std::int16_t> gCursors;
bool CursorRecorder(std::int16_t callback, void* record) {
    if (callback != kCallbackCursorRequest) return false;
    auto* request = static_cast<CursorRequestRecord*>(record);
    gCursors.push_back(request->cursorId);
    request->handled = 1;
    return true;
}

TEST_F(WindowGeometryTest, DropKindsChooseTheirCursors) {
    // A module subscribed to the cursor requests records them.
    test_callbacks::Listen({kCallbackCursorRequest}, CursorRecorder);
    gCursors.clear();
    for (std::int16_t kind = -1; kind <= 10; ++kind) SetDropCursor(kind);
    test_callbacks::StopHost();
    EXPECT_EQ(gCursors, (std::vector<std::int16_t>{0, 30, 7, 22, 24, 25, 28, 29, 21, 23}));
}

}  // namespace

namespace {

bool TestClientArea(sys::Rect* area) {
    *area = {0, 0, 800, 600};
    return true;
}

TEST(FitRectToClientArea, TheCaptionStripKeepsFivePixelsInside) {
    SetClientAreaHook(TestClientArea);
    const std::int16_t bar = static_cast<std::int16_t>(sys::GetSystemMetric(sys::kMetricVScrollWidth));
    const std::int16_t barH = static_cast<std::int16_t>(sys::GetSystemMetric(sys::kMetricHScrollHeight));
    struct Case {
        ShortRect rect;
        bool moved;
        ShortRect after;
    };
    const std::int16_t right = static_cast<std::int16_t>(800 - bar), bottom = static_cast<std::int16_t>(600 - barH);
    const Case cases[] = {
        {{100, 100, 500, 400}, false, {100, 100, 500, 400}},
        {{-396, 10, 4, 300}, true, {-395, 10, 5, 300}},          // 4 pixels left of the area's left edge
        {{-395, 10, 5, 300}, false, {-395, 10, 5, 300}},         // exactly 5 pixels show
        {{static_cast<std::int16_t>(right - 4), 50, 1200, 300}, true,
         {static_cast<std::int16_t>(right - 5), 50, 1199, 300}},  // behind the vertical scroll bar
        {{50, -200, 450, 100}, true, {50, -15, 450, 285}},       // the caption above the area
        {{50, static_cast<std::int16_t>(bottom - 2), 450, 900}, true,
         {50, static_cast<std::int16_t>(bottom - 5), 450, 897}},
    };
    for (const Case& c : cases) {
        ShortRect rect = c.rect;
        const ShortRect strip{rect.left, rect.top, rect.right, static_cast<std::int16_t>(rect.top + 20)};
        ShortRect probe = rect;
        EXPECT_EQ(FitRectToClientArea(&probe, 0, &strip, 1), c.moved) << c.rect.left << "," << c.rect.top;
        EXPECT_EQ(probe, c.rect);  // move 0 only tells
        EXPECT_EQ(FitRectToClientArea(&rect, 1, &strip, 1), c.moved);
        EXPECT_EQ(rect, c.after) << c.rect.left << "," << c.rect.top;
    }
    SetClientAreaHook(nullptr);
    ShortRect far{-3000, -3000, -2000, -2000};
    EXPECT_FALSE(FitRectToClientArea(&far, 1, nullptr, 1));
}

}  // namespace
