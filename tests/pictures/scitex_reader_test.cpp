#include "pictures/scitex_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "converted_pixels.h"
#include "pictures/picture_import.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/file_manager.h"
#include "referee.h"
#include "scitex_files.h"

namespace {

using scitex_files::CtFile;
using scitex_files::LineworkFile;

// A read of Scitex bytes in memory, its row source taking whole pixels.
struct OpenScitex {
    std::vector<std::uint8_t> bytes;
    MemoryPictureStream stream;
    std::int16_t error;
    OpenScitex(std::vector<std::uint8_t> b, std::uint32_t type)
        : bytes(std::move(b)), stream(bytes.data(), bytes.size()), error(ReadRasterPicture(stream, 0, 0, type)) {
        if (error == 0) SetRasterRowSource(PrepareRasterRowSource(1, 1, false));
    }
    ~OpenScitex() { EndRasterRead(); }
    // The next row through the row source: one value a channel.
    std::vector<std::uint16_t> Row(std::int16_t* e) {
        std::vector<std::uint16_t> sums(GetRasterRowSource().valuesPerRow);
        *e = ReadRasterCellRow(sums.data());
        return sums;
    }
};

void EnsureColourModels() {
    if (ColorModelRegistryExists()) return;
    InitColorModelRegistry();
    RegisterColorModels();
}

TEST(ScitexHeaderNumber, SignMantissaAndExponent) {
    const struct {
        const char* text;
        Fixed value;
    } cases[] = {
        {"+.10000000E+01", 0x10000},
        {"-.50000000E+00", -0x8000},
        {"+.25400000E+03", 254 << 16},
        {"+.50000000E-01", 3277},  // 0.05, rounded
        {"+.12345678E+05", Fixed(12345.678 * 65536 + 0.5)},
        {"+.10000000E+09", INT32_MAX},  // past 32767
        {"-.10000000E+09", INT32_MIN},
        {"+.22222222E+22", INT32_MAX},  // the product alone is past 64 bits
        {"-.99999999E+18", INT32_MIN},
        {"+.10000000E-30", 0},
        {"+.00000000E+00", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseCtNumber(c.text), c.value) << c.text;
}

// The description the header gives: millimetres turned to inches for the
// resolutions, planes for the colour model and depth.
TEST(ScitexHeader, DescribesSizeResolutionAndModel) {
    EnsureColourModels();
    CtFile f;
    f.millimetres = true;
    f.heightUnits = "+.25400000E+03";  // 254 mm: 10 inches
    f.widthUnits = "+.50800000E+02";   // 50.8 mm: 2 inches
    f.height = 3000;
    f.width = 600;
    f.separations = 4;
    f.mask = 15;
    f.planes.assign(std::size_t(600) * 4, 0);
    OpenScitex read(f.Bytes(), kPictureTypeScitex);
    ASSERT_EQ(read.error, 0);
    const RasterReadSummary s = GetRasterReadSummary();
    EXPECT_EQ(s.width, 600u);
    EXPECT_EQ(s.height, 3000u);
    EXPECT_EQ(s.yResolution, 300 << 16);
    EXPECT_EQ(s.xResolution, 300 << 16);
    EXPECT_EQ(s.colorModel, kModelCmyk);
    EXPECT_EQ(s.samplesPerPixel, 4u);
    EXPECT_EQ(s.bitsPerPixel, 32u);
    EXPECT_EQ(GetCtSeparationCount(), 4);

    CtFile rgb = f;
    rgb.millimetres = false;
    rgb.heightUnits = "+.10000000E+02";  // inches
    rgb.widthUnits = "+.20000000E+01";
    rgb.separations = 3;
    rgb.mask = 7;
    OpenScitex three(rgb.Bytes(), kPictureTypeScitex);
    ASSERT_EQ(three.error, 0);
    const RasterReadSummary t = GetRasterReadSummary();
    EXPECT_EQ(t.colorModel, kModelRgb);
    EXPECT_EQ(t.samplesPerPixel, 3u);
    EXPECT_EQ(t.extraSamples, 1u);
    EXPECT_EQ(t.bitsPerPixel, 24u);
    EXPECT_EQ(t.yResolution, 300 << 16);
}

// Each row of planes comes as cyan, magenta, yellow and black a pixel: the
// planes present complemented, the others 0; an odd row's pad byte is read
// and dropped. Three planes pass as RGB, as stored.
TEST(ScitexCtRows, PlanesInterleavedPadDropped) {
    EnsureColourModels();
    struct Case {
        const char* name;
        std::uint8_t separations;
        std::uint16_t mask;
        std::vector<std::uint16_t> rows;  // per row, the values through the row source
    };
    // Width 3: each plane row is 4 bytes, its last (0x77) the pad.
    auto planeRow = [](std::uint8_t base) { return std::vector<std::uint8_t>{base, std::uint8_t(base + 1), std::uint8_t(base + 2), 0x77}; };
    const Case cases[] = {
        {"all four", 4, 15,
         {0xEF, 0xDF, 0xCF, 0xBF, 0xEE, 0xDE, 0xCE, 0xBE, 0xED, 0xDD, 0xCD, 0xBD,
          0xAF, 0x9F, 0x8F, 0x7F, 0xAE, 0x9E, 0x8E, 0x7E, 0xAD, 0x9D, 0x8D, 0x7D}},
        {"black only", 1, 8,
         {0, 0, 0, 0xEF, 0, 0, 0, 0xEE, 0, 0, 0, 0xED, 0, 0, 0, 0xDF, 0, 0, 0, 0xDE, 0, 0, 0, 0xDD}},
        {"three as RGB", 3, 7,
         {0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32,
          0x40, 0x50, 0x60, 0x41, 0x51, 0x61, 0x42, 0x52, 0x62}},
    };
    for (const Case& c : cases) {
        CtFile f;
        f.height = 2;
        f.width = 3;
        f.separations = c.separations;
        f.mask = c.mask;
        std::uint8_t base = 0x10;
        for (int row = 0; row < 2; ++row)
            for (int plane = 0; plane < c.separations; ++plane, base += 0x10) {
                const std::vector<std::uint8_t> r = planeRow(base);
                f.planes.insert(f.planes.end(), r.begin(), r.end());
            }
        OpenScitex read(f.Bytes(), kPictureTypeScitex);
        ASSERT_EQ(read.error, 0) << c.name;
        std::vector<std::uint16_t> got;
        for (int row = 0; row < 2; ++row) {
            std::int16_t e = -1;
            const std::vector<std::uint16_t> r = read.Row(&e);
            ASSERT_EQ(e, 0) << c.name;
            got.insert(got.end(), r.begin(), r.end());
        }
        EXPECT_EQ(got, c.rows) << c.name;
        // The data holds no third row.
        std::int16_t e = 0;
        read.Row(&e);
        EXPECT_EQ(e, kErrorEndOfFile) << c.name;
        // Reset strips start again at the top.
        ResetRasterStrips();
        const std::vector<std::uint16_t> again = read.Row(&e);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(std::vector<std::uint16_t>(got.begin(), got.begin() + std::ptrdiff_t(again.size())), again) << c.name;
    }
}

// ImageMagick's reading of the same CT files, as CMYK bytes (of all four
// planes or of black alone; it reads other masks' planes as if all four
// were there).
TEST(ScitexCtRows, AgreeWithImageMagick) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    EnsureColourModels();
    const struct {
        const char* name;
        std::uint8_t separations;
        std::uint16_t mask;
    } cases[] = {{"cmyk.sct", 4, 15}, {"black.sct", 1, 8}};
    for (const auto& c : cases) {
        CtFile f;
        f.width = 7;  // odd: a pad byte a plane row
        f.height = 5;
        f.separations = c.separations;
        f.mask = c.mask;
        for (std::uint32_t i = 0; i < 8u * 5 * c.separations; ++i) f.planes.push_back(std::uint8_t(i * 37 + 11));
        referee::WriteBytes(c.name, f.Bytes());
        const std::vector<std::uint8_t> theirs = referee::Pixels(c.name, "cmyk");
        ASSERT_EQ(theirs.size(), 7u * 5 * 4) << c.name;
        OpenScitex read(f.Bytes(), kPictureTypeScitex);
        ASSERT_EQ(read.error, 0) << c.name;
        std::vector<std::uint8_t> ours;
        for (int y = 0; y < 5; ++y) {
            std::int16_t e = -1;
            for (std::uint16_t v : read.Row(&e)) ours.push_back(std::uint8_t(v));
            ASSERT_EQ(e, 0) << c.name;
        }
        EXPECT_EQ(ours, theirs) << c.name;
    }
}

// Rows spread over several reads of a small buffer come out the same.
TEST(ScitexCtRows, RowsAcrossBufferFills) {
    CtFile f;
    f.height = 40;
    f.width = 5;  // stride 6
    f.separations = 2;
    f.mask = 1 | 4;
    for (std::uint32_t y = 0; y < f.height; ++y)
        for (int p = 0; p < 2; ++p)
            for (int x = 0; x < 6; ++x) f.planes.push_back(std::uint8_t(y * 3 + p * 100 + x));
    SetRasterBufferLimit(50);  // four rows of planes a read
    OpenScitex read(f.Bytes(), kPictureTypeScitex);
    SetRasterBufferLimit(0);
    ASSERT_EQ(read.error, 0);
    for (std::uint32_t y = 0; y < f.height; ++y) {
        std::int16_t e = -1;
        const std::vector<std::uint16_t> r = read.Row(&e);
        ASSERT_EQ(e, 0) << y;
        for (std::uint32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(r[x * 4 + 0], std::uint8_t(~(y * 3 + x))) << y;
            EXPECT_EQ(r[x * 4 + 1], 0) << y;
            EXPECT_EQ(r[x * 4 + 2], std::uint8_t(~(y * 3 + 100 + x))) << y;
            EXPECT_EQ(r[x * 4 + 3], 0) << y;
        }
    }
}

// Runs of the colour table's entries, complemented; a run past the row's
// end is cut there and pixels no run reaches have no colour.
TEST(ScitexLinework, RunsOfTableColours) {
    EnsureColourModels();
    LineworkFile f;
    f.width = 4;
    f.height = 2;
    f.entries = {{2, 0x11223344}, {1, 0x0A0B0C0D}};
    f.words = {0, 0x0103, 0x0202, 0, /* row 2 */ 0, 0x0201, 0};
    OpenScitex read(f.Bytes(), kPictureTypeLinework);
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(GetRasterReadSummary().colorModel, kModelCmyk);
    std::int16_t e = -1;
    const std::vector<std::uint16_t> first = read.Row(&e);
    ASSERT_EQ(e, 0);
    const std::vector<std::uint16_t> one = {0xF2, 0xF3, 0xF4, 0xF5}, two = {0xBB, 0xCC, 0xDD, 0xEE};
    std::vector<std::uint16_t> want;
    for (const auto* c : {&one, &one, &one, &two}) want.insert(want.end(), c->begin(), c->end());
    EXPECT_EQ(first, want);
    const std::vector<std::uint16_t> second = read.Row(&e);
    ASSERT_EQ(e, 0);
    want.assign(16, 0);
    std::copy(two.begin(), two.end(), want.begin());
    EXPECT_EQ(second, want);
    read.Row(&e);
    EXPECT_EQ(e, kErrorEndOfFile);
}

// Headers and data that cannot be read give "Bad file format." (70) or the
// file's end, and never read past the file.
TEST(ScitexErrors, BadHeadersAndRows) {
    EnsureColourModels();
    CtFile ct;
    ct.height = 1;
    ct.width = 2;
    ct.separations = 1;
    ct.mask = 8;
    ct.planes = {1, 2};
    struct CtCase {
        const char* name;
        CtFile file;
        std::int16_t error;
    };
    std::vector<CtCase> ctCases;
    auto add = [&](const char* name, auto change, std::int16_t error) {
        CtFile f = ct;
        change(f);
        ctCases.push_back({name, f, error});
    };
    add("no separation", [](CtFile& f) { f.separations = 0; }, 70);
    add("five separations", [](CtFile& f) { f.separations = 5; f.mask = 15; }, 70);
    add("mask naming two of one", [](CtFile& f) { f.mask = 9; }, 70);
    add("no height in units", [](CtFile& f) { f.heightUnits = "+.00000000E+00"; }, 70);
    add("no width in units", [](CtFile& f) { f.widthUnits = "-.00000000E+00"; }, 70);
    add("no width in pixels", [](CtFile& f) { f.width = 0; }, 70);
    add("data short of a row", [](CtFile& f) { f.planes = {1}; }, 70);
    add("no pixel rows", [](CtFile& f) { f.height = 0; }, kRasterRejected);
    add("negative size", [](CtFile& f) { f.widthUnits = "-.10000000E+01"; }, kRasterRejected);
    add("well formed", [](CtFile&) {}, 0);
    for (const CtCase& c : ctCases) {
        OpenScitex read(c.file.Bytes(), kPictureTypeScitex);
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_FALSE(c.error != 0 && IsRasterReadOpen()) << c.name;
    }
    {
        std::vector<std::uint8_t> cut = ct.Bytes();
        cut.resize(1200);  // inside the parameter block
        OpenScitex read(cut, kPictureTypeScitex);
        EXPECT_EQ(read.error, kErrorEndOfFile);
    }
    {
        // A file cut inside the second row gives its first and then the end.
        CtFile two = ct;
        two.height = 2;
        std::vector<std::uint8_t> cut = two.Bytes();
        cut.push_back(9);
        OpenScitex read(cut, kPictureTypeScitex);
        ASSERT_EQ(read.error, 0);
        std::int16_t e = -1;
        read.Row(&e);
        EXPECT_EQ(e, 0);
        read.Row(&e);
        EXPECT_EQ(e, kErrorEndOfFile);
    }

    LineworkFile lw;
    lw.width = 2;
    lw.height = 1;
    lw.entries = {{1, 0}};
    lw.words = {0, 0x0102, 0};  // entry 1 for 2 pixels
    struct LwCase {
        const char* name;
        LineworkFile file;
        std::int16_t open, row;
    };
    std::vector<LwCase> lwCases;
    auto addLw = [&](const char* name, auto change, std::int16_t open, std::int16_t row) {
        LineworkFile f = lw;
        change(f);
        lwCases.push_back({name, f, open, row});
    };
    addLw("entry number 0", [](LineworkFile& f) { f.entries = {{0, 0}}; }, 70, 0);
    addLw("entry number past the table", [](LineworkFile& f) { f.entries = {{2, 0}}; }, 70, 0);
    addLw("run naming no entry", [](LineworkFile& f) { f.words = {0, 0x0202, 0}; }, 0, 70);
    addLw("run naming entry 0", [](LineworkFile& f) { f.words = {0, 0x0002, 0}; }, 0, 70);
    addLw("row not starting with 0", [](LineworkFile& f) { f.words = {0x0102, 0}; }, 0, 70);
    addLw("row without its end", [](LineworkFile& f) { f.words = {0, 0x0102}; }, 0, kErrorEndOfFile);
    addLw("separation count 0", [](LineworkFile& f) { f.separations = 0; }, 70, 0);
    addLw("well formed", [](LineworkFile&) {}, 0, 0);
    for (const LwCase& c : lwCases) {
        OpenScitex read(c.file.Bytes(), kPictureTypeLinework);
        EXPECT_EQ(read.error, c.open) << c.name;
        if (read.error != 0) continue;
        std::int16_t e = -1;
        read.Row(&e);
        EXPECT_EQ(e, c.row) << c.name;
    }
}

FileSpec WriteFixture(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    referee::WriteBytes(name, bytes);
    FileSpec spec{};
    EXPECT_EQ(MakeFileSpec(0, 0, (referee::Folder() + "/" + name).c_str(), &spec), kFileOk);
    return spec;
}

// A CT file placed through the import road: described by its planes, and
// previewed with its pixels as stored.
TEST(ScitexImport, DescribedAndPreviewedFromTheFile) {
    EnsureColourModels();
    RegisterFileExtension("sct", kPictureTypeScitex, false);
    CtFile rgb;
    rgb.width = 3;
    rgb.height = 2;
    rgb.separations = 3;
    rgb.mask = 7;
    rgb.heightUnits = "+.27777778E-01";  // 2 pixels at 72 dpi
    rgb.widthUnits = "+.41666667E-01";
    rgb.planes = {10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0,  // row 1: R, G, B planes
                  11, 21, 31, 0, 41, 51, 61, 0, 71, 81, 91, 0};
    // Its bytes begin as a TIFF file's would: the name decides.
    std::vector<std::uint8_t> bytes = rgb.Bytes();
    bytes[0] = 'I', bytes[1] = 'I', bytes[2] = 42, bytes[3] = 0;
    const FileSpec file = WriteFixture("rgb.sct", bytes);
    PictureFileInfo info{};
    ASSERT_EQ(ImportPictureFile(file, kPictureTypeScitex, &info, kImportDescribe), kPictureOk);
    EXPECT_EQ(info.fileType, kPictureTypeScitex);
    EXPECT_STREQ(info.format, "RGB ..CT");
    EXPECT_EQ(info.bitsPerPixel, 24);
    EXPECT_EQ(info.resolution, 72);
    EXPECT_EQ(info.colorClass, 5);  // direct colour, as deep previews are kept without preferences

    PictureFileInfo read{};
    ASSERT_EQ(ImportPictureFile(file, kPictureTypeScitex, &read, kImportReadData | kImportInteractive), kPictureOk);
    ASSERT_NE(read.data, kNoHandle);
    EXPECT_EQ(ConvertedRgb(read.data), (std::vector<std::uint8_t>{10, 40, 70, 20, 50, 80, 30, 60, 90,
                                                                   11, 41, 71, 21, 51, 81, 31, 61, 91}));
    FreeHandle(read.data);

    CtFile black;
    black.width = 2;
    black.height = 1;
    black.separations = 1;
    black.mask = 8;
    black.planes = {0, 255};  // stored 0 is full black
    const FileSpec grey = WriteFixture("black.sct", black.Bytes());
    PictureFileInfo one{};
    ASSERT_EQ(ImportPictureFile(grey, kPictureTypeScitex, &one, kImportDescribe | kImportReadData), kPictureOk);
    EXPECT_STREQ(one.format, "Grayscale ..CT");
    EXPECT_EQ(one.colorClass, 2);
    // No ink is paper white, also through the CMYK conversion.
    EXPECT_EQ(ConvertedRgb(one.data), (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255}));
    FreeHandle(one.data);

    // A header that cannot be read leaves its error for the caller.
    CtFile bad = black;
    bad.separations = 0;
    PictureFileInfo none{};
    EXPECT_EQ(ImportPictureFile(WriteFixture("bad.sct", bad.Bytes()), kPictureTypeScitex, &none, kImportReadData),
              kPictureUnreadable);
    EXPECT_EQ(GetPictureFileError(), 70);
    EXPECT_EQ(none.data, kNoHandle);
}

}  // namespace
