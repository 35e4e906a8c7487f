// Printer description records: the fixed records, field selectors, the ink
// name list, the code writers and the built-in records the program carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "colour/colour_helpers.h"
#include "print/plates.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/ppd_reader.h"
#include "print/print_records.h"
#include "print/printer_description.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

template <typename T>
T* At(Handle record, std::int32_t offset) {
    return reinterpret_cast<T*>(DerefHandleAs<std::uint8_t>(record) + offset);
}

// What the stream writes while f runs, collected in memory.
template <typename F>
std::string Written(F f) {
    if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
    SetPsStreamError(0);
    auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    Handle memory = AllocateHandle(4);
    std::memcpy(settings + kPsMemoryHandleOffset, &memory, sizeof memory);
    std::memset(settings + kPsMemoryLengthOffset, 0, 4);
    SetPsStreamFlags(kPsStreamMemoryMode);
    f();
    std::string text(DerefHandleAs<const char>(GetPsMemoryHandle()), static_cast<std::size_t>(GetPsMemoryLength()));
    SetPsStreamFlags(0);
    FreeHandle(memory);
    std::memset(settings + kPsMemoryHandleOffset, 0, sizeof memory);
    return text;
}

// The imagesetter's custom size: orders 1 to 5, the given maxima, a code.
Handle CustomSizeRecord(const std::int8_t orders[5]) {
    Handle record = CreatePrinterDescriptionRecord();
    PoolAddString(record, "Setter");
    const std::uint16_t code = PoolAddString(record, "exch pop setpageparams");
    auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    setup->customSize = 1;
    setup->customSizeCode = code;
    const Fixed maxima[5] = {863 << 16, 2000 << 16, 863 << 16, 0, 1 << 16};
    for (int i = 0; i < 5; ++i) {
        setup->parameters[i].maximum = maxima[i];
        setup->parameters[i].order = orders[i];
    }
    return record;
}

class PrinterDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        if (GetPsVocabularyTable() == kNoHandle) {
            ASSERT_NE(BuildPsVocabularyTable(), kNoHandle);
        }
    }
};

TEST_F(PrinterDescriptionTest, ANewRecordHasTheFixedRecordsInOrder) {
    Handle record = CreatePrinterDescriptionRecord();
    ASSERT_NE(record, kNoHandle);
    const std::int32_t sizes[] = {16, 10, 78, 2, 6};
    for (std::uint16_t id = 1; id <= 5; ++id) EXPECT_EQ(PoolGetRecordSize(record, id, nullptr), sizes[id - 1]) << id;
    const auto* directory = At<DescriptionDirectory>(record, PoolGetRecordOffset(record, 1));
    EXPECT_EQ(directory->device, 2);
    EXPECT_EQ(directory->pageSetup, 3);
    EXPECT_EQ(directory->jobCodeHolder, 4);
    EXPECT_EQ(directory->featureHolder, 5);
    EXPECT_EQ(PoolAddString(record, "Name"), 6);
    EXPECT_EQ(GetDescriptionName(record), "Name");
    PoolDispose(record);
}

TEST_F(PrinterDescriptionTest, SelectorsFindFixedRecordsAndListElements) {
    Handle record = CreatePrinterDescriptionRecord();
    // Three page sizes chained from the page setup record.
    std::uint16_t ids[3];
    for (int i = 2; i >= 0; --i) {
        std::int32_t offset = 0;
        ids[i] = PoolAddRecord(record, sizeof(DescriptionPageSize), &offset);
        auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
        auto* size = At<DescriptionPageSize>(record, PoolGetRecordOffset(record, ids[i]));
        *size = DescriptionPageSize{};
        size->next = setup->firstPageSize;
        setup->firstPageSize = ids[i];
    }
    std::uint16_t id = 0;
    struct { std::uint32_t selector; std::uint16_t id; } cases[] = {
        {kSelectDevice, 2}, {kSelectDevice + 7, 2}, {kSelectPageSetup, 3}, {kSelectJobCodeHolder, 4},
        {kSelectFeatureHolder, 5}, {kSelectPageSize, ids[0]}, {0x4FFFF + 2, ids[1]}, {kSelectPageSize + 2, ids[2]},
        {kSelectPageSize + 3, 0}, {kSelectJobCode, 0}, {0x70000, 0}, {0, 0},
    };
    for (const auto& c : cases) {
        const std::int32_t offset = GetPrinterDescriptionField(record, c.selector, &id);
        EXPECT_EQ(id, c.id) << std::hex << c.selector;
        EXPECT_EQ(offset != 0, c.id != 0) << std::hex << c.selector;
    }
    // A chain that loops back on itself ends instead of running for ever.
    At<DescriptionPageSize>(record, PoolGetRecordOffset(record, ids[2]))->next = ids[0];
    GetPrinterDescriptionField(record, kSelectPageSize + 0xFFFF, &id);
    EXPECT_EQ(id, 0);
    PoolDispose(record);
}

TEST_F(PrinterDescriptionTest, InkNamesAreFoundOrAppended) {
    Handle record = CreatePrinterDescriptionRecord();
    EXPECT_EQ(FindOrAddInkName(record, "ProcessCyan", 0), 0);
    EXPECT_EQ(FindOrAddInkName(record, "ProcessCyan", kAddInkName), 1);
    EXPECT_EQ(FindOrAddInkName(record, "ProcessMagenta", kAddInkName), 2);
    EXPECT_EQ(FindOrAddInkName(record, "ProcessMagenta", kAddInkName), 2);
    EXPECT_EQ(FindOrAddInkName(record, "processcyan", 0), 0);  // compared with case
    EXPECT_EQ(FindOrAddInkName(record, "ProcessCyan", 0), 1);
    PoolDispose(record);
}

TEST_F(PrinterDescriptionTest, DescriptionStringsAreWrittenWithTheirSpacing) {
    Handle record = CreatePrinterDescriptionRecord();
    const std::uint16_t code = PoolAddString(record, "<</Duplex true>> setpagedevice");
    EXPECT_EQ(Written([&] { WriteDescriptionString(record, code, kPsLineBefore | kPsLineAfter); }),
              "\r\n<</Duplex true>> setpagedevice\r\n");
    EXPECT_EQ(Written([&] { WriteDescriptionString(record, code, kPsSpaceBefore | kPsSpaceAfter); }),
              " <</Duplex true>> setpagedevice ");
    std::int32_t size = 0;
    EXPECT_EQ(Written([&] { size = WriteDescriptionString(record, 99, kPsSpaceAfter); }), " ");
    EXPECT_EQ(size, -1);
    PoolDispose(record);
}

TEST_F(PrinterDescriptionTest, CustomPageSizeFillsTheOperandSlots) {
    const std::int8_t orders[5] = {1, 2, 3, 4, 5};
    Handle record = CustomSizeRecord(orders);
    // Above the maximum is the maximum; fractions are cut; the minimum is not applied.
    EXPECT_EQ(Written([&] {
                  WriteCustomPageSize(record, kPsLineBefore | kPsLineAfter, 900 << 16, (612 << 16) + 0xC000, -5 << 16, 0, 1);
              }),
              "\r\n863 612 -5 0 1 \r\nexch pop setpageparams\r\n");
    const std::int8_t swapped[5] = {2, 1, 3, 4, 5};
    Handle other = CustomSizeRecord(swapped);
    EXPECT_EQ(Written([&] { WriteCustomPageSize(other, 0, 100 << 16, 200 << 16, 0, 0, 0); }),
              "200 100 0 0 0 \r\nexch pop setpageparams");
    PoolDispose(record);
    PoolDispose(other);
}

// A width or height maximum beyond what a Fixed holds (100,000 points, as
// many PPD files give) is read as 0: no device takes a page of no width or
// height, so it limits nothing. An offset's maximum of 0 does hold it at 0.
TEST_F(PrinterDescriptionTest, AWidthOrHeightMaximumOfZeroLimitsNothing) {
    const std::int8_t orders[5] = {1, 2, 3, 4, 5};
    Handle record = CustomSizeRecord(orders);
    auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    setup->parameters[kCustomWidth].maximum = 0;
    setup->parameters[kCustomHeight].maximum = 0;
    EXPECT_EQ(Written([&] { WriteCustomPageSize(record, 0, 700 << 16, 5000 << 16, 900 << 16, 7 << 16, 1); }),
              "700 5000 863 0 1 \r\nexch pop setpageparams");
    PoolDispose(record);
}

TEST_F(PrinterDescriptionTest, CustomSizeWithBadOrdersWritesNothing) {
    // Orders outside 1 to 5 or repeated would index past the operand slots.
    const std::int8_t bad[][5] = {{1, 2, 3, 4, 9}, {1, 1, 3, 4, 5}, {0, 2, 3, 4, 5}, {-1, 2, 3, 4, 5}};
    for (const auto& orders : bad) {
        Handle record = CustomSizeRecord(orders);
        std::int32_t written = -1;
        EXPECT_EQ(Written([&] { written = WriteCustomPageSize(record, kPsLineBefore, 100 << 16, 100 << 16, 0, 0, 1); }), "");
        EXPECT_EQ(written, 0);
        PoolDispose(record);
    }
    Handle none = CreatePrinterDescriptionRecord();
    EXPECT_EQ(Written([&] { WriteCustomPageSize(none, kPsLineBefore, 1, 1, 0, 0, 1); }), "");
    PoolDispose(none);
}

TEST_F(PrinterDescriptionTest, PointsRoundHalfUpAndStopAtTheLargest) {
    struct { Fixed value; std::int16_t points; } cases[] = {
        {0x8000, 1}, {0x7FFF, 0}, {612 << 16, 612}, {-0x8000, 0}, {-0x18000, -1}, {0x7FFFFFFF, 32767},
    };
    for (const auto& c : cases) EXPECT_EQ(DescriptionPoints(c.value), c.points) << c.value;
}

// The program's built-in records hold exactly what a record built here holds.
TEST_F(PrinterDescriptionTest, BuiltInRecordsMatchTheirContents) {
    struct { std::int16_t id; const char* name; std::uint8_t kind; bool custom; } cases[] = {
        {0, "Generic B&W", kColourKindBlackWhite, false},
        {1, "Generic Color", kColourKindCmyk, false},
        {2, "Generic Imagesetter", kColourKindBlackWhite, true},
    };
    for (const auto& c : cases) {
        Handle expected = CreatePrinterDescriptionRecord();
        PoolAddString(expected, c.name);
        auto* device = At<DescriptionDevice>(expected, GetPrinterDescriptionField(expected, kSelectDevice, nullptr));
        device->colourKind = c.kind;
        device->bitsPerPixel = 1;
        device->resolution = 300;
        if (c.custom) {
            const std::uint16_t code = PoolAddString(expected, "exch pop setpageparams");
            auto* setup = At<DescriptionPageSetup>(expected, GetPrinterDescriptionField(expected, kSelectPageSetup, nullptr));
            setup->customSize = 1;
            setup->customSizeCode = code;
            const Fixed maxima[5] = {863 << 16, 2000 << 16, 863 << 16, 0, 1 << 16};
            for (int i = 0; i < 5; ++i) {
                setup->parameters[i].maximum = maxima[i];
                setup->parameters[i].order = static_cast<std::int8_t>(i + 1);
            }
        }
        CompactPrinterDescriptionRecord(expected);
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetProgramResourceFile());
        Handle stored = LoadResourceFromCurrentFile(kDescriptionResourceType, c.id);
        SetCurrentResourceFile(current);
        ASSERT_NE(stored, kNoHandle) << c.name;
        std::int16_t id;
        FourCharCode type;
        std::string name;
        GetResourceInfo(stored, &id, &type, &name);
        EXPECT_EQ(name, c.name);
        ASSERT_EQ(GetHandleSize(stored), GetHandleSize(expected)) << c.name;
        EXPECT_EQ(std::memcmp(DerefHandle(stored), DerefHandle(expected), GetHandleSize(stored)), 0) << c.name;
        PoolDispose(expected);
    }
}

// Selecting descriptions into the print settings.
class SelectDescription : public PrinterDescriptionTest {
protected:
    void SetUp() override {
        PrinterDescriptionTest::SetUp();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        ReleasePrinterDescription();
        std::memset(DerefHandle(GetPrintSettingsRecord()), 0, kPrintSettingsRecordSize);
    }
    void TearDown() override {
        ReleasePrinterDescription();
        if (file_) CloseResourceFile(file_);
        if (!path_.empty()) std::remove(path_.c_str());
    }
    // A resource file of its own holding record as the LASR resource "name".
    void AddDescription(Handle record, const char* name) {
        path_ = std::string(VENNAR_TEST_OUTPUT_DIR) + "/select_description_" + std::to_string(getpid()) + ".rsrc";
        std::remove(path_.c_str());
        ASSERT_EQ(CreateResourceFileByName(path_.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path_.c_str(), kPermissionReadWrite, &file_), kResourceOk);
        AddResource(record, kDescriptionResourceType, 300, name);
        ASSERT_EQ(GetResourceError(), kResourceOk);
    }
    std::string path_;
    std::int16_t file_ = 0;
};

// Adds a kind 1 feature with screens for the given plates (frequency 60 each).
void AddScreenSet(Handle record, std::int16_t resolution, std::int16_t frequency, std::vector<std::int16_t> plates) {
    std::uint16_t first = 0;
    for (auto it = plates.rbegin(); it != plates.rend(); ++it) {
        std::int32_t offset = 0;
        const std::uint16_t id = PoolAddRecord(record, sizeof(DescriptionPlateScreen), &offset);
        *At<DescriptionPlateScreen>(record, offset) = DescriptionPlateScreen{60 << 16, (15 * *it) << 16, first, 0, 0, *it};
        first = id;
    }
    std::int32_t offset = 0;
    const std::uint16_t id = PoolAddRecord(record, sizeof(DescriptionFeature), &offset);
    auto* holder = At<DescriptionFeatureHolder>(record, GetPrinterDescriptionField(record, kSelectFeatureHolder, nullptr));
    const std::uint16_t next = holder->firstFeature;
    holder->firstFeature = id;
    *At<DescriptionFeature>(record, PoolGetRecordOffset(record, id)) =
        DescriptionFeature{next, kFeatureScreenSet, 0, resolution, frequency, 0, first};
}

TEST_F(SelectDescription, AMissingNameGivesTheFirstBuiltInRecord) {
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    std::snprintf(s.fileName, sizeof s.fileName, "old.ppd");
    StoreDescriptionSettings(s);
    SelectPrinterDescription("No Such Printer");
    s = LoadDescriptionSettings();
    EXPECT_STREQ(s.name, "Generic B&W");
    EXPECT_STREQ(s.fileName, "");
    EXPECT_TRUE(s.firstWord & kSettingsBuiltIn);
    EXPECT_EQ(s.pageSize, 0);
    EXPECT_EQ(s.resolution, 300);
    EXPECT_EQ(s.flags & (kDescNoPageSetup | kDescColourDevice | kDescCustomSize), kDescNoPageSetup);
    EXPECT_EQ(s.defaultScreenFrequency, 60 << 16);
    EXPECT_EQ(Written([] { WritePageSetupCode(); }), "");
}

TEST_F(SelectDescription, TheImagesetterWritesItsCustomPageSize) {
    SelectPrinterDescription("Generic Imagesetter");
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    EXPECT_EQ(s.flags & (kDescNoPageSetup | kDescCustomSize), kDescCustomSize);
    s.customWidth = (612 << 16) + 0xC000;
    s.customHeight = 2100 << 16;
    StoreDescriptionSettings(s);
    EXPECT_EQ(Written([] { WritePageSetupCode(); }),
              "statusdict begin{\r\n612 2000 0 0 1 \r\nexch pop setpageparams\r\n}stopped pop end\r\n");
}

TEST_F(SelectDescription, PageSizesScreenSetsAndFlagsComeFromTheRecord) {
    Handle record = CreatePrinterDescriptionRecord();
    PoolAddString(record, "Office");
    auto* device = At<DescriptionDevice>(record, GetPrinterDescriptionField(record, kSelectDevice, nullptr));
    *device = DescriptionDevice{kColourKindCmyk, 1, 600, 0x1 | 0x4 | (2 << 3), 0, 0};
    const std::uint16_t region = PoolAddString(record, "letter");
    const std::uint16_t label = PoolAddString(record, "US Letter");
    std::int32_t offset = 0;
    const std::uint16_t size = PoolAddRecord(record, sizeof(DescriptionPageSize), &offset);
    *At<DescriptionPageSize>(record, offset) = DescriptionPageSize{0, {-18, -36, 594, 756}, {0, 0, 576, 720}, 0, 0, label, region, 0, {}};
    auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    setup->firstPageSize = size;
    setup->pageSizeCount = 1;
    AddScreenSet(record, 600, 85, {0, 1, 2, 3});
    AddScreenSet(record, 600, 60, {0, 1, 2, 3});
    AddScreenSet(record, 300, 100, {0, 1, 2});  // three plates: left out
    CompactPrinterDescriptionRecord(record);
    AddDescription(record, "Office");

    SelectPrinterDescription("Office");
    const DescriptionSettingsRecord s = LoadDescriptionSettings();
    EXPECT_FALSE(s.firstWord & kSettingsBuiltIn);
    EXPECT_EQ(s.pageSizeCount, 1);
    EXPECT_EQ(s.pageSize, 1);
    EXPECT_EQ(s.flags, kDescColourDevice | kDescLevel2 | kDescOption2 | (2u << kDescOptionPairShift));
    EXPECT_EQ(s.firstWord & (kSettingsLevel2 | kSettingsOption2 | (3u << kSettingsOptionPairShift)),
              kSettingsLevel2 | kSettingsOption2 | (2u << kSettingsOptionPairShift));
    ASSERT_NE(s.screenSets, kNoHandle);
    ASSERT_EQ(GetHandleSize(s.screenSets), static_cast<std::int32_t>(2 * sizeof(ScreenSetEntry)));
    const auto* sets = DerefHandleAs<const ScreenSetEntry>(s.screenSets);
    EXPECT_EQ(+sets[0].frequency, 60 << 16);  // sorted by resolution, then frequency
    EXPECT_EQ(+sets[1].frequency, 85 << 16);
    EXPECT_EQ(+sets[0].plateAngle[3], 45 << 16);
    EXPECT_EQ(s.defaultScreenFrequency, 60 << 16);

    std::int16_t index = 0, paper[4], imageable[4];
    std::string name;
    ASSERT_EQ(PageSizeInfo(0, &index, nullptr, paper, imageable), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(paper[2], 594);
    EXPECT_EQ(imageable[3], 720);
    PageSizeInfo(1, &index, &name, paper, imageable);
    EXPECT_EQ(name, "US Letter");
    EXPECT_EQ(PageSizeInfo(2, &index, &name, paper, imageable), -1);
    EXPECT_EQ(index, 0);
    name = "US Letter";
    PageSizeInfo(3, &index, &name, paper, imageable);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Written([] { WritePageSetupCode(); }), "statusdict begin{\r\nletter\r\n}stopped pop end\r\n");
}

// Index 0 (the custom size) or a negative one names no page size; the
// record before the list (the feature holder) is never read as one.
TEST_F(SelectDescription, PageSizeInfoOutsideTheCountNamesNoPageSize) {
    Handle record = CreatePrinterDescriptionRecord();
    // Right behind the 6-byte feature holder: a record whose bytes, read as
    // the rest of a 30-byte page size entry, would name the string "Wrong".
    std::int32_t offset = 0;
    PoolAddRecord(record, 12, &offset);
    const std::uint16_t wrong = PoolAddString(record, "Wrong");
    std::memset(At<std::uint8_t>(record, offset), 0, 12);
    std::memcpy(At<std::uint8_t>(record, offset) + 8, &wrong, 2);
    const std::uint16_t label = PoolAddString(record, "A4");
    const std::uint16_t size = PoolAddRecord(record, sizeof(DescriptionPageSize), &offset);
    *At<DescriptionPageSize>(record, offset) = DescriptionPageSize{0, {0, 0, 595, 842}, {0, 0, 595, 842}, 0, 0, label, label, 0, {}};
    auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    setup->firstPageSize = size;
    setup->pageSizeCount = 1;
    AddDescription(record, "Sizes");
    SelectPrinterDescription("Sizes");
    std::int16_t paper[4], imageable[4];
    for (std::int16_t start : {0, -1}) {
        std::int16_t index = start;
        std::string name = "unset";
        PageSizeInfo(1, &index, &name, paper, imageable);
        EXPECT_EQ(name, "") << start;
    }
    std::int16_t index = -2;
    std::string name = "unset";
    PageSizeInfo(2, &index, &name, paper, imageable);  // steps to -1
    EXPECT_EQ(name, "");
}

TEST_F(SelectDescription, PaperRectanglesTurnAndScale) {
    Handle record = CreatePrinterDescriptionRecord();
    PoolAddString(record, "Roll");
    const std::uint16_t label = PoolAddString(record, "A4 Turned");
    std::int32_t offset = 0;
    const std::uint16_t size = PoolAddRecord(record, sizeof(DescriptionPageSize), &offset);
    *At<DescriptionPageSize>(record, offset) = DescriptionPageSize{0, {-10, -20, 585, 822}, {0, 0, 575, 802}, 1, 0, label, label, 0, {}};
    auto* setup = At<DescriptionPageSetup>(record, GetPrinterDescriptionField(record, kSelectPageSetup, nullptr));
    setup->firstPageSize = size;
    setup->pageSizeCount = 1;
    AddDescription(record, "Roll");
    SelectPrinterDescription("Roll");
    struct { bool portrait; Fixed scale; std::int16_t paper[4]; std::int16_t imageable[4]; } cases[] = {
        {true, 0x10000, {-10, -20, 585, 822}, {0, 0, 575, 802}},
        {false, 0x10000, {-20, -10, 822, 585}, {0, 0, 802, 575}},  // horizontal and vertical exchanged
        {true, 0x20000, {-20, -40, 1170, 1644}, {0, 0, 1150, 1604}},
    };
    for (const auto& c : cases) {
        auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
        std::uint32_t output = c.portrait ? kOutputOrientation : 0;
        std::memcpy(settings + kSettingsOutputFlagsOffset, &output, 4);
        std::memcpy(settings + kSettingsScaleOffset, &c.scale, 4);
        SetPaperRectangle();
        const DescriptionSettingsRecord s = LoadDescriptionSettings();
        EXPECT_TRUE(std::equal(c.paper, c.paper + 4, s.paper)) << c.portrait << " " << c.scale;
        EXPECT_TRUE(std::equal(c.imageable, c.imageable + 4, s.imageable)) << c.portrait << " " << c.scale;
        EXPECT_EQ((s.flags & kDescRotationMask) >> kDescRotationShift, 1u);  // the page size is turned
    }
}

// The page's screen follows the halftoning setting: a named screen is the
// description's code for that name, printer halftoning leaves the device's.
TEST_F(SelectDescription, ThePagesScreenFollowsTheHalftoningSetting) {
    const std::string ppd = std::string(VENNAR_TEST_OUTPUT_DIR) + "/halftones_" + std::to_string(getpid()) + ".ppd";
    std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*ModelName: \"Screens\"\n*ZVKCustomHalftone Coarse: \"{coarse}\"\n";
    PpdReadResult result;
    ASSERT_EQ(ReadPpdFileAtPath(ppd, result, nullptr), kPpdOk);
    std::remove(ppd.c_str());
    AddDescription(result.record, "Screens");
    SelectPrinterDescription("Screens");
    DescriptionSettingsRecord s = LoadDescriptionSettings();
    std::strcpy(s.halftoneName, "Coarse");
    StoreDescriptionSettings(s);
    auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    const std::int16_t resolution = 600;
    const Fixed frequency = 100 << 16;
    std::memcpy(settings + 18, &resolution, 2);
    std::memcpy(settings + 20, &frequency, 4);
    const struct {
        std::uint32_t halftoning;
        const char* screen;
    } cases[] = {{0, "-1 F 106.066 45 sp0 T vpscrn"}, {1, ""}, {2, "{coarse}"}};
    for (const auto& c : cases) {
        const std::uint32_t output = c.halftoning << 16;
        std::memcpy(settings + kSettingsOutputFlagsOffset, &output, 4);
        const std::string written = Written([] { LoadScreenFrequencies(nullptr); });
        EXPECT_EQ(written.substr(0, written.find("\r\n")), c.screen) << c.halftoning;
    }
}

// On a separated page a spot plate takes the process screen its plate
// record names; without a screen record for the device's resolution the
// plates' own screens are written.
TEST_F(SelectDescription, ASpotPlateTakesTheProcessScreenItsRecordNames) {
    SelectPrinterDescription(nullptr);
    auto* settings = DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord());
    const std::uint32_t output = kPsOutputSeparations;
    std::memcpy(settings + kSettingsOutputFlagsOffset, &output, 4);
    const Fixed frequency = 100 << 16;
    std::memcpy(settings + 20, &frequency, 4);
    // One further plate: red, following the magenta screen, at 70 lpi and 20 degrees.
    const Handle plates = AllocateHandle(4 + 20);
    std::memset(DerefHandle(plates), 0, 24);
    const std::uint32_t count = 1;
    std::memcpy(DerefHandle(plates), &count, 4);
    auto* red = reinterpret_cast<PlateRecord*>(DerefHandleAs<std::uint8_t>(plates) + 4);
    red->colour = 2;
    red->halftone = 1;
    red->frequencySet = red->angleSet = 1;
    red->frequency = 70 << 16;
    red->angle = 20 << 16;
    std::memcpy(settings + kSettingsFurtherPlatesOffset, &plates, sizeof plates);
    const auto screen = [](std::int16_t plate) {
        GetColorPrintState().plate = plate;
        const std::string written = Written([] { LoadScreenFrequencies(nullptr); });
        return written.substr(0, written.find("\r\n"));
    };
    const std::int16_t resolution = 600, unknown = 1234;
    std::memcpy(settings + 18, &resolution, 2);
    std::string magenta = screen(6);
    ASSERT_EQ(magenta.substr(0, 2), "6 ");
    EXPECT_EQ(screen(2), "2 " + magenta.substr(2)) << "the magenta screen of the table";
    std::memcpy(settings + 18, &unknown, 2);
    const std::string own = screen(2);
    EXPECT_NE(own.find("70"), std::string::npos) << own;
    EXPECT_NE(own.find("20"), std::string::npos) << own;
    GetColorPrintState() = ColorPrintState{};
    std::memset(settings + kSettingsFurtherPlatesOffset, 0, sizeof plates);
    FreeHandle(plates);
}

TEST_F(SelectDescription, JobCodeAndHalftonesAreWrittenByKindAndName) {
    const std::string ppd = std::string(VENNAR_TEST_OUTPUT_DIR) + "/codes_" + std::to_string(getpid()) + ".ppd";
    std::ofstream(ppd) << "*PPD-Adobe: \"4.3\"\n*ModelName: \"Codes\"\n"
                          "*ZVKPatch StartofJob: \"first start\"\n*ZVKPatch EndofPage: \"page end\"\n"
                          "*ZVKPatch StartofJob: \"second start\"\n"
                          "*ZVKCustomHalftone fine/Fine: \"{fine}\"\n*ZVKCustomHalftone Coarse: \"{coarse}\"\n";
    PpdReadResult result;
    ASSERT_EQ(ReadPpdFileAtPath(ppd, result, nullptr), kPpdOk);
    std::remove(ppd.c_str());
    AddDescription(result.record, "Codes");
    SelectPrinterDescription("Codes");
    EXPECT_EQ(Written([] { WriteDescriptionCode(1); }), "\r\nfirst start\r\n");
    EXPECT_EQ(Written([] { WriteDescriptionCode(7); }), "\r\npage end\r\n");
    EXPECT_EQ(Written([] { WriteDescriptionCode(8); }), "");
    std::int16_t found = 0;
    EXPECT_EQ(Written([&] { found = WriteHalftoneCode("Coarse"); }), "{coarse}");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(Written([&] { found = WriteHalftoneCode("coarse"); }), "");  // names are compared with case
    EXPECT_EQ(found, -1);
    Handle names = ListHalftoneNames();
    ASSERT_NE(names, kNoHandle);
    const auto* bytes = DerefHandleAs<const char>(names);
    std::uint16_t count;
    std::memcpy(&count, bytes, 2);
    EXPECT_EQ(count, 2);
    EXPECT_STREQ(bytes + 2, "Coarse");
    EXPECT_STREQ(bytes + 2 + 7, "fine");
    FreeHandle(names);
}

}  // namespace
