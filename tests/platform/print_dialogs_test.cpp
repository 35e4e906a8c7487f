// The dialogs behind print records and folder choice, driven by keystrokes
// on the headless display.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/folders.h"
#include "platform/printer_access.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"

namespace {

class RecordDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        sys::UseManualClock(true);
        record_ = AllocateHandle(0);
        SetPrintRecordDefaults(record_);
    }
    void TearDown() override {
        FreeHandle(record_);
        FreePrinterTable();
        sys::ResetWindowSystem();
    }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
            sys::InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
    PrintRecordFixed Fixed() {
        PrintRecordFixed f;
        std::memcpy(&f, DerefHandle(record_), sizeof f);
        return f;
    }
    Handle record_ = kNoHandle;
};

TEST_F(RecordDialogs, PrintDialogStoresTheChosenPages) {
    sys::InjectKeyStroke('F', 4);  // from
    Type("2");
    sys::InjectKeyStroke('T', 4);  // to
    Type("5");
    sys::InjectKeyStroke(sys::kKeyReturn);
    ASSERT_TRUE(RunPrintDialogForRecord(record_));
    EXPECT_EQ(Fixed().firstPage, 2);
    EXPECT_EQ(Fixed().lastPage, 5);
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_FALSE(RunPrintDialogForRecord(record_));
    EXPECT_EQ(Fixed().lastPage, 5) << "a cancelled dialog changes nothing";
}

// What the user chose in the Print dialog is what the record holds after
// it: the printer (here the only one, the file printer, for a record that
// named none) and the number of copies; a cancelled dialog keeps both.
TEST_F(RecordDialogs, PrintDialogStoresThePrinterAndTheCopiesChosen) {
    sys::InjectKeyStroke('C', 4);  // Number of copies
    sys::InjectKeyStroke(sys::kKeyBack);
    Type("3");
    sys::InjectKeyStroke(sys::kKeyReturn);
    ASSERT_TRUE(RunPrintDialogForRecord(record_));
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    GetRecordPrinterNames(record_, device, driver, port);
    EXPECT_STREQ(device, sys::kFilePrinterName);
    EXPECT_STREQ(port, sys::kFilePrinterPort);
    sys::DeviceMode mode{};
    ASSERT_TRUE(GetRecordDevMode(record_, &mode));
    EXPECT_EQ(mode.copies, 3);
    EXPECT_EQ(Fixed().copies, 3);

    sys::InjectKeyStroke('C', 4);
    sys::InjectKeyStroke(sys::kKeyBack);
    Type("5");
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_FALSE(RunPrintDialogForRecord(record_));
    ASSERT_TRUE(GetRecordDevMode(record_, &mode));
    EXPECT_EQ(mode.copies, 3) << "a cancelled dialog changes nothing";
}

// With "Print to file" ticked the user names a file, which the next job
// takes once; unticked, or with the name cancelled, no file is handed out,
// and a cancelled name cancels the print.
TEST_F(RecordDialogs, PrintToFileAsksForTheFileTheJobGoesTo) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "print_to_file";
    std::filesystem::create_directories(folder);
    sys::InjectKeyStroke('L', 4);  // Print to file
    sys::InjectKeyStroke(sys::kKeyReturn);
    Type((folder / "proof").string());
    sys::InjectKeyStroke(sys::kKeyReturn);
    const std::filesystem::path kept = std::filesystem::current_path();
    ASSERT_TRUE(RunPrintDialogForRecord(record_));
    std::filesystem::current_path(kept);  // the file dialog leaves it in the file's folder
    EXPECT_EQ(TakePrintToFilePath(), (folder / "proof.ps").string());
    EXPECT_EQ(TakePrintToFilePath(), "") << "for one job";

    sys::InjectKeyStroke(sys::kKeyReturn);
    ASSERT_TRUE(RunPrintDialogForRecord(record_));
    EXPECT_EQ(TakePrintToFilePath(), "") << "to the printer";

    sys::InjectKeyStroke('L', 4);
    sys::InjectKeyStroke(sys::kKeyReturn);
    sys::InjectKeyStroke(sys::kKeyEscape);  // no name given
    EXPECT_FALSE(RunPrintDialogForRecord(record_));
    EXPECT_EQ(TakePrintToFilePath(), "");
    std::filesystem::remove_all(folder);
}

TEST_F(RecordDialogs, PrinterPropertiesChangeTheDeviceModeAndOrientation) {
    EXPECT_FALSE(PrinterPropertiesForRecord(record_)) << "no printer chosen";
    ValidatePrintRecord(record_);
    sys::InjectKeyStroke('A', 4);  // Landscape
    sys::InjectKeyStroke(sys::kKeyReturn);
    ASSERT_TRUE(PrinterPropertiesForRecord(record_));
    sys::DeviceMode mode{};
    ASSERT_TRUE(GetRecordDevMode(record_, &mode));
    EXPECT_EQ(mode.orientation, sys::kOrientationLandscape);
    EXPECT_TRUE(Fixed().flags & kPrintFlagLandscape);
    EXPECT_EQ(Fixed().paperSize, mode.paperSize);
}

TEST_F(RecordDialogs, SelectFolderGivesTheFoldersNumbers) {
    char pattern[] = "/tmp/vennar-select-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::filesystem::create_directory(root + "/apple");
    std::filesystem::create_directory(root + "/banana");
    sys::InjectKeyStroke(sys::kKeyDown);
    sys::InjectKeyStroke(sys::kKeyDown);  // "..", then "apple"
    sys::InjectKeyStroke(sys::kKeyReturn);
    std::int16_t volume = 0;
    std::int32_t folder = 0;
    ASSERT_TRUE(SelectFolder("Backups", root.c_str(), &volume, &folder));
    std::string path;
    ASSERT_TRUE(GetNodePath(static_cast<std::int16_t>(folder), path));
    EXPECT_EQ(path, root + "/apple");
    EXPECT_GT(volume, 0);
    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_FALSE(SelectFolder("Backups", root.c_str(), &volume, &folder));
    std::filesystem::remove_all(root);
}

}  // namespace
