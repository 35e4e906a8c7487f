// The notice of a file being converted from the other byte order shows its
// text over the program's frame and stays at least two seconds.
#include <gtest/gtest.h>

#include "files/conversion_notice.h"
#include "platform/message_parameters.h"
#include "platform/resource_manager.h"
#include "shell/application.h"
#include "system/controls/controls.h"
#include "system/display/display.h"
#include "system/module/module.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "ui/framework.h"
#include "ui/program_frame.h"

namespace {

TEST(ConversionNotice, ShowsItsTextOverTheFrameForAtLeastTwoSeconds) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    ASSERT_TRUE(sys::RegisterStandardControls());
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    OpenConversionNotice("Converting MacOS document...");
    EXPECT_FALSE(IsConversionNoticeOpen()) << "no frame, no notice";
    CloseConversionNotice();
    ASSERT_EQ(InitWindowDataTable(), 0u);
    ASSERT_EQ(StartDialogFramework(), 0u);
    ASSERT_NE(CreateFrameWindow("Conversion Test Frame"), 0u);
    const std::uint32_t start = GetTickCount60();
    OpenConversionNotice(GetIndexedString(500, 430).c_str());
    ASSERT_TRUE(IsConversionNoticeOpen());
    EXPECT_STREQ(GetConversionNoticeText(), "Converting MacOS document...");
    CloseConversionNotice();
    EXPECT_GE(GetTickCount60() - start, 120u);
    EXPECT_FALSE(IsConversionNoticeOpen());
    sys::DestroyWindow(GetFrameWindow());
    EXPECT_EQ(GetFrameWindow(), 0u);
    StopDialogFramework();
    DisposeWindowDataTable();
    sys::ResetWindowSystem();
}

}  // namespace
