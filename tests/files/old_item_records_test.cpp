// Item records of versions 48 to 63: stored codes, old box records and the
// conversion into the current stored layout, and old tagged-data lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/old_item_records.h"
#include "model/tagged_data.h"
#include "platform/memory.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t kOne = 0x10000;

void Put16(std::uint8_t* b, std::int32_t at, std::uint16_t v) { std::memcpy(b + at, &v, 2); }
void Put32(std::uint8_t* b, std::int32_t at, std::uint32_t v) { std::memcpy(b + at, &v, 4); }
std::uint16_t Get16(const std::uint8_t* b, std::int32_t at) {
    std::uint16_t v;
    std::memcpy(&v, b + at, 2);
    return v;
}
std::uint32_t Get32(const std::uint8_t* b, std::int32_t at) {
    std::uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
}

Handle HandleOf(const Bytes& bytes) {
    Handle handle = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &handle, static_cast<std::int32_t>(bytes.size())), 0);
    return handle;
}
Bytes BytesOf(Handle handle) {
    const auto* bytes = DerefHandleAs<const std::uint8_t>(handle);
    return Bytes(bytes, bytes + GetHandleSize(handle));
}

// A work record of a stored item code as the reader makes it: the code
// replaced by its conversion code, class and sub-code at 34 and 35.
struct Work {
    std::uint8_t bytes[kOldItemWorkSize] = {};
    explicit Work(std::uint8_t storedCode) {
        OldItemCode code{};
        EXPECT_TRUE(DecodeOldItemCode(storedCode, &code));
        bytes[0] = code.conversionCode;
        bytes[34] = code.itemClass;
        bytes[35] = code.subCode;
    }
};

TEST(OldItemRecords, StoredCodesGiveTheirKindsAndShapes) {
    struct Case {
        std::uint8_t storedCode;
        std::uint8_t cornerBits;  // old box byte 38
        std::uint8_t kind, shape;
        std::int32_t kindPart;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 22},    {1, 0, 0, 2, 22},    {2, 0, 1, 0, 2},     {10, 0, 1, 0, 2},   {3, 0, 3, 5, 92},
        {4, 0, 5, 5, 38},    {5, 0, 0, 5, 108},   {6, 0, 0, 6, 108},   {6, 1, 0, 8, 108},  {6, 2, 0, 7, 108},
        {7, 0, 0, 9, 108},   {8, 0, 0, 11, 108},  {9, 0, 0, 0, 108},   {11, 0, 2, 5, 30},  {12, 0, 4, 5, 108},
        {13, 0, 4, 6, 108},  {13, 1, 4, 8, 108},  {13, 2, 4, 7, 108},  {14, 0, 4, 9, 108}, {15, 0, 4, 11, 108},
        {16, 0, 0, 0, 108},
    };
    for (const Case& c : cases) {
        Work w(c.storedCode);
        std::uint8_t box[112] = {};
        box[38] = c.cornerBits;
        ConvertOldBoxRecord(box, w.bytes);
        std::uint8_t kind = 0xEE, shape = 0xEE;
        OldItemKindAndShape(w.bytes, &kind, &shape);
        EXPECT_EQ(kind, c.kind) << int(c.storedCode);
        EXPECT_EQ(shape, c.shape) << int(c.storedCode) << " corners " << int(c.cornerBits);
        EXPECT_EQ(OldItemKindPartLength(w.bytes[34]), c.kindPart) << int(c.storedCode);
    }
    OldItemCode code{};
    EXPECT_FALSE(DecodeOldItemCode(17, &code));
    EXPECT_EQ(OldItemKindPartLength(7), -1);
}

// A rounded picture box keeps its corner radius and its geometry; its
// common fields move to their places and take the defaults of the layout.
TEST(OldItemRecords, ARoundedPictureBoxReadsAsAPictureBoxWithItsRadius) {
    Work w(13);
    w.bytes[1] = 7;                       // colour
    Put32(w.bytes, 2, 0x8000);            // shade 50 %
    Put16(w.bytes, 10, 0x0040 | 0x0381);  // runaround 0x40, bits 7-9 set, bit 0
    Put32(w.bytes, 20, 9);                // content reference
    Put16(w.bytes, 32, 0x0001);
    std::uint8_t box[112] = {};
    for (std::int32_t i = 0; i < 16; i++) box[i] = static_cast<std::uint8_t>(i + 1);  // geometry
    Put32(box, 34, 12 * kOne);            // corner radius
    box[38] = 2;                          // bevelled corners
    Put16(box, 102, 0x6101);              // bits 14, 13 and 8 and bit 0
    Put32(box, 104, 0x11223344);
    Put32(box, 108, 0x55667788);
    ConvertOldBoxRecord(box, w.bytes);
    std::uint8_t item[kConvertedItemRecordSize];
    std::memset(item, 0xCC, sizeof item);
    ASSERT_EQ(ConvertOldItemRecord(w.bytes, kNoHandle, item), 0);
    EXPECT_EQ(item[42], 4);
    EXPECT_EQ(item[43], 7);
    EXPECT_EQ(Get32(item, 128), 12 * kOne);
    EXPECT_EQ(Bytes(item + 112, item + 128), Bytes(box, box + 16));
    EXPECT_EQ(Get16(item, 0), 0x0001);
    EXPECT_EQ(Get16(item, 2), 7);
    EXPECT_EQ(Get32(item, 4), 0x8000u);
    EXPECT_EQ(Get32(item, 24), 9u);
    EXPECT_EQ(Get16(item, 40), 0x0001) << "the corner and bit-14 flags are the converter's";
    EXPECT_EQ(Get16(item, 140), 0x0007);
    EXPECT_EQ(item[68], 5);
    EXPECT_EQ(Get16(item, 100), 8);
    EXPECT_EQ(Get32(item, 108), 0x55667788u) << "a runaround above 1 keeps its reference";
    EXPECT_EQ(item[70], 1);
    EXPECT_EQ(Get16(item, 296), 0x0001);
    EXPECT_EQ(Get32(item, 412), 0x11223344u);
    EXPECT_EQ(Get32(item, 56), kOne);
    EXPECT_EQ(Get32(item, 72), 2 * kOne);
    EXPECT_EQ(Get32(item, 104), 0x1999u);
    EXPECT_EQ(Get32(item, 372), 2 * kOne);
    EXPECT_EQ(item[368], 1);
    EXPECT_EQ(Bytes(item + 148, item + 296), Bytes(148, 0)) << "the run-time area is cleared";
}

TEST(OldItemRecords, PictureScreensTakeTheirKindsValues) {
    struct Case {
        std::uint8_t kind;
        std::uint32_t angle, frequency;  // as stored
        std::uint32_t angleRead, frequencyRead;
        std::uint8_t kindRead, byte355;
    };
    const Case cases[] = {
        {0, 5 * kOne, 80 * kOne, 45 * kOne, 60 * kOne, 0, 0},
        {1, 5 * kOne, 80 * kOne, 0, 60 * kOne, 7, 1},
        {2, 5 * kOne, 80 * kOne, 45 * kOne, 30 * kOne, 7, 1},
        {3, 5 * kOne, 80 * kOne, 45 * kOne, 20 * kOne, 7, 0},
        {5, 15 * kOne, 0, 15 * kOne, 60 * kOne, 7, 9},
        {5, 15 * kOne, 85 * kOne, 15 * kOne, 85 * kOne, 7, 9},
    };
    for (const Case& c : cases) {
        Work w(12);
        std::uint8_t box[112] = {};
        box[92] = c.kind;  // the screen kind and the byte after it
        box[93] = 9;
        Put32(box, 94, c.angle);
        Put32(box, 98, c.frequency);
        ConvertOldBoxRecord(box, w.bytes);
        std::uint8_t item[kConvertedItemRecordSize] = {};
        ASSERT_EQ(ConvertOldItemRecord(w.bytes, kNoHandle, item), 0);
        EXPECT_EQ(item[354], c.kindRead) << int(c.kind);
        EXPECT_EQ(item[355], c.byte355) << int(c.kind);
        EXPECT_EQ(Get32(item, 356), c.angleRead) << int(c.kind);
        EXPECT_EQ(Get32(item, 360), c.frequencyRead) << int(c.kind);
    }
}

// A line's colour and shade move to the line's own fields; the item's
// become 1 and 100 %.
TEST(OldItemRecords, ALineTakesItsColourShadeAndStyleIntoItsLineFields) {
    Work w(1);
    w.bytes[1] = 4;
    Put32(w.bytes, 2, 0x4000);
    Put16(w.bytes, 10, 0x0001 | 0x0020);
    Put32(w.bytes, 148, 3 * kOne);  // width
    w.bytes[152] = 6;               // line style
    w.bytes[153] = 0x05;            // ends
    for (std::int32_t i = 0; i < 16; i++) w.bytes[132 + i] = static_cast<std::uint8_t>(0x40 + i);
    std::uint8_t item[kConvertedItemRecordSize] = {};
    ASSERT_EQ(ConvertOldItemRecord(w.bytes, kNoHandle, item), 0);
    EXPECT_EQ(item[42], 0);
    EXPECT_EQ(item[43], 2);
    EXPECT_EQ(Get16(item, 52), 4);
    EXPECT_EQ(Get32(item, 48), 0x4000u);
    EXPECT_EQ(Get16(item, 2), 1);
    EXPECT_EQ(Get32(item, 4), kOne);
    EXPECT_EQ(Get32(item, 44), 3 * kOne);
    EXPECT_EQ(item[60], 0x02 | 0x01 | (0x05 << 2));
    EXPECT_EQ(item[62], 6);
    EXPECT_EQ(item[68], 0) << "runaround bits 0x20: none";
    EXPECT_EQ(Bytes(item + 112, item + 128), Bytes(w.bytes + 132, w.bytes + 148));
}

// Fields of a text box that its 92-byte kind part does not reach keep a new
// text box's values; the others come from the kind part.
TEST(OldItemRecords, ATextBoxKeepsANewBoxsValuesBeyondItsKindPart) {
    Work w(3);
    Put32(w.bytes, 166, 0x12345678);
    w.bytes[170] = 2;
    Put16(w.bytes, 172, 0xFFFF);
    Put16(w.bytes, 220, 0x0102);
    Put16(w.bytes, 222, 0x0304);
    std::uint8_t item[kConvertedItemRecordSize];
    std::memset(item, 0xAB, sizeof item);
    ASSERT_EQ(ConvertOldItemRecord(w.bytes, kNoHandle, item), 0);
    EXPECT_EQ(item[42], 3);
    EXPECT_EQ(item[43], 5);
    EXPECT_EQ(Get32(item, 296), 0x12345678u);
    EXPECT_EQ(item[300], 2);
    EXPECT_EQ(Get16(item, 302), 0x003F);
    EXPECT_EQ(Get16(item, 352), 0x0102);
    EXPECT_EQ(Get16(item, 354), 0x0304);
    EXPECT_EQ(Bytes(item + 356, item + 360), (Bytes{1, 1, 3, 0}));
    for (std::int32_t at : {368, 370, 376, 377, 378, 404, 406}) EXPECT_EQ(item[at], 0xAB) << at;
}

Bytes Entry(const char (&tag)[5], const Bytes& data) {
    Bytes e(12, 0);
    const std::uint32_t length = static_cast<std::uint32_t>(data.size());
    Put32(e.data(), 0, length);
    Put32(e.data(), 4, MakeTag(tag));
    Put32(e.data(), 8, 3);
    e.insert(e.end(), data.begin(), data.end());
    if (data.size() & 1) e.push_back(0);
    return e;
}

TEST(OldItemRecords, TaggedDataWidensAndTheOldNameBecomesTheNameAndNumber) {
    // Old form: {16-bit length, tag, data padded to even}.
    Bytes old;
    auto oldEntry = [&](const char (&tag)[5], const Bytes& data) {
        const std::uint16_t length = static_cast<std::uint16_t>(data.size());
        old.push_back(static_cast<std::uint8_t>(length));
        old.push_back(static_cast<std::uint8_t>(length >> 8));
        const std::uint32_t t = MakeTag(tag);
        old.insert(old.end(), reinterpret_cast<const std::uint8_t*>(&t), reinterpret_cast<const std::uint8_t*>(&t) + 4);
        old.insert(old.end(), data.begin(), data.end());
        if (data.size() & 1) old.push_back(0);
    };
    Bytes blend(14, 0);
    blend[10] = 0x21;
    blend[11] = 0x01;  // second colour 0x0121
    Bytes name(36, 0);
    Put32(name.data(), 0, 77);
    std::memcpy(name.data() + 4, "Headline box", 12);
    oldEntry("Test", {1, 2, 3});
    oldEntry("VZBK", blend);
    oldEntry("Vnan", name);
    Handle tags = HandleOf(old);
    ASSERT_EQ(ConvertOldTaggedData(tags), 0);
    Bytes expectedBlend = blend;
    EXPECT_EQ(BytesOf(tags), [&] {
        Bytes all = Entry("Test", {1, 2, 3});
        Bytes b = Entry("VZBK", expectedBlend);
        Bytes n = Entry("Vnan", name);
        all.insert(all.end(), b.begin(), b.end());
        all.insert(all.end(), n.begin(), n.end());
        return all;
    }());
    EXPECT_TRUE(IsTaggedDataListWellFormed(DerefHandleAs<std::uint8_t>(tags), GetHandleSize(tags)));

    Work w(5);
    std::uint8_t item[kConvertedItemRecordSize] = {};
    ASSERT_EQ(ConvertOldItemRecord(w.bytes, tags, item), 0);
    EXPECT_EQ(Get32(item, 8), 77u);
    expectedBlend[11] = 0;
    Bytes expected = Entry("Test", {1, 2, 3});
    Bytes b = Entry("VZBK", expectedBlend);
    Bytes n = Entry("Vnam", Bytes(name.begin() + 4, name.end()));
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), n.begin(), n.end());
    EXPECT_EQ(BytesOf(tags), expected);
    FreeHandle(tags);

    Handle bad = HandleOf({9, 0, 'T', 'e', 's', 't', 1});
    EXPECT_EQ(ConvertOldTaggedData(bad), -1);
    EXPECT_EQ(BytesOf(bad), (Bytes{9, 0, 'T', 'e', 's', 't', 1})) << "a list that does not fit is left";
    FreeHandle(bad);
}

}  // namespace
