// The real program's own command line on the headless backend: each name
// that cannot be opened gets the message that says why.
#include "program_fixture.h"

#include <fstream>

namespace e2e {
namespace {

using ProgramCommandLine = ProgramTest;

TEST_F(ProgramCommandLine, AMissingFileAndAFileOfAnotherKindGetTheirOwnMessages) {
    const fs::path notes = root / "notes.txt";
    std::ofstream(notes) << "plain text";
    const fs::path missing = root / "missing.zvd";
    SetCommandLineHandler(nullptr);  // the program's own processing
    const std::string line = "vennar " + missing.string() + " " + notes.string();
    EXPECT_EQ(Run(std::u16string(line.begin(), line.end())), 0);
    ASSERT_EQ(Rec().boxes.size(), 2u);
    EXPECT_EQ(Rec().boxes[0], "The file cannot be found.");
    EXPECT_EQ(Rec().boxes[1].rfind("This file is not a valid ", 0), 0u) << Rec().boxes[1];
}

}  // namespace
}  // namespace e2e
