#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>

#include "converted_pixels.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_readers.h"
#include "pictures/raster_source.h"
#include "system/draw/draw.h"
#include "referee.h"

namespace {

struct Imported {
    PictureFileInfo info{};
    std::int16_t result;
    Imported(const std::vector<std::uint8_t>& bytes, std::uint16_t mode = kImportReadData | kImportDescribe) {
        MemoryPictureStream stream(bytes.data(), bytes.size());
        ClearPictureFileInfo(&info, mode);
        result = ImportBitmapFile(stream, &info, mode);
    }
    ~Imported() { DisposeHandleAndClear(&info.data); }
};

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}

// The 124-byte header of ImageMagick's file cut to the 108 bytes of the
// older extended header.
std::vector<std::uint8_t> To108(std::vector<std::uint8_t> b) {
    b.erase(b.begin() + 14 + 108, b.begin() + 14 + 124);
    Put32(b, 14, 108);
    const std::uint32_t off = (b[10] | b[11] << 8 | b[12] << 16 | std::uint32_t(b[13]) << 24) - 16;
    Put32(b, 10, off);
    Put32(b, 2, std::uint32_t(b.size()));
    return b;
}

// ImageMagick's 124-byte header, which holds the bit-field masks, turned
// into the 40-byte header followed by the masks.
std::vector<std::uint8_t> To40WithMasks(const std::vector<std::uint8_t>& b) {
    const std::uint32_t off = b[10] | b[11] << 8 | b[12] << 16 | std::uint32_t(b[13]) << 24;
    std::vector<std::uint8_t> out(b.begin(), b.begin() + 14 + 40);
    out.insert(out.end(), b.begin() + 14 + 40, b.begin() + 14 + 52);
    out.insert(out.end(), b.begin() + off, b.end());
    Put32(out, 14, 40);
    Put32(out, 10, 14 + 40 + 12);
    Put32(out, 2, std::uint32_t(out.size()));
    return out;
}

// A 4-bit run-length bitmap of 8 x 2 pixels with a grey table.
std::vector<std::uint8_t> Rle4() {
    std::vector<std::uint8_t> b(14 + 40 + 64, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 10, 14 + 40 + 64);
    Put32(b, 14, 40);
    Put32(b, 18, 8);
    Put32(b, 22, 2);
    b[26] = 1;
    b[28] = 4;
    Put32(b, 30, 2);
    for (int i = 0; i < 16; ++i) b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = std::uint8_t(i * 17);
    const std::uint8_t codes[] = {8, 0x1F, 0, 0, 0, 4, 0x23, 0x45, 4, 0x67, 0, 0, 0, 1};
    b.insert(b.end(), codes, codes + sizeof codes);
    Put32(b, 34, sizeof codes);
    Put32(b, 2, std::uint32_t(b.size()));
    return b;
}

struct BitmapCase {
    const char* name;
    const char* make;  // writes <name>.bmp
};

class BitmapReferee : public ::testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapReferee, PixelsEqualImageMagicks) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    const BitmapCase& c = GetParam();
    std::string file = std::string(c.name) + ".bmp";
    if (std::string(c.name) == "header108") {
        ASSERT_TRUE(referee::Run("convert src.png BMP:h124.bmp"));
        referee::WriteBytes(file, To108(referee::ReadBytes("h124.bmp")));
    } else if (std::string(c.name) == "rgb565") {
        ASSERT_TRUE(referee::Run("convert src.png -define bmp:subtype=RGB565 BMP:h565.bmp"));
        referee::WriteBytes(file, To40WithMasks(referee::ReadBytes("h565.bmp")));
    } else if (std::string(c.name) == "rle4") {
        referee::WriteBytes(file, Rle4());
    } else {
        ASSERT_TRUE(referee::Run(c.make)) << c.make;
    }
    const std::vector<std::uint8_t> expected = referee::Pixels(file, "rgb");
    ASSERT_FALSE(expected.empty());
    Imported imported(referee::ReadBytes(file));
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_TRUE(ConvertedRgb(imported.info.data) == expected) << c.name;
    const auto* head = static_cast<const ConvertedPictureHeader*>(DerefHandle(imported.info.data));
    EXPECT_EQ(head->totalSize, std::uint32_t(GetHandleSize(imported.info.data)));
    EXPECT_EQ(head->frameRight, std::string(c.name) == "rle4" ? 8 : 37);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BitmapReferee,
    ::testing::Values(BitmapCase{"bits1", "convert src.png -monochrome BMP3:bits1.bmp"},
                      BitmapCase{"bits4", "convert src.png -colors 12 BMP3:bits4.bmp"},
                      BitmapCase{"bits8", "convert src.png -colors 200 BMP3:bits8.bmp"},
                      BitmapCase{"bits24", "convert src.png BMP3:bits24.bmp"},
                      BitmapCase{"rle8", "convert src.png -colors 100 -compress RLE BMP3:rle8.bmp"},
                      BitmapCase{"rle4", ""},
                      BitmapCase{"rgb565", ""},
                      BitmapCase{"header12", "convert src.png BMP2:header12.bmp"},
                      BitmapCase{"header108", ""},
                      BitmapCase{"header124", "convert src.png BMP:header124.bmp"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapImport, DescriptionAndDirectColour) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -units PixelsPerInch -density 144 BMP3:d24.bmp"));
    ASSERT_TRUE(referee::Run("convert src.png -colors 100 -compress RLE BMP2:o8.bmp || convert src.png -colors 100 -compress RLE BMP3:o8.bmp"));
    Imported direct(referee::ReadBytes("d24.bmp"));
    ASSERT_EQ(direct.result, kPictureOk);
    EXPECT_STREQ(direct.info.format, "Windows DIB");
    EXPECT_EQ(direct.info.resolution, 143);  // pixels per metre truncate
    EXPECT_EQ(direct.info.colorClass, 5);
    EXPECT_EQ(direct.info.colorModel, kColorModelRgb);
    const auto* head = static_cast<const ConvertedPictureHeader*>(DerefHandle(direct.info.data));
    EXPECT_EQ(head->flags & kPictureFlagDirect, kPictureFlagDirect);
    EXPECT_EQ(head->lineArtMode, kLineArtDirect);
    Imported rle(Rle4());
    ASSERT_EQ(rle.result, kPictureOk);
    EXPECT_STREQ(rle.info.format, "Windows DIB (Compressed)");
    EXPECT_EQ(rle.info.colorClass, 2);
}

TEST(BitmapImport, FailuresGiveTheirCodesAndLeaveNoData) {
    const std::vector<std::uint8_t> good = Rle4();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int16_t result;
    };
    std::vector<Case> cases;
    cases.push_back({"14 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 14), kPictureShortData});
    {
        auto b = good;
        Put32(b, 10, 100000);
        cases.push_back({"bits beyond the end", b, kPictureShortData});
    }
    {
        auto b = good;
        b[28] = 2;
        cases.push_back({"two bits", b, kPictureUnsupported});
    }
    {
        auto b = good;
        Put32(b, 22, 0xFFFFFFFE);
        cases.push_back({"top-down (negative height)", b, kPictureUnsupported});
    }
    {
        auto b = good;
        Put32(b, 30, 0);
        Put32(b, 18, 0x7FFFFFFF);
        Put32(b, 22, 0x7FFFFFFF);
        cases.push_back({"size product beyond 32 bits", b, kPictureShortData});
    }
    {
        auto b = good;
        b[b.size() - 1] = 7;  // no end of bitmap
        b[b.size() - 2] = 7;
        cases.push_back({"bad run-length codes", b, kPictureUnsupported});
    }
    {
        auto b = good;
        Put32(b, 30, 3);
        b[28] = 16;
        cases.push_back({"bit fields without room for masks", b, kPictureUnsupported});
    }
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        Imported imported(c.bytes);
        EXPECT_EQ(imported.result, c.result) << c.name;
        EXPECT_EQ(imported.info.data, kNoHandle) << c.name;
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

}  // namespace

// A palette shorter than the bit depth allows: the converted data carries
// the whole table, so that a packed bitmap taken from it (the clipboard)
// is read as it was meant and the grey classification sees no pixels.
TEST(BitmapImport, AShortPaletteIsCompletedInTheConvertedData) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::Run("convert -size 37x23 gradient:black-white -colorspace Gray -colors 100 -type Palette BMP3:grey100.bmp"));
    std::vector<std::uint8_t> bytes = referee::ReadBytes("grey100.bmp");
    ASSERT_GT(bytes.size(), 54u);
    ASSERT_EQ(bytes[28], 8) << "an 8-bit fixture";
    const std::uint32_t written = bytes[10] | bytes[11] << 8 | bytes[12] << 16 | std::uint32_t(bytes[13]) << 24;
    // The table cut to the entries the pixels use, as other programs write it.
    std::uint32_t used = 0;
    for (std::size_t i = written; i < bytes.size(); ++i) used = std::max<std::uint32_t>(used, bytes[i] + 1u);
    ASSERT_LT(used, 256u);
    bytes.erase(bytes.begin() + 54 + 4 * used, bytes.begin() + written);
    const std::uint32_t offBits = 54 + 4 * used;
    Put32(bytes, 10, offBits);
    Put32(bytes, 46, used);
    Put32(bytes, 2, std::uint32_t(bytes.size()));
    referee::WriteBytes("grey100.bmp", bytes);
    for (const std::uint16_t mode : {std::uint16_t(kImportReadData | kImportDescribe), std::uint16_t(kImportDescribe)}) {
        SCOPED_TRACE(mode);
        Imported imported(bytes, mode);
        ASSERT_EQ(imported.result, kPictureOk);
        EXPECT_EQ(imported.info.colorClass, 2) << "grey";
        if (!(mode & kImportReadData)) continue;
        const auto* data = DerefHandleAs<const std::uint8_t>(imported.info.data);
        sys::BitmapInfoHeader h;
        std::memcpy(&h, data + kBitmapInfoOffset, sizeof h);
        const std::uint32_t entries = h.clrUsed ? h.clrUsed : 1u << h.bitCount;
        std::uint32_t stored = 0;
        std::memcpy(&stored, data + kBitmapFileHeaderOffset + 10, 4);
        EXPECT_EQ(stored, 54 + 4 * entries) << "the table the header promises lies before the bits";
        EXPECT_TRUE(ConvertedRgb(imported.info.data) == referee::Pixels("grey100.bmp", "rgb"));
    }
    // The same bitmap pasted: its table is as long as its colours-used
    // field says, and the pixels behind it are not taken for colours.
    std::vector<std::uint8_t> packed(bytes.begin() + 14, bytes.end());
    Handle pasted = MakePictureDataFromPackedDib(packed.data(), packed.size());
    ASSERT_NE(pasted, kNoHandle);
    EXPECT_TRUE(ConvertedRgb(pasted) == referee::Pixels("grey100.bmp", "rgb"));
    SetupRasterSource(pasted, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().colorClass, 2) << "grey";
    FreeHandle(pasted);
}
