// The real program on the headless backend: an item the model invalidates
// is repainted in the document window that shows it, where it stands on
// screen, and nowhere when its spread is scrolled out of view.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "system/window/input.h"

namespace e2e {
namespace {

class ScreenInvalidationTest : public ProgramTest {
protected:
    // One step at each tick of the application timer, then the frame closes.
    void RunScript(std::vector<std::function<void()>> steps) {
        script = std::move(steps);
        Rec().onTick = [this](int tick) {
            if (static_cast<std::size_t>(tick) <= script.size()) script[static_cast<std::size_t>(tick) - 1]();
            else if (static_cast<std::size_t>(tick) == script.size() + 1)
                sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }
    std::vector<std::function<void()>> script;
};

// The first spread's automatic text box, in window pixels.
sys::Rect AutomaticBoxOnScreen(ItemRecord** outBox) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    ItemRecord* box = spread ? ItemAt(spread->next) : nullptr;
    *outBox = box;
    if (!box) return {};
    const Fixed scale = CurrentDocument->settings.viewScale;
    ShortPoint origin;
    GetSpreadOrigin(1, &origin);
    const int inset = GetDocumentViewState(CurrentDocument).topInset;
    auto pixels = [&](Fixed value) { return FixedRoundToInt(FixedMultiply(value, scale)); };
    const FixedRect& r = box->geometry.box;
    return {pixels(r.left) + origin.h, pixels(r.top) + origin.v + inset, pixels(r.right) + origin.h,
            pixels(r.bottom) + origin.v + inset};
}

TEST_F(ScreenInvalidationTest, AnInvalidatedItemIsRepaintedWhereItShowsInItsWindow) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandNewDocument, 0); });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        sys::UpdateWindow(window);
        sys::Rect update{};
        ASSERT_FALSE(sys::GetUpdateRect(window, &update, false)) << "painted whole";

        ItemRecord* box = nullptr;
        const sys::Rect expected = AutomaticBoxOnScreen(&box);
        ASSERT_NE(box, nullptr) << "the new document has its automatic text box";
        InvalidateItem(box, 3, false);
        ASSERT_TRUE(sys::GetUpdateRect(window, &update, false));
        EXPECT_LE(update.left, expected.left);
        EXPECT_LE(update.top, expected.top);
        EXPECT_GE(update.right, expected.right);
        EXPECT_GE(update.bottom, expected.bottom);
        // The item's area with its frame band, not the whole window.
        const sys::Rect client = sys::GetClientRect(window);
        EXPECT_LT(update.right - update.left, client.right - client.left);
        EXPECT_LE(expected.left - update.left, 8);
        EXPECT_LE(update.right - expected.right, 8);

        // Scrolled so that the spread is out of view: nothing to repaint.
        sys::UpdateWindow(window);
        const std::int32_t savedScroll = CurrentDocument->scrollV;
        CurrentDocument->scrollV = 3 * GetDocumentViewState(CurrentDocument).spreadRowHeight + 100;
        InvalidateItem(box, 3, false);
        EXPECT_FALSE(sys::GetUpdateRect(window, &update, false));
        CurrentDocument->scrollV = savedScroll;
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

}  // namespace
}  // namespace e2e
