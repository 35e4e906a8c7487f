// The Print and Print Setup dialogs over the installed printers (the file
// printer is always there).
#include <gtest/gtest.h>

#include "system/dialogs/print_dialog.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"

using namespace sys;

namespace {

class PrintDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SelectDisplay("headless"));
        ResetWindowSystem();
        UseManualClock(true);
    }
    void TearDown() override { ResetWindowSystem(); }
    static void Type(const std::string& text) {
        for (char c : text) {
            int scan = KeyScanForCharacter(static_cast<char16_t>(c));
            InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
        }
    }
};

TEST_F(PrintDialogTest, PageRangeCopiesAndCollation) {
    PrintDialogRequest r;
    r.device = kFilePrinterName;
    r.minPage = 1;
    r.maxPage = 12;
    InjectKeyStroke('F', 4);  // Alt+F: "from", which picks the Pages range
    Type("2");
    InjectKeyStroke('T', 4);
    Type("5");
    InjectKeyStroke('C', 4);
    Type("3");
    InjectKeyStroke('O', 4);  // Collate
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowPrintDialog(r));
    EXPECT_EQ(r.device, kFilePrinterName);
    EXPECT_EQ(r.driver, kFilePrinterDriver);
    EXPECT_TRUE(r.flags & kPrintPageNumbers);
    EXPECT_TRUE(r.flags & kPrintCollate);
    EXPECT_EQ(r.fromPage, 2);
    EXPECT_EQ(r.toPage, 5);
    EXPECT_EQ(r.copies, 3);
    EXPECT_EQ(r.mode.copies, 3);
    EXPECT_TRUE(r.hasMode);
    EXPECT_STREQ(r.mode.deviceName, kFilePrinterName);
}

TEST_F(PrintDialogTest, APageOutsideTheRangeIsRefused) {
    PrintDialogRequest r;
    r.device = kFilePrinterName;
    r.maxPage = 4;
    InjectKeyStroke('F', 4);
    Type("9");
    InjectKeyStroke(kKeyReturn);  // refused with a message
    InjectKeyStroke(kKeyReturn);  // the message closes
    InjectKeyStroke(kKeyEscape);
    EXPECT_FALSE(ShowPrintDialog(r));
    EXPECT_EQ(r.fromPage, 1);
}

TEST_F(PrintDialogTest, SetupChoosesOrientationAndDefaultsNeedNoDialog) {
    PrintDialogRequest r;
    r.flags = kPrintSetup;
    r.device = kFilePrinterName;
    InjectKeyStroke('A', 4);  // Landscape
    InjectKeyStroke(kKeyReturn);
    ASSERT_TRUE(ShowPrintDialog(r));
    EXPECT_EQ(r.mode.orientation, kOrientationLandscape);
    EXPECT_NE(FindPaperSize(r.mode.paperSize), nullptr);
    PrintDialogRequest d;
    d.flags = kPrintReturnDefault | kPrintReturnIc;
    ASSERT_TRUE(ShowPrintDialog(d));
    EXPECT_EQ(d.device, GetDefaultPrinter().name);
    EXPECT_NE(d.dc, 0u);
    DeletePrinterContext(d.dc);
}

}  // namespace
