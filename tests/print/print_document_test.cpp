// The printed document: local device ports, spooler failures, and a
// document started, cancelled, failed and ended on the file printer, with
// the faces its text uses sent to the printer.
#include "print/print_document.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/printer_access.h"
#include "tests/print/dsc_checker.h"
#include "tests/print/ps_job_fixture.h"

#include "platform/font_table.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/postscript_text.h"
#include "system/display/display.h"
#include "system/print/print.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "typography/font_names.h"
#include "ui/current_event.h"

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
        // Whatever the file printer delivered is structured as spoolers read it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".ps") {
                std::ifstream in(entry.path(), std::ios::binary);
                const std::string job((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                const dsc::Report report = dsc::Check(job);
                EXPECT_TRUE(report.Ok()) << entry.path() << ":\n" << report.Text();
            }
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

// The messages the printing lets through while it waits are the program's
// current event while they are handled.
TEST_F(PrintDocumentOnFile, MessagesTakenWhilePrintingBecomeTheCurrentEvent) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    GetCurrentEvent() = QueueEventRecord{};
    constexpr std::uint32_t kOwnMessage = 0x0400 + 7;
    ASSERT_TRUE(sys::PostWindowMessage(0, kOwnMessage, 5, 9));
    EXPECT_TRUE(PrintAbortProc(GetPrintDocumentState().printer, 0));
    EXPECT_EQ(GetCurrentEvent().message, kOwnMessage);
    EXPECT_EQ(GetCurrentEvent().wParam, 5u);
    EXPECT_EQ(GetCurrentEvent().lParam, 9u);
    ClosePrintDocument(port);
}

// Long work while printing hands the waiting messages on, keeps the port
// current, and hears the status window's Cancel.
TEST_F(PrintDocumentOnFile, TheAbortCheckOfLongWorkHandlesMessagesAndHearsCancel) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    SetCurrentPort(port);
    GetCurrentEvent() = QueueEventRecord{};
    constexpr std::uint32_t kOwnMessage = 0x0400 + 8;
    ASSERT_TRUE(sys::PostWindowMessage(0, kOwnMessage, 3, 4));
    EXPECT_FALSE(CheckPrintAbort());
    EXPECT_EQ(GetCurrentEvent().message, kOwnMessage);
    EXPECT_EQ(CurrentPort(), port);
    sys::QueuedMessage left;
    EXPECT_FALSE(sys::PeekWindowMessage(&left, 0, 0, 0, sys::kPeekNoRemove)) << "nothing left waiting";
    sys::SendWindowMessage(GetPrintDocumentState().statusWindow, sys::kMessageCommand, 2, 0);  // Cancel
    EXPECT_TRUE(CheckPrintAbort());
    ClosePrintDocument(port);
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

// A job the user sent to a file with the Print dialog's "Print to file"
// box is written to that file, not to the printer's own destination.
TEST_F(PrintDocumentOnFile, ADocumentPrintedToAFileGoesToTheFileNamed) {
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    Handle record = AllocateHandle(0);
    SetPrintRecordDefaults(record);
    const std::filesystem::path chosen = folder / "chosen" / "proof.ps";
    std::filesystem::create_directories(chosen.parent_path());
    sys::InjectKeyStroke('L', 4);  // Print to file
    sys::InjectKeyStroke(sys::kKeyReturn);
    for (char c : chosen.string()) {
        const int scan = sys::KeyScanForCharacter(static_cast<char16_t>(c));
        sys::InjectKeyStroke(scan & 0xFF, (scan >> 8) & 7);
    }
    sys::InjectKeyStroke(sys::kKeyReturn);
    const std::filesystem::path kept = std::filesystem::current_path();
    ASSERT_TRUE(RunPrintDialogForRecord(record));
    std::filesystem::current_path(kept);  // the file dialog leaves it in the file's folder
    FreeHandle(record);
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 0u) << "nothing in the printer's own folder";
    EXPECT_TRUE(std::filesystem::exists(chosen));
    // The next document goes to the printer again.
    port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 1u);
    FreePrinterTable();
}

TEST_F(PrintDocumentOnFile, NoPrinterNoPort) {
    sys::DeletePrinterContext(GetPrintDocumentState().printer);
    GetPrintDocumentState().printer = 0;
    EXPECT_EQ(OpenPrintDocument(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetPrintError(), -1);
}

// The job's own output goes to the printer as a printed job's does, so that
// what the driver sends lies where it was sent.
int ThroughThePrinter(sys::DeviceContext dc, int escape, int count, const void* data) {
    const int size = escape == sys::kEscapePostScriptPassThrough ? count : count + 2;
    return sys::PrinterEscape(dc, escape, size, data, 0, nullptr);
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(PrintDocumentOnFile, EachFaceIsSentToThePrinterOnceBeforeItsFirstUse) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t nimbus = FontNumberOfName("Nimbus Sans");
    ASSERT_GT(nimbus, 0) << "the URW base fonts are installed";
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    SavedStandardProcs().comment = DefaultCommentProc;
    const PrinterEscapeProc previous = SetPrinterEscapeProc(ThroughThePrinter);
    ForgetResidentPsFonts();
    ForgetPsFont();
    Header();
    BeginPage();
    SetPsFont(nimbus, 0, 12 << 16, 12 << 16);
    WritePsText("10 20 m(Sent)M\r\n");
    SetPsFont(nimbus, 0, 14 << 16, 14 << 16);  // another size: nothing sent again
    ForgetPsFont();                             // as a new page does
    SetPsFont(nimbus, 0, 12 << 16, 12 << 16);
    SetPsFont(nimbus, 1, 12 << 16, 12 << 16);  // the bold face is a face of its own
    WritePsText("10 40 m(Bold)M\r\n");
    EndPage();
    FinishPsOutput();
    ClosePrintDocument(port);
    SetPrinterEscapeProc(previous);
    SavedStandardProcs().comment = psjob::Capture;
    EXPECT_TRUE(IsResidentFont("NimbusSans-Regular"));
    EXPECT_TRUE(IsResidentFont("NimbusSans-Bold"));
    FreeFontTable();

    ASSERT_EQ(FilesPrinted(), 1u);
    const std::filesystem::path file = std::filesystem::directory_iterator(folder)->path();
    std::stringstream read;
    read << std::ifstream(file, std::ios::binary).rdbuf();
    const std::string job = read.str();
    std::ofstream(std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "faces_sent.ps", std::ios::binary) << job;
    EXPECT_EQ(Occurrences(job, "%%BeginResource: font NimbusSans-Regular"), 1u);
    EXPECT_EQ(Occurrences(job, "%%BeginResource: font NimbusSans-Bold"), 1u);
    const std::size_t sent = job.find("%%BeginResource: font NimbusSans-Regular");
    const std::size_t used = job.find("/|_____WNimbusSans-Regular 0 dfnt");
    ASSERT_NE(used, std::string::npos);
    EXPECT_LT(sent, used);
    EXPECT_LT(job.rfind("s2qd", sent), sent);
    EXPECT_GT(job.find("vps2ps", sent), sent);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

TEST_F(PrintDocumentOnFile, AnEpsFileNamesItsFacesWithoutSendingThem) {
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    const std::int16_t nimbus = FontNumberOfName("Nimbus Sans");
    ASSERT_GT(nimbus, 0);
    ForgetResidentPsFonts();
    ForgetPsFont();
    Take();
    SetOutputToFile(true);
    SetPsFont(nimbus, 0, 12 << 16, 12 << 16);
    SetOutputToFile(false);
    FreeFontTable();
    const std::string out = Take();
    EXPECT_EQ(out.find("BeginResource"), std::string::npos) << out;
    EXPECT_EQ(out.find("s2qd"), std::string::npos) << out;
    EXPECT_TRUE(IsResidentFont("NimbusSans-Regular"));
}

TEST_F(PrintDocumentOnFile, TheCoverPageIsSetInPlainFiftyPointTypeWithAFreshPen) {
    GraphicsPort* port = OpenPrintDocument(nullptr, nullptr);
    ASSERT_NE(port, nullptr);
    SetCurrentPort(port);
    port->textFont = 3, port->textFace = 1, port->textSize = 9;
    SetPenSize(4, 4);
    PenState before{};
    GetPenState(&before);
    // The font the page asks for, and the pen in force when it asks.
    static std::uint16_t asked[3];
    static PenState penThen;
    asked[0] = asked[1] = asked[2] = 0xFFFF;
    SetPortFontChooser([](std::uint16_t font, std::uint16_t face, std::uint16_t size) -> sys::DrawObject {
        asked[0] = font, asked[1] = face, asked[2] = size;
        GetPenState(&penThen);
        return 0;
    });
    PrintCoverPage();
    SetPortFontChooser(nullptr);
    EXPECT_EQ(asked[0], 0);
    EXPECT_EQ(asked[1], 0);
    EXPECT_EQ(asked[2], 50);
    EXPECT_EQ(+penThen.size.h, 1);
    EXPECT_EQ(+penThen.size.v, 1);
    // The port has its own font and pen back.
    EXPECT_EQ(+port->textFont, 3);
    EXPECT_EQ(+port->textFace, 1);
    EXPECT_EQ(+port->textSize, 9);
    PenState after{};
    GetPenState(&after);
    EXPECT_EQ(+after.size.h, 4);
    EXPECT_EQ(+after.size.v, 4);
    ClosePrintDocument(port);
    EXPECT_EQ(FilesPrinted(), 1u);
}

}  // namespace
