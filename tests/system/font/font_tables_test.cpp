// Tables of sfnt faces as stored in their files: the bytes the service gives
// are the file's own; a table the face lacks, or a family without a face,
// gives none.
#include "system/font/font_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "system/font/font.h"

using namespace sys;

namespace {

std::string FileTable(const std::string& path, const char* tag) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(d[at])) << 24) | (uint32_t(uint8_t(d[at + 1])) << 16) | (uint32_t(uint8_t(d[at + 2])) << 8) |
               uint8_t(d[at + 3]);
    };
    const std::size_t tables = (uint8_t(d[4]) << 8) | uint8_t(d[5]);
    for (std::size_t i = 0; i < tables; ++i)
        if (d.compare(12 + 16 * i, 4, tag) == 0) return d.substr(u32(12 + 16 * i + 8), u32(12 + 16 * i + 12));
    return {};
}

TEST(FontTables, AreTheBytesOfTheFaceFile) {
    FontFaceInfo face;
    ASSERT_TRUE(FindFontFace("DejaVu Serif", false, false, &face));
    std::vector<uint8_t> name;
    ASSERT_TRUE(ReadFontTable("DejaVu Serif", false, false, MakeFontTableTag('n', 'a', 'm', 'e'), name));
    EXPECT_EQ(std::string(name.begin(), name.end()), FileTable(face.path, "name"));
    EXPECT_FALSE(ReadFontTable("DejaVu Serif", false, false, MakeFontTableTag('z', 'z', 'z', 'z'), name));
    EXPECT_TRUE(name.empty());
    // An unknown family has no face at all.
    EXPECT_FALSE(ReadFontTable("No Such Family At All", false, false, MakeFontTableTag('n', 'a', 'm', 'e'), name));
}

}  // namespace
