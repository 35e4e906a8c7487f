// Style > Halftone driven as a user drives it: the box's screen shown,
// Ordered Dither emptying and giving back the screen fields, lines per
// centimetre in metric documents, and what OK stores.
#include <gtest/gtest.h>

#include <string>

#include "dialog_driver.h"
#include "model/halftone_dialog.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "pictures/picture_box.h"
#include "platform/measurement.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace {

constexpr std::uint32_t kFunction = 5, kUnitLabel = 7, kAngle = 9, kFrequency = 11;

class HalftoneDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        NewDocument(false);
        CurrentDocument->settings.measures[0] = CurrentDocument->settings.measures[1] = kUnitInches;
        box = static_cast<PictureBoxRecord*>(
            AddBox(GetSpreadByIndex(1), kItemPictureBox, FixedRect{Pt(72), Pt(72), Pt(216), Pt(216)}));
        ASSERT_NE(box, nullptr);
        SetCurrentItem(box);
        CurrentDocument->changeFlags = 0;
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    void Own(std::uint8_t flags, std::uint8_t function, double lpi, double degrees) {
        box->pictureSettings[picture_fields::kHalftoneFlags] = flags;
        box->pictureSettings[picture_fields::kHalftoneFunction] = function;
        SetPictureField(box, picture_fields::kScreenFrequency, Pt(lpi));
        SetPictureField(box, picture_fields::kScreenAngle, Pt(degrees));
    }
    // The step that works inside the dialog as the current framework window.
    static std::function<void(sys::WindowHandle)> Inside(std::function<void()> work) {
        return [work](sys::WindowHandle dialog) {
            PushCurrentWindow(FindWindowIdForSystemWindow(dialog));
            work();
            PopCurrentWindow();
        };
    }
    static std::string Shown(std::uint32_t item) {
        sys::WindowHandle window = 0;
        GetControlWindow(static_cast<std::int32_t>(item), &window);
        return sys::GetWindowText(window);
    }
    static bool Enabled(std::uint32_t item) {
        sys::WindowHandle window = 0;
        GetControlWindow(static_cast<std::int32_t>(item), &window);
        return sys::IsWindowEnabled(window);
    }
    static void ChooseFunction(std::int32_t row) {
        SelectListRow(kFunction, row);
        std::int32_t result = 0;
        NotifyItemHit(kFunction, kHitSelectionChanged, row, &result);
    }
    static void Type(std::uint32_t item, const char* text) {
        sys::WindowHandle window = 0;
        GetControlWindow(static_cast<std::int32_t>(item), &window);
        sys::SetWindowText(window, text);
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(HalftoneDialogTest, OrderedDitherEmptiesTheScreenAndDotBringsItBack) {
    Own(0x03, 0, 133, 45);
    std::vector<std::string> seen;
    gSteps.push_back(Inside([&] {
        seen.push_back(Shown(kFrequency));
        seen.push_back(Shown(kAngle));
        ChooseFunction(5);
        seen.push_back(Shown(kFrequency) + "|" + Shown(kAngle) + (Enabled(kFrequency) ? "|on" : "|off"));
        ChooseFunction(1);
        seen.push_back(Shown(kFrequency) + "|" + Shown(kAngle) + (Enabled(kFrequency) ? "|on" : "|off"));
    }));
    gSteps.push_back([](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); });
    EXPECT_FALSE(RunPictureHalftoneDialog());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "133");
    EXPECT_EQ(seen[1], "45\xB0");
    EXPECT_EQ(seen[2], "||off");
    EXPECT_EQ(seen[3], "133|45\xB0|on") << "the shown angle reads back as it was shown";
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
}

TEST_F(HalftoneDialogTest, OkStoresOnlyWhatIsNotDefault) {
    struct Case {
        const char* what;
        const char* frequency;
        const char* angle;
        std::int32_t function;
        std::uint8_t flags;
        std::uint8_t storedFunction;
    };
    const std::vector<Case> cases = {
        {"defaults", "Default", "Default", 0, 0x00, 0},
        {"frequency", "85", "Default", 0, 0x01, 0},
        {"angle and line", "Default", "15", 2, 0x06, 1},
        {"ordered dither", "85", "15", 5, 0x04, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Own(0, 0, 60, 45);
        gSteps.clear();
        gNextStep = 0;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            Inside([&] {
                Type(kFrequency, c.frequency);
                Type(kAngle, c.angle);
                ChooseFunction(c.function);
            })(dialog);
            PressOk(dialog);
        });
        EXPECT_TRUE(RunPictureHalftoneDialog());
        EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFlags], c.flags);
        if (c.flags & 0x01) { EXPECT_EQ(GetPictureField(box, picture_fields::kScreenFrequency), Pt(85)); }
        if (c.flags & 0x02) { EXPECT_EQ(GetPictureField(box, picture_fields::kScreenAngle), Pt(15)); }
        if (c.flags & 0x04) { EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFunction], c.storedFunction); }
    }
}

TEST_F(HalftoneDialogTest, MetricDocumentsShowLinesPerCentimetre) {
    CurrentDocument->settings.measures[0] = kUnitMillimetres;
    Own(0x01, 0, 133, 45);
    std::string shown, label;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        Inside([&] {
            shown = Shown(kFrequency);
            label = Shown(kUnitLabel);
            Type(kFrequency, "60");
        })(dialog);
        PressOk(dialog);
    });
    EXPECT_TRUE(RunPictureHalftoneDialog());
    EXPECT_EQ(shown.substr(0, 2), "52") << shown;
    EXPECT_EQ(label, "(lpcm)");
    const double stored = GetPictureField(box, picture_fields::kScreenFrequency) / 65536.0;
    EXPECT_NEAR(stored, 152.4, 0.01);
}

TEST_F(HalftoneDialogTest, OkWithoutChangesLeavesTheDocumentAlone) {
    Own(0x05, 2, 100, 45);
    gSteps.push_back([](sys::WindowHandle dialog) { PressOk(dialog); });
    EXPECT_TRUE(RunPictureHalftoneDialog());
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFlags], 0x05);
}

}  // namespace

// Keys reach the editable pop-ups: Alt and a label's letter puts the focus
// in its field, what is typed replaces the selected text, and OK stores it.
TEST_F(HalftoneDialogTest, TypedKeysChangeTheScreenFields) {
    struct Case {
        char letter;
        std::uint32_t field;
        std::uint8_t flags;
        std::int32_t field_value;
    };
    for (const Case& c : {Case{'f', kFrequency, 0x01, picture_fields::kScreenFrequency},
                          Case{'n', kAngle, 0x02, picture_fields::kScreenAngle}}) {
        SCOPED_TRACE(c.letter);
        Own(0, 0, 60, 45);
        gSteps.clear();
        gNextStep = 0;
        std::string shown;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            sys::PostWindowMessage(sys::GetFocusWindow(), sys::kMessageSysChar, static_cast<sys::WParam>(c.letter),
                                   0x20000000);
        });
        gSteps.push_back([](sys::WindowHandle) {
            // Key downs only: the loop makes their characters.
            const sys::WindowHandle focus = sys::GetFocusWindow();
            for (char ch : std::string("30")) sys::PostWindowMessage(focus, sys::kMessageKeyDown, static_cast<sys::WParam>(ch), 0);
        });
        gSteps.push_back([&](sys::WindowHandle dialog) {
            Inside([&] { shown = Shown(c.field); })(dialog);
            PressOk(dialog);
        });
        EXPECT_TRUE(RunPictureHalftoneDialog());
        EXPECT_EQ(shown, "30");
        EXPECT_EQ(box->pictureSettings[picture_fields::kHalftoneFlags], c.flags);
        EXPECT_EQ(GetPictureField(box, c.field_value), Pt(30));
    }
}
