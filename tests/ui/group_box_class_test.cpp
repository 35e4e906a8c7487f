#include <gtest/gtest.h>

#include <cstdint>

#include "system/controls/control_messages.h"
#include "system/controls/controls.h"
#include "system/window/window.h"
#include "ui/group_box_class.h"

namespace {

// The group box class claims an offered child only when it is a group box
// of the button class.
TEST(GroupBoxClass, ClaimsOnlyGroupBoxesOfTheButtonClass) {
    ASSERT_TRUE(sys::RegisterStandardControls());
    struct Case {
        const char* className;
        std::uint32_t style;
        bool claimed;
    };
    const Case cases[] = {
        {"button", sys::kButtonGroupBox, true},
        {"BUTTON", sys::kButtonGroupBox | 0x10, true},
        {"button", 3, false},
        {"static", sys::kButtonGroupBox, false},
        {"buttons", sys::kButtonGroupBox, false},
    };
    for (const Case& c : cases) {
        const sys::WindowHandle window =
            sys::CreateWindowWithClass(0, sys::kButtonClass, "", sys::kStylePopup | c.style, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        ControlEventRecord event{kControlUnclaimedChild, 0, 7, reinterpret_cast<std::intptr_t>(c.className),
                                 static_cast<std::intptr_t>(window), 0};
        GroupBoxClassHandler(&event);
        EXPECT_EQ(event.result == 1, c.claimed) << c.className << " " << c.style;
        sys::DestroyWindow(window);
    }
}

}  // namespace
