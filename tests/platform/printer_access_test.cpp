// Print records and the printer table, on a machine whose only printer is
// the built-in file printer (the tests point the CUPS client at no server).
#include "platform/printer_access.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/startup.h"
#include "tests/print/dsc_checker.h"

namespace {

class PrinterAccess : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        FreePrinterTable();
        handles_ = CountLiveHandles();
        record_ = AllocateHandle(0);
        SetPrintRecordDefaults(record_);
    }
    void TearDown() override {
        FreeHandle(record_);
        FreePrinterTable();
        EXPECT_EQ(CountLiveHandles(), handles_);
    }
    PrintRecordFixed Fixed() {
        PrintRecordFixed f;
        std::memcpy(&f, DerefHandle(record_), sizeof f);
        return f;
    }
    void SetFixed(const PrintRecordFixed& f) { std::memcpy(DerefHandle(record_), &f, sizeof f); }
    std::string Device() {
        char device[kPrinterNameSize];
        GetRecordPrinterNames(record_, device, nullptr, nullptr);
        return device;
    }
    static sys::DeviceMode Landscape() {
        sys::DeviceMode m{};
        m.size = sys::kDeviceModeSize;
        m.specVersion = sys::kDeviceModeSpecVersion;
        m.fields = sys::kDeviceModeOrientation;
        m.orientation = sys::kOrientationLandscape;
        return m;
    }
    Handle record_ = kNoHandle;
    std::int32_t handles_ = 0;
};

TEST_F(PrinterAccess, DefaultsAndTheStoredDeviceMode) {
    EXPECT_EQ(GetHandleSize(record_), kPrintRecordFixedSize + 3);
    PrintRecordFixed f = Fixed();
    EXPECT_EQ(f.firstPage, 1);
    EXPECT_EQ(f.lastPage, 9999);
    EXPECT_EQ(f.copies, 1);
    EXPECT_EQ(f.alwaysOne, 1);
    EXPECT_EQ(f.paperSource, 1);
    EXPECT_EQ(f.paperSize, 1);
    EXPECT_EQ(f.scale, kFixedOne);
    EXPECT_EQ(Device(), "");
    EXPECT_FALSE(GetRecordDevMode(record_, nullptr));

    SetRecordPrinterNames(record_, "Printer", "Driver", "Port");
    sys::DeviceMode mode = Landscape();
    SetRecordDevMode(record_, &mode);
    sys::DeviceMode back{};
    ASSERT_TRUE(GetRecordDevMode(record_, &back));
    EXPECT_EQ(back.orientation, sys::kOrientationLandscape);
    EXPECT_EQ(GetHandleSize(record_), kPrintRecordFixedSize + 8 + 7 + 5 + 2 + sys::kDeviceModeSize);
    Handle copy = CopyRecordDevMode(record_);
    EXPECT_EQ(GetHandleSize(copy), sys::kDeviceModeSize);
    FreeHandle(copy);

    // New names drop the device mode.
    SetRecordPrinterNames(record_, "Other", "Driver", "Port");
    EXPECT_FALSE(GetRecordDevMode(record_, nullptr));
    EXPECT_EQ(CopyRecordDevMode(record_), kNoHandle);
}

TEST_F(PrinterAccess, DamagedRecordsAnswerNoDeviceMode) {
    SetRecordPrinterNames(record_, "Printer", "Driver", "Port");
    sys::DeviceMode mode = Landscape();
    SetRecordDevMode(record_, &mode);
    std::int32_t full = GetHandleSize(record_);
    ResizeHandle(record_, full - 1);  // cut inside the device mode
    EXPECT_FALSE(GetRecordDevMode(record_, nullptr));
    ResizeHandle(record_, kPrintRecordFixedSize + 4);  // cut inside the names
    EXPECT_FALSE(GetRecordDevMode(record_, nullptr));
    EXPECT_EQ(Device(), "");
    ResizeHandle(record_, 10);  // not even the fixed part
    EXPECT_FALSE(GetRecordDevMode(record_, nullptr));
    EXPECT_FALSE(ValidatePrintRecord(record_));
    EXPECT_EQ(GetHandleSize(record_), 10) << "a record too short is left alone";
}

TEST_F(PrinterAccess, TableListsTheInstalledPrinters) {
    EXPECT_EQ(GetPrinterTable(), kNoHandle);
    EXPECT_EQ(FindPrinterIndex(sys::kFilePrinterName), 0);
    EXPECT_EQ(FindPrinterIndex("Gone"), -1);
    EXPECT_EQ(FindPrinterIndex(""), -1);
    Handle table = GetPrinterTable();
    ASSERT_NE(table, kNoHandle);
    const auto* header = DerefHandleAs<PrinterTableHeader>(table);
    EXPECT_EQ(header->bytesUsed, static_cast<std::uint32_t>(GetHandleSize(table)));
    EXPECT_EQ(header->bytesAllocated, header->bytesUsed);
    EXPECT_EQ(header->firstEntry % 4, 0u);
    char device[kPrinterNameSize], driver[kPrinterNameSize], port[kPrinterNameSize];
    ASSERT_TRUE(GetPrinterEntry(0, device, driver, port));
    EXPECT_STREQ(device, sys::kFilePrinterName);
    EXPECT_STREQ(driver, sys::kFilePrinterDriver);
    EXPECT_STREQ(port, sys::kFilePrinterPort);
    // The Raster File printer, listed before it, takes no PostScript.
    ASSERT_TRUE(GetPrinterEntry(1, device, driver, port));
    EXPECT_STREQ(device, sys::kRasterFilePrinterName);
    EXPECT_FALSE(IsPostScriptPrinter(1));
    EXPECT_FALSE(GetPrinterEntry(2, device, driver, port));
    EXPECT_TRUE(IsPostScriptPrinter(0));
    const auto* entry = reinterpret_cast<const PrinterTableEntry*>(DerefHandleAs<std::uint8_t>(table) +
                                                                    header->firstEntry);
    EXPECT_EQ(entry->flags, kPrinterPostScriptTested | kPrinterTakesPostScript) << "the answer is kept";
    EXPECT_FALSE(IsPostScriptPrinter(5));
}

TEST_F(PrinterAccess, SessionsCountAndAStaleTableIsRebuiltWhenClosed) {
    OpenPrintSession();
    EXPECT_EQ(GetPrintError(), 0);
    Handle table = GetPrinterTable();
    OpenPrintSession();
    EXPECT_EQ(DerefHandleAs<PrinterTableHeader>(table)->openCount, 2);
    MarkPrinterTableStale();
    OpenPrintSession();  // still open: the table stays
    EXPECT_EQ(GetPrinterTable(), table);
    for (int i = 0; i < 3; ++i) ClosePrintSession();
    EXPECT_EQ(DerefHandleAs<PrinterTableHeader>(table)->openCount, 0);
    OpenPrintSession();
    EXPECT_EQ(DerefHandleAs<PrinterTableHeader>(GetPrinterTable())->stale, 0) << "rebuilt";
    ClosePrintSession();
}

TEST_F(PrinterAccess, ValidateSwitchesAMissingPrinterToTheDefault) {
    SetRecordPrinterNames(record_, "Gone Printer", "Gone Driver", "LPT1:");
    PrintRecordFixed f = Fixed();
    std::memset(f.reserved0, 0xEE, 8);
    std::memset(f.reserved8, 0xEE, 8);
    SetFixed(f);
    EXPECT_FALSE(ValidatePrintRecord(record_));
    EXPECT_EQ(Device(), sys::kFilePrinterName);
    f = Fixed();
    EXPECT_EQ(f.printerKind, kPrinterKindPostScript);
    for (std::uint8_t b : f.reserved0) EXPECT_EQ(b, 0);
    for (std::uint8_t b : f.reserved8) EXPECT_EQ(b, 0);
    sys::DeviceMode mode{};
    ASSERT_TRUE(GetRecordDevMode(record_, &mode)) << "the printer's defaults are stored";
    EXPECT_STREQ(mode.deviceName, sys::kFilePrinterName);
}

TEST_F(PrinterAccess, ValidateKeepsTheDeviceModeOnlyForTheSameDriver) {
    for (bool sameDriver : {true, false}) {
        SetRecordPrinterNames(record_, sys::kFilePrinterName, sameDriver ? sys::kFilePrinterDriver : "Old Driver",
                              "Old Port");
        sys::DeviceMode mode = Landscape();
        SetRecordDevMode(record_, &mode);
        ValidatePrintRecord(record_);
        char port[kPrinterNameSize];
        GetRecordPrinterNames(record_, nullptr, nullptr, port);
        EXPECT_STREQ(port, sys::kFilePrinterPort) << "names come from the table";
        ASSERT_TRUE(GetRecordDevMode(record_, &mode));
        EXPECT_EQ(mode.orientation, sameDriver ? sys::kOrientationLandscape : sys::kOrientationPortrait);
    }
}

TEST_F(PrinterAccess, DeviceModeFromTheRecordAndPrinterContexts) {
    SetRecordPrinterNames(record_, sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort);
    PrintRecordFixed f = Fixed();
    f.flags = kPrintFlagLandscape | kPrintFlagColor;
    f.copies = 3;
    f.paperSize = sys::kPaperLetter;
    SetFixed(f);
    sys::DeviceMode mode{};
    RecordToDevMode(record_, &mode);
    EXPECT_EQ(mode.specVersion, 0x401);
    EXPECT_EQ(mode.size, 156);
    EXPECT_EQ(mode.fields, 0x7F1Fu);
    EXPECT_EQ(mode.orientation, sys::kOrientationLandscape);
    EXPECT_EQ(mode.color, sys::kColorColor);
    EXPECT_EQ(mode.copies, 3);
    EXPECT_EQ(mode.scale, 100);
    EXPECT_EQ(mode.printQuality, -4);

    mode.printQuality = 300;
    SetRecordDevMode(record_, &mode);
    sys::DeviceContext dc = CreatePrinterDC(record_, true);
    ASSERT_NE(dc, 0u);
    EXPECT_EQ(GetPrintError(), 0);
    EXPECT_EQ(sys::QueryDeviceCaps(dc, sys::kCapsPhysicalWidth), 3300) << "landscape Letter at 300 dpi";
    DeletePrinterDC(dc);

    SetRecordPrinterNames(record_, "", "", "");
    EXPECT_EQ(CreatePrinterDC(record_, false), 0u);
    EXPECT_EQ(GetPrintError(), 1);
}

TEST_F(PrinterAccess, CopySettingsAndDefaultNames) {
    Handle other = AllocateHandle(0);
    SetPrintRecordDefaults(other);
    PrintRecordFixed f = Fixed();
    f.firstPage = 4;
    f.lastPage = 8;
    f.copies = 2;
    f.flags = kPrintFlagColor;
    f.paperSize = 9;
    SetFixed(f);
    CopyPrintSettings(record_, other);
    PrintRecordFixed g;
    std::memcpy(&g, DerefHandle(other), sizeof g);
    EXPECT_EQ(g.firstPage, 4);
    EXPECT_EQ(g.lastPage, 8);
    EXPECT_EQ(g.copies, 2);
    EXPECT_EQ(g.flags, kPrintFlagColor);
    EXPECT_EQ(g.paperSize, 1) << "only pages, copies and flags";
    FreeHandle(other);

    char buffer[512];
    char *device = nullptr, *driver = nullptr, *port = nullptr;
    ASSERT_TRUE(GetDefaultPrinterNames(buffer, sizeof buffer, &device, &driver, &port));
    EXPECT_STREQ(device, sys::kFilePrinterName);
    EXPECT_STREQ(driver, sys::kFilePrinterDriver);
    EXPECT_STREQ(port, sys::kFilePrinterPort);
    EXPECT_FALSE(GetDefaultPrinterNames(buffer, 5, &device, &driver, &port));
}

TEST_F(PrinterAccess, PrinterPortPrintsPostScriptThroughTheCommentProcedure) {
    char folder[] = "/tmp/vennar-port-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    sys::SetFilePrinterFolder(folder);
    SetPlatformFlag(kPlatformNt, true);
    EXPECT_EQ(OpenPrinterPort(record_, nullptr), nullptr) << "no printer chosen";
    EXPECT_EQ(GetPrintError(), kPrintNoContext);
    ValidatePrintRecord(record_);
    GraphicsPort* port = OpenPrinterPort(record_, nullptr);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(GetPrintError(), 0);
    std::string program = "%!PS-Adobe-3.0\n";
    for (int i = 0; i < 600; ++i) program += "72 " + std::to_string(72 + i) + " moveto 100 0 rlineto stroke\n";
    program += "showpage\n";
    BeginPrintPage(port);
    EXPECT_EQ(GetPrintError(), 0);
    EXPECT_EQ(CurrentPort(), port);
    ASSERT_NE(port->drawingProcs, nullptr);
    Handle data = kNoHandle;
    CopyBytesToNewHandle(program.data(), &data, static_cast<std::int32_t>(program.size()));
    SendPictureComment(192, static_cast<std::int16_t>(program.size()), data);
    FreeHandle(data);
    EndPrintPage(port);
    EXPECT_EQ(port->drawingProcs, nullptr);
    ClosePrinterPort(port);
    EXPECT_EQ(CurrentPort(), nullptr);
    std::ifstream in(std::string(folder) + "/Flarimo.ps", std::ios::binary);
    std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sent in pieces of at most 4094 bytes, arriving whole as the page of
    // the structured job.
    EXPECT_NE(written.find("%%Page: 1 1\n%%BeginPageSetup\n%%EndPageSetup\n" + program.substr(program.find('\n') + 1) +
                           "%%PageTrailer\n"),
              std::string::npos);
    const dsc::Report report = dsc::Check(written);
    EXPECT_TRUE(report.Ok()) << report.Text();
    std::filesystem::remove_all(folder);
    ShutdownGraphics();  // the graphics layer started itself for the port
}

}  // namespace
