// A person colours boxes with the Colors palette of the real program on an
// X server of its own (Xvfb), SDL display, XTEST input: View > Show Colors
// by keys, a click on a row colours the current box, a swatch dragged from
// the list colours the box it is let go over and leaves the box it passed
// as it was, and the shade is typed into its field. Each stage is kept as
// a picture (test output folder e2e_colors). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "colour/colour_list.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "shell/colors_palette.h"
#include "system/controls/control_messages.h"
#include "xtest_session.h"

namespace e2e {
namespace {

class XtestColors : public XtestProgramTest {
protected:
    XtestColors() : XtestProgramTest("e2e_colors") {}
    void TearDown() override {
        if (hand.joinable()) hand.join();
        XtestProgramTest::TearDown();
    }
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
    static ItemRecord* AddBox(double top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(top), page.left + Pt(60), page.top + Pt(top + 80), page.left + Pt(200)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundColor = kColorWhite;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        item->flags &= static_cast<std::uint16_t>(~1u);
        item->runaroundType = 0;
        RelinkItemAfter(item, spread);
        return item;
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    sys::Point At(const ItemRecord* item, double h, double v) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        return ScreenOfPage(item, {page.top + Pt(v), page.left + Pt(h)});
    }
    // A point on the row of the colour in the palette's list: on its swatch or on its name.
    static sys::Point OnRow(ColorId id, bool swatch) {
        const sys::WindowHandle list = sys::GetDialogItem(GetColorsPaletteWindow(), kColorsList);
        const auto count = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetCount, 0, 0));
        for (std::int32_t row = 0; row < count; ++row) {
            if (ListRowColorId(row) != id) continue;
            sys::Rect r{};
            sys::SendWindowMessage(list, sys::kListGetItemRect, static_cast<sys::WParam>(row), reinterpret_cast<sys::LParam>(&r));
            const sys::Rect outer = sys::GetWindowRect(list);
            const sys::Point origin = sys::ScreenToClient(list, {outer.left, outer.top});
            const int x = swatch ? r.left + (r.bottom - r.top) / 2 : r.left + 40;
            return {outer.left - origin.x + x, outer.top - origin.y + (r.top + r.bottom) / 2};
        }
        return {0, 0};
    }

    ItemRecord* first = nullptr;
    ItemRecord* second = nullptr;
    std::thread hand;
};

TEST_F(XtestColors, ARowClickAndADraggedSwatchColourBoxesAndTheShadeIsTyped) {
    std::atomic<bool> released{false};
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"two white boxes, the first current",
                     [&] {
                         second = AddBox(200);
                         first = AddBox(60);
                         SetCurrentItem(first);
                         CurrentTool = kToolItem;
                         Redraw();
                     },
                     [&] {
                         KeepScreen("boxes.png");
                         return true;
                     }});
    steps.push_back({"View > Show Colors by keys", [&] { Key(XK_v, {XK_Alt_L}); },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"C", [&] { Key(XK_c); }, [] { return GetColorsPaletteWindow() != 0; }});
    steps.push_back({"look at the palette", nullptr, [&] {
                         KeepScreen("palette.png");
                         return true;
                     }});
    steps.push_back({"a click on Cyan's name", [&] { Click(OnRow(kColorCyan, false)); },
                     [&] { return first->backgroundColor == kColorCyan; }});
    steps.push_back({"the cyan box shows", [&] { Redraw(); },
                     [&] {
                         const ScreenPixels s = Look();
                         // Above the box's cross, inside its frame.
                         const sys::Point p = At(first, 130, 70);
                         const std::uint32_t shown = s.At(p.x, p.y);
                         if ((shown >> 16) > 0x20 || (shown & 0xFF) < 0x80) return false;
                         Keep(s, "clicked_cyan.png");
                         return true;
                     }});
    steps.push_back({"Red's swatch dragged over the first box to the second and let go",
                     [&] {
                         const sys::Point from = OnRow(kColorRed, true), over = At(first, 130, 100),
                                          to = At(second, 130, 240);
                         Move(from);
                         XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                         XSync(x_, False);
                         hand = std::thread([from, over, to, &released] {
                             Display* x = XOpenDisplay(std::getenv("DISPLAY"));
                             if (!x) return;
                             usleep(300 * 1000);
                             auto along = [x](sys::Point a, sys::Point b, int steps) {
                                 for (int i = 1; i <= steps; ++i) {
                                     XTestFakeMotionEvent(x, -1, a.x + (b.x - a.x) * i / steps,
                                                          a.y + (b.y - a.y) * i / steps, CurrentTime);
                                     XSync(x, False);
                                     usleep(60 * 1000);
                                 }
                             };
                             along(from, over, 8);
                             usleep(300 * 1000);  // a rest over the first box
                             along(over, to, 6);
                             usleep(300 * 1000);
                             XTestFakeButtonEvent(x, 1, False, CurrentTime);
                             XSync(x, False);
                             XCloseDisplay(x);
                             released = true;
                         });
                     },
                     [&] { return released && second->backgroundColor == kColorRed; }});
    steps.push_back({"the first box kept its colour", [&] { Redraw(); },
                     [&] {
                         EXPECT_EQ(first->backgroundColor, kColorCyan) << "the box the swatch passed is as it was";
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         KeepScreen("dropped_red.png");
                         return true;
                     }});
    steps.push_back({"Shift+Tab to the shade field, 50 and Return",
                     [&] {
                         // From the list, back over the blend style to the shade.
                         Click(OnRow(kColorCyan, false));
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_Home);
                         Key(XK_End, {XK_Shift_L});
                         Type("50\r");
                     },
                     [&] { return first->backgroundShade == static_cast<std::uint32_t>(kFixedOne / 2); }});
    steps.push_back({"look", [&] { Redraw(); },
                     [&] {
                         KeepScreen("shade_50.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
