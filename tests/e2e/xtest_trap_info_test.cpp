// A person works the Trap Information palette of the real program on an X
// server of its own (Xvfb), SDL display, XTEST input: View > Show Trap
// Information by its keys (Ctrl+F12) shows the rows of a framed box; a pop-up's menu opens
// by a click and Escape closes it; the arrow keys, End and Home choose its
// rows, Tab reaches the value field, where a typed value and Return are
// kept, and the help button, where Space shows the explanation and Escape
// closes it; the help button held by the mouse shows it until released; a
// line and a text selection get their own rows. Each stage is kept as a
// picture (test output folder e2e_trap_info). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/colour_list.h"
#include "geometry/tool_state.h"
#include "model/custom_trap_data.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "shell/palette_shortcuts.h"
#include "shell/trap_info_palette.h"
#include "text/story.h"
#include "ui/framework.h"
#include "ui/palette.h"
#include "xtest_session.h"

namespace e2e {
namespace {

sys::WindowHandle Palette() { return GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutTrapInfoPalette)); }
sys::WindowHandle Control(std::int32_t id) { return sys::GetDialogItem(Palette(), static_cast<std::uint32_t>(id)); }
bool Enabled(std::int32_t id) {
    const sys::WindowHandle w = Control(id);
    return w && sys::IsWindowVisible(w) && sys::IsWindowEnabled(w);
}
sys::Point MiddleOf(std::int32_t id) {
    const sys::Rect r = sys::GetWindowRect(Control(id));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
bool Focused(std::int32_t id) { return Control(id) && sys::GetFocusWindow() == Control(id); }
sys::WindowHandle Explanation() { return GetFrameworkSystemWindow(GetTrapExplanationWindowId()); }

class XtestTrapInfo : public XtestProgramTest {
protected:
    XtestTrapInfo() : XtestProgramTest("e2e_trap_info") {}
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
    static ItemRecord* Add(std::uint8_t kind, std::uint8_t shape, double top) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kind, true);
        item->kind = kind;
        item->shape = shape;
        if (ShapeInMask(shape, kLineShapeMask)) {
            item->geometry.ends[0] = {page.top + Pt(top), page.left + Pt(60)};
            item->geometry.ends[1] = {page.top + Pt(top), page.left + Pt(260)};
        } else {
            item->geometry.box = {page.top + Pt(top), page.left + Pt(60), page.top + Pt(top + 80), page.left + Pt(200)};
            item->backgroundColor = kColorCyan;
            item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        }
        item->frameWidth = Pt(2);
        item->frameColor = kColorBlack;
        item->frameShade = static_cast<std::uint32_t>(kFixedOne);
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        SetCurrentItem(item);
        CurrentTool = kToolItem;
        QueueUpdateBroadcast(kUpdateGeneral);
        Redraw();
        return item;
    }
    static void Redraw() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
    }
    void KeepPalette(const std::string& name) {
        const ScreenPixels s = Look();
        sys::Rect r = sys::GetWindowRect(Palette());
        if (const sys::WindowHandle e = Explanation()) r = sys::UnionRects(r, sys::GetWindowRect(e));
        Keep(s, name, r);
        KeepScreen("screen_" + name);
    }
    ItemRecord* box = nullptr;
};

TEST_F(XtestTrapInfo, EveryControlWorksByKeysAndTheHelpButtonByTheMouse) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a cyan box with a 2 pt black frame, current", [&] { box = Add(kItemPictureBox, kShapeRectangle, 60); },
                     nullptr});
    steps.push_back({"Ctrl+F12 shows the palette", [&] { Key(XK_F12, {XK_Control_L}); },
                     [] { return Palette() && sys::IsWindowVisible(Palette()) && Enabled(kTrapRowPopup + 1); }});
    steps.push_back({"the box's rows", nullptr, [&] {
                         if (sys::GetWindowText(Control(kTrapRowLabel + 1)) != "Frame Inside:") return false;
                         EXPECT_FALSE(Enabled(kTrapRowPopup + 0)) << "a framed box has no Background row";
                         KeepPalette("box.png");
                         return true;
                     }});
    steps.push_back({"a click on Frame Inside's pop-up opens its menu", [&] { Click(MiddleOf(kTrapRowPopup + 1)); },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"the menu", nullptr, [&] {
                         KeepScreen("popup_menu.png");
                         return true;
                     }});
    steps.push_back({"Escape closes it", [&] { Key(XK_Escape); },
                     [] { return !sys::IsTrackingMenu() && Focused(kTrapRowPopup + 1); }});
    steps.push_back({"Down chooses Overprint", [&] { Key(XK_Down); }, [&] { return ((box->trapWord >> 3) & 7) == 1; }});
    steps.push_back({"Down again chooses Knockout", [&] { Key(XK_Down); },
                     [&] { return ((box->trapWord >> 3) & 7) == 2 && CurrentDocument->changeFlags != 0; }});
    steps.push_back({"End chooses Custom and its field opens", [&] { Key(XK_End); },
                     [&] { return ((box->trapWord >> 3) & 7) == 5 && Enabled(kTrapRowField + 1); }});
    steps.push_back({"Tab goes into the field", [&] { Key(XK_Tab); }, [] { return Focused(kTrapRowField + 1); }});
    steps.push_back({"1.5 and Return are kept",
                     [&] {
                         Key(XK_Home);
                         Key(XK_End, {XK_Shift_L});
                         Type("1.5\r");
                     },
                     [&] {
                         Fixed value = 0;
                         return ReadCustomTrapData(1, box, &value) && value == Pt(1.5);
                     }});
    steps.push_back({"the custom value", nullptr, [&] {
                         KeepPalette("custom.png");
                         return true;
                     }});
    steps.push_back({"Shift+Tab back to the pop-up and Home chooses Default",
                     [&] {
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_Home);
                     },
                     [&] { return ((box->trapWord >> 3) & 7) == 0 && Enabled(kTrapRowHelp + 1); }});
    steps.push_back({"Tab reaches the help button", [&] { Key(XK_Tab); }, [] { return Focused(kTrapRowHelp + 1); }});
    steps.push_back({"Space shows the explanation", [&] { Key(XK_space); }, [] { return Explanation() != 0; }});
    steps.push_back({"the explanation by keys", nullptr, [&] {
                         if (!sys::IsWindowVisible(Explanation())) return false;
                         KeepPalette("explanation_by_keys.png");
                         return true;
                     }});
    steps.push_back({"Escape closes it", [&] { Key(XK_Escape); }, [] { return Explanation() == 0; }});
    steps.push_back({"the help button held by the mouse",
                     [&] {
                         Move(MiddleOf(kTrapRowHelp + 1));
                         XTestFakeButtonEvent(x_, 1, True, CurrentTime);
                         XSync(x_, False);
                     },
                     [] { return Explanation() != 0 && sys::IsWindowVisible(Explanation()); }});
    steps.push_back({"the explanation while held", nullptr, [&] {
                         KeepPalette("explanation_held.png");
                         EXPECT_EQ(sys::GetDialogItemText(Explanation(), kTrapObjectColorItem), "Black");
                         // The palette stands at the screen's right edge: the window opens on its left.
                         const sys::Rect shown = sys::GetWindowRect(Explanation());
                         EXPECT_GE(shown.left, 0);
                         EXPECT_LE(shown.right, sys::GetSystemMetric(sys::kMetricScreenWidth)) << "wholly on the screen";
                         EXPECT_LE(shown.bottom, sys::GetSystemMetric(sys::kMetricScreenHeight));
                         return true;
                     }});
    steps.push_back({"released, it closes",
                     [&] {
                         XTestFakeButtonEvent(x_, 1, False, CurrentTime);
                         XSync(x_, False);
                     },
                     [] { return Explanation() == 0; }});
    steps.push_back({"a 2 pt line, current", [&] { Add(kItemPlain, kShapeLine, 200); },
                     [] {
                         return sys::GetWindowText(Control(kTrapRowLabel + 0)) == "Line:" && Enabled(kTrapRowPopup + 0) &&
                                !sys::IsWindowVisible(Control(kTrapRowPopup + 3));
                     }});
    steps.push_back({"the line's rows", nullptr, [&] {
                         KeepPalette("line.png");
                         return true;
                     }});
    steps.push_back({"words selected in the automatic text box with the Content tool",
                     [&] {
                         TextBoxRecord* text = FirstAutomaticBox();
                         ASSERT_NE(text, nullptr);
                         CurrentTool = kToolContent;
                         SetCurrentItem(text);
                         CurrentTextBox = text;
                         SetStorySelection(text->content, 0, 0);
                         InsertStoryText(0, 13, "Trapped words");
                         SetStorySelection(text->content, 0, 7);
                         QueueUpdateBroadcast(kUpdateGeneral);
                         Redraw();
                     },
                     [] {
                         return sys::GetWindowText(Control(kTrapRowLabel + 6)) == "Text:" && Enabled(kTrapRowPopup + 6);
                     }});
    steps.push_back({"the text's row", nullptr, [&] {
                         KeepPalette("text.png");
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e
