#include "colour/colour_libraries.h"

#include <lcms2.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "colour_fixture.h"
#include "colour/colour_info.h"
#include "colour/value_encoding.h"
#include "platform/file_manager.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "tests/colour/library_fixtures.h"

namespace {

using library_fixtures::AddResourceBytes;

struct ColourLibraryTest : ColourTest {
    void SetUp() override {
        ColourTest::SetUp();
        loadedCurves = !ColorCurvesLoaded();
        if (loadedCurves) ASSERT_EQ(LoadColorCurves(), 0);
        char pattern[] = "/tmp/vennar-libraries-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string path = folder + "/fixture.clb";
        ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
        ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
    }
    void TearDown() override {
        ShutDownColorLibraries();
        CloseResourceFile(file);
        std::filesystem::remove_all(folder);
        // The registry is left as the other tests of the program expect it.
        DisposeColorModelRegistry();
        ASSERT_EQ(InitColorModelRegistry(), 1);
        // Other tests of the program run without the curves.
        if (loadedCurves) FreeColorCurves();
        ColourTest::TearDown();
    }
    std::string Value(std::int16_t library, std::uint16_t swatch) {
        char value[kColorValueSize] = {};
        EncodeLibraryValue(library, swatch, value);
        return value;
    }
    std::string folder;
    std::int16_t file = 0;
    bool loadedCurves = false;
};

TEST_F(ColourLibraryTest, LegacyLibraryBecomesABlockWithItsGapsAndNames) {
    library_fixtures::AddLegacyLibrary(3, 3, 7, /*emptyLast=*/true);
    ScanColorLibraries();
    EXPECT_EQ(GetFirstColorLibraryId(), 3);
    EXPECT_EQ(GetNextColorLibraryId(3), 0);
    EXPECT_EQ(GetLibrarySwatchCount(3), 20);
    std::int32_t positions = 0, rowLength = 0;
    ASSERT_TRUE(GetLibraryLayout(3, &positions, &rowLength));
    EXPECT_EQ(positions, 3);
    EXPECT_EQ(rowLength, 7);
    // Row 2 has six swatches: the seventh place is the gap.
    EXPECT_NE(GetLibrarySwatchAt(3, 2, 5), 0);
    EXPECT_EQ(GetLibrarySwatchAt(3, 2, 6), 0);
    EXPECT_EQ(GetLibrarySwatchByNumber(3, 5), GetLibrarySwatchAt(3, 0, 5));
    EXPECT_EQ(GetSwatchShortName(3, GetLibrarySwatchByNumber(3, 7)), "187");

    // The display template "Ink %n C", the value template "%n".
    const std::uint16_t swatch = FindLibrarySwatch(3, "ink 185 c", kFindDisplayTemplates);
    ASSERT_NE(swatch, 0);
    EXPECT_EQ(GetSwatchShortName(3, swatch), "185");
    EXPECT_EQ(GetSwatchDisplayName(3, swatch), "Ink 185 C");
    EXPECT_EQ(Value(3, swatch), "NAM=185");
    EXPECT_EQ(DecodeLibraryValue(3, "NAM=185"), swatch);
    EXPECT_EQ(FindLibrarySwatch(3, "ink 185 c", kFindValueTemplates), 0);
    EXPECT_EQ(GetSwatchCode(3, swatch), "c185");
    std::int32_t position = -1, index = -1;
    ASSERT_TRUE(GetSwatchPosition(3, swatch, &position, &index));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(index, 5);

    // Texts from the legacy text list; \TDMK\ becomes the trade mark sign.
    EXPECT_EQ(GetColorLibraryText(3, 0), "Fixture Inks\x99");
    EXPECT_EQ(GetColorLibraryText(3, 4), "F");
    EXPECT_EQ(GetColorLibraryText(3, 5), "Color Library");
    EXPECT_EQ(GetColorLibraryInfo(3, 3), MakeFourCharCode("PnCo"));
    EXPECT_EQ(GetColorLibraryInfo(3, 4), MakeFourCharCode("ZCMK"));
    EXPECT_EQ(GetLibraryInkKind(3), 1);
}

TEST_F(ColourLibraryTest, EscapesAreReplacedOrDropped) {
    // The symbols of the program's single-byte character set.
    EXPECT_EQ(ExpandLibraryEscapes("A\\REGD\\B\\XXXX\\C\\CLDQ"), "A\xAE" "BC\\CLDQ");
    EXPECT_EQ(ExpandLibraryEscapes("\\OPDQ\\x\\CLDQ\\"), "\x93x\x94");
}

// A value string keeps the swatch's name as stored, so that it names the swatch again.
TEST_F(ColourLibraryTest, AValueStringOfANameWithAnEscapeReadsBack) {
    const std::string name = "Gold\\TDMK\\";
    std::vector<std::uint8_t> bytes(152 + 34 + name.size() - name.size() % 2, 0);
    library_fixtures::Put16(bytes, 0, 1);
    library_fixtures::Put16(bytes, 2, 1);
    library_fixtures::Put16(bytes, 152, 40000);
    std::memcpy(bytes.data() + 152 + 31, name.data(), name.size());
    AddResourceBytes(kLegacyLibraryType, 2003, bytes);
    AddResourceBytes(kLegacyLibraryType, 103, library_fixtures::LegacyTexts());
    ScanColorLibraries();
    const std::uint16_t swatch = GetLibrarySwatchAt(3, 0, 0);
    ASSERT_NE(swatch, 0);
    EXPECT_EQ(Value(3, swatch), "NAM=" + name);
    EXPECT_EQ(DecodeLibraryValue(3, Value(3, swatch).c_str()), swatch);
}

TEST_F(ColourLibraryTest, PrefixLookUpFindsTypedBeginnings) {
    library_fixtures::AddLegacyLibrary(3, 3, 7, true);
    ScanColorLibraries();
    struct Case {
        const char* text;
        std::uint32_t flags;
        const char* expected;  // short name, "" for none
    };
    const Case cases[] = {
        {"18", kFindAsGiven | kFindPrefix, "180"},
        {"185", kFindAsGiven | kFindPrefix, "185"},
        {"19", kFindAsGiven | kFindPrefix, "190"},
        {"1", kFindAsGiven | kFindPrefix, "180"},
        {"2", kFindAsGiven | kFindPrefix, ""},
        {"18", kFindAsGiven, ""},
        {"ink 18 c", kFindDisplayTemplates | kFindPrefix, "180"},
        {"INK", kFindDisplayTemplates, ""},
    };
    for (const Case& c : cases) {
        const std::uint16_t found = FindLibrarySwatch(3, c.text, c.flags);
        EXPECT_EQ(found ? GetSwatchShortName(3, found) : "", c.expected) << c.text;
    }
}

// What modules ask of a library colour by name: its record up to the name
// and its place, found through the value templates only.
TEST_F(ColourLibraryTest, ALibraryColourByNameGivesItsRecordAndPlace) {
    library_fixtures::AddLegacyLibrary(3, 3, 7, true);
    ScanColorLibraries();
    const std::uint16_t swatch = FindLibrarySwatch(3, "185", kFindAsGiven);
    ASSERT_NE(swatch, 0);
    std::int32_t position = -1, index = -1;
    ASSERT_TRUE(GetSwatchPosition(3, swatch, &position, &index));
    LibrarySwatchRecord expected{}, record{};
    ASSERT_TRUE(GetSwatchInfo(3, swatch, &expected));
    std::memset(&record, 0x5A, sizeof record);
    std::uint16_t place[2] = {0xFFFF, 0xFFFF};
    ASSERT_TRUE(GetLibraryColorInfoAt("185", 3, &record, place));
    EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0);
    EXPECT_EQ(record.name[0], 0);
    EXPECT_EQ(place[0], position);
    EXPECT_EQ(place[1], index);
    EXPECT_TRUE(GetLibraryColorInfo("185", 3, &record));
    EXPECT_FALSE(GetLibraryColorInfo("ink 185 c", 3, &record)) << "display names are not tried";
    EXPECT_FALSE(GetLibraryColorInfo("999", 3, &record));
    EXPECT_FALSE(GetLibraryColorInfo("185", 4, &record)) << "a library that is not there";
    EXPECT_FALSE(GetLibraryColorInfo("185", 3, nullptr));
    EXPECT_FALSE(GetLibraryColorInfoAt(nullptr, 3, &record, place));
}

TEST_F(ColourLibraryTest, UnusedLibrariesMakeRoomForTheNextOne) {
    library_fixtures::AddLegacyLibrary(3, 1, 2, false);
    library_fixtures::AddLegacyLibrary(4, 1, 2, false);
    ScanColorLibraries();
    ASSERT_NE(OpenColorLibrary(3), kNoHandle);
    CloseColorLibrary(3);
    ASSERT_NE(OpenColorLibrary(4), kNoHandle);
    EXPECT_FALSE(IsColorLibraryLoaded(3));
    CloseColorLibrary(4);
    // Reads of the most recent library hold no use once done.
    LibrarySwatchValues values{};
    EXPECT_TRUE(GetSwatchValues(4, GetLibrarySwatchByNumber(4, 0), kSwatchValuesProcess, &values));
    EXPECT_EQ(GetLibrarySwatchCount(4), 2);
    ASSERT_NE(OpenColorLibrary(3), kNoHandle);
    EXPECT_FALSE(IsColorLibraryLoaded(4));
    CloseColorLibrary(3);
    ASSERT_NE(OpenColorLibrary(4), kNoHandle);
    CloseColorLibrary(4);

    ASSERT_NE(OpenColorLibrary(3), kNoHandle);
    ASSERT_NE(OpenColorLibrary(3), kNoHandle);
    ASSERT_NE(OpenColorLibrary(4), kNoHandle);
    EXPECT_TRUE(IsColorLibraryLoaded(3));
    EXPECT_TRUE(IsColorLibraryLoaded(4));
    CloseColorLibrary(3);
    CloseColorLibrary(3);
    CloseColorLibrary(4);
    EXPECT_EQ(OpenColorLibrary(2), kNoHandle);
    EXPECT_EQ(OpenColorLibrary(99), kNoHandle);
    EXPECT_EQ(OpenColorLibrary(5), kNoHandle);
}

TEST_F(ColourLibraryTest, OnlySoundBlocksOfThisVersionAndByteOrderAreRegistered) {
    AddResourceBytes(kLibraryBlockType, 20, library_fixtures::BuildBlock(20, "Lib0", 402, false));
    AddResourceBytes(kLibraryBlockType, 21, library_fixtures::BuildBlock(21, "Lib1", 402, true));
    AddResourceBytes(kLibraryBlockType, 22, library_fixtures::BuildBlock(22, "Lib2", 403, false));
    std::vector<std::uint8_t> cut = library_fixtures::BuildBlock(23, "Lib3", 402, false);
    cut.resize(cut.size() / 2);
    AddResourceBytes(kLibraryBlockType, 23, cut);
    std::vector<std::uint8_t> legacy = library_fixtures::LegacySwatches(2, 3, false);
    legacy.resize(legacy.size() - 20);  // the last record's name runs off the end
    AddResourceBytes(kLegacyLibraryType, 2024, legacy);
    EXPECT_TRUE(RegisterColorLibraries());
    EXPECT_TRUE(IsColorModelRegistered(MakeFourCharCode("Lib0")));
    EXPECT_FALSE(IsColorModelRegistered(MakeFourCharCode("Lib1")));
    EXPECT_FALSE(IsColorModelRegistered(MakeFourCharCode("Lib2")));
    EXPECT_FALSE(IsColorModelRegistered(MakeFourCharCode("Lib3")));
    // The cut legacy library keeps the records that are whole.
    EXPECT_EQ(GetLibrarySwatchCount(24), 5);

    LibraryModelData data{};
    ASSERT_EQ(GetColorModelData(MakeFourCharCode("Lib0"), sizeof data, &data), 260);
    EXPECT_STREQ(data.name, "Block Library");
    EXPECT_EQ(data.libraryId, 20);
    EXPECT_EQ(data.processCount, 4);
}

// A library whose system code another model (a module's, or an earlier
// library's) already holds is not registered and leaves that model's data be.
TEST_F(ColourLibraryTest, ACodeAlreadyHeldKeepsItsModelsData) {
    const FourCharCode module = MakeFourCharCode("Mod0");
    ASSERT_EQ(RegisterColorModelHandler(module, [](ColorModelRequest*) { return 0; }), 1);
    const char held[8] = "module";
    ASSERT_EQ(SetColorModelData(module, sizeof held, held), static_cast<std::int32_t>(sizeof held));
    AddResourceBytes(kLibraryBlockType, 20, library_fixtures::BuildBlock(20, "Lib0", 402, false));
    AddResourceBytes(kLibraryBlockType, 21, library_fixtures::BuildBlock(21, "Lib0", 402, false));
    AddResourceBytes(kLibraryBlockType, 22, library_fixtures::BuildBlock(22, "Mod0", 402, false));
    EXPECT_FALSE(RegisterColorLibraries());
    char data[8] = {};
    EXPECT_EQ(GetColorModelData(module, sizeof data, data), static_cast<std::int32_t>(sizeof held));
    EXPECT_STREQ(data, "module");
    LibraryModelData library{};
    ASSERT_EQ(GetColorModelData(MakeFourCharCode("Lib0"), sizeof library, &library), 260);
    EXPECT_EQ(library.libraryId, 20);
}

// Counts, ids and chains of a block are bounded by its records.
TEST_F(ColourLibraryTest, DamagedFieldsOfASoundPoolAreNotFollowed) {
    std::vector<std::uint8_t> bytes = library_fixtures::BuildBlock(20, "Lib0", 402, false);
    Handle block = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &block, static_cast<std::int32_t>(bytes.size())), 0);
    ASSERT_TRUE(AcceptLibraryBlock(block));
    ColorLibraryHeader* header = nullptr;
    std::uint16_t headerId = 0;
    for (std::uint16_t id = PoolFirstRecordId(block); id; id = PoolNextRecordId(block, id))
        if (PoolGetRecordType(block, id) == kLibraryHeaderRecord) headerId = id;
    std::int32_t offset = 0;
    PoolGetTypedRecordSize(block, headerId, kLibraryHeaderRecord, &offset);
    header = reinterpret_cast<ColorLibraryHeader*>(DerefHandleAs<std::uint8_t>(block) + offset);
    header->positionCount = 60000;
    header->keyCount = 60000;
    header->swatchCount = 60000;
    header->textIds[0] = 999;
    header->displayTemplates[0] = headerId;  // not a string
    // Every swatch points at itself in both chains.
    for (std::uint16_t id = PoolFirstRecordId(block); id; id = PoolNextRecordId(block, id)) {
        if (PoolGetRecordType(block, id) != kLibrarySwatchRecord) continue;
        PoolGetTypedRecordSize(block, id, kLibrarySwatchRecord, &offset);
        auto* swatch = reinterpret_cast<LibrarySwatchRecord*>(DerefHandleAs<std::uint8_t>(block) + offset);
        swatch->nextAtPosition = id;
        swatch->nextUnderKey = id;
        swatch->templateIndex = 200;
    }
    std::vector<std::uint8_t> damaged(DerefHandleAs<std::uint8_t>(block), DerefHandleAs<std::uint8_t>(block) + GetHandleSize(block));
    FreeHandle(block);
    AddResourceBytes(kLibraryBlockType, 20, damaged);
    ScanColorLibraries();
    EXPECT_EQ(GetLibrarySwatchCount(20), 3);
    std::int32_t positions = 0;
    ASSERT_TRUE(GetLibraryLayout(20, &positions, nullptr));
    EXPECT_LE(positions, 32);
    EXPECT_EQ(GetColorLibraryText(20, 0), "");
    EXPECT_EQ(GetLibrarySwatchAt(20, 0, 50), GetLibrarySwatchAt(20, 0, 0));
    EXPECT_EQ(FindLibrarySwatch(20, "zz", kFindAsGiven | kFindDisplayTemplates | kFindValueTemplates), 0);
    const std::uint16_t first = GetLibrarySwatchAt(20, 0, 0);
    EXPECT_EQ(GetSwatchDisplayName(20, first), GetSwatchShortName(20, first));
}

TEST_F(ColourLibraryTest, ModelOperationsAnswerThroughValueStrings) {
    AddResourceBytes(kLibraryBlockType, 20, library_fixtures::BuildBlock(20, "Lib0", 402, false));
    ASSERT_TRUE(RegisterColorLibraries());
    const FourCharCode model = MakeFourCharCode("Lib0");
    auto send = [&](std::uint32_t op, const char* value, std::initializer_list<std::uint32_t> further) {
        return SendModelOperation(model, op, -7, ColorRequestPointer(value), further);
    };
    char out[kColorValueSize] = {};
    EXPECT_EQ(send(202, nullptr, {ColorRequestPointer(out)}), 1);
    EXPECT_STREQ(out, "NAM=Lib A1");
    // 203 walks the position, then the next position, then ends.
    char next[kColorValueSize] = {};
    EXPECT_EQ(send(203, "NAM=Lib A1", {ColorRequestPointer(next)}), 1);
    EXPECT_STREQ(next, "NAM=Lib A2");
    EXPECT_EQ(send(203, "NAM=Lib A2", {ColorRequestPointer(next)}), 1);
    EXPECT_STREQ(next, "NAM=Lib B1");
    EXPECT_EQ(send(203, "NAM=Lib B1", {ColorRequestPointer(next)}), 0);
    EXPECT_STREQ(next, "");

    EXPECT_EQ(send(201, nullptr, {}), 3);
    EXPECT_EQ(send(6, nullptr, {}), static_cast<std::int32_t>(MakeFourCharCode("Book")));
    EXPECT_EQ(send(7, "NAM=Lib B1", {}), 1);
    EXPECT_EQ(send(7, "NAM=none", {}), -7);
    EXPECT_EQ(GetColorModelError(), kModelErrBadValue);
    EXPECT_EQ(send(8, "NAM=Lib B1", {ColorRequestPointer("NAM=lib b1")}), 1);
    EXPECT_EQ(send(8, "NAM=Lib B1", {ColorRequestPointer("NAM=Lib A1")}), 0);
    EXPECT_EQ(send(10, nullptr, {}), -1);
    EXPECT_EQ(send(14, nullptr, {4}), 1);
    EXPECT_EQ(send(701, nullptr, {}), 20);
    EXPECT_EQ(send(700, nullptr, {}), 1);

    char text[128] = {};
    send(11, "NAM=Lib A2", {4, sizeof text, ColorRequestPointer(text)});
    EXPECT_STREQ(text, "Model: Block Library; Color: Lib A2");
    send(11, "NAM=Lib A2", {1, sizeof text, ColorRequestPointer(text)});
    EXPECT_STREQ(text, "Block A2 Ink");
    send(11, "NAM=Lib A2", {2, sizeof text, ColorRequestPointer(text)});
    EXPECT_STREQ(text, "A2");

    std::int32_t position = -1, index = -1;
    EXPECT_EQ(send(501, "NAM=Lib A2", {ColorRequestPointer(&position), ColorRequestPointer(&index)}), 1);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(send(504, nullptr, {1, 0, ColorRequestPointer(out)}), 1);
    EXPECT_STREQ(out, "NAM=Lib B1");

    // 101: the value name, the display name with flag 4.
    EXPECT_EQ(send(101, nullptr, {ColorRequestPointer("block b1 ink"), 4, ColorRequestPointer(out)}), 1);
    EXPECT_STREQ(out, "NAM=Lib B1");
    EXPECT_EQ(send(101, nullptr, {ColorRequestPointer("block b1 ink"), 0, ColorRequestPointer(out)}), 0);

    // 16: the process values as a value of the process model.
    FourCharCode processModel = 0;
    EXPECT_EQ(send(16, "NAM=Lib B1", {ColorRequestPointer(&processModel), ColorRequestPointer(out)}), 1);
    EXPECT_EQ(processModel, MakeFourCharCode("ZCMK"));
    std::uint16_t cmyk[8] = {};
    ASSERT_TRUE(DecodeModelValueString(MakeFourCharCode("ZCMK"), out, cmyk));
    EXPECT_EQ(cmyk[0], 1000);
    EXPECT_EQ(cmyk[3], 4000);

    // 801 and 802: direct conversion into the process model only; the
    // components go to the second further argument, after the target.
    EXPECT_EQ(send(801, nullptr, {MakeFourCharCode("ZCMK")}), 1);
    EXPECT_EQ(send(801, nullptr, {MakeFourCharCode("ZRGB")}), 0);
    std::uint16_t direct[8] = {};
    EXPECT_EQ(send(802, "NAM=Lib B1", {MakeFourCharCode("ZCMK"), ColorRequestPointer(direct)}), 1);
    EXPECT_EQ(direct[0], 1000);
    EXPECT_EQ(direct[3], 4000);

    // 17 and 704: older position pairs (B1 carries (7, 9)).
    std::uint16_t pair[2] = {7, 9};
    char older[32] = {};
    std::int32_t at = 0;
    ASSERT_TRUE(EncodeWordArray(older, &at, 2, pair));
    EXPECT_EQ(send(17, nullptr, {ColorRequestPointer(older), ColorRequestPointer(out)}), 1);
    EXPECT_STREQ(out, "NAM=Lib B1");
    std::uint8_t record[64] = {};
    EXPECT_EQ(send(704, "NAM=Lib B1", {ColorRequestPointer(record)}), 1);
    EXPECT_EQ(record[30], 7);
    EXPECT_EQ(record[32], 9);
    EXPECT_EQ(record[35], 20);
    EXPECT_EQ(record[22], 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 42), 3), "cB1");
}

// Outside referee: lcms2's D50 XYZ to LAB and its XYZ to RGB through a
// matrix-shaper profile of the program's matrix and 1.8 gamma.
TEST_F(ColourLibraryTest, SwatchValuesAgreeWithLcms) {
    AddResourceBytes(kLibraryBlockType, 20, library_fixtures::BuildBlock(20, "Lib0", 402, false));
    ScanColorLibraries();
    cmsCIEXYZTRIPLE primaries;
    primaries.Red = {5921 / 16384.0, 2908 / 16384.0, 175 / 16384.0};
    primaries.Green = {6013 / 16384.0, 11973 / 16384.0, 1581 / 16384.0};
    primaries.Blue = {3863 / 16384.0, 1503 / 16384.0, 11759 / 16384.0};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsCIExyY white;
    cmsXYZ2xyY(&white, cmsD50_XYZ());
    cmsCIExyYTRIPLE xyY;
    cmsXYZ2xyY(&xyY.Red, &primaries.Red);
    cmsXYZ2xyY(&xyY.Green, &primaries.Green);
    cmsXYZ2xyY(&xyY.Blue, &primaries.Blue);
    cmsHPROFILE rgbProfile = cmsCreateRGBProfile(&white, &xyY, curves);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile();
    cmsHTRANSFORM toRgb = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, rgbProfile, TYPE_RGB_DBL,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
    ASSERT_NE(toRgb, nullptr);
    for (std::int32_t n = 0; n < 3; ++n) {
        const std::uint16_t swatch = GetLibrarySwatchByNumber(20, n == 2 ? 32 : n);
        ASSERT_NE(swatch, 0) << n;
        LibrarySwatchValues values{};
        ASSERT_TRUE(GetSwatchValues(20, swatch, kSwatchValuesXyz | kSwatchValuesLab | kSwatchValuesRgb, &values));
        const cmsCIEXYZ xyz = {values.xyz[0] / 32768.0, values.xyz[1] / 32768.0, values.xyz[2] / 32768.0};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
        EXPECT_NEAR(values.lab[0] * 100.0 / 65535.0, lab.L, 100.0 / 255) << n;
        EXPECT_NEAR((values.lab[1] - 32768) / 256.0, lab.a, 255.0 / 255) << n;
        EXPECT_NEAR((values.lab[2] - 32768) / 256.0, lab.b, 255.0 / 255) << n;
        double rgb[3];
        cmsDoTransform(toRgb, &xyz, rgb, 1);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(values.rgb[i] / 65535.0, rgb[i], 1.0 / 255) << n << " " << i;
    }
    cmsDeleteTransform(toRgb);
    cmsFreeToneCurve(gamma);
    cmsCloseProfile(rgbProfile);
    cmsCloseProfile(xyzProfile);
}

// Without the curves nothing is converted: the stored XYZ and the process
// values are given, the converted values are zero.
TEST_F(ColourLibraryTest, SwatchValuesWithoutCurvesAreNotConverted) {
    AddResourceBytes(kLibraryBlockType, 20, library_fixtures::BuildBlock(20, "Lib0", 402, false));
    ScanColorLibraries();
    const std::uint16_t swatch = GetLibrarySwatchByNumber(20, 0);
    ASSERT_NE(swatch, 0);
    LibrarySwatchValues with{};
    ASSERT_TRUE(GetSwatchValues(20, swatch, 0x37, &with));
    FreeColorCurves();
    LibrarySwatchValues without;
    std::memset(&without, 0xA5, sizeof without);
    ASSERT_TRUE(GetSwatchValues(20, swatch, 0x37, &without));
    if (!loadedCurves) ASSERT_EQ(LoadColorCurves(), 0);
    EXPECT_EQ(std::memcmp(without.xyz, with.xyz, sizeof with.xyz), 0);
    EXPECT_EQ(std::memcmp(without.process, with.process, sizeof with.process), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(without.rgb[i], 0) << i;
        EXPECT_EQ(without.lab[i], 0) << i;
        EXPECT_EQ(without.hsb[i], 0) << i;
    }
    EXPECT_NE(with.lab[0], 0);
}

TEST_F(ColourLibraryTest, NoLibrariesSpanNoIds) {
    ScanColorLibraries();
    EXPECT_EQ(GetFirstColorLibraryId(), 0);
    EXPECT_EQ(GetLibrarySwatchCount(3), 0);
    EXPECT_EQ(FindLibrarySwatch(3, "185", kFindAsGiven), 0);
}

}  // namespace
