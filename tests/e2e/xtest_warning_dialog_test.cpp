// The hollow-box warning in the real program on an X server of its own
// (Xvfb), SDL display, XTEST input: a thin line turned into a Bezier box
// brings up the warning with the information icon beside its message;
// Space ticks "Don't Show This Warning Again" and Return (OK) hands the
// state back, so the preference stops the next warning. The screens are
// kept (test output folder e2e_warning_dialog). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "geometry/tool_state.h"
#include "shell/item_shape.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

constexpr std::uint32_t kShapeBezierBoxCommand = 1306;

class XtestWarningDialog : public XtestProgramTest {
protected:
    XtestWarningDialog() : XtestProgramTest("e2e_warning_dialog") {}
};

TEST_F(XtestWarningDialog, TickedWarningStopsTheNextOne) {
    ItemRecord* line = nullptr;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    std::vector<XtestStep> more = {
        {"a thin line on the page, selected",
         [&] {
             GetApplicationPreferences()->flags30 &= static_cast<std::uint16_t>(~kAppFlagsNoHollowBoxWarning);
             SetCurrentDocument(0);
             SpreadRecord* spread = GetSpreadByIndex(1);
             const FixedRect page = GetPageEntry(spread, 0)->rect;
             line = AllocItemRecord(kItemPlain, true);
             line->kind = kItemPlain;
             line->shape = kShapeLine;
             line->geometry.ends[0] = {page.top + IntToFixed(72), page.left + IntToFixed(72)};
             line->geometry.ends[1] = {page.top + IntToFixed(72), page.left + IntToFixed(200)};
             line->frameWidth = IntToFixed(1);
             line->itemNumber = ++CurrentDocument->settings.itemCounter;
             RelinkItemAfter(line, spread);
             SelectItem(line);
             SetCurrentItem(line);
             CurrentTool = kToolItem;
             AdjustMenus(1);
         },
         [&] { return line != nullptr; }},
        {"Item > Shape > Bezier box",
         [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kShapeBezierBoxCommand, 0); },
         [] { return IsActiveDialogTitled("ZovakVennar(tm)"); }},
        {"the warning with its icon", nullptr,
         [this] {
             const sys::WindowHandle dialog = sys::GetActiveWindow();
             const sys::WindowHandle icon = sys::GetDialogItem(dialog, 2);
             EXPECT_TRUE(sys::IsWindowVisible(icon));
             EXPECT_EQ(sys::GetWindowStyle(icon) & sys::kStyleVScroll, 0u);
             EXPECT_NE(sys::GetDialogItemText(dialog, 3).find("hollow box"), std::string::npos);
             KeepScreen("warning.png");
             return true;
         }},
        {"Space ticks the check box", [this] { Key(XK_space); },
         [] { return sys::IsDialogButtonChecked(sys::GetActiveWindow(), 4) != 0; }},
        {"Return is OK", [this] { Key(XK_Return); }, [] { return !sys::IsDialogWindow(sys::GetActiveWindow()); }},
        {"not to be shown again", nullptr,
         [&] {
             EXPECT_NE(GetApplicationPreferences()->flags30 & kAppFlagsNoHollowBoxWarning, 0);
             EXPECT_EQ(line->shape, kShapePathBox);
             return true;
         }},
    };
    steps.insert(steps.end(), more.begin(), more.end());
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
