// The published layouts of the older module interface and their scalar
// mappings.
#include <gtest/gtest.h>

#include <cstring>

#include "model/published_text_records.h"
#include "plugins/published_records.h"

namespace {

TEST(PublishedRecords, ScalarMappingsClampAndMapAsPublished) {
    struct ColourCase {
        std::int16_t id;
        std::uint8_t published;
    };
    for (const ColourCase c : {ColourCase{0, 0}, {239, 239}, {240, 1}, {1000, 1}, {-4, 0xFC}})
        EXPECT_EQ(PublishColorId(c.id), c.published) << c.id;
    EXPECT_EQ(ColorIdFromPublished(239), 239);
    EXPECT_EQ(PublishStyleIndex(127), 127);
    EXPECT_EQ(PublishStyleIndex(200), 127);
    EXPECT_EQ(PublishFormatIndex(20000), 16382);
    EXPECT_EQ(PublishFormatIndex(16381), 16381);
    EXPECT_EQ(FormatIndexFromPublished(-2), -2);

    struct ToolCase {
        std::int16_t published, internal;
    };
    for (const ToolCase c : {ToolCase{16, 32}, {22, 39}, {19, 14}, {0, 0}, {31, 31}, {25, 14}})
        EXPECT_EQ(ToolNumberFromPublished(c.published), c.internal) << c.published;
    for (const ToolCase c : {ToolCase{16, 32}, {22, 39}, {14, 40}, {14, 16}, {14, 22}, {14, 56}, {21, 21}})
        EXPECT_EQ(PublishToolNumber(c.internal), c.published) << c.internal;

    char buffer[8];
    EXPECT_STREQ(CopyStringLimited(buffer, "abcdefgh", 8), "abcdefg");
    EXPECT_STREQ(CopyStringLimited(buffer, "abc", 8), "abc");
}

TEST(PublishedRecords, LineTablesChangeSizeAndKeepTheirFields) {
    Handle lines = AllocateHandleClear(10 * sizeof(LineRecord));
    ASSERT_EQ(GetHandleSize(lines), 640);
    auto* line = DerefHandleAs<LineRecord>(lines);
    for (int i = 0; i < 10; i++) {
        line[i].start = 100 + i;
        line[i].left = 1;
        line[i].right = 2;
        line[i].wordSpace = 3;
        line[i].letterSpace = 4;
        line[i].indent = -5;
        line[i].indentCountdown = 6;
        line[i].startHyphenChange = 7;
        line[i].endHyphenChange = 8;
        line[i].kind = -1;
        line[i].alignmentShift = 9;
    }
    Handle published = AllocateEmptyHandle();
    ASSERT_EQ(PublishLineTable(lines, published), 0);
    ASSERT_EQ(GetHandleSize(published), 620);
    const auto* p = DerefHandleAs<const PublishedLineRecord>(published);
    EXPECT_EQ(+p[3].end, 103);
    EXPECT_EQ(+p[3].firstPair[0], 1);
    EXPECT_EQ(+p[3].secondPair[0], 3) << "the two Fixed pairs change places";
    EXPECT_EQ(+p[3].short1, -5);
    EXPECT_EQ(+p[3].byte1, 6);
    EXPECT_EQ(+p[3].middle[0], -1);
    EXPECT_EQ(+p[3].last[3], 9);

    Handle back = AllocateEmptyHandle();
    ASSERT_EQ(LineTableFromPublished(published, back), 0);
    ASSERT_EQ(GetHandleSize(back), 640);
    const auto* b = DerefHandleAs<const LineRecord>(back);
    EXPECT_EQ(b[9].start, 109);
    EXPECT_EQ(b[9].left, 1);
    EXPECT_EQ(b[9].letterSpace, 4);
    EXPECT_EQ(b[9].startHyphenChange, 0) << "the padding is cleared";
    EXPECT_EQ(b[9].endHyphenChange, 0);
    EXPECT_EQ(b[9].alignmentShift, 9);
    for (Handle h : {lines, published, back}) FreeHandle(h);
}

TEST(PublishedRecords, TextRunsArePublishedAtMost32766) {
    Handle runs = AllocateHandleClear(40000 * sizeof(InternalTextRun));
    auto* r = DerefHandleAs<InternalTextRun>(runs);
    r[0] = {20000, 5};
    r[1] = {7, 9};
    Handle out = AllocateEmptyHandle();
    std::int16_t count = 0;
    ASSERT_EQ(PublishTextRuns(runs, 40000, out, &count), 0);
    EXPECT_EQ(count, 32766);
    EXPECT_EQ(GetHandleSize(out), 32766 * 6);
    const auto* p = DerefHandleAs<const PublishedTextRun>(out);
    EXPECT_EQ(+p[0].formatIndex, 16382);
    EXPECT_EQ(+p[0].length, 5);
    EXPECT_EQ(+p[1].formatIndex, 7);
    // A count beyond what the handle holds publishes only what is there.
    SetHandleState(runs, 0);
    ASSERT_TRUE(ResizeHandle(runs, 3 * sizeof(InternalTextRun)));
    ASSERT_EQ(PublishTextRuns(runs, 100, out, &count), 0);
    EXPECT_EQ(count, 3);
    FreeHandle(runs);
    FreeHandle(out);
}

TEST(PublishedRecords, EmptySourcesGiveEmptyDestinations) {
    struct Case {
        const char* what;
        std::int16_t (*convert)(Handle, Handle);
    };
    for (const Case c : {Case{"publish lines", PublishLineTable}, Case{"lines back", LineTableFromPublished}}) {
        for (const bool emptyDestination : {true, false}) {
            Handle source = AllocateEmptyHandle();
            Handle destination = emptyDestination ? AllocateEmptyHandle() : AllocateHandleClear(62);
            EXPECT_EQ(c.convert(source, destination), 0) << c.what;
            EXPECT_EQ(GetHandleSize(destination), 0) << c.what;
            FreeHandle(source);
            FreeHandle(destination);
        }
    }
    Handle runs = AllocateEmptyHandle();
    Handle out = AllocateEmptyHandle();
    std::int16_t count = -1;
    EXPECT_EQ(PublishTextRuns(runs, 0, out, &count), 0);
    EXPECT_EQ(count, 0);
    FreeHandle(runs);
    FreeHandle(out);
}

TEST(PublishedRecords, GuideListsWhoseCountsPassTheirSizeAreRefused) {
    // Two vertical guides and one horizontal.
    Handle list = AllocateHandleClear(4 + 3 * 14);
    auto* header = DerefHandleAs<GuideListHeader>(list);
    header->verticalCount = 2;
    header->horizontalCount = 1;
    auto* guides = reinterpret_cast<GuideEntry*>(header + 1);
    guides[2] = {IntToFixed(73), {5, 6}, 0x0007};
    Handle published = AllocateEmptyHandle();
    ASSERT_EQ(PublishGuideList(list, published), 0);
    ASSERT_EQ(GetHandleSize(published), 46);
    const auto* p = reinterpret_cast<const PublishedGuide*>(DerefHandleAs<PublishedGuideListHeader>(published) + 1);
    EXPECT_EQ(+p[2].position, IntToFixed(73)) << "the guide operations shift positions, not the converter";
    EXPECT_EQ(+p[2].colorKey, 5u);
    EXPECT_EQ(+p[2].flags, 3) << "bits 0 and 1 only";

    Handle back = AllocateEmptyHandle();
    ASSERT_EQ(GuideListFromPublished(published, back), 0);
    EXPECT_EQ(GetHandleSize(back), 46);

    struct Bad {
        std::int16_t count1, count2;
    };
    for (const Bad bad : {Bad{3, 1}, Bad{-1, 2}, Bad{0x7FFF, 0x7FFF}}) {
        auto* h = DerefHandleAs<PublishedGuideListHeader>(published);
        h->count1 = bad.count1;
        h->count2 = bad.count2;
        Handle untouched = AllocateHandleClear(10);
        EXPECT_EQ(GuideListFromPublished(published, untouched), kErrorBadPublishedRecord) << bad.count1;
        EXPECT_EQ(GetHandleSize(untouched), 10) << "nothing changed";
        FreeHandle(untouched);
    }
    for (Handle h : {list, published, back}) FreeHandle(h);
}

TEST(PublishedRecords, CharacterAttributesKeepTheirPublishedFields) {
    struct Case {
        std::int16_t colour;
        std::uint8_t published;
    };
    for (const Case c : {Case{239, 239}, Case{240, 1}}) {
        std::uint8_t attributes[kCharAttributesSize] = {};
        const std::int16_t font = 0x4200;
        std::memcpy(attributes, &font, 2);
        std::memcpy(attributes + 12, &c.colour, 2);
        const std::uint16_t shade = 0x001F;
        std::memcpy(attributes + 14, &shade, 2);
        attributes[16] = 0x55;  // attribute B
        attributes[40] = 0x77;  // word H: not published
        std::uint8_t published[kPublishedCharAttributesSize];
        PublishCharAttributes(attributes, published);
        EXPECT_EQ(published[12], c.published) << c.colour;
        EXPECT_EQ(published[13], 0xE3) << "shade bits 0-1 and 2-4 in bits 0-1 and 5-7";
        EXPECT_EQ(published[14], 0x55);
        std::uint8_t back[kCharAttributesSize];
        CharAttributesFromPublished(published, back);
        std::uint16_t backShade = 0;
        std::memcpy(&backShade, back + 14, 2);
        EXPECT_EQ(backShade, 0x1F);
        EXPECT_EQ(back[40], 0) << "the words the layout lacks come back cleared";
        EXPECT_EQ(back[16], 0x55);
    }
}

}  // namespace
