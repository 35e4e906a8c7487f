// Platform start-up and shut-down: the order of the steps, and two full
// runs in one process that leave nothing behind (this file also runs in a
// build with AddressSanitizer, under the CTest label "asan").
#include "platform/startup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/memory.h"
#include "platform/menus.h"
#include "platform/message_parameters.h"
#include "platform/printer_access.h"
#include "platform/resource_manager.h"
#include "system/draw/draw.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/messages.h"

namespace {

// Uses every service the shut-down must release.
void UseTheServices() {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    sys::DeviceContext dc = sys::NewScreenInformationContext();
    for (std::int16_t size = 8; size < 40; ++size) SelectFontIntoDC(dc, GetDefaultFontNumber(), size & 3, size, 0);
    sys::DeleteContext(dc);
    EXPECT_NE(BuildFontFamilyData(1), kNoHandle);
    SetMessageParameters("one", "two", nullptr, "four");
    OpenPrintSession();
    Handle record = AllocateHandle(0);
    SetPrintRecordDefaults(record);
    ValidatePrintRecord(record);
    FreeHandle(record);
    ClosePrintSession();
    EXPECT_GT(GetProgramResourceFile(), 0);
}

TEST(PlatformStartup, RunsInOrderTwiceWithoutLeaks) {
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    const std::vector<std::string> startup = {
        "InitPlatformFlags", "CreateMemoryHeaps", "InitFileManager", "InitResourceManager",
        "InitGraphics", "InitFontCache", "LoadInputMethod"};
    const std::vector<std::string> shutdown = {
        "FreePrinterTable", "FreeMessageParameters", "UnloadInputMethod", "ShutdownFonts",
        "ShutdownGraphics", "CloseAllResourceFiles", "CloseAllFiles", "DestroyMemoryHeaps"};
    sys::DeleteContext(sys::NewScreenInformationContext());  // the stock objects are made on first use
    std::size_t objects = sys::CountDrawingObjects();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(PlatformStartup(1, 30, 1));
        EXPECT_EQ(GetPlatformSteps(), startup);
        EXPECT_EQ(GetPlatformFlags(), kPlatformVersion4 | kPlatformNt | kPlatformOwnDibScaling);
        EXPECT_EQ(GetProgramInstance(), 1u);
        EXPECT_NE(GetFontCache(), kNoHandle);
        UseTheServices();
        EXPECT_GT(sys::CountDrawingObjects(), objects);
        ASSERT_TRUE(PlatformShutdown());
        EXPECT_EQ(GetPlatformSteps(), shutdown);
        EXPECT_EQ(GetPrinterTable(), kNoHandle);
        EXPECT_EQ(GetFontCache(), kNoHandle);
        EXPECT_EQ(CountFontFamilies(), 0);
        EXPECT_EQ(GetMessageParameter(0), kNoHandle);
        EXPECT_EQ(GetProgramResourceFile(), 0);
        EXPECT_EQ(sys::CountDrawingObjects(), objects) << "every cached font is deleted";
        EXPECT_EQ(CountLiveHandles(), 0);
        EXPECT_EQ(CountLivePointers(), 0);
    }
    EXPECT_EQ(PlatformStartup(2, 30, 0), true);
    EXPECT_EQ(GetPlatformFlags() & kPlatformOwnDibScaling, 0u);
    PlatformShutdown();
}

TEST(PlatformStartup, CursorHiddenChangesTheShowCountOnce) {
    int base = sys::ShowCursorCount(true);
    sys::ShowCursorCount(false);  // back to the count before
    base -= 1;
    EXPECT_EQ(SetCursorHidden(true), 1);
    EXPECT_EQ(SetCursorHidden(true), 1);
    EXPECT_EQ(sys::ShowCursorCount(true) - 1, base - 1) << "hidden once";
    sys::ShowCursorCount(false);
    EXPECT_EQ(SetCursorHidden(false), 0);
    EXPECT_EQ(sys::ShowCursorCount(true) - 1, base);
    sys::ShowCursorCount(false);
}

void DrainMessages() {
    sys::QueuedMessage message;
    while (sys::PeekWindowMessage(&message, 0, 0, 0, sys::kPeekRemove)) {
    }
}

TEST(PlatformStartup, MouseButtonIsStillDownOnlyWhileNoButtonMessageWaits) {
    EXPECT_FALSE(IsMouseButtonStillDown());
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, {7, 9});
    DrainMessages();
    EXPECT_TRUE(IsMouseButtonStillDown());
    EXPECT_EQ(GetMouseScreenPoint(), (9u << 16) | 7u);
    sys::PostWindowMessage(0, sys::kMessageLeftButtonUp);  // the button is still physically down
    EXPECT_FALSE(IsMouseButtonStillDown());
    EXPECT_FALSE(IsMouseButtonStillDown()) << "the waiting message is only looked at, not taken";
    DrainMessages();
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, {7, 9});
    DrainMessages();
    EXPECT_FALSE(IsMouseButtonStillDown());
}

}  // namespace
