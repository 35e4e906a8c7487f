// The warning with its "Don't Show This Warning Again" check box, shown on
// the headless display: the box's state comes back only when OK closes it,
// and its icon is a cell list in a pane without a scroll bar.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <filesystem>
#include <string>

#include "../model/dialog_driver.h"
#include "system/controls/control_messages.h"
#include "system/display/surface.h"
#include "platform/measurement.h"
#include "typography/value_dialog.h"
#include "typography/warning_dialog.h"
#include "ui/cell_list.h"
#include "ui/framework.h"

namespace {

class WarningDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        // The warning is shown; other alerts are answered and kept.
        SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
            return question.alertId == kWarningDialog ? std::int16_t{-1} : RecordAlert(question);
        });
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        ASSERT_EQ(InitCellLists(), 0u);
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    static constexpr std::int16_t kHollowBoxWarning = 72;
    // The pixels of the icon pane (item 2), rows top first.
    static std::vector<std::uint32_t> PanePixels(sys::WindowHandle dialog) {
        const sys::WindowHandle pane = sys::GetDialogItem(dialog, 2);
        sys::UpdateWindow(dialog);
        sys::Point origin;
        const sys::Rect client = sys::GetClientRect(pane);
        std::vector<std::uint32_t> pixels;
        if (!sys::GetWindowSurface(pane, nullptr, &origin)) return pixels;
        for (std::int32_t y = 0; y < client.Height(); ++y)
            for (std::int32_t x = 0; x < client.Width(); ++x)
                pixels.push_back(sys::GetSurfacePixel(dialog, origin.x + x, origin.y + y) & 0xFFFFFF);
        return pixels;
    }
};

// The icon: -1 is the system's information icon, drawn on the dialog's face
// in a pane that has no scroll bar; another id shows its own icon.
TEST_F(WarningDialogTest, TheIconPaneShowsTheRequestedIcon) {
    std::vector<std::uint32_t> shown[3];
    bool scrolls = true;
    for (int i = 0; i < 3; ++i) {
        gSteps = {[&, i](sys::WindowHandle dialog) {
            shown[i] = PanePixels(dialog);
            scrolls = (sys::GetWindowStyle(sys::GetDialogItem(dialog, 2)) & sys::kStyleVScroll) != 0;
            PressOk(dialog);
        }};
        gNextStep = 0;
        const std::int16_t icons[] = {-1, 32516, 32515};
        EXPECT_EQ(ShowAlertMessage(kHollowBoxWarning, -1, -1, icons[i]), 0);
        EXPECT_EQ(gNextStep, 1u);
        EXPECT_FALSE(scrolls);
    }
    ASSERT_FALSE(shown[0].empty());
    const std::uint32_t bgr = sys::GetSystemColor(sys::kColorButtonFace);
    const std::uint32_t face = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    EXPECT_EQ(shown[0].front(), face) << "the dialog's face, not a white field";
    EXPECT_EQ(shown[0].back(), face);
    std::size_t drawn = 0;
    for (std::uint32_t p : shown[0]) drawn += p != face;
    EXPECT_GT(drawn, 200u) << "the icon is drawn";
    EXPECT_EQ(shown[0], shown[1]) << "-1 is icon 32516";
    EXPECT_NE(shown[0], shown[2]);
}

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

// "&" would mark a mnemonic in a text control: the message doubles it so
// that it shows as typed.
TEST_F(WarningDialogTest, AmpersandsOfTheMessageShowLiterally) {
    constexpr std::int16_t kAppendedStylesWarning = 34;
    std::string shown;
    gSteps = {[&](sys::WindowHandle dialog) {
        shown = Text(dialog, 3);
        const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "warning_dialog";
        std::filesystem::create_directories(folder);
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "ampersand.png").string()));
        PressOk(dialog);
    }};
    EXPECT_EQ(ShowAlertMessage(kAppendedStylesWarning, -1, -1, -1), 0);
    const std::string message = GetIndexedString(507, kAppendedStylesWarning);
    ASSERT_NE(message.find("H&Js"), std::string::npos);
    EXPECT_NE(shown.find("H&&Js"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Dashes && Stripes"), std::string::npos) << shown;
}

// The value prompt of the "Other" entries: OK hands back the number typed
// (after the field's own range check), Cancel leaves the cancelled mark.
class ValuePromptTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        SetAlertAnswerHook(RecordAlert);
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    static ValuePromptRequest PointsRequest() {
        ValuePromptRequest request;
        request.unit = kUnitPoints;
        request.minimum = 2 << 16;
        request.maximum = 720 << 16;
        request.value = 12 << 16;
        std::strcpy(request.prompt, "Size:");
        return request;
    }
};

TEST_F(ValuePromptTest, OkGivesTheValueAndCancelTheCancelledMark) {
    ValuePromptRequest request = PointsRequest();
    std::string shownValue, shownPrompt, shownSuffix, title;
    gSteps = {[&](sys::WindowHandle dialog) {
                  shownValue = Text(dialog, 4);
                  shownPrompt = Text(dialog, 3);
                  shownSuffix = Text(dialog, 5);
                  title = sys::GetWindowText(dialog);
                  const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "warning_dialog";
                  std::filesystem::create_directories(folder);
                  sys::UpdateWindow(dialog);
                  EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "value_prompt.png").string()));
                  Type({{4, "900"}})(dialog);
              },
              Type({{4, "24"}})};
    std::uint32_t id = 0;
    ASSERT_EQ(OpenDialogFromCallback(ValuePromptProc, reinterpret_cast<std::intptr_t>(&request), &id), 0u);
    EXPECT_EQ(gNextStep, 2u);
    EXPECT_EQ(title, "Other");
    EXPECT_EQ(shownPrompt, "Size:");
    EXPECT_EQ(shownSuffix, "") << "an empty suffix keeps the dialog's text";
    EXPECT_NE(shownValue.find("12"), std::string::npos) << shownValue;
    ASSERT_EQ(gAlerts.size(), 1u) << "900 pt lies beyond the range";
    EXPECT_NE(gAlerts[0].find("720"), std::string::npos) << gAlerts[0];
    EXPECT_EQ(request.value, 24 << 16);

    for (const bool viaCancelButton : {true, false}) {
        SCOPED_TRACE(viaCancelButton ? "Cancel button" : "steps run out");
        request = PointsRequest();
        gSteps.clear();
        gNextStep = 0;
        if (viaCancelButton) gSteps.push_back([](sys::WindowHandle dialog) {
            sys::SetDialogItemText(dialog, 4, "30");
            PressButton(dialog, sys::kIdCancel);
        });
        ASSERT_EQ(OpenDialogFromCallback(ValuePromptProc, reinterpret_cast<std::intptr_t>(&request), &id), 0u);
        EXPECT_EQ(request.value, kValuePromptCancelled);
    }
}

// The service the pop-ups' "Other" entries call: it runs the prompt above in
// the caller's template, keeps the template's label when given none, and an
// empty value shows an empty field.
TEST_F(ValuePromptTest, RunValueDialogAsksWithThePrompt) {
    struct Case {
        const char* name;
        std::int16_t templateId;
        const char* label;
        Fixed shown;
        const char* typed;  // nullptr: Cancel
        const char* wantLabel;
        const char* wantShown;
        Fixed want;
    };
    for (const Case c : {Case{"custom shade, OK", 302, nullptr, kNoDialogValue, "33", "&Custom Shade:", "", 21627},
                         Case{"Other, cancelled", 0, "Angle:", 45 << 16, nullptr, "Angle:", "45", kNoDialogValue}}) {
        SCOPED_TRACE(c.name);
        std::string label, shown;
        gSteps = {[&](sys::WindowHandle dialog) {
            label = Text(dialog, 3);
            shown = Text(dialog, 4);
            // Right-aligned and drawn by the system, so "&" marks the mnemonic
            // rather than showing.
            const std::uint32_t style = sys::GetWindowStyle(sys::GetDialogItem(dialog, 3));
            EXPECT_EQ(style & sys::kStaticTypeMask, sys::kStaticRight);
            EXPECT_EQ(style & sys::kStaticNoPrefix, 0u);
            if (c.templateId == 302) {
                const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "warning_dialog";
                std::filesystem::create_directories(folder);
                sys::UpdateWindow(dialog);
                EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / "custom_shade.png").string()));
            }
            if (c.typed) Type({{4, c.typed}})(dialog);
            else PressButton(dialog, sys::kIdCancel);
        }};
        gNextStep = 0;
        ValueDialogRequest request{c.templateId == 302 ? 11 : 0, c.templateId == 302 ? kUnitPercent : kUnitDegrees,
                                   27, c.templateId, 0, 360 << 16, c.shown, c.label, nullptr};
        RunValueDialog(&request);
        EXPECT_EQ(gNextStep, 1u) << "the prompt was shown";
        EXPECT_EQ(label, c.wantLabel);
        EXPECT_EQ(shown.find(c.wantShown), 0u) << shown;
        EXPECT_NEAR(request.value, c.want, 1);
    }
    // A template that cannot be loaded answers as cancelled.
    gSteps.clear();
    gNextStep = 0;
    ValueDialogRequest missing{0, kUnitPoints, 27, 9999, 0, 720 << 16, 12 << 16, nullptr, nullptr};
    RunValueDialog(&missing);
    EXPECT_EQ(missing.value, kNoDialogValue);
}

}  // namespace
