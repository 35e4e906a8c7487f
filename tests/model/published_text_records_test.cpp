// Style sheet records arriving in their published layout: paragraph
// attributes, tab stops and the character attributes a style keeps.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/published_text_records.h"

namespace {

// A published style record of the given flags word and name, every tab
// stop empty.
std::vector<std::uint8_t> PublishedStyle(std::uint16_t flagsWord, const char* name) {
    std::vector<std::uint8_t> record(kPublishedStyleFixedSize + std::strlen(name) + 1, 0);
    WriteRecordField<std::uint16_t>(record.data(), 0, flagsWord);
    for (int i = 0; i < kPublishedTabStops; i++) WriteRecordField<std::int32_t>(record.data(), 40 + 88 + 8 * i + 4, -1);
    std::memcpy(record.data() + kPublishedStyleFixedSize, name, std::strlen(name));
    return record;
}

TEST(PublishedParaAttributes, RuleCodesColoursAndClearedFields) {
    std::uint8_t published[kPublishedParaAttributesSize] = {};
    published[10] = 0xFE;  // field N: -2
    published[11] = 9;     // language
    published[40] = 130;   // rule 1 code
    published[41] = 200;   // rule 1 colour
    published[62] = 5;     // rule 2 code
    published[63] = 7;
    std::uint8_t attributes[kParaAttributesSize];
    std::memset(attributes, 0xAA, sizeof attributes);
    ParaAttributesFromPublished(published, attributes);
    EXPECT_EQ(ReadRecordField<std::int16_t>(attributes, 8), -2) << "field N sign-extended";
    EXPECT_EQ(attributes[10], 0) << "byte R";
    EXPECT_EQ(attributes[11], 9);
    EXPECT_EQ(ReadRecordField<std::int32_t>(attributes, 36), -1) << "T";
    EXPECT_EQ(ReadRecordField<std::uint16_t>(attributes, 44), 7) << "code 130";
    EXPECT_EQ(ReadRecordField<std::uint16_t>(attributes, 46), 200) << "colour zero-extended";
    EXPECT_EQ(ReadRecordField<std::uint16_t>(attributes, 68), 5) << "code 5";
    EXPECT_EQ(ReadRecordField<std::uint16_t>(attributes, 88), 0xFFFF) << "no tab list";
    EXPECT_EQ(ReadRecordField<std::uint16_t>(attributes, 90), 0) << "V";
}

TEST(PublishedStyleRecords, OwnAttributesTabsAndTheCharacterStyle) {
    struct Case {
        std::uint16_t flagsWord;
        bool ownAttributesTaken;
    };
    for (const Case c : {Case{0x0001, false}, Case{0x0002, true}}) {
        std::vector<std::uint8_t> published = PublishedStyle(c.flagsWord, "Body");
        WriteRecordField<std::int16_t>(published.data(), 2, 77);  // the published font id
        std::uint8_t para[kParaStyleRecordSize] = {};
        WriteRecordField<std::int16_t>(para, kStyleOwnCharAttributes, 12);
        ASSERT_EQ(StyleRecordFromPublished(published.data(), static_cast<std::int32_t>(published.size()), para,
                                           nullptr, true),
                  0);
        EXPECT_STREQ(reinterpret_cast<const char*>(para), "Body");
        EXPECT_EQ(ReadRecordField<std::int16_t>(para, kStyleOwnCharAttributes), c.ownAttributesTaken ? 77 : 12)
            << "flags word low byte " << c.flagsWord;
        EXPECT_EQ(ReadRecordField<std::uint16_t>(para, kStyleCharStyle), kOwnCharacterAttributes);
        EXPECT_EQ(ReadRecordField<std::uint16_t>(para, kStyleTabCount), 0) << "first stop empty";
        EXPECT_EQ(ReadRecordField<Handle>(para, kStyleTabList), kNoHandle);
    }

    // Two stops before the first empty one become the style's tab list; a
    // character style takes the name and the attributes.
    std::vector<std::uint8_t> published = PublishedStyle(0x0203, "Head");
    WriteRecordField<std::int32_t>(published.data(), 40 + 88 + 4, 0x240000);
    WriteRecordField<std::int32_t>(published.data(), 40 + 88 + 12, 0x480000);
    WriteRecordField<std::int32_t>(published.data(), 40 + 88 + 24 + 4, 0x900000);  // after the gap: not taken
    WriteRecordField<std::int16_t>(published.data(), 2, 0x4200);
    std::uint8_t para[kParaStyleRecordSize] = {};
    std::uint8_t character[kCharStyleRecordSize] = {};
    ASSERT_EQ(StyleRecordFromPublished(published.data(), static_cast<std::int32_t>(published.size()), para,
                                       character, true),
              0);
    ASSERT_EQ(ReadRecordField<std::uint16_t>(para, kStyleTabCount), 2);
    const Handle tabs = ReadRecordField<Handle>(para, kStyleTabList);
    ASSERT_EQ(GetHandleSize(tabs), 16);
    EXPECT_EQ(ReadRecordField<std::int32_t>(DerefHandleAs<std::uint8_t>(tabs), 12), 0x480000);
    EXPECT_STREQ(reinterpret_cast<const char*>(character), "Head");
    EXPECT_EQ(ReadRecordField<std::uint16_t>(character, kStyleFlags) & kStyleFlagCharacter, kStyleFlagCharacter);
    EXPECT_EQ(ReadRecordField<std::uint16_t>(para, kStyleFlags) & kStyleFlagCharacter, 0);
    EXPECT_EQ(ReadRecordField<std::uint16_t>(character, kStyleSequence), 3) << "the flags word's low byte";
    EXPECT_EQ(character[kCharStyleAttributes + 42], 2) << "script of font 0x4200";
    FreeHandle(tabs);

    // A record shorter than its fixed part is refused.
    EXPECT_NE(StyleRecordFromPublished(published.data(), kPublishedStyleFixedSize - 1, para, nullptr, true), 0);
}

}  // namespace
