// The state of a job on a printer that takes no PostScript: the printer's
// compatibility values from the settings (-1 written where there is none),
// the depth pictures are rendered at, and the device and dithering put back
// at the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

#include "../platform/port_fixture.h"
#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item_services.h"
#include "model/page_numbering.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/printer_access.h"
#include "platform/settings.h"
#include "print/print_records.h"
#include "print/raster_printing.h"
#include "system/draw/draw.h"
#include "system/print/print.h"
#include "tests/program_resources.h"

namespace {

class RasterPrinting : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vennar-raster-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        if (const char* before = std::getenv("XDG_CONFIG_HOME")) before_ = before, hadBefore_ = true;
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        AllocatePrintRecords();
    }
    void TearDown() override {
        EndRasterPrinting();
        FreePrintRecords();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
        if (hadBefore_) setenv("XDG_CONFIG_HOME", before_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    static std::int32_t Stored(const std::string& device, const char* name) {
        std::int32_t value = 0;
        std::uint32_t size = sizeof value, type = 0;
        const std::string key = "Compatibility\\NonPostScript\\" + device;
        if (SettingsRead(0, SettingName(key.c_str()), SettingName(name), &value, &size, &type) != 0) return 12345;
        return type == sys::kSettingNumber ? value : 54321;
    }
    static void Store(const std::string& device, const char* name, std::int32_t value) {
        const std::string key = "Compatibility\\NonPostScript\\" + device;
        SettingsWrite(0, SettingName(key.c_str()), SettingName(name), &value, sizeof value, sys::kSettingNumber);
    }
    std::string dir_, before_;
    bool hadBefore_ = false;
};

TEST_F(RasterPrinting, AMissingValueIsWrittenAsMinusOne) {
    EXPECT_EQ(Stored("Laser 5", "Color Depth"), 12345) << "nothing there yet";
    EXPECT_EQ(ReadPrinterCompatibilityValue("Laser 5", "Color Depth"), -1);
    EXPECT_EQ(Stored("Laser 5", "Color Depth"), -1) << "written back as -1";
    Store("Laser 5", "Brush ROPS", 1);
    EXPECT_EQ(ReadPrinterCompatibilityValue("Laser 5", "Brush ROPS"), 1);
}

TEST_F(RasterPrinting, TheDepthFollowsTheOutputTheSettingAndThePrinter) {
    const Handle record = AllocateHandle(0);
    SetPrintRecordDefaults(record);
    SetRecordPrinterNames(record, sys::kFilePrinterName, sys::kFilePrinterDriver, sys::kFilePrinterPort);
    char device[kPrinterNameSize] = {}, driver[kPrinterNameSize] = {}, port[kPrinterNameSize] = {};
    GetRecordPrinterNames(record, device, driver, port);
    ASSERT_NE(device[0], 0);
    EXPECT_EQ(RasterPrintingDepth(record, true), 1) << "black-only output";
    // No value: the printer's own depth, and -1 written.
    const sys::DeviceContext ic = sys::CreatePrinterContext(device, driver, port, nullptr, true);
    ASSERT_NE(ic, 0u);
    const std::int32_t own = sys::QueryDeviceCaps(ic, sys::kCapsBitsPixel) * sys::QueryDeviceCaps(ic, sys::kCapsPlanes);
    sys::DeletePrinterContext(ic);
    EXPECT_EQ(RasterPrintingDepth(record, false), own > 0 ? own : 24);
    EXPECT_EQ(Stored(device, "Color Depth"), -1);
    Store(device, "Color Depth", 8);
    EXPECT_EQ(RasterPrintingDepth(record, false), 8);
    FreeHandle(record);
    EXPECT_EQ(RasterPrintingDepth(kNoHandle, false), 24) << "no printer to ask";
    EXPECT_EQ(Stored("Unknown", "Color Depth"), -1);
}

TEST_F(RasterPrinting, TheJobRendersIntoADeviceOfThatDepthAndPutsEverythingBack) {
    const Handle device = GetCurrentDevice();
    const bool dithering = SetColorDithering(false);
    Store("Unknown", "Color Depth", 8);
    PrintSettings()->blockFlags |= kBlockCompositeColour;
    PrintSettings()->scale = 2 * kFixedOne;
    EXPECT_EQ(BeginRasterPrinting(), 1);
    EXPECT_TRUE(RasterPrintingActive());
    EXPECT_EQ(PrintSettings()->scale, kFixedOne);
    EXPECT_TRUE(GetColorDithering());
    const Handle raster = GetCurrentDevice();
    ASSERT_NE(raster, device);
    const GraphicsDevice* record = DerefHandleAs<GraphicsDevice>(raster);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(+record->depth, 8u);
    EXPECT_TRUE(record->attributes & 0x0200) << "no Brush ROPS value: the device draws without them";
    EndRasterPrinting();
    EXPECT_FALSE(RasterPrintingActive());
    EXPECT_EQ(GetCurrentDevice(), device);
    EXPECT_FALSE(GetColorDithering());
    SetColorDithering(dithering);
}

// The job's colour setting decides colour or black-and-white output while
// it runs, and the pages' automatic numbers print as their sections number
// them; the screen's flags and the document's page-number display come back.
TEST_F(RasterPrinting, TheColourSettingDecidesTheOutputFlagsAndPageNumbersPrintAsSections) {
    struct Case {
        const char* name;
        bool colour;
        bool screenOneBit, screenDeep;
    };
    const Case cases[] = {{"black-only job from a colour screen", false, false, true},
                          {"colour job from a one-bit screen", true, true, false}};
    const bool oneBit = OneBitScreenFlag(), deep = DeepScreenFlag();
    Store("Unknown", "Color Depth", 8);
    auto document = std::make_unique<DocumentRecord>();
    std::memset(document.get(), 0, sizeof(DocumentRecord));
    document->settings.viewScale = kFixedOne;
    DocumentRecord* const saved = CurrentDocument;
    CurrentDocument = document.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetScreenColorFlags(c.screenOneBit, c.screenDeep);
        SetPageNumberDisplayFlag(true);
        if (c.colour) PrintSettings()->blockFlags |= kBlockCompositeColour;
        else PrintSettings()->blockFlags &= ~kBlockCompositeColour;
        ASSERT_EQ(BeginRasterPrinting(), 1);
        EXPECT_EQ(OneBitScreenFlag(), !c.colour);
        EXPECT_EQ(DeepScreenFlag(), c.colour);
        EXPECT_FALSE(GetPageNumberDisplayFlag());
        EndRasterPrinting();
        EXPECT_EQ(OneBitScreenFlag(), c.screenOneBit);
        EXPECT_EQ(DeepScreenFlag(), c.screenDeep);
        EXPECT_TRUE(GetPageNumberDisplayFlag());
    }
    CurrentDocument = saved;
    SetScreenColorFlags(oneBit, deep);
}

class PrinterPatterns : public PortTest {
protected:
    void SetUp() override {
        PortTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetOutputMode(kOutputSystemPrinting);
    }
    void TearDown() override {
        SetOutputMode(kOutputScreen);
        PortTest::TearDown();
    }
};

TEST_F(PrinterPatterns, APortOfFewerThanFourColourBitsEndsOnTheSolidPen) {
    struct Case {
        int depth;
        bool enable;
        bool solid;
    };
    const Case cases[] = {{1, true, true}, {2, true, true}, {1, false, false}, {4, true, false}, {32, true, false}};
    for (const Case& c : cases) {
        TestMap map(8, 8, c.depth);
        SetPortPixelMap(&map.map);
        SetPenPattern(StandardPatternBits(StandardPattern::LightGrey));
        PreparePrinterPatterns(c.enable);
        const std::uint8_t* pen = PatternRecordOf(port.penPattern)->bits;
        const StandardPattern expected = c.solid ? StandardPattern::Black : StandardPattern::LightGrey;
        EXPECT_EQ(std::memcmp(pen, StandardPatternBits(expected), 8), 0) << c.depth << " " << c.enable;
    }
}

}  // namespace
