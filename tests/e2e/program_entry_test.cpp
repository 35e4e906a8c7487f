// How the entry routine shows the frame: a start asked to be minimised is
// minimised to be restored maximised, which the program's own command line
// does as it arrives.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace e2e {
namespace {

using ProgramEntry = ProgramTest;

TEST_F(ProgramEntry, AMinimisedStartIsRestoredMaximised) {
    bool iconic = true, zoomed = false;
    Rec().onTick = [&](int) {
        const sys::WindowHandle frame = GetFrameWindow();
        iconic = sys::IsIconic(frame);
        zoomed = sys::IsZoomed(frame);
        sys::PostWindowMessage(frame, sys::kMessageClose, 0, 0);
    };
    ApplicationArguments arguments;
    arguments.commandLine = u"vennar";
    arguments.showCommand = sys::kShowMinimized;
    EXPECT_EQ(RunApplication(arguments), 0);
    EXPECT_FALSE(iconic) << "the own command line restores the frame";
    EXPECT_TRUE(zoomed) << "to its maximised state";
}

}  // namespace
}  // namespace e2e
