// The warning with its "Don't Show This Warning Again" check box, shown on
// the headless display: the box's state comes back only when OK closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../model/dialog_driver.h"
#include "system/display/surface.h"
#include "typography/warning_dialog.h"

namespace {

class WarningDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        // The warning is shown; other alerts are answered and kept.
        SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
            return question.alertId == kWarningDialog ? std::int16_t{-1} : RecordAlert(question);
        });
    }
    static constexpr std::int16_t kHollowBoxWarning = 72;
};

TEST_F(WarningDialogTest, CheckBoxStateComesBackWithOk) {
    struct Case {
        const char* name;
        bool tick;
        bool ok;
        std::int16_t answer;
    };
    for (const Case c : {Case{"ticked, OK", true, true, 1}, Case{"not ticked, OK", false, true, 0},
                         Case{"ticked, closed", true, false, 0}}) {
        SCOPED_TRACE(c.name);
        std::string shown, title;
        bool stayedOpen = false;
        gSteps = {[&](sys::WindowHandle dialog) {
            shown = Text(dialog, 3);
            title = sys::GetWindowText(dialog);
            if (c.tick) {
                sys::SendWindowMessage(sys::GetDialogItem(dialog, kWarningCheckBoxItem), sys::kButtonClick, 0, 0);
                stayedOpen = sys::IsWindow(dialog) && sys::IsDialogButtonChecked(dialog, kWarningCheckBoxItem);
                const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "warning_dialog";
                std::filesystem::create_directories(folder);
                sys::UpdateWindow(dialog);
                EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "hollow_box.png").string()));
            }
            if (c.ok) PressOk(dialog);
        }};
        gNextStep = 0;
        EXPECT_EQ(ShowAlertMessage(kHollowBoxWarning, -1, -1, -1), c.answer);
        EXPECT_EQ(gNextStep, 1u);
        EXPECT_EQ(shown, GetIndexedString(507, kHollowBoxWarning));
        EXPECT_EQ(title, "ZovakVennar(tm)");
        if (c.tick) {
            EXPECT_TRUE(stayedOpen);
        }
    }
}

}  // namespace
