// The PNG writer: sound chunks around deflated rows, and a stop when the
// file cannot be written.
#include "system/display/png_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace {

uint32_t Big32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

struct Decoded {
    bool sound = false;  // signature, chunk order and every CRC right
    std::vector<uint8_t> header;
    int idatChunks = 0;
    std::vector<uint8_t> raw;  // the inflated image data
};

Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded d;
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return d;
    std::vector<uint8_t> z;
    std::vector<std::string> order;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        const uint32_t length = Big32(&file[at]);
        if (at + 12 + length > file.size()) return d;
        const std::string type(reinterpret_cast<const char*>(&file[at + 4]), 4);
        if (sys::Crc32(&file[at + 4], length + 4) != Big32(&file[at + 8 + length])) return d;
        if (order.empty() || order.back() != type) order.push_back(type);
        if (type == "IHDR") d.header.assign(&file[at + 8], &file[at + 8 + length]);
        if (type == "IDAT") {
            z.insert(z.end(), &file[at + 8], &file[at + 8 + length]);
            ++d.idatChunks;
        }
        at += 12 + length;
    }
    if (at != file.size() || order != std::vector<std::string>{"IHDR", "IDAT", "IEND"}) return d;
    z_stream s{};
    if (inflateInit(&s) != Z_OK) return d;
    s.next_in = z.data();
    s.avail_in = uInt(z.size());
    uint8_t out[1 << 15];
    int result = Z_OK;
    while (result == Z_OK) {
        s.next_out = out;
        s.avail_out = sizeof out;
        result = inflate(&s, Z_NO_FLUSH);
        d.raw.insert(d.raw.end(), out, out + (sizeof out - s.avail_out));
    }
    // The zlib stream ends exactly where the image data does.
    d.sound = result == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return d;
}

std::vector<uint8_t> Stream(int32_t width, int32_t height, int channels, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> file;
    const size_t row = size_t(width) * size_t(channels);
    const bool made = sys::StreamPng(
        width, height, channels, [&](int32_t y, uint8_t* line) { std::memcpy(line, &pixels[y * row], row); },
        [&](const uint8_t* data, size_t size) {
            file.insert(file.end(), data, data + size);
            return true;
        });
    EXPECT_TRUE(made);
    return file;
}

TEST(PngWriter, RowsComeBackFromTheDeflatedDataBehindFilterBytes) {
    struct Case {
        const char* name;
        int32_t width, height;
        int channels;
        bool noise;  // random samples do not deflate: several IDAT chunks
    };
    const Case cases[] = {
        {"white grey page", 400, 300, 1, false},
        {"white colour page", 400, 300, 3, false},
        {"noisy colour", 300, 200, 3, true},
        {"one pixel", 1, 1, 1, true},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t row = size_t(c.width) * size_t(c.channels);
        std::vector<uint8_t> pixels(row * size_t(c.height), 0xFF);
        if (c.noise)
            for (uint8_t& p : pixels) p = uint8_t(random());
        const std::vector<uint8_t> file = Stream(c.width, c.height, c.channels, pixels);
        const Decoded d = Decode(file);
        ASSERT_TRUE(d.sound);
        ASSERT_EQ(d.header.size(), 13u);
        EXPECT_EQ(Big32(&d.header[0]), uint32_t(c.width));
        EXPECT_EQ(Big32(&d.header[4]), uint32_t(c.height));
        EXPECT_EQ(d.header[8], 8);
        EXPECT_EQ(d.header[9], c.channels == 1 ? 0 : 2);
        std::vector<uint8_t> expected;
        for (int32_t y = 0; y < c.height; ++y) {
            expected.push_back(0);
            expected.insert(expected.end(), &pixels[y * row], &pixels[y * row] + row);
        }
        EXPECT_EQ(d.raw, expected);
        if (c.noise && pixels.size() > 100000) EXPECT_GT(d.idatChunks, 1);
        // A white page deflates to a small fraction of its samples.
        if (!c.noise) EXPECT_LT(file.size(), pixels.size() / 50);
    }
}

TEST(PngWriter, EncodedRgbIsTheSameSoundFile) {
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    const Decoded d = Decode(sys::EncodePngRgb(rgb.data(), 2, 2));
    ASSERT_TRUE(d.sound);
    EXPECT_EQ(d.raw, (std::vector<uint8_t>{0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 10, 20, 30}));
    EXPECT_TRUE(sys::EncodePngRgb(rgb.data(), 0, 2).empty());
}

TEST(PngWriter, AFailedWriteStopsTheFile) {
    std::vector<uint8_t> pixels(300 * 200 * 3);
    std::mt19937 random(3);
    for (uint8_t& p : pixels) p = uint8_t(random());
    // Writes until the failAt-th (never when 0); how many were asked for.
    const auto run = [&](int failAt, bool* made) {
        int n = 0;
        *made = sys::StreamPng(
            300, 200, 3, [&](int32_t y, uint8_t* line) { std::memcpy(line, &pixels[size_t(y) * 900], 900); },
            [&](const uint8_t*, size_t) { return ++n != failAt; });
        return n;
    };
    bool made = false;
    const int writes = run(0, &made);
    ASSERT_TRUE(made);
    ASSERT_GT(writes, 3);
    // The first write failing, a middle one and the last: each answers false
    // and nothing is written after it.
    for (int failAt : {1, writes / 2, writes}) {
        EXPECT_EQ(run(failAt, &made), failAt);
        EXPECT_FALSE(made) << failAt;
    }
    const auto noRows = [](int32_t, uint8_t*) {};
    const auto anySink = [](const uint8_t*, size_t) { return true; };
    for (int channels : {0, 2, 4}) EXPECT_FALSE(sys::StreamPng(4, 4, channels, noRows, anySink)) << channels;
    EXPECT_FALSE(sys::StreamPng(0, 4, 3, noRows, anySink));
    // A row too long for zlib to take in one piece is refused before
    // anything is asked of the rows or written.
    int asked = 0;
    EXPECT_FALSE(sys::StreamPng(
        0x7FFFFFFF, 1, 3, [&](int32_t, uint8_t*) { ++asked; }, [&](const uint8_t*, size_t) { return ++asked > 0; }));
    EXPECT_EQ(asked, 0);
}

}  // namespace
