#include <cstdlib>
#include <string>

#include "platform/settings.h"
#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/controls/dialog.h"
#include "system/dialogs/color_dialog.h"
#include "tests/ui/lists/window_fixture.h"
#include "ui/colour_chooser.h"

namespace {

// Sets the dialog's red field once and presses OK.
int gRed = -1;
void PressOkNow() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (active && sys::IsDialogWindow(active) && sys::GetDialogItem(active, sys::kColorRedEditId) &&
        !sys::GetWindowProperty(active, "test.pressed")) {
        sys::SetWindowProperty(active, "test.pressed", 1);
        if (gRed >= 0) sys::SetDialogItemInteger(active, sys::kColorRedEditId, gRed, false);
        sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdOk, sys::kButtonClicked), 0);
    }
}
bool PressOk(int, sys::QueuedMessage&) {
    PressOkNow();
    return false;
}

class ColourChooserTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        ASSERT_TRUE(sys::RegisterStandardControls());
        char pattern[] = "/tmp/vennar-colours-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        previous_ = sys::SetMessageFilter(PressOk);
        sys::SetIdleHook([](void*) { PressOkNow(); }, nullptr);
    }
    void TearDown() override {
        sys::SetMessageFilter(previous_);
        sys::SetIdleHook(nullptr, nullptr);
        std::system(("rm -rf '" + dir_ + "'").c_str());
        HeadlessWindowTest::TearDown();
    }
    std::string dir_;
    sys::MessageFilter previous_ = nullptr;
};

TEST_F(ColourChooserTest, ComponentsGoAsHighBytesAndComeBackRepeated) {
    gRed = -1;
    RgbColour48 out{};
    EXPECT_FALSE(ChooseColorWithSystemDialog("Edit Colour", {0x12FF, 0x3400, 0x5678}, &out));
    EXPECT_EQ(out.red, 0x1212);
    EXPECT_EQ(out.green, 0x3434);
    EXPECT_EQ(out.blue, 0x5656);
    EXPECT_EQ(SettingsReadNumber(0, SettingName("Preferences"), SettingName("ColorP"), 7), 0xFFFFFFu)
        << "missing custom colours start white and are written back";

    gRed = 200;
    EXPECT_TRUE(ChooseColorWithSystemDialog("Edit Colour", {0x1200, 0x3400, 0x5600}, &out));
    EXPECT_EQ(out.red, 0xC8C8);
    gRed = -1;
    EXPECT_TRUE(RunChooseColorDialog(0, "Edit Colour", {0x1200, 0x3400, 0x5600}, &out)) << "confirmed, unchanged";
}

}  // namespace
