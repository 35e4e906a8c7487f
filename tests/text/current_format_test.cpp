// Run-by-run walks: current formats, chunks, stored paragraph formats and
// character conversion across pages.
#include "model/document.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

class CurrentFormatTest : public TextTest {};

TEST_F(CurrentFormatTest, ChunksStopAtEveryRunBoundary) {
    Handle story = MakeStory("one\rtwo three");
    SetStorySelection(story, 6, 9);
    SetCharAttribute(story, 3, Pt(20), nullptr, false);
    struct Chunk {
        const char* text;
        bool newChar, newPara;
    };
    const Chunk expected[] = {{"one\r", true, true}, {"tw", false, true}, {"o t", true, false}, {"hree", true, false}};
    std::int32_t offset = 0;
    char buffer[32];
    for (const Chunk& chunk : expected) {
        bool newChar = false, newPara = false;
        const std::int32_t n = ReadNextRunChunk(story, &offset, 100, buffer, sizeof buffer, &newChar, &newPara);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(n)), chunk.text);
        EXPECT_EQ(newChar, chunk.newChar) << chunk.text;
        EXPECT_EQ(newPara, chunk.newPara) << chunk.text;
    }
    EXPECT_EQ(ReadNextRunChunk(story, &offset, 100, buffer, sizeof buffer, nullptr, nullptr), 0);
    // The styled character brings its run's format and the run's end.
    EXPECT_EQ(GetStyledCharAt(story, 7), ' ');
    EXPECT_EQ(CurrentTextFormats.character.attributes.size, Pt(20));
    EXPECT_EQ(CurrentTextFormats.charRunEnd, 9);
    EXPECT_EQ(GetStyledCharAt(story, 10), 'r');
    EXPECT_EQ(CurrentTextFormats.character.attributes.size, Pt(12));
    ASSERT_EQ(InsertStoryBytes(story, 0, "x", 1), 0);
    EXPECT_EQ(CurrentTextFormats.charRunIndex, -1) << "an edit forgets what was loaded";
}

// A run's end is the sum of the runs up to it, however the runs are asked
// for: in order, backwards, at random, across stories and across edits.
TEST_F(CurrentFormatTest, RunEndsHoldInAnyOrderOfLoading) {
    std::string text;
    for (int i = 0; i < 60; i++) text += std::string(1 + (i * 7) % 23, static_cast<char>('a' + i % 26)) + "\r";
    Handle story = MakeStory(text);
    Handle other = MakeStory("x\ryy\rzzz");
    for (std::int32_t at = 3; at + 5 < static_cast<std::int32_t>(text.size()); at += 11) {
        SetStorySelection(story, at, at + 5);
        SetCharAttribute(story, 3, Pt(10 + at % 7), nullptr, false);
    }
    auto sumTo = [](const TextRunEntry* runs, std::int32_t run) {
        std::int32_t end = 0;
        for (std::int32_t i = 0; i <= run; i++) end += runs[i].length;
        return end;
    };
    auto check = [&](std::int32_t run) {
        const StoryRecord* s = DerefStory(story);
        if (run < s->paraRunCount) {
            LoadParaFormatOfRun(story, run);
            ASSERT_EQ(CurrentTextFormats.paraRunEnd, sumTo(GetParaRuns(story), run)) << "paragraph run " << run;
        }
        if (run < s->charRunCount) {
            LoadCharFormatOfRun(story, run);
            ASSERT_EQ(CurrentTextFormats.charRunEnd, sumTo(GetCharRuns(story), run)) << "character run " << run;
        }
    };
    ASSERT_GT(DerefStory(story)->charRunCount, 20);
    const std::int32_t runs = DerefStory(story)->charRunCount;
    for (std::int32_t run = 0; run < runs; run++) check(run);
    for (std::int32_t run = runs - 1; run >= 0; run--) check(run);
    std::uint32_t seed = 5;
    for (int i = 0; i < 200; i++) {
        seed = seed * 1103515245u + 12345u;
        const std::int32_t run = static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(runs));
        if (i % 17 == 0) {
            LoadParaFormatOfRun(other, 2);
            EXPECT_EQ(CurrentTextFormats.paraRunEnd, 8);
        }
        if (i % 29 == 0) ASSERT_EQ(InsertStoryBytes(story, run * 3, "edit", 4), 0);
        if (i % 41 == 0) ASSERT_EQ(DeleteStoryRange(story, run, run + 9), 0);
        check(run);
    }
    // A format stored into a late paragraph lands in that paragraph.
    const std::int32_t last = DerefStory(story)->paraRunCount - 2;
    LoadParaFormatOfRun(story, last);
    const std::int32_t end = CurrentTextFormats.paraRunEnd;
    CurrentTextFormats.paragraph.attributes.alignment = 2;
    ASSERT_EQ(StoreCurrentParaFormat(story, last), 0);
    SetStorySelection(story, end - 1, end - 1);
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 2);
    SetStorySelection(story, end + 1, end + 1);
    EXPECT_NE(GetParaAttribute(story, 18, nullptr), 2) << "the next paragraph keeps its own";
}

// A vertical scale makes the characters taller at the widths they had: the
// screen's font and the composer's metrics both follow it.
TEST_F(CurrentFormatTest, AVerticalScaleMakesCharactersTallerAtTheirWidths) {
    Handle story = MakeStory("tall tall");
    SetStorySelection(story, 5, 9);
    SetCharAttribute(story, 13, Pt(2), nullptr, false);  // vertical scale 200 %
    GetStyledCharAt(story, 1);
    PrepareFormatFont();
    const FormatFont plain = CurrentFont;
    const Fixed plainWidth = GetCharWidth('t');
    GetStyledCharAt(story, 6);
    PrepareFormatFont();
    EXPECT_EQ(CurrentFont.size, 2 * plain.size);
    EXPECT_NEAR(CurrentFont.ascent, 2 * plain.ascent, 2);
    EXPECT_NEAR(GetCharWidth('t'), plainWidth, 2) << "as wide as before";
}

// Automatic leading is a fraction of the size when the document's
// preferences say it is a percentage, else points added to the size.
TEST_F(CurrentFormatTest, AutomaticLeadingFollowsTheDocumentsMode) {
    DocumentRecord* saved = CurrentDocument;
    CurrentDocument = GetDocumentRecord(slot_);
    DocumentSettings& settings = CurrentDocument->settings;
    const std::uint16_t flags = settings.preferenceFlags;
    const Fixed value = settings.autoLeading;
    CurrentTextFormats.paragraph.attributes.leading = 0;
    struct Case {
        bool percent;
        Fixed value;
        Fixed leading;  // for 10 pt type
    };
    const Case cases[] = {{true, 0x3333, Pt(12)}, {false, Pt(2), Pt(12)}, {false, -Pt(3), Pt(7)}, {true, 0, Pt(10)}};
    for (const Case& c : cases) {
        settings.preferenceFlags = static_cast<std::uint16_t>(c.percent ? flags | kAutoLeadingPercent : flags & ~kAutoLeadingPercent);
        settings.autoLeading = c.value;
        EXPECT_NEAR(LeadingForSize(Pt(10)), c.leading, 2) << c.percent << " " << c.value;
    }
    settings.preferenceFlags = flags;
    settings.autoLeading = value;
    CurrentDocument = saved;
}

TEST_F(CurrentFormatTest, AStoredParagraphFormatSharesItsTabs) {
    Handle story = MakeStory("a\rb\rc");
    LoadParaFormatOfRun(story, 1);
    EXPECT_EQ(CurrentTextFormats.paraRunIndex, 1);
    EXPECT_EQ(CurrentTextFormats.paraRunEnd, 4);
    CurrentTextFormats.paragraph.attributes.alignment = 3;
    CurrentTextFormats.tabStopCount = 1;
    CurrentTextFormats.tabStops[0] = {1, 0, 0, Pt(50)};
    ASSERT_EQ(StoreCurrentParaFormat(story, 1), 0);
    SetStorySelection(story, 2, 2);
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 3);
    const std::int16_t list = static_cast<std::int16_t>(GetParaAttribute(story, 54, nullptr));
    ASSERT_GE(list, 0);
    EXPECT_EQ(GetTabListEntry(slot_, list)->useCount, 1);
    SetStorySelection(story, 0, 0);
    EXPECT_EQ(GetParaAttribute(story, 54, nullptr), -1);
    LoadParaFormatOfRun(story, 1);
    EXPECT_EQ(CurrentTextFormats.tabStopCount, 1);
    EXPECT_EQ(CurrentTextFormats.tabStops[0].position, Pt(50));
    ExpectSound(story);
}

TEST_F(CurrentFormatTest, StoringAParagraphFormatKeepsATabListLongerThanTheCurrentFormatHolds) {
    // Paragraphs take any number of tab stops; the current format holds the first 64.
    Handle story = MakeStory("a\rb");
    std::vector<TabStop> stops;
    for (int i = 0; i < 70; i++) stops.push_back({0, 0, 0, Pt(10 + 10 * i)});
    Handle list = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(stops.data(), &list, static_cast<std::int32_t>(stops.size() * sizeof(TabStop))), 0);
    SetStorySelection(story, 0, 0);
    SetParaAttribute(story, 54, static_cast<std::int32_t>(list), nullptr);
    FreeHandle(list);
    LoadParaFormatOfRun(story, 0);
    CurrentTextFormats.paragraph.attributes.alignment = 2;
    ASSERT_EQ(StoreCurrentParaFormat(story, 1), 0);
    SetStorySelection(story, 3, 3);
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 2);
    const TabListEntry* entry = GetTabListEntry(slot_, static_cast<std::int16_t>(GetParaAttribute(story, 54, nullptr)));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->stopCount, 70) << "no stop is lost";
    EXPECT_EQ(DerefHandleAs<TabStop>(entry->stops)[69].position, Pt(700));
    ExpectSound(story);
}

TEST_F(CurrentFormatTest, ConversionMapsTextAcrossPages) {
    std::string text(1000, 'a');
    for (std::size_t i = 0; i < text.size(); i++) text[i] = static_cast<char>('a' + i % 3);
    Handle story = MakeStory(text);
    ASSERT_GT(DerefStory(story)->pageCount, 3);
    Handle table = AllocateHandle(256);
    auto* map = DerefHandleAs<std::uint8_t>(table);
    for (int i = 0; i < 256; i++) map[i] = static_cast<std::uint8_t>(i);
    map['a'] = 'A';
    ASSERT_EQ(ConvertTextRange(story, 200, 600, &table), 0);
    FreeHandle(table);
    for (std::size_t i = 200; i < 800; i++)
        if (text[i] == 'a') text[i] = 'A';
    EXPECT_EQ(Text(story), text);
    PurgeTextPageCache(0x7FFFFFFF);
    ResetTextPageCache(true);
    EXPECT_EQ(Text(story), text) << "converted pages were written out";
}

}  // namespace
