// The TIFF preview of an exported EPS file and its binary header: the
// directory's tags in order, the strips, the colour map, failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "print/eps_preview.h"
#include "print/postscript_stream.h"

namespace {

std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | std::uint8_t(s.at(at + std::size_t(i)));
    return v;
}

struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
};

// A TIFF read back: its directory in order and each image row.
struct ReadTiff {
    std::string bytes;
    std::vector<Entry> entries;
    std::map<std::uint16_t, Entry> byTag;
    std::uint32_t Value(std::uint16_t tag) const { return byTag.at(tag).value; }
    std::vector<std::uint16_t> Tags() const {
        std::vector<std::uint16_t> tags;
        for (const Entry& e : entries) tags.push_back(e.tag);
        return tags;
    }
    // The rows of the image, from the strips (PackBits undone).
    std::vector<std::vector<std::uint8_t>> Rows(int rowLength, int height) const {
        std::vector<std::uint32_t> offsets, counts;
        const Entry& so = byTag.at(273);
        if (so.count == 1) {
            offsets.push_back(so.value);
        } else {
            const Entry& sc = byTag.at(279);
            for (std::uint32_t i = 0; i < so.count; ++i) {
                offsets.push_back(Le(bytes, so.value + 4 * i, 4));
                counts.push_back(Le(bytes, sc.value + 4 * i, 4));
            }
        }
        const bool packed = Value(259) == 32773;
        std::vector<std::vector<std::uint8_t>> rows;
        for (std::size_t s = 0; s < offsets.size(); ++s) {
            const auto* source = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offsets[s];
            const std::int32_t available = std::int32_t(bytes.size() - offsets[s]);
            const int stripRows = byTag.count(278) ? int(Value(278)) : height;
            const std::uint8_t* start = source;
            for (int r = 0; r < stripRows && int(rows.size()) < height; ++r) {
                std::vector<std::uint8_t> row(static_cast<std::size_t>(rowLength));
                if (packed) {
                    std::uint8_t* out = row.data();
                    EXPECT_EQ(PackBitsDecode(&source, available - std::int32_t(source - start), &out, rowLength), 0);
                } else {
                    std::memcpy(row.data(), source, std::size_t(rowLength));
                    source += rowLength;
                }
                rows.push_back(row);
            }
            if (!counts.empty()) EXPECT_EQ(std::uint32_t(source - start), counts[s]) << "strip " << s;
        }
        return rows;
    }
};

ReadTiff ParseTiff(const std::string& bytes) {
    ReadTiff t;
    t.bytes = bytes;
    EXPECT_EQ(bytes.substr(0, 2), "II");
    EXPECT_EQ(Le(bytes, 2, 2), 42u);
    const std::uint32_t ifd = Le(bytes, 4, 4);
    const std::uint32_t n = Le(bytes, ifd, 2);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        Entry e{std::uint16_t(Le(bytes, at, 2)), std::uint16_t(Le(bytes, at + 2, 2)), Le(bytes, at + 4, 4), 0};
        e.value = Le(bytes, at + 8, e.type == 3 && e.count == 1 ? 2 : 4);
        t.entries.push_back(e);
        t.byTag[e.tag] = e;
    }
    EXPECT_EQ(Le(bytes, ifd + 2 + 12 * n, 4), 0u) << "no further directory";
    return t;
}

// An image in memory as an offscreen buffer holds it: rows bottom-up,
// padded to four bytes, the bitmap description with its colours behind.
struct Image {
    int width, height, depth;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> description;  // header + colours, then 0xFF filler
    PixelMapRecord map{};
    int RowBytes() const { return ((width * depth + 7) / 8 + 3) & ~3; }
    int RowLength() const { return (width * depth + 7) / 8; }
    Image(int w, int h, int d, int colours) : width(w), height(h), depth(d) {
        pixels.assign(std::size_t(RowBytes()) * h, 0);
        description.assign(40 + 4 * std::size_t(colours) + 4 * 256, 0xFF);
        sys::BitmapInfoHeader header;
        header.width = w;
        header.height = h;
        header.bitCount = std::uint16_t(d);
        header.clrUsed = std::uint32_t(colours);
        std::memcpy(description.data(), &header, 40);
        for (int i = 0; i < colours; ++i) {
            std::uint8_t* q = description.data() + 40 + 4 * i;
            q[0] = std::uint8_t(i);        // blue
            q[1] = std::uint8_t(2 * i);    // green
            q[2] = std::uint8_t(255 - i);  // red
            q[3] = 0;
        }
        if (d == 1 && colours == 2) {
            std::memset(description.data() + 40, 0, 4);
            std::memset(description.data() + 44, 255, 3);
        }
        map.rowBytes = std::uint16_t(RowBytes() | kPixelMapFlag);
        map.bounds = ShortRect{0, 0, std::int16_t(w), std::int16_t(h)};
        map.pixelSize = std::uint16_t(d);
        map.bitmapDescription = reinterpret_cast<sys::BitmapInfoHeader*>(description.data());
        map.baseAddress = pixels.data();
    }
    // Row r of the image (counted from the top), as memory holds it bottom-up.
    std::uint8_t* Row(int r) { return pixels.data() + std::size_t(RowBytes()) * (height - 1 - r); }
};

class TiffPreview : public ::testing::Test {
protected:
    std::string path_;
    std::int16_t ref_ = 0;
    void SetUp() override {
        SetPsStreamError(0);
        path_ = std::string(VENNAR_TEST_OUTPUT_DIR) + "/preview_" + std::to_string(getpid()) + ".tif";
        std::ofstream(path_).close();
        ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path_.c_str(), kPermissionReadWrite, &ref_), kFileOk);
    }
    void TearDown() override {
        if (ref_) CloseFileReference(ref_);
        std::remove(path_.c_str());
        SetPsStreamError(0);
        FailFileTransfersAfter(0, 0, 0);
    }
    std::string Written() {
        CloseFileReference(ref_);
        ref_ = 0;
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string TiffInfo() {
        const std::string out = path_ + ".txt";
        const int status = std::system(("tiffinfo " + path_ + " > " + out + " 2>&1").c_str());
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        std::remove(out.c_str());
        EXPECT_EQ(status, 0) << s.str();
        return s.str();
    }
};

TEST_F(TiffPreview, EightBitPaletteImageIsOneStripWithItsColourMap) {
    Image image(37, 20, 8, 256);
    for (int r = 0; r < image.height; ++r)
        for (int x = 0; x < image.width; ++x) image.Row(r)[x] = std::uint8_t(r < 10 ? 7 : x * 3 + r);
    ASSERT_EQ(WriteTiffPixelMap(ref_, &image.map, true), 0);
    const ReadTiff t = ParseTiff(Written());
    EXPECT_EQ(t.Tags(), (std::vector<std::uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 282, 283, 296, 320}));
    EXPECT_EQ(t.Value(256), 37u);
    EXPECT_EQ(t.Value(257), 20u);
    EXPECT_EQ(t.Value(258), 8u);
    EXPECT_EQ(t.Value(259), 32773u);
    EXPECT_EQ(t.Value(262), 3u);
    EXPECT_EQ(t.byTag.at(320).count, 768u);
    EXPECT_EQ(t.byTag.at(273).count, 1u);
    EXPECT_EQ(Le(t.bytes, t.Value(282), 4), 72u);
    EXPECT_EQ(Le(t.bytes, t.Value(282) + 4, 4), 1u);
    const std::uint32_t map = t.Value(320);
    EXPECT_EQ(Le(t.bytes, map + 2 * 5, 2), 250u * 257) << "red of entry 5";
    EXPECT_EQ(Le(t.bytes, map + 512 + 2 * 5, 2), 10u * 257) << "green";
    EXPECT_EQ(Le(t.bytes, map + 1024 + 2 * 5, 2), 5u * 257) << "blue";
    const auto rows = t.Rows(image.RowLength(), image.height);
    ASSERT_EQ(rows.size(), 20u);
    for (int r = 0; r < image.height; ++r)
        EXPECT_EQ(0, std::memcmp(rows[std::size_t(r)].data(), image.Row(r), 37)) << "row " << r << " top-down";
    const std::string info = TiffInfo();
    EXPECT_NE(info.find("palette color"), std::string::npos) << info;
    EXPECT_NE(info.find("PackBits"), std::string::npos) << info;
}

TEST_F(TiffPreview, OneBitImageHasNoColourMapAndBlackIsZero) {
    Image image(70, 9, 1, 2);
    for (int r = 0; r < image.height; ++r) image.Row(r)[r % 9] = 0xA5;
    ASSERT_EQ(WriteTiffPixelMap(ref_, &image.map, false), 0);
    const ReadTiff t = ParseTiff(Written());
    EXPECT_EQ(t.Tags(), (std::vector<std::uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 282, 283, 296}));
    EXPECT_EQ(t.Value(258), 1u);
    EXPECT_EQ(t.Value(259), 1u);
    EXPECT_EQ(t.Value(262), 1u);
    const auto rows = t.Rows(image.RowLength(), image.height);
    for (int r = 0; r < image.height; ++r)
        EXPECT_EQ(0, std::memcmp(rows[std::size_t(r)].data(), image.Row(r), 9)) << r;
    EXPECT_NE(TiffInfo().find("min-is-black"), std::string::npos);
}

// Rows of 8,000 bytes or more go one to a strip, with the offsets and the
// byte counts in arrays; a row beyond 128 bytes is packed in pieces.
TEST_F(TiffPreview, WideRowsGoOneToAStrip) {
    Image image(8000, 5, 8, 256);
    for (int r = 0; r < image.height; ++r)
        for (int x = 0; x < image.width; ++x) image.Row(r)[x] = std::uint8_t((x / 3) * (r + 1));
    ASSERT_EQ(WriteTiffPixelMap(ref_, &image.map, true), 0);
    const ReadTiff t = ParseTiff(Written());
    EXPECT_EQ(t.Tags(),
              (std::vector<std::uint16_t>{254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 320}));
    EXPECT_EQ(t.Value(278), 1u);
    EXPECT_EQ(t.byTag.at(273).count, 5u);
    EXPECT_EQ(t.byTag.at(279).count, 5u);
    const auto rows = t.Rows(image.RowLength(), image.height);
    ASSERT_EQ(rows.size(), 5u);
    for (int r = 0; r < image.height; ++r)
        EXPECT_EQ(0, std::memcmp(rows[std::size_t(r)].data(), image.Row(r), 8000)) << r;
    EXPECT_NE(TiffInfo().find("Rows/Strip: 1"), std::string::npos);
}

// A narrow image of many rows: each packed row is longer than its source,
// more than a 129th over the strip's bytes.
TEST_F(TiffPreview, NarrowTallImagePacksEveryRow) {
    Image image(1, 600, 8, 256);
    for (int r = 0; r < image.height; ++r) image.Row(r)[0] = std::uint8_t(r);
    ASSERT_EQ(WriteTiffPixelMap(ref_, &image.map, true), 0);
    const ReadTiff t = ParseTiff(Written());
    const auto rows = t.Rows(1, image.height);
    ASSERT_EQ(rows.size(), 600u);
    for (int r = 0; r < image.height; ++r) EXPECT_EQ(rows[std::size_t(r)][0], std::uint8_t(r)) << r;
}

// A colour table of 16 entries: the map's further entries are black, and
// nothing is read beyond the table (the bytes behind it are 0xFF).
TEST_F(TiffPreview, ShortColourTableLeavesTheRestBlack) {
    Image image(4, 4, 8, 16);
    ASSERT_EQ(WriteTiffPixelMap(ref_, &image.map, false), 0);
    const ReadTiff t = ParseTiff(Written());
    const std::uint32_t map = t.Value(320);
    EXPECT_EQ(Le(t.bytes, map + 2 * 15, 2), 240u * 257);
    for (int i = 16; i < 256; ++i)
        for (int plane = 0; plane < 3; ++plane) ASSERT_EQ(Le(t.bytes, map + 512 * plane + 2 * i, 2), 0u) << i;
}

TEST_F(TiffPreview, FailuresLeaveNoTiffAndSetTheErrorWord) {
    const std::uint8_t before[5] = {'%', '!', 'P', 'S', '\n'};
    std::int32_t count = 5;
    ASSERT_EQ(WriteToFile(ref_, &count, before), kFileOk);
    struct Case {
        const char* what;
        int depth;
        int colours;
        bool failWrites;
        std::int16_t error;
    } cases[] = {
        {"a full disk", 8, 256, true, 0},
        {"a palette buffer without colours", 8, 0, false, -108},
        {"a depth the preview never has", 4, 16, false, -108},
    };
    for (const Case& c : cases) {
        SetPsStreamError(0);
        Image image(30, 30, c.depth, c.colours);
        if (c.colours == 0) image.map.bitmapDescription = nullptr;
        if (c.failWrites) FailFileTransfersAfter(3, 1000, ENOSPC);
        EXPECT_EQ(WriteTiffPixelMap(ref_, &image.map, true), 1) << c.what;
        FailFileTransfersAfter(0, 0, 0);
        if (c.error) EXPECT_EQ(GetPsStreamError(), c.error) << c.what;
        else EXPECT_LT(GetPsStreamError(), 0) << c.what;
        std::int32_t position = 0, length = 0;
        GetFilePosition(ref_, &position);
        GetFileLength(ref_, &length);
        EXPECT_EQ(position, 5) << c.what << ": back where the TIFF began";
        EXPECT_EQ(length, 5) << c.what;
    }
}

TEST(EpsPreviewHeaderTest, FieldsLittleEndianWithNoChecksum) {
    EpsPreviewHeader h;
    h.tiffStart = 30;
    h.tiffLength = 0x1234;
    h.postScriptStart = 30 + 0x1234;
    h.postScriptLength = 0x0A0B0C;
    const auto b = EncodeEpsPreviewHeader(h);
    const std::string s(b.begin(), b.end());
    EXPECT_EQ(s.substr(0, 4), "\xC5\xD0\xD3\xC6");
    EXPECT_EQ(Le(s, 4, 4), 30u + 0x1234);
    EXPECT_EQ(Le(s, 8, 4), 0x0A0B0Cu);
    EXPECT_EQ(Le(s, 12, 4), 0u);
    EXPECT_EQ(Le(s, 16, 4), 0u);
    EXPECT_EQ(Le(s, 20, 4), 30u);
    EXPECT_EQ(Le(s, 24, 4), 0x1234u);
    EXPECT_EQ(Le(s, 28, 2), 0xFFFFu);
}

}  // namespace
