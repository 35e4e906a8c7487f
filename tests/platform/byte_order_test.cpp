#include "platform/byte_order.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

// The character and key tables are the program's resources.
class ByteOrder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
    }
    void TearDown() override { CloseAllResourceFiles(); }
};

std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

std::int16_t Walk(std::vector<std::uint8_t>& record, std::vector<std::int8_t> codes, std::int16_t direction) {
    return SwapRecordWithTemplate(record.data(), codes.data(), static_cast<std::int32_t>(codes.size()),
                                  static_cast<std::int32_t>(record.size()), direction);
}

TEST_F(ByteOrder, TemplateCodesTable) {
    struct Case {
        const char* what;
        std::vector<std::int8_t> codes;
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        {"16-bit values repeat; a last odd byte stays", {2, 99}, Bytes({1, 2, 3, 4, 5, 6, 7}),
         Bytes({2, 1, 4, 3, 6, 5, 7})},
        {"pairs of 32-bit values", {4, 4, 99}, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({4, 3, 2, 1, 8, 7, 6, 5})},
        {"two 16-bit, then 16-bit to the end", {2, 2, 3, 2, 99}, Bytes({1, 2, 3, 4, 5, 6, 7, 8}),
         Bytes({2, 1, 4, 3, 6, 5, 8, 7})},
        {"rest as 32-bit", {1, 1, 3, 4}, Bytes({9, 9, 1, 2, 3, 4, 5}), Bytes({9, 9, 4, 3, 2, 1, 5})},
        {"3 then n skips n and reads n again", {3, 1, 2}, Bytes({1, 2, 3, 4}), Bytes({1, 2, 4, 3})},
        {"a code of 7 or more skips repeatedly", {8}, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}),
         Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"a field past the end is not swapped", {1, 4}, Bytes({1, 2, 3, 4}), Bytes({1, 2, 3, 4})},
        {"length-prefixed string of 4 takes 6 bytes", {0, 2}, Bytes({4, 0x8A, 'b', 'c', 'd', 0, 1, 2}),
         Bytes({4, 0xE4, 'b', 'c', 'd', 0, 2, 1})},
        {"string field: length-prefixed to NUL-terminated", {6, 5, 2}, Bytes({3, 'a', 0x8A, 'c', 9, 1, 2}),
         Bytes({'a', 0xE4, 'c', 0, 9, 2, 1})},
        {"5 makes a NUL-terminated field length-prefixed", {5, 4}, Bytes({'a', 'b', 0, 7}),
         Bytes({2, 'a', 'b', 7})},
    };
    for (auto& c : cases) {
        std::vector<std::uint8_t> record = c.in;
        EXPECT_EQ(Walk(record, c.codes, kFromFileForm), 1) << c.what;
        EXPECT_EQ(record, c.out) << c.what;
    }
}

TEST_F(ByteOrder, BitFieldsMoveBetweenTopFirstAndBottomFirst) {
    // Big-endian word 0b1 01 110 0000000011 (fields of 1, 2, 3, 10 bits, top first).
    std::uint16_t word = 0b1011100000000011;
    std::vector<std::uint8_t> record = Bytes({word >> 8, word & 0xFF});
    ASSERT_EQ(Walk(record, {-1, -2, -3, -10}, kFromFileForm), 1);
    std::uint16_t native;
    std::memcpy(&native, record.data(), 2);
    // Packed from the lowest bit: field 1 in bit 0, field 2 in bits 1-2, ...
    EXPECT_EQ(native & 1, 1);
    EXPECT_EQ((native >> 1) & 3, 1);
    EXPECT_EQ((native >> 3) & 7, 6);
    EXPECT_EQ(native >> 6, 3);
    ASSERT_EQ(Walk(record, {-1, -2, -3, -10}, kToFileForm), 1);
    EXPECT_EQ(record, Bytes({word >> 8, word & 0xFF}));

    // A partly filled word is stored and the walk goes on after it.
    std::vector<std::uint8_t> partial = Bytes({0x80, 0x00, 1, 2});
    ASSERT_EQ(Walk(partial, {-1, 2}, kFromFileForm), 1);
    EXPECT_EQ(partial, Bytes({1, 0, 2, 1}));
}

TEST_F(ByteOrder, MalformedTemplatesAreRefusedUntouched) {
    std::vector<std::vector<std::int8_t>> bad = {
        {99}, {}, {5}, {3}, {-17}, {static_cast<std::int8_t>(-128)}, {3, -1}, {5, 0, 99}, {6, 0},
        // The walk starts again at every 99, so codes after it are never reached.
        {99, 2}, {6, 0, 99, 1}, {5, 0, 99, 4, 4},
    };
    for (auto& codes : bad) {
        ASSERT_FALSE(IsSwapTemplateWellFormed(codes.data(), static_cast<std::int32_t>(codes.size()))) << codes.size();
        std::vector<std::uint8_t> record = Bytes({1, 2, 3, 4});
        EXPECT_EQ(Walk(record, codes, kFromFileForm), 0) << codes.size();
        EXPECT_EQ(record, Bytes({1, 2, 3, 4}));
    }
}

TEST_F(ByteOrder, TemplateIds) {
    std::vector<std::uint8_t> record = Bytes({1, 2, 3, 4, 5});
    EXPECT_EQ(SwapRecordByTemplate(record.data(), kSwapAll16, 5, kFromFileForm), 1);
    EXPECT_EQ(record, Bytes({2, 1, 4, 3, 5}));
    EXPECT_EQ(SwapRecordByTemplate(record.data(), kSwapAll32, 5, kFromFileForm), 1);
    EXPECT_EQ(record, Bytes({3, 4, 1, 2, 5}));
    EXPECT_EQ(SwapRecordByTemplate(record.data(), -3, 5, kFromFileForm), 0);
    EXPECT_EQ(SwapRecordByTemplate(nullptr, 15, 5, kFromFileForm), 0);
    EXPECT_EQ(SwapRecordByTemplate(record.data(), 15, 0, kFromFileForm), 1);
    RemoveSwapTemplate(900);
    EXPECT_EQ(SwapRecordByTemplate(record.data(), 900, 5, kFromFileForm), 0);  // missing
    InstallSwapTemplate(900, {2, 99});
    EXPECT_EQ(SwapRecordByTemplate(record.data(), 900, 4, kFromFileForm), 1);
    EXPECT_EQ(record, Bytes({4, 3, 2, 1, 5}));
    RemoveSwapTemplate(900);
}

TEST_F(ByteOrder, ProgramTemplates) {
    struct Case {
        std::int16_t id;
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        {15, Bytes({1, 2, 3, 4, 5, 6, 7}), Bytes({2, 1, 4, 3, 6, 5, 7})},
        {12, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({4, 3, 2, 1, 8, 7, 6, 5})},
        {35, Bytes({1, 2, 3, 4, 5, 6, 7, 8}), Bytes({2, 1, 4, 3, 6, 5, 8, 7})},
        {3, Bytes({1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 0x8A, 9, 8}),
         Bytes({2, 1, 4, 3, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 4, 3, 2, 1, 1, 0xE4, 8, 9})},
    };
    for (auto& c : cases) {
        std::vector<std::uint8_t> record = c.in;
        EXPECT_EQ(SwapRecordByTemplate(record.data(), c.id, static_cast<std::int32_t>(record.size()), kFromFileForm),
                  1)
            << c.id;
        EXPECT_EQ(record, c.out) << c.id;
    }
}

TEST_F(ByteOrder, CharsetTablesAreInversePermutations) {
    const std::uint8_t* from = GetConversionTable(kTableFromMacRoman);
    const std::uint8_t* to = GetConversionTable(kTableToMacRoman);
    ASSERT_TRUE(from && to);
    std::vector<bool> seen(256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(to[from[i]], i);
        seen[from[i]] = true;
        if (i < 128) {
            EXPECT_EQ(from[i], i);
        }
    }
    for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]);
    EXPECT_EQ(from[0x8A], 0xE4);  // a with diaeresis
    EXPECT_EQ(from[0xAD], 0x80);
    EXPECT_EQ(from[0xFF], 0x8A);
    EXPECT_EQ(GetConversionTable(77), nullptr);

    std::uint8_t text[8] = "abc";
    ConvertStringCharset(text, kToFileForm);
    EXPECT_EQ(text[0], 3);
    EXPECT_EQ(std::memcmp(text + 1, "abc", 3), 0);
    ConvertStringCharset(text, kFromFileForm);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "abc");
    std::uint8_t umlaut[4] = {2, 0x8A, 'x', 0};
    ConvertStringCharset(umlaut, kFromFileForm);
    EXPECT_EQ(umlaut[0], 0xE4);
    EXPECT_EQ(umlaut[2], 0);
}

Handle HandleOf(const std::vector<std::uint8_t>& bytes) {
    Handle h = kNoHandle;
    CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size()));
    return h;
}
std::vector<std::uint8_t> BytesOf(Handle h) {
    auto* data = DerefHandleAs<std::uint8_t>(h);
    return std::vector<std::uint8_t>(data, data + GetHandleSize(h));
}

std::vector<FourCharCode> gOffered;
void RecordOffer(const TaggedDataSwapRequest& request) { gOffered.push_back(request.tag); }

TEST_F(ByteOrder, TaggedDataLists) {
    // Version 64 form, big-endian sizes: VPT1 (4 bytes), an unknown tag (3 bytes + pad), VZSS (6 bytes).
    std::vector<std::uint8_t> list = Bytes({0, 0, 0, 4, 'V', 'P', 'T', '1', 0, 0, 0, 3, 1, 2, 3, 4,
                                            0, 0, 0, 3, 'M', 'I', 'N', 'E', 0, 0, 0, 3, 7, 8, 9, 0,
                                            0, 0, 0, 6, 'V', 'Z', 'S', 'S', 0, 0, 0, 3, 1, 1, 2, 2, 5, 6});
    Handle h = HandleOf(list);
    gOffered.clear();
    SetTaggedDataSwapHandler(RecordOffer);
    EXPECT_EQ(SwapTaggedDataList(64, h, kFromFileForm), 1);
    SetTaggedDataSwapHandler(nullptr);
    std::vector<std::uint8_t> expected = Bytes({4, 0, 0, 0, 'V', 'P', 'T', '1', 0, 0, 0, 3, 4, 3, 2, 1,
                                                3, 0, 0, 0, 'M', 'I', 'N', 'E', 0, 0, 0, 3, 7, 8, 9, 0,
                                                6, 0, 0, 0, 'V', 'Z', 'S', 'S', 0, 0, 0, 3, 1, 1, 2, 2, 6, 5});
    EXPECT_EQ(BytesOf(h), expected);
    ASSERT_EQ(gOffered.size(), 1u);
    EXPECT_EQ(gOffered[0], MakeFourCharCode("MINE"));
    // Writing goes back.
    EXPECT_EQ(SwapTaggedDataList(64, h, kToFileForm), 1);
    EXPECT_EQ(BytesOf(h), list);
    FreeHandle(h);

    // Old form: 16-bit size, tag, data.
    Handle old = HandleOf(Bytes({0, 4, 'V', 'P', 'T', '2', 1, 2, 3, 4}));
    EXPECT_EQ(SwapTaggedDataList(63, old, kFromFileForm), 1);
    EXPECT_EQ(BytesOf(old), Bytes({4, 0, 'V', 'P', 'T', '2', 4, 3, 2, 1}));
    FreeHandle(old);
}

TEST_F(ByteOrder, DamagedSizesAreRefusedUnchanged) {
    std::vector<std::vector<std::uint8_t>> damaged = {
        Bytes({0, 0, 0, 9, 'V', 'P', 'T', '1', 0, 0, 0, 3, 1, 2, 3, 4}),  // size past the end
        Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'V', 'P', 'T', '1', 0, 0, 0, 3}),
        Bytes({0, 0, 0, 0, 'V', 'P', 'T', '1', 0, 0}),                    // header cut short
    };
    for (auto& bytes : damaged) {
        Handle h = HandleOf(bytes);
        EXPECT_EQ(SwapTaggedDataList(64, h, kFromFileForm), 0);
        EXPECT_EQ(BytesOf(h), bytes);
        FreeHandle(h);
    }
    Handle kerning = HandleOf(Bytes({0, 5, 0, 1, 0, 9}));  // six groups claimed, one short one present
    EXPECT_EQ(SwapKerningTable(kerning, kFromFileForm), 0);
    FreeHandle(kerning);
    Handle indexed = HandleOf(std::vector<std::uint8_t>(20, 0xFF));
    EXPECT_EQ(SwapIndexedTableHandle(indexed), 0);
    FreeHandle(indexed);
}

// An indexed table: {16-bit, count n, 16 bytes, n offsets}; at each offset
// {16-bit, count m, 16 bytes, m pairs of 32-bit values}; all big-endian.
std::vector<std::uint8_t> IndexedTable(std::vector<std::uint32_t> offsets, std::vector<std::uint16_t> counts,
                                       std::size_t size) {
    std::vector<std::uint8_t> t(size);
    auto put16 = [&](std::size_t at, std::uint16_t v) { t[at] = v >> 8, t[at + 1] = v & 0xFF; };
    auto put32 = [&](std::size_t at, std::uint32_t v) { put16(at, v >> 16), put16(at + 2, v & 0xFFFF); };
    put16(0, 0x0102);
    put16(2, static_cast<std::uint16_t>(offsets.size()));
    for (int k = 0; k < 4; ++k) put32(4 + 4 * k, 0x11223344u + k);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        put32(20 + 4 * i, offsets[i]);
        if (offsets[i] + 4 > size) continue;
        put16(offsets[i], 0x0A0B);
        put16(offsets[i] + 2, counts[i]);
    }
    return t;
}

TEST_F(ByteOrder, IndexedTablesSwapEachEntryOnce) {
    std::vector<std::uint8_t> table = IndexedTable({28, 56}, {1, 0}, 76);
    table[48] = 0xAA, table[51] = 0xBB;  // the first record's first value: 0xAA0000BB
    Handle h = HandleOf(table);
    ASSERT_EQ(SwapIndexedTableHandle(h), 1);
    std::vector<std::uint8_t> native = BytesOf(h);
    auto get16 = [&](std::size_t at) { return static_cast<std::uint16_t>(native[at] | native[at + 1] << 8); };
    auto get32 = [&](std::size_t at) { return static_cast<std::uint32_t>(get16(at) | get16(at + 2) << 16); };
    EXPECT_EQ(get16(0), 0x0102);
    EXPECT_EQ(get16(2), 2);
    EXPECT_EQ(get32(4), 0x11223344u);
    EXPECT_EQ(get32(20), 28u);
    EXPECT_EQ(get32(24), 56u);
    EXPECT_EQ(get16(28), 0x0A0B);
    EXPECT_EQ(get16(30), 1);
    EXPECT_EQ(get32(48), 0xAA0000BBu);
    EXPECT_EQ(get16(58), 0);
    FreeHandle(h);

    // Entries that overlap the header, the offsets or each other would be
    // swapped twice and then read as garbage offsets: refused untouched.
    for (auto damaged : {IndexedTable({16, 56}, {0, 0}, 76), IndexedTable({28, 28}, {1, 1}, 76),
                         IndexedTable({28, 40}, {1, 0}, 76)}) {
        Handle bad = HandleOf(damaged);
        EXPECT_EQ(SwapIndexedTableHandle(bad), 0);
        EXPECT_EQ(BytesOf(bad), damaged);
        FreeHandle(bad);
    }
}

TEST_F(ByteOrder, KerningAndStringTables) {
    // One group (count - 1 = 0): id 7, two pairs.
    Handle kerning = HandleOf(Bytes({0, 0, 0, 7, 0, 2, 0x8A, 'b', 0, 5, 'c', 'd', 0xFF, 0xFE}));
    EXPECT_EQ(SwapKerningTable(kerning, kFromFileForm), 1);
    EXPECT_EQ(BytesOf(kerning), Bytes({0, 0, 7, 0, 2, 0, 0xE4, 'b', 5, 0, 'c', 'd', 0xFE, 0xFF}));
    EXPECT_EQ(SwapKerningTable(kerning, kToFileForm), 1);
    EXPECT_EQ(BytesOf(kerning), Bytes({0, 0, 0, 7, 0, 2, 0x8A, 'b', 0, 5, 'c', 'd', 0xFF, 0xFE}));
    FreeHandle(kerning);

    Handle pairs = HandleOf(Bytes({0, 1, 0, 2, 9, 9, 1, 0x8A, 2, 'a', 'b'}));
    EXPECT_EQ(SwapPairStringTable(64, pairs, kFromFileForm), 1);
    EXPECT_EQ(BytesOf(pairs), Bytes({1, 0, 2, 0, 9, 9, 1, 0xE4, 2, 'a', 'b'}));
    FreeHandle(pairs);

    std::uint8_t packed[] = {2, 'a', 'b', 1, 'c'};
    ConvertPackedStringList(packed, sizeof packed, true);
    EXPECT_EQ(std::memcmp(packed, "ab\0c", 5), 0);
    ConvertPackedStringList(packed, sizeof packed, false);
    EXPECT_EQ(std::memcmp(packed, "\2ab\1c", 5), 0);
}

TEST_F(ByteOrder, KeyboardEquivalents) {
    struct Case {
        std::uint16_t key, modifiers, newKey, newModifiers;
    } cases[] = {
        {0x7A10, 0x100, 0x70, 0x3B00 | 0x100 | 8},        // command F1 becomes F1
        {0x7A10, 0x000, 0x7A10, 0x80},                     // plain F1 refused
        {0x7610, 0x800, 0x7610, 0x880},                    // option F4 refused
        {0x6710, 0x200, 0x7A, 0x5700 | 0x200 | 4},         // shift F11
        {0x5331, 0x100, 0x61, 0x4F00 | 0x100 | 8},         // command keypad 1
        {0x5331, 0x800, 0x5331, 0x880},                    // option alone on the keypad refused
        {0x6D10, 0x100, 0x6D10, 0x180},                    // F10 has no equivalent
        {0x7A10, 0x1000, 0x7A10, 0x1080},                  // control keeps its key
        {0, 0x100, 0, 0x100},                              // no key
    };
    std::vector<std::uint8_t> records(sizeof cases / sizeof cases[0] * 140);
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::memcpy(&records[i * 140 + 64], &cases[i].key, 2);
        std::memcpy(&records[i * 140 + 66], &cases[i].modifiers, 2);
    }
    Handle h = HandleOf(records);
    EXPECT_EQ(ConvertRecordCodes(h, 140, 0), 0);
    auto* data = DerefHandleAs<std::uint8_t>(h);
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::uint16_t key, modifiers;
        std::memcpy(&key, data + i * 140 + 64, 2);
        std::memcpy(&modifiers, data + i * 140 + 66, 2);
        EXPECT_EQ(key, cases[i].newKey) << i;
        EXPECT_EQ(modifiers, cases[i].newModifiers) << i;
    }
    std::uint16_t unknown = 0x1234;
    std::memcpy(data + 64, &unknown, 2);
    EXPECT_EQ(ConvertRecordCodes(h, 140, 0), 1);
    FreeHandle(h);
}

TEST_F(ByteOrder, WordTables) {
    // Words of length 5 starting with 'a' (letter 0): two entries, the second ends the chain.
    std::vector<std::uint8_t> table(116 + 104 + 18);
    std::uint32_t lengthOffset = 116;
    std::memcpy(&table[4], &lengthOffset, 4);  // length 5 at byte 4 * 5 - 16
    std::uint32_t letterOffset = __builtin_bswap32(104u);
    std::memcpy(&table[116], &letterOffset, 4);
    std::memcpy(&table[220], "appl\x8A", 5);
    std::uint32_t v1 = __builtin_bswap32(7u), v2 = __builtin_bswap32(0x80000009u);
    std::memcpy(&table[225], &v1, 4);
    std::memcpy(&table[229], "apple", 5);
    std::memcpy(&table[234], &v2, 4);
    Handle h = HandleOf(table);
    EXPECT_EQ(ConvertWordTable(h), 1);
    auto* data = DerefHandleAs<std::uint8_t>(h);
    EXPECT_EQ(data[224], 0xE4);
    std::uint32_t value;
    std::memcpy(&value, data + 234, 4);
    EXPECT_EQ(value, 0x80000009u);
    std::memcpy(&value, data + 116, 4);
    EXPECT_EQ(value, letterOffset) << "the letter offsets stay big-endian";
    FreeHandle(h);

    // A chain that never ends runs off the table: refused, unchanged.
    v2 = __builtin_bswap32(9u);
    std::memcpy(&table[234], &v2, 4);
    Handle endless = HandleOf(table);
    EXPECT_EQ(ConvertWordTable(endless), 0);
    EXPECT_EQ(BytesOf(endless), table);
    FreeHandle(endless);
}

}  // namespace

namespace {

TEST(ByteOrderTables, MissingTablesLeaveRecordsUntouched) {
    CloseAllResourceFiles();
    EXPECT_EQ(GetConversionTable(kTableFromMacRoman), nullptr);
    EXPECT_EQ(GetConversionTable(kTableKeyPairs), nullptr);
    // A record with a string field is refused whole, not half converted.
    std::vector<std::uint8_t> record = Bytes({0x12, 0x34, 2, 0x8A, 'x', 0});
    const std::vector<std::uint8_t> before = record;
    EXPECT_EQ(Walk(record, {2, 0, 99}, kFromFileForm), 0);
    EXPECT_EQ(record, before);
    // Templates without strings need no table.
    EXPECT_EQ(Walk(record, {2, 99}, kFromFileForm), 1);
    EXPECT_EQ(record[0], 0x34);
    std::uint8_t text[2] = {0x8A, 0};
    MapCharacters(text, 1, kFromFileForm);
    EXPECT_EQ(text[0], 0x8A);
    // Keyboard equivalents: no key found, nothing changed.
    std::vector<std::uint8_t> style(140);
    style[64] = 0x10;
    style[65] = 0x7A;
    Handle records = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(style.data(), &records, 140), 0);
    EXPECT_EQ(ConvertRecordCodes(records, 140, 0), 1);
    EXPECT_EQ(std::memcmp(DerefHandleAs<std::uint8_t>(records), style.data(), 140), 0);
    FreeHandle(records);
}

}  // namespace

namespace {

// The newest file of the chain supplies the tables; a short one is refused.
TEST_F(ByteOrder, TablesComeFromTheNewestResourceFile) {
    char pattern[] = "/tmp/vennar-tables-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/tables.rsrc";
    ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    std::vector<std::uint8_t> toMac(256);
    for (int i = 0; i < 256; ++i) toMac[i] = static_cast<std::uint8_t>(i);
    toMac['a'] = 'Z';
    Handle full = kNoHandle, shortTable = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(toMac.data(), &full, 256), 0);
    ASSERT_EQ(CopyBytesToNewHandle(toMac.data(), &shortTable, 10), 0);
    AddResource(full, kConversionTableType, kTableToMacRoman, nullptr);
    AddResource(shortTable, kConversionTableType, kTableFromMacRoman, nullptr);
    ASSERT_EQ(GetResourceError(), kResourceOk);

    std::uint8_t text[4] = "abc";
    MapCharacters(text, 3, kToFileForm);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text)), "Zbc");
    EXPECT_EQ(GetConversionTable(kTableFromMacRoman), nullptr);
    std::vector<std::uint8_t> record = Bytes({3, 'a', 'b', 'c'});
    EXPECT_EQ(Walk(record, {0, 99}, kFromFileForm), 0);
    EXPECT_EQ(record, Bytes({3, 'a', 'b', 'c'}));

    CloseResourceFile(reference);
    std::system((std::string("rm -rf '") + pattern + "'").c_str());
}

}  // namespace
