// The printed document: local device ports, spooler failures, and a
// document started, cancelled, failed and ended on the file printer.
#include "print/print_document.h"

#include <filesystem>

#include "platform/printer_access.h"
#include "tests/print/ps_job_fixture.h"

#include "print/postscript_stream.h"
#include "system/display/display.h"
#include "system/print/print.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

TEST(PrintDocument, LocalDevicePorts) {
    struct { const char* port; bool nonDevice; } ports[] = {
        {"LPT1:", false}, {"lpt3:", false}, {"COM4", false}, {"COM1:", false}, {"EPT2", false}, {"PRN", false},
        {"LPT4:", true},  {"COM5:", true},  {"FILE:", true}, {"\\\\server\\queue", true}, {"", true}, {"LP", true},
    };
    for (const auto& p : ports) EXPECT_EQ(IsNonDevicePort(p.port), p.nonDevice) << p.port;
}

TEST(PrintDocument, SpoolerFailuresBecomeThePrintingLayersErrors) {
    struct { std::int32_t result; std::int16_t error; } cases[] = {
        {-5, -108}, {-5 & ~0x4000, -108}, {-4, -34}, {-2, -27}, {-1, -27}, {-3, -27}};
    for (const auto& c : cases) {
        SetPrintError(0);
        SetPrintErrorFromGdi(c.result);
        EXPECT_EQ(GetPrintError(), c.error) << c.result;
    }
    SetPrintError(-34);
    SetPrintErrorFromGdi(1);
    EXPECT_EQ(GetPrintError(), -34) << "success leaves the error";
    SetPrintError(0);
}


// A printed document on the file printer, on the headless display.
class PrintDocumentOnFile : public psjob::PsJob {
protected:
    void SetUp() override {
        psjob::PsJob::SetUp();
        ASSERT_TRUE(sys::SelectDisplay("headless"));
        sys::ResetWindowSystem();
        folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / ("print_document_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        sys::SetFilePrinterFolder(folder.string());
        GetPrintDocumentState() = PrintDocumentState{};
        GetPrintDocumentState().printer =
            sys::CreatePrinterContext(sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort, nullptr, false);
        ASSERT_NE(GetPrintDocumentState().printer, 0u);
        SetPrintDocumentTitleSource([] { return std::string("C:\\\\Layouts\\\\Brochure"); });
    }
    void TearDown() override {
        sys::DeletePrinterContext(GetPrintDocumentState().printer);
        GetPrintDocumentState() = PrintDocumentState{};
        SetPrintDocumentTitleSource(nullptr);
        SetPrintError(0);
        SetPsStreamError(0);
        std::filesystem::remove_all(folder);
        sys::ResetWindowSystem();
        psjob::PsJob::TearDown();
    }
    std::size_t FilesPrinted() const {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file();
        return n;
    }
    std::filesystem::path folder;
};

TEST_F(PrintDocumentOnFile, ADocumentStartsUnderItsNameAndEndsOnTheFile) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GetPrintDocumentState().documentStarted, 1);
    EXPECT_STREQ(GetPrintDocumentState().documentName, "Brochure");
    EXPECT_NE(GetPrintDocumentState().statusWindow, 0u) << "the Print Status window";
    EXPECT_TRUE(PrintAbortProc(GetPrintDocumentState().printer, 0));
    ClosePrintDocument(port);
    EXPECT_EQ(GetPrintDocumentState().statusWindow, 0u);
    EXPECT_EQ(FilesPrinted(), 1u);
}

TEST_F(PrintDocumentOnFile, CancelStopsTheJobWithoutEndingTheDocument) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    const sys::WindowHandle status = GetPrintDocumentState().statusWindow;
    ASSERT_NE(status, 0u);
    sys::SendWindowMessage(status, sys::kMessageCommand, 2, 0);  // Cancel
    EXPECT_EQ(GetPrintError(), -27);
    EXPECT_EQ(GetPsStreamError(), -27);
    EXPECT_EQ(GetPrintDocumentState().statusWindow, 0u);
    EXPECT_FALSE(PrintAbortProc(GetPrintDocumentState().printer, 0)) << "the driver stops at the next check";
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 0u) << "no end of document";
}

TEST_F(PrintDocumentOnFile, ADocumentThatFailedIsAbortedNotLeftOpen) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    SetPrintError(-34);
    GetPrintDocumentState().coverPageMode = 2;
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 0u) << "no cover page and no delivery after the error";
    // The printer can take the next document at once.
    port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GetPrintDocumentState().documentStarted, 1);
    GetPrintDocumentState().coverPageMode = 0;
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 1u);
}

TEST_F(PrintDocumentOnFile, NoPrinterNoPort) {
    sys::DeletePrinterContext(GetPrintDocumentState().printer);
    GetPrintDocumentState().printer = 0;
    EXPECT_EQ(OpenPrintDocument(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetPrintError(), -1);
}

}  // namespace
