// A person edits a box in Item > Modify of the real program on an X server
// of its own (Xvfb) with the SDL backend, through XTEST: the dialog opens on
// the Box page, Control+Tab reaches the Frame page, a width typed there and
// Return give the box its frame as one undo step that the Edit menu names,
// and Escape after nothing changed leaves the document unmarked. The
// screens are kept (test output folder e2e_modify_dialog). Skipped where
// Xvfb is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

class XtestModifyDialog : public XtestProgramTest {
protected:
    XtestModifyDialog() : XtestProgramTest("e2e_modify_dialog") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    static Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
    static ItemRecord* AddBox() {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        item->kind = kItemPictureBox;
        item->shape = kShapeRectangle;
        item->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(item, spread);
        return item;
    }
};

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

TEST_F(XtestModifyDialog, TheFramePageGivesTheBoxAFrameAsOneUndoStep) {
    ItemRecord* box = nullptr;
    sys::WindowHandle dialog = 0;
    auto after = [](int ticks) {
        auto left = std::make_shared<int>(ticks);
        return [left] { return --*left <= 0; };
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a box, current", [&] {
                         box = AddBox();
                         SetCurrentItem(box);
                         CurrentTool = kToolItem;
                         CurrentDocument->changeFlags = 0;
                     }, after(5)});
    steps.push_back({"Alt+I", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M for Modify", [this] { Key(XK_m); }, [&] {
                         dialog = ActiveDialog();
                         return dialog && sys::GetWindowText(dialog) == "Modify";
                     }});
    steps.push_back({"a moment for the paint", nullptr, after(20)});
    steps.push_back({"the Box page", nullptr, [&] {
                         KeepScreen("box_page.png");
                         return true;
                     }});
    steps.push_back({"Escape without a change", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"nothing changed", nullptr, [&] {
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    steps.push_back({"Alt+I again", [this] { Key(XK_i, {XK_Alt_L}); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"M", [this] { Key(XK_m); }, [&] { return (dialog = ActiveDialog()) != 0; }});
    steps.push_back({"Control+Tab to the next page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(10)});
    steps.push_back({"Control+Tab to the Frame page", [this] { Key(XK_Tab, {XK_Control_L}); }, after(20)});
    steps.push_back({"the Frame page", nullptr, [&] {
                         KeepScreen("frame_page.png");
                         return true;
                     }});
    steps.push_back({"Alt+W to Width", [this] { Key(XK_w, {XK_Alt_L}); }, after(5)});
    steps.push_back({"Shift+End takes its text", [this] { Key(XK_End, {XK_Shift_L}); }, after(5)});
    steps.push_back({"4 pt", [this] {
                         for (KeySym k : {XK_4, XK_space, XK_p, XK_t}) Key(k);
                     }, after(10)});
    steps.push_back({"the typed width", nullptr, [&] {
                         KeepScreen("frame_width.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the frame", nullptr, [&] {
                         EXPECT_EQ(box->frameWidth, Pt(4));
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         EXPECT_EQ(UndoState.recorded, kUndoItemChange);
                         KeepScreen("framed.png");
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
