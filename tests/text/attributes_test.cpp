// Attributes over selections: common values and the mixed markers, style
// toggling, baseline shift, paragraph attributes, pool compaction and the
// byte order of the attribute sets.
#include <cstring>

#include "platform/byte_order.h"
#include "platform/measurement.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

class AttributesTest : public TextTest {
protected:
    // "aaaa" in 12 pt then "bbbb" in 18 pt bold colour 3.
    Handle TwoRunStory() {
        Handle story = MakeStory("aaaa");
        StoryRecord* s = DerefStory(story);
        s->insertionChar.size = Pt(18);
        s->insertionChar.style = kStyleBold;
        s->insertionChar.color = 3;
        EXPECT_EQ(InsertStoryBytes(story, 4, "bbbb", 4), 0);
        return story;
    }
};

TEST_F(AttributesTest, SelectionsOverDifferingRunsGiveTheMixedMarkers) {
    Handle story = TwoRunStory();
    struct Case {
        std::int32_t start, end;
        std::int16_t attribute;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0, 4, 3, Pt(12)},   {4, 8, 3, Pt(18)},          {2, 6, 3, kMixedValue},
        {2, 6, 5, kMixedColor}, {0, 8, 1, 1},            {2, 6, 2, -1},  // no style bit shared
        {4, 8, 2, kStyleBold}, {2, 6, 7, kFixedOne},     {2, 6, 20, 1},
        {6, 6, 3, Pt(18)},   {2, 2, 3, Pt(12)},          // a caret reads the character before it
    };
    for (const Case& c : cases) {
        SetStorySelection(story, c.start, c.end);
        EXPECT_EQ(GetCharAttribute(story, c.attribute, nullptr, false), c.expected)
            << c.start << "-" << c.end << " attribute " << c.attribute;
    }
    // With the union flag the style word holds every bit that occurs.
    SetStorySelection(story, 2, 6);
    EXPECT_EQ(GetCharAttribute(story, 2, nullptr, true), kStyleBold);
    EXPECT_TRUE(SomeRunHasNoStyle);
    // The whole set carries the markers field by field.
    CharAttributeSet whole;
    EXPECT_EQ(GetCharAttribute(story, 0, &whole, false), 1);
    EXPECT_EQ(whole.size, kMixedValue);
    EXPECT_EQ(whole.color, kMixedColor);
    EXPECT_EQ(whole.style, 0xFFFF);
    EXPECT_EQ(whole.shade, kFixedOne);
}

TEST_F(AttributesTest, SettingARangeRepoolsItsRunsAndACaretSetsTheInsertionFormat) {
    Handle story = TwoRunStory();
    SetStorySelection(story, 2, 6);
    SetCharAttribute(story, 5, 7, nullptr, false);
    SetStorySelection(story, 0, 8);
    EXPECT_EQ(GetCharAttribute(story, 5, nullptr, false), kMixedColor);
    SetStorySelection(story, 2, 6);
    EXPECT_EQ(GetCharAttribute(story, 5, nullptr, false), 7);
    EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), kMixedValue) << "other attributes are kept";
    EXPECT_EQ(DerefStory(story)->charRunCount, 4);
    EXPECT_NE(DerefStory(story)->flagByte & kStoryFormatChanged, 0);
    ExpectSound(story);
    // A caret changes only what the next character gets.
    SetStorySelection(story, 8, 8);
    SetCharAttribute(story, 3, Pt(30), nullptr, false);
    EXPECT_EQ(DerefStory(story)->insertionChar.size, Pt(30));
    EXPECT_EQ(DerefStory(story)->charRunCount, 4);
    // The font brings its writing system along.
    SetStorySelection(story, 0, 8);
    SetCharAttribute(story, 1, 0x4000 + 3 * 512, nullptr, false);
    EXPECT_EQ(GetCharAttribute(story, 19, nullptr, false), 4);
    ExpectSound(story);
}

TEST_F(AttributesTest, StyleTogglesExcludeTheirPartners) {
    Handle story = MakeStory("plain text here");
    ItemRecord* item = AllocItemRecord(kItemTextBox, true);
    item->kind = kItemTextBox;
    TextBoxRecord* box = AsTextBox(item);
    box->content = story;
    CurrentTextBox = box;
    struct Step {
        std::uint16_t toggle;
        std::uint16_t expected;
    };
    const Step steps[] = {
        {kStyleSuperscript, kStyleSuperscript},
        {kStyleSubscript, kStyleSubscript},  // superscript goes
        {kStyleBold, kStyleSubscript | kStyleBold},
        {kStyleWordUnderline, kStyleSubscript | kStyleBold | kStyleWordUnderline},
        {kStyleUnderline, kStyleSubscript | kStyleBold | kStyleUnderline},
        {kStyleAllCaps, kStyleSubscript | kStyleBold | kStyleUnderline | kStyleAllCaps},
        {kStyleSmallCaps, kStyleSubscript | kStyleBold | kStyleUnderline | kStyleSmallCaps},
        {kStyleBold, kStyleSubscript | kStyleUnderline | kStyleSmallCaps},
        {0, 0},
    };
    SetStorySelection(story, 0, 5);
    for (const Step& step : steps) {
        SetSelectionCharAttribute(2, step.toggle);
        EXPECT_EQ(GetCharAttribute(story, 2, nullptr, false), step.expected) << step.toggle;
    }
    // Text outside the selection keeps its style.
    SetStorySelection(story, 0, 5);
    SetSelectionCharAttribute(2, kStyleItalic);
    SetStorySelection(story, 6, 10);
    EXPECT_EQ(GetCharAttribute(story, 2, nullptr, false), 0);
    ExpectSound(story);
    CurrentTextBox = nullptr;
    box->content = kNoHandle;
    FreeItemRecord(box);
}

TEST_F(AttributesTest, BaselineShiftIsStoredAsAShareOfTheSize) {
    Handle story = TwoRunStory();
    SetStorySelection(story, 0, 8);
    SetBaselineShift(story, Pt(3));
    CharFormatRecord record;
    GetCharFormatRecord(slot_, GetCharRuns(story)[0].format, &record);
    EXPECT_EQ(record.attributes.baselineShift, -kFixedOne / 4) << "-(3 / 12)";
    GetCharFormatRecord(slot_, GetCharRuns(story)[1].format, &record);
    EXPECT_EQ(record.attributes.baselineShift, -10923) << "-(3 / 18), rounded";
    EXPECT_NEAR(GetSelectionBaselineShift(story), Pt(3), 2);
    SetStorySelection(story, 4, 8);
    SetBaselineShift(story, Pt(-2));
    SetStorySelection(story, 0, 8);
    EXPECT_EQ(GetSelectionBaselineShift(story), kMixedValue);
    SetStorySelection(story, 8, 8);
    SetBaselineShift(story, Pt(6));
    EXPECT_EQ(DerefStory(story)->insertionChar.baselineShift, -kFixedOne / 3);
    ExpectSound(story);
}

TEST_F(AttributesTest, BaselineShiftsDifferOnlyWhenTheirFieldTextsDiffer) {
    // The Baseline Shift field shows points with two decimals here.
    SetMeasurementSettingsReader([] {
        MeasurementSettings settings{kUnitPoints, kUnitPoints, kFixedOne, kFixedOne, kFixedOne, {}, false};
        for (std::int16_t& unit : settings.fieldUnits) unit = kUnitPoints;
        return settings;
    });
    Handle story = TwoRunStory();
    struct Case {
        double second;  // the shift of the second run; the first has 3 points
        bool mixed;
    };
    for (const Case& c : {Case{3.003, false}, Case{3.2, true}}) {
        SetStorySelection(story, 0, 4);
        SetBaselineShift(story, Pt(3));
        SetStorySelection(story, 4, 8);
        SetBaselineShift(story, Pt(c.second));
        SetStorySelection(story, 0, 8);
        EXPECT_EQ(GetSelectionBaselineShift(story) == kMixedValue, c.mixed) << c.second;
    }
    SetMeasurementSettingsReader(nullptr);
}

TEST_F(AttributesTest, ParagraphAttributesOverSelectedParagraphs) {
    Handle story = MakeStory("one\rtwo\rthree");
    SetStorySelection(story, 5, 9);  // "wo\rt"
    SetParaAttribute(story, 18, 2, nullptr);
    SetParaAttribute(story, 26, Pt(9), nullptr);
    SetStorySelection(story, 0, 13);
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), kMixedByte);
    EXPECT_EQ(GetParaAttribute(story, 26, nullptr), kMixedValue);
    // Mixed indents leave their extremes for the range checks.
    EXPECT_EQ(GetParaIndentExtremes().smallestLeft, 0);
    EXPECT_EQ(GetParaIndentExtremes().largestLeft, Pt(9));
    SetStorySelection(story, 0, 3);
    GetParaAttribute(story, 0, nullptr);
    EXPECT_EQ(GetParaIndentExtremes().largestLeft, 0) << "one paragraph: its own";
    SetStorySelection(story, 0, 13);
    EXPECT_EQ(GetParaAttribute(story, 34, nullptr), 1);
    SetStorySelection(story, 4, 13);
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 2);
    // Flags: attribute n is bit n - 1.
    SetStorySelection(story, 0, 0);
    SetParaAttribute(story, 1, 1, nullptr);
    SetStorySelection(story, 0, 13);
    EXPECT_EQ(GetParaAttribute(story, 1, nullptr), -1);
    ParaAttributeSet whole;
    GetParaAttribute(story, 0, &whole);
    EXPECT_EQ(whole.flags & kParaKeepWithNext, 0) << "differing flag bits are masked";
    // Tab lists are shared between equal lists and counted by formats.
    const TabStop stops[2] = {{0, 0, 0, Pt(36)}, {2, 0, 0, Pt(144)}};
    Handle tabs = kNoHandle;
    CopyBytesToNewHandle(stops, &tabs, sizeof stops);
    SetStorySelection(story, 0, 4);
    SetParaAttribute(story, 54, static_cast<std::int32_t>(tabs), nullptr);
    SetStorySelection(story, 9, 13);
    SetParaAttribute(story, 54, static_cast<std::int32_t>(tabs), nullptr);
    FreeHandle(tabs);
    SetStorySelection(story, 0, 13);
    EXPECT_EQ(GetParaAttribute(story, 54, nullptr), -2) << "lists differ: -2 minus the first's index 0";
    const TabListEntry* entry = GetTabListEntry(slot_, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->stopCount, 2);
    EXPECT_EQ(entry->useCount, 2) << "two pooled paragraph formats";
    ExpectSound(story);
}

TEST_F(AttributesTest, NewStoriesTakeTheFirstStyleSheetsOfTheirDocument) {
    // A first paragraph style sheet with its own character attributes (-2).
    std::uint8_t style[244] = {};
    std::memcpy(style, "Body", 5);
    const std::int16_t own = -2;
    std::memcpy(style + 84, &own, 2);
    ParaAttributeSet para = {};
    para.alignment = 3;
    para.leftIndent = Pt(18);
    para.tabList = 5;  // a style sheet's own list never reaches the text as an index
    std::memcpy(style + 96, &para, sizeof para);
    CharAttributeSet chars = {};
    chars.font = 2;
    chars.size = Pt(10);
    chars.color = 4;
    std::memcpy(style + 188, &chars, sizeof chars);
    DocumentRecord* document = GetDocumentRecord(slot_);
    const Handle saved = document->paragraphStyles;
    document->paragraphStyles = kNoHandle;
    CopyBytesToNewHandle(style, &document->paragraphStyles, sizeof style);
    Handle story = MakeStory("x");
    const StoryRecord* s = DerefStory(story);
    EXPECT_EQ(s->insertionPara.alignment, 3);
    EXPECT_EQ(s->insertionPara.leftIndent, Pt(18));
    EXPECT_EQ(s->insertionPara.tabList, -1);
    EXPECT_EQ(s->insertionChar.size, Pt(10));
    EXPECT_EQ(s->insertionCharStyle, kNoStyleSheet);
    SetStorySelection(story, 0, 1);
    EXPECT_EQ(GetCharAttribute(story, 5, nullptr, false), 4);
    DisposeHandleAndClear(&document->paragraphStyles);
    document->paragraphStyles = saved;
    // The reader's insertion references resolve through the pools.
    Handle other = MakeStory("y");
    SetInsertionFormatsFromPool(other, GetCharRuns(story)[0].format, GetParaRuns(story)[0].format);
    EXPECT_EQ(DerefStory(other)->insertionChar.color, 4);
    EXPECT_EQ(DerefStory(other)->insertionPara.alignment, 3);
}

TEST_F(AttributesTest, ThirtyTwoFreeSlotsCompactThePoolAndRemapEveryRun) {
    Handle first = MakeStory(std::string(60, 'x'));
    Handle second = MakeStory(std::string(60, 'y'));
    // Sixty sizes, one character each, in both stories.
    for (Handle story : {first, second}) {
        for (std::int32_t i = 0; i < 60; i++) {
            SetStorySelection(story, i, i + 1);
            SetCharAttribute(story, 3, Pt(6 + i), nullptr, false);
        }
    }
    const std::int32_t before = CountCharFormats(slot_);
    ASSERT_EQ(before, 60);
    // The second story drops its sizes: their slots stay used by the first.
    SetStorySelection(second, 0, 60);
    SetCharAttribute(second, 3, Pt(6), nullptr, false);
    EXPECT_EQ(CountCharFormats(slot_), before);
    // Now the first loses 40 of them: 32 free slots compact the pool.
    SetStorySelection(first, 0, 40);
    SetCharAttribute(first, 3, Pt(100), nullptr, false);
    EXPECT_LT(CountCharFormats(slot_), before);
    EXPECT_EQ(GetDocumentRecord(slot_)->charFormatFreeCount, 0);
    for (std::int32_t i = 0; i < 60; i++) {
        SetStorySelection(first, i, i + 1);
        EXPECT_EQ(GetCharAttribute(first, 3, nullptr, false), i < 40 ? Pt(100) : Pt(6 + i)) << i;
    }
    SetStorySelection(second, 0, 60);
    EXPECT_EQ(GetCharAttribute(second, 3, nullptr, false), Pt(6));
    ExpectSound(first);
    ExpectSound(second);
}

TEST_F(AttributesTest, AttributeSetsRoundTripInBothByteOrders) {
    CharFormatRecord c = {};
    c.useCount = 0x01020304;
    c.styleSheet = 0x0506;
    c.attributes = {0x0102, 0x0304, 0x05060708, 0x090A0B0C, 0x0D0E, 0x0F10, 0x11121314, 0x15161718, 0x191A1B1C,
                    0x1D1E1F20, 0x21222324, 0x25262728, 0x292A, 0x2B, 0x2C, 0x2D2E, 0x2F30, 0x31323334, 0x3536, 0x3738};
    CharFormatRecord other = c;
    SwapCharFormatRecord(&other, kToFileForm);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&other);
    // The other byte order: most significant byte first, single bytes alone.
    const std::uint8_t expected[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
                                     0x07, 0x08};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    EXPECT_EQ(bytes[8 + 42], 0x2B);
    EXPECT_EQ(bytes[8 + 43], 0x2C);
    EXPECT_EQ(bytes[8 + 32], 0x21);
    SwapCharFormatRecord(&other, kFromFileForm);
    EXPECT_EQ(std::memcmp(&other, &c, sizeof c), 0);

    ParaFormatRecord p = {};
    p.useCount = 7;
    p.attributes.flags = 0x0102;
    p.attributes.alignment = 3;
    p.attributes.hjIndex = 0x0304;
    p.attributes.leftIndent = 0x05060708;
    p.attributes.ruleBelow.color = 0x090A;
    p.attributes.ruleBelow.offset = 0x0B0C0D0E;
    p.attributes.tabList = 0x0F10;
    ParaFormatRecord q = p;
    SwapParaFormatRecord(&q, kToFileForm);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(&q);
    EXPECT_EQ(pb[8], 0x01);
    EXPECT_EQ(pb[8 + 3], 3);
    EXPECT_EQ(pb[8 + 8], 0x03);
    EXPECT_EQ(pb[8 + 12], 0x05);
    EXPECT_EQ(pb[8 + 70], 0x09);
    EXPECT_EQ(pb[8 + 84], 0x0B);
    EXPECT_EQ(pb[8 + 88], 0x0F);
    SwapParaFormatRecord(&q, kFromFileForm);
    EXPECT_EQ(std::memcmp(&q, &p, sizeof p), 0);
}

}  // namespace
