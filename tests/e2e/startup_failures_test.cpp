// Start-up with damaged or missing pieces: each shows its message; a
// read-only preferences file or folder, an empty font list and a
// preferences file of a newer version end start-up cleanly, and the next
// start works.
#include "program_fixture.h"

#include <cstdio>
#include <sys/wait.h>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "platform/settings.h"
#include "shell/preferences_file.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

const char* const kReadOnly = "You cannot run ZovakVennar Tessoran on a read-only disk or in a read-only folder.";

std::int16_t WriteProtected(const char*) { return kErrorWriteProtected; }
bool NoFonts() { return false; }

using StartupFailure = ProgramTest;

TEST_F(StartupFailure, AReadOnlyFolderStopsTheFirstStart) {
    SetPreferencesFileOperations({nullptr, WriteProtected});
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], kReadOnly);
    EXPECT_EQ(Rec().ticks, 0) << "the frame never runs";
    EXPECT_FALSE(fs::exists(PreferencesPath()));
    EXPECT_TRUE(ScratchFolderEmpty());
    SetPreferencesFileOperations({});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Rec().ticks, 1) << "the next start runs";
}

TEST_F(StartupFailure, AReadOnlyFileStopsStartUpAndStaysAsItWas) {
    ASSERT_EQ(Run(), 0);
    const std::string before = ReadAll(PreferencesPath());
    Rec() = Recorded{};
    SetPreferencesFileOperations({WriteProtected, nullptr});
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], kReadOnly);
    EXPECT_EQ(Rec().ticks, 0);
    EXPECT_TRUE(ReadAll(PreferencesPath()) == before);
}

TEST_F(StartupFailure, NoFontFamiliesEndStartUpWithOutOfMemory) {
    SetFontListBuilder(NoFonts);
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0], "Out of memory.");
    EXPECT_EQ(Rec().ticks, 0);
    EXPECT_TRUE(ScratchFolderEmpty()) << "the clean-up closed the scratch files";
    EXPECT_TRUE(fs::exists(PreferencesPath())) << "the clean-up closed the preferences file";
    SetFontListBuilder(nullptr);
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Rec().ticks, 1);
}

TEST_F(StartupFailure, APreferencesFileOfANewerVersionIsLeftUntouched) {
    // A first run leaves a file, whose version the run's last tick makes newer.
    Rec().onTick = [](int) {
        std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle version = LoadResourceFromCurrentFile(MakeFourCharCode("vers"), 128);
        ASSERT_NE(version, kNoHandle);
        DerefHandleAs<std::uint8_t>(version)[0] = 5;
        MarkResourceChanged(version);
        SetCurrentResourceFile(current);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    ASSERT_EQ(Run(), 0);
    const std::string newer = ReadAll(PreferencesPath());
    Rec() = Recorded{};
    EXPECT_EQ(Run(), 0);
    ASSERT_EQ(Rec().boxes.size(), 1u);
    EXPECT_EQ(Rec().boxes[0],
              "This version of \"Vennar Preferences\" is incompatible with this version of ZovakVennar Tessoran.");
    EXPECT_EQ(Rec().ticks, 0);
    EXPECT_TRUE(ReadAll(PreferencesPath()) == newer);
}

// A start that ends early never showed the frame: what the user chose for
// it is left as it was.
TEST_F(StartupFailure, AFailedStartKeepsTheFramesMaximisedSetting) {
    // Named as text: the program's string table is not loaded outside a run.
    SettingsWriteNumber(0, "Preferences", "MaximizeApp", 1);
    SetFontListBuilder(NoFonts);
    EXPECT_EQ(Run(), 0);
    SetFontListBuilder(nullptr);
    ASSERT_EQ(Rec().ticks, 0);
    EXPECT_EQ(SettingsReadNumber(0, "Preferences", "MaximizeApp", 7), 1u);
}

// A program whose string list 500 lacks a string: message 2, and start-up goes on.
TEST_F(StartupFailure, WrongStringCountsShowMessageTwoAndStartUpGoesOn) {
    const std::string command = "VENNAR_E2E_QUIT_AT_TICK=1 " + std::string(VENNAR_DAMAGED_PROGRAM) + " 2>&1";
    FILE* output = popen(command.c_str(), "r");
    ASSERT_NE(output, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, output)) text += buffer;
    const int status = pclose(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_EQ(text,
              "box: ZovakVennar Tessoran has been damaged. Please contact Zovak for assistance.\n"
              "own: vennar\n"
              "ticks: 1\n");
    EXPECT_TRUE(fs::exists(PreferencesPath()));
}

}  // namespace
}  // namespace e2e
