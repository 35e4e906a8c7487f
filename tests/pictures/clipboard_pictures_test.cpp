#include "pictures/clipboard_pictures.h"

#include <gtest/gtest.h>

#include "converted_pixels.h"
#include "pictures/bitmap_rows.h"
#include "platform/metafile_playback.h"
#include "referee.h"
#include "tests/platform/port_fixture.h"

namespace {

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
}

TEST(ClipboardPictureRecord, PartLengthsMustFitTheRecord) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> lengths;
        std::size_t extra;  // bytes behind the head
        bool ok;
    };
    const std::vector<Case> cases = {
        {"all parts present", {10, 20, 5, 48, 7}, 90, true},
        {"no parts", {0, 0, 0, 0, 0}, 0, true},
        {"one byte too many", {10, 20, 5, 48, 8}, 90, false},
        {"lengths that wrap in 32 bits", {0xFFFFFFFF, 2, 0, 0, 0}, 1, false},
        {"clipping part shorter than its block", {0, 0, 0, 47, 0}, 47, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> record(kClipboardPictureRecordHead + c.extra, 0);
        for (std::size_t i = 0; i < 5; ++i) Put32(record, 62 + 4 * i, c.lengths[i]);
        record[6] = 3;
        Put32(record, 30, 0x20000);
        ClipboardPictureRecord r;
        r.colorClass = 99;
        EXPECT_EQ(ReadClipboardPictureRecord(record.data(), record.size(), &r), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(r.colorClass, 99) << "nothing is used of a bad record";
            continue;
        }
        EXPECT_EQ(r.colorClass, 3);
        EXPECT_EQ(r.horizontalScale, 0x20000);
        if (c.lengths[0]) {
            EXPECT_EQ(r.parts[0], record.data() + kClipboardPictureRecordHead);
            EXPECT_EQ(r.parts[4], record.data() + kClipboardPictureRecordHead + 83);
        }
    }
    ClipboardPictureRecord r;
    EXPECT_FALSE(ReadClipboardPictureRecord(std::vector<std::uint8_t>(83, 0).data(), 83, &r));
}

// The packed bitmap of a bitmap file: the file without its 14-byte head.
std::vector<std::uint8_t> Packed(const std::vector<std::uint8_t>& file) {
    return std::vector<std::uint8_t>(file.begin() + 14, file.end());
}

TEST(ClipboardPictures, PackedBitmapsEqualImageMagicksPixels) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    for (const char* make : {"convert src.png -colors 12 BMP3:clip.bmp", "convert src.png BMP3:clip.bmp",
                             "convert src.png BMP2:clip.bmp", "convert src.png -colors 60 -compress RLE BMP3:clip.bmp"}) {
        ASSERT_TRUE(referee::Run(make));
        const std::vector<std::uint8_t> dib = Packed(referee::ReadBytes("clip.bmp"));
        Handle data = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(data, kNoHandle) << make;
        EXPECT_TRUE(ConvertedRgb(data) == referee::Pixels("clip.bmp", "rgb")) << make;
        FreeHandle(data);
    }
}

TEST(ClipboardPictures, BitFieldsAndShortBits) {
    // 2 x 1 pixels of 16 bits with the given masks.
    auto dib = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::size_t bits) {
        std::vector<std::uint8_t> d(52 + bits, 0);
        Put32(d, 0, 40);
        Put32(d, 4, 2);
        Put32(d, 8, 1);
        d[12] = 1;
        d[14] = 16;
        Put32(d, 16, 3);
        Put32(d, 40, r);
        Put32(d, 44, g);
        Put32(d, 48, b);
        return d;
    };
    auto compression = [](Handle data) {
        sys::BitmapInfoHeader h;
        std::memcpy(&h, static_cast<const std::uint8_t*>(DerefHandle(data)) + kBitmapInfoOffset, 40);
        return h.compression;
    };
    std::vector<std::uint8_t> d555 = dib(0x7C00, 0x3E0, 0x1F, 4);
    Handle a = MakePictureDataFromPackedDib(d555.data(), d555.size());
    ASSERT_NE(a, kNoHandle);
    EXPECT_EQ(compression(a), 0u);
    std::vector<std::uint8_t> d565 = dib(0xF800, 0x7E0, 0x1F, 4);
    Handle b = MakePictureDataFromPackedDib(d565.data(), d565.size());
    ASSERT_NE(b, kNoHandle);
    EXPECT_EQ(compression(b), 3u);
    FreeHandle(a);
    FreeHandle(b);
    std::vector<std::uint8_t> odd = dib(0xF000, 0xF00, 0xF0, 4);
    EXPECT_EQ(MakePictureDataFromPackedDib(odd.data(), odd.size()), kNoHandle);
    std::vector<std::uint8_t> shortBits = dib(0xF800, 0x7E0, 0x1F, 3);
    EXPECT_EQ(MakePictureDataFromPackedDib(shortBits.data(), shortBits.size()), kNoHandle);
    std::vector<std::uint8_t> unknown = d565;
    Put32(unknown, 0, 64);
    EXPECT_EQ(MakePictureDataFromPackedDib(unknown.data(), unknown.size()), kNoHandle);
    // A width and height whose rows would overflow 64 bits are refused.
    std::vector<std::uint8_t> huge(40 + 16, 0);
    Put32(huge, 0, 40);
    Put32(huge, 4, 0x7FFFFFFF);
    Put32(huge, 8, 0x7FFFFFFF);
    huge[12] = 1;
    huge[14] = 32;
    EXPECT_EQ(MakePictureDataFromPackedDib(huge.data(), huge.size()), kNoHandle);
}

}  // namespace

namespace {

// A packed 2 x 1 DIB of `bits` bits a pixel (red, then blue) that carries a
// two-entry colour table (green, yellow) in front of its bits, as deeper
// bitmaps may for palette screens.
std::vector<std::uint8_t> DeepDibWithTable(int bits) {
    const std::size_t bytesPerPixel = std::size_t(bits) / 8;
    std::vector<std::uint8_t> d(40 + 8 + 8, 0);
    Put32(d, 0, 40);
    Put32(d, 4, 2);
    Put32(d, 8, 1);
    d[12] = 1;
    d[14] = std::uint8_t(bits);
    Put32(d, 32, 2);
    Put32(d, 40, 0x00FF00);
    Put32(d, 44, 0xFFFF00);
    d[48 + 2] = 0xFF;                  // red
    d[48 + bytesPerPixel] = 0xFF;      // blue
    return d;
}

class PastedDeepBitmaps : public PortTest {};

// The table of a deeper bitmap is not a palette of its pixels: whoever reads
// the pasted data, or the bitmap copied out of it, finds the bits where they
// are, not the table.
TEST_F(PastedDeepBitmaps, DrawFromTheirBitsNotTheirTable) {
    for (int bits : {24, 32}) {
        SCOPED_TRACE(bits);
        const std::vector<std::uint8_t> dib = DeepDibWithTable(bits);
        Handle data = MakePictureDataFromPackedDib(dib.data(), dib.size());
        ASSERT_NE(data, kNoHandle);
        const std::vector<std::uint8_t> rgb = ConvertedRgb(data);
        EXPECT_EQ(rgb, (std::vector<std::uint8_t>{255, 0, 0, 0, 0, 255}));
        BitmapRowLayout layout;
        ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
        EXPECT_EQ(layout.colors, 0);
        const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
        EXPECT_EQ(bytes[layout.pixelOffset + 2], 0xFF);
        surface->Fill(0xFFFFFF);
        DrawPictureData(data, ShortRect{0, 0, 4, 2});
        EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
        EXPECT_EQ(Pixel(3, 1), 0x0000FFu);
        // Copied out again as the packed bitmap from the info header on, and
        // pasted back, it keeps its pixels.
        const auto* all = static_cast<const std::uint8_t*>(DerefHandle(data));
        const std::vector<std::uint8_t> packed(all + kBitmapInfoOffset, all + GetHandleSize(data));
        Handle again = MakePictureDataFromPackedDib(packed.data(), packed.size());
        ASSERT_NE(again, kNoHandle);
        EXPECT_EQ(ConvertedRgb(again), rgb);
        FreeHandle(again);
        FreeHandle(data);
    }
}

}  // namespace
