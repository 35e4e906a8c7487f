// Converters of records that older versions stored: exception tables with
// 16-bit offsets, variable-length H&J records and published style sheet
// lists. Malformed input changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/old_version_records.h"
#include "model/published_text_records.h"
#include "platform/memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Handle HandleOf(const Bytes& bytes) {
    Handle handle = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &handle, static_cast<std::int32_t>(bytes.size())), 0);
    return handle;
}

Bytes BytesOf(Handle handle) {
    const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
    return Bytes(bytes, bytes + GetHandleSize(handle));
}

std::uint32_t Little32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

std::uint32_t Big32(const Bytes& bytes, std::size_t at) {
    return (std::uint32_t(bytes[at]) << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
}

TEST(ExceptionTables, BlocksMoveInTheirStoredOrderAndEmptyGroupsStayEmpty) {
    // Words of 7 letters stored before words of 5: the header's order is not the blocks' order.
    Bytes old(60, 0);
    old[0] = 2;
    const std::uint16_t sevenAt = 60, fiveAt = 60 + 52 + 11;
    std::memcpy(&old[4 + 2 * 2], &sevenAt, 2);
    std::memcpy(&old[4 + 2 * 0], &fiveAt, 2);
    Bytes seven(52, 0);
    seven[2 * 0 + 1] = 52;  // group of a
    seven.insert(seven.end(), {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0, 0, 0, 0x80});
    Bytes five(52, 0);
    five[2 * 25 + 1] = 52;  // group of z
    five.insert(five.end(), {'z', 'e', 'b', 'r', 'a', 0, 0, 0, 0x80});
    old.insert(old.end(), seven.begin(), seven.end());
    old.insert(old.end(), five.begin(), five.end());
    Handle table = HandleOf(old);
    ASSERT_EQ(WidenExceptionOffsets(&table), 0);
    const Bytes widened = BytesOf(table);
    ASSERT_EQ(widened.size(), old.size() + 2 * 52 + 56);
    EXPECT_EQ(Little32(widened, 4 + 4 * 2), 116u) << "seven letters first, as stored";
    EXPECT_EQ(Little32(widened, 4 + 4 * 0), 116u + 104 + 11);
    EXPECT_EQ(Big32(widened, 116), 104u);
    EXPECT_EQ(Big32(widened, 116 + 4), 0u) << "no group of b";
    EXPECT_EQ(Big32(widened, 116 + 104 + 11 + 4 * 25), 104u);
    EXPECT_EQ(std::string(widened.begin() + 116 + 104 + 11 + 104, widened.begin() + 116 + 104 + 11 + 109), "zebra");
    FreeHandle(table);
}

TEST(ExceptionTables, EmptyAndMalformedTables) {
    Handle empty = HandleOf(Bytes(60, 0));
    ASSERT_EQ(WidenExceptionOffsets(&empty), 0);
    EXPECT_EQ(BytesOf(empty), Bytes(kEmptyExceptionTableSize, 0)) << "no words: the empty table";
    FreeHandle(empty);

    struct { Bytes table; const char* what; } cases[] = {
        {Bytes{1, 0, 0, 0}, "shorter than its header"},
        {[] { Bytes b(60, 0); b[0] = 1; b[4] = 250; return b; }(), "a block past the end"},
        {[] { Bytes b(112, 0); b[0] = 1; b[4] = 60; b[5] = 0; b[6] = 61; b[60 + 1] = 52; return b; }(),
         "two blocks overlapping"},
        {[] { Bytes b(112, 0); b[0] = 1; b[4] = 60; b[60 + 1] = 200; return b; }(), "a group outside its block"},
    };
    for (const auto& c : cases) {
        Handle table = HandleOf(c.table);
        EXPECT_EQ(WidenExceptionOffsets(&table), -1) << c.what;
        EXPECT_EQ(BytesOf(table), c.table) << c.what;
        FreeHandle(table);
    }
}

TEST(OldHJs, SettingsMoveAndALongNameIsCut) {
    Bytes old(48, 0);
    old[0] = 9;
    old[1] = 0x05;
    old[2] = 1;
    old[3] = 1;
    old[20] = 0x44;
    const std::string name(80, 'n');
    old.insert(old.end(), name.begin(), name.end());
    old.push_back(0);
    old.push_back(0);  // padded to even
    Handle list = HandleOf(old);
    ASSERT_EQ(ConvertOldHJs(&list), 0);
    const Bytes converted = BytesOf(list);
    ASSERT_EQ(converted.size(), static_cast<std::size_t>(kHJRecordSize));
    EXPECT_EQ(converted[0], 9);
    EXPECT_EQ(converted[1], 0);
    EXPECT_EQ(converted[3], 0x05);
    EXPECT_EQ(converted[14], 1);
    EXPECT_EQ(converted[15], 1);
    EXPECT_EQ(converted[20], 0x44) << "the other settings keep their places";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(converted.data() + 48)), std::string(63, 'n'));
    FreeHandle(list);
}

// Records of versions up to 55 keep their four values from 20 in another
// order: each record of the list has them moved; a list whose name runs past
// its end is left as it was.
TEST(OldHJs, TheValuesOfVersion55RecordsMoveToTheirLaterPlaces) {
    Bytes list;
    for (std::uint8_t r = 0; r < 2; r++) {
        Bytes record(48, 0);
        for (int i = 0; i < 48; i++) record[i] = static_cast<std::uint8_t>(i + r);
        list.insert(list.end(), record.begin(), record.end());
        list.insert(list.end(), {'H', static_cast<std::uint8_t>('0' + r), 0, 0});  // the name, padded to even
    }
    Handle h = HandleOf(list);
    ASSERT_EQ(ReorderOldHJValues(h), 0);
    const Bytes moved = BytesOf(h);
    ASSERT_EQ(moved.size(), list.size());
    for (std::size_t r = 0; r < 2; r++) {
        const std::size_t base = r * 52;
        // New 20 from old 28, 24 from 20, 28 from 32, 32 from 24.
        for (const auto& [to, from] : {std::pair{20, 28}, std::pair{24, 20}, std::pair{28, 32}, std::pair{32, 24}})
            for (int b = 0; b < 4; b++) EXPECT_EQ(moved[base + to + b], list[base + from + b]) << r << " at " << to;
        for (std::size_t at = 0; at < 52; at++)
            if (at < 20 || at >= 36) {
                EXPECT_EQ(moved[base + at], list[base + at]) << r << " at " << at;
            }
    }
    FreeHandle(h);

    Bytes damaged = list;
    damaged.resize(damaged.size() - 2);
    damaged.back() = 'x';  // the second name never ends
    h = HandleOf(damaged);
    EXPECT_EQ(ReorderOldHJValues(h), -1);
    EXPECT_EQ(BytesOf(h), damaged);
    FreeHandle(h);
}

// Each font of an old list gets a script code and a zero byte after its
// number; its face records then point at it again. A font or record
// running past its list leaves the list as it was.
TEST(OldFontLists, ScriptCodesGoInAndTheFaceRecordsFollow) {
    Bytes old = {2, 0};
    for (const char* family : {"Alpha", "Beta"}) {
        old.insert(old.end(), {7, 0});
        old.insert(old.end(), family, family + std::strlen(family) + 1);
        old.insert(old.end(), {'P', 0});
    }
    Handle list = HandleOf(old);
    ASSERT_EQ(AddFontScriptCodes(&list), 0);
    Bytes expected = {2, 0, 7, 0, 0, 0, 'A', 'l', 'p', 'h', 'a', 0, 'P', 0, 7, 0, 0, 0, 'B', 'e', 't', 'a', 0, 'P', 0};
    EXPECT_EQ(BytesOf(list), expected);
    FreeHandle(list);

    Bytes damaged = old;
    damaged.resize(damaged.size() - 1);  // the last name never ends
    list = HandleOf(damaged);
    EXPECT_EQ(AddFontScriptCodes(&list), -1);
    EXPECT_EQ(BytesOf(list), damaged);
    FreeHandle(list);

    // Three face records: the first two point into the widened list.
    Bytes faces(12, 0);
    for (std::uint8_t r = 0; r < 3; r++) {
        const Bytes record = {1, 0, static_cast<std::uint8_t>(2 + 10 * r), 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 'B', 0, 0, 0};
        faces.insert(faces.end(), record.begin(), record.end());
    }
    Handle faceList = HandleOf(faces);
    ASSERT_EQ(ShiftFontListOffsets(faceList, 2), 0);
    const Bytes shifted = BytesOf(faceList);
    EXPECT_EQ(shifted[12 + 2], 2) << "the first record's font has not moved";
    EXPECT_EQ(shifted[12 + 18 + 2], 12 + 2);
    EXPECT_EQ(shifted[12 + 36 + 2], 22) << "past the fonts counted";
    FreeHandle(faceList);
    faces.pop_back();
    faces.pop_back();
    faceList = HandleOf(faces);
    EXPECT_EQ(ShiftFontListOffsets(faceList, 3), -1);
    EXPECT_EQ(BytesOf(faceList), faces);
    FreeHandle(faceList);
}

TEST(OldStyleSheets, AnEmptyListAndARecordCutShort) {
    Handle list = HandleOf(Bytes{});
    Handle characters = kNoHandle;
    ASSERT_EQ(ConvertOldStyleSheets(&list, &characters), 0);
    EXPECT_EQ(GetHandleSize(list), 0);
    EXPECT_EQ(GetHandleSize(characters), 0);
    FreeHandle(list);
    FreeHandle(characters);

    const Bytes cut(300, 1);
    list = HandleOf(cut);
    characters = kNoHandle;
    EXPECT_EQ(ConvertOldStyleSheets(&list, &characters), -1);
    EXPECT_EQ(BytesOf(list), cut);
    EXPECT_EQ(characters, kNoHandle);
    FreeHandle(list);
}

TEST(PublishedStyles, FlagsAndFontScripts) {
    EXPECT_EQ(StyleFlagsFromPublished(0xFF05, false, 0x0012), 0x1F12) << "bits 8-12 taken, 13-15 not";
    EXPECT_EQ(StyleFlagsFromPublished(0x0005, true, 0), kStyleFlagCharacter);
    struct { std::int16_t font; std::uint8_t script; } cases[] = {{-3, 0}, {0x3FFF, 0}, {0x4000, 1}, {0x41FF, 1}, {0x4200, 2}};
    for (const auto& c : cases) EXPECT_EQ(FontScriptOfFontId(c.font), c.script) << c.font;
}

// A picture record's path from the other platform takes this program's
// separators; the record follows the path's length.
TEST(MacPicturePaths, ColonsBecomeBackslashesAfterTheVolume) {
    struct Case {
        const char* stored;
        const char* converted;
    } cases[] = {{"Disk:Pictures:photo.tif", "Disk:\\Pictures\\photo.tif"},
                 {"Disk:photo.tif", "Disk:\\photo.tif"},
                 {"photo.tif", "photo.tif"}};
    for (const Case& c : cases) {
        Bytes record(38, 7);
        record.insert(record.end(), c.stored, c.stored + std::strlen(c.stored) + 1);
        Handle h = HandleOf(record);
        ASSERT_EQ(ConvertMacPicturePath(h), 0) << c.stored;
        const Bytes out = BytesOf(h);
        ASSERT_EQ(out.size(), 39 + std::strlen(c.converted)) << c.stored;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 38), Bytes(38, 7));
        EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + 38), c.converted);
        FreeHandle(h);
    }
    Handle shortRecord = HandleOf(Bytes(38, 0));
    EXPECT_EQ(ConvertMacPicturePath(shortRecord), -1);
    FreeHandle(shortRecord);
}

}  // namespace
