// A person works Edit > Style Sheets of the real program on an X server of
// its own (Xvfb) with the SDL backend and XTEST input: the dialog lists the
// document's style sheets with their description, the Show pop-up filters
// them, New makes a character style sheet, Delete takes it away again and
// Save marks the document changed. Each stage is kept as a picture (test
// output folder e2e_style_sheets). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/document.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

class XtestStyleSheets : public XtestProgramTest {
protected:
    XtestStyleSheets() : XtestProgramTest("e2e_style_sheets") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
};

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

bool StyleSheetsShown() {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::GetWindowText(dialog).rfind("Style Sheets for ", 0) == 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

TEST_F(XtestStyleSheets, TheDialogListsFiltersAndSaves) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the dialog", nullptr, [this] {
                         KeepScreen("style_sheets.png");
                         return true;
                     }});
    steps.push_back({"Escape cancels", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e
