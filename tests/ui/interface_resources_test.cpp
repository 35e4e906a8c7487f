// The process-wide fonts and grey brush of the interface: made with the
// dialog line height, and freed again.
#include <gtest/gtest.h>

#include "platform/resource_manager.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/interface_resources.h"

namespace {

TEST(InterfaceResources, MadeAndFreedWithTheLineHeight) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    ASSERT_TRUE(CreateInterfaceResources(false));
    const InterfaceResources& made = GetInterfaceResources();
    EXPECT_NE(made.dialogFont, 0u);
    EXPECT_NE(made.dialogBoldFont, 0u);
    EXPECT_NE(made.smallFont, 0u);
    EXPECT_NE(made.greyPatternBrush, 0u);
    EXPECT_GT(made.lineHeight, 2);
    ASSERT_TRUE(CreateInterfaceResources(true));
    EXPECT_EQ(GetInterfaceResources().dialogFont, 0u);
    EXPECT_EQ(GetInterfaceResources().lineHeight, 0);
}

}  // namespace
