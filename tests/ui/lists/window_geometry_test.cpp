// Where framework windows and their controls lie, and the drop cursors.
#include <vector>

#include "shell/busy_cursor.h"
#include "system/controls/dialog.h"
#include "tests/ui/lists/framework_fixture.h"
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
        SetModuleCallbackDispatcher(nullptr);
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

std::vector<std::int16_t> gCursors;
bool CursorRecorder(std::int16_t callback, void* record) {
    if (callback != kCallbackCursorRequest) return false;
    auto* request = static_cast<CursorRequestRecord*>(record);
    gCursors.push_back(request->cursorId);
    request->handled = 1;
    return true;
}

TEST_F(WindowGeometryTest, DropKindsChooseTheirCursors) {
    SetModuleCallbackDispatcher(CursorRecorder);
    gCursors.clear();
    for (std::int16_t kind = -1; kind <= 10; ++kind) SetDropCursor(kind);
    EXPECT_EQ(gCursors, (std::vector<std::int16_t>{0, 30, 7, 22, 24, 25, 28, 29, 21, 23}));
}

}  // namespace
