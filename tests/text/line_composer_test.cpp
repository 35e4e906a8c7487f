// The per-line composer: breaks, H&J spacing, hyphenation limits, tabs,
// drop caps, leading, the baseline grid, column ends, determinism, and the
// widths of installed fonts against FreeType's own advances.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_record.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_regions.h"
#include "model/runaround.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "platform/transform.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/font/font.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tests/text_dumps.h"
#include "tests/typography/hyphenation_document.h"
#include "text/anchored_items.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/current_format.h"
#include "text/drop_cap_bearing.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/style_records.h"
#include "text/text_chain.h"
#include "text_fixture.h"
#include "typography/hyphenation_word.h"

namespace {

// Every character 500/1000 em, spaces, hyphens and "i" 250, "W" 1000 (and
// "w" in font 2); ascent 800, descent 200; the pair "AV" kerns by -100.
class TestFont final : public FontMetricsSource {
public:
    bool Load(std::int16_t font, std::uint16_t, FaceMetrics* out) override {
        out->unitsPerEm = 1000;
        out->ascent = 800;
        out->descent = 200;
        for (int c = 0; c < 256; c++) out->advances[c] = 500;
        out->advances[' '] = out->advances['-'] = out->advances['i'] = 250;
        out->advances['W'] = 1000;
        if (font == 2) out->advances['w'] = 1000;
        out->kerning = {{'A', 'V', -100}};
        return true;
    }
};
TestFont gTestFont;

// Allows a hyphen before every letter at least two letters from either end of the word.
void StubHyphenator(Handle story, std::int32_t first, std::int32_t last, std::uint32_t* mask, std::uint32_t* special) {
    *mask = *special = 0;
    std::int32_t end = first;
    char c = 0;
    while (ReadStoryText(story, end, 1, &c) == 1 && c >= 'a' && c <= 'z') end++;
    for (std::int32_t p = first + 2; p <= end - 2; p++) {
        const std::int32_t k = last + 1 - p;
        if (k >= 0 && k < 32) *mask |= 1u << k;
    }
}

HJRecord MakeHJ(double spaceMin, double spaceOpt, double spaceMax, double charMax, int inRow = 0, bool hyphenate = false) {
    HJRecord hj{};
    hj.smallestWord = 4;
    hj.minBefore = 2;
    hj.minAfter = 2;
    hj.hyphensInRow = static_cast<std::uint8_t>(inRow);
    hj.autoHyphenate = hyphenate ? 1 : 0;
    hj.spaceMinimum = Pt(spaceMin - 1.0);
    hj.spaceOptimum = Pt(spaceOpt - 1.0);
    hj.spaceMaximum = Pt(spaceMax - 1.0);
    hj.charMaximum = Pt(charMax);
    return hj;
}

class LineComposerTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        SetFontMetricsSource(&gTestFont);
        SetComposerHyphenator(&StubHyphenator);
        box_ = AddTextBox(slot_);
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;
        SetHJ(MakeHJ(1.0, 1.0, 1.0, 0.0));
        DocumentSettings& settings = CurrentDocument->settings;
        settings.autoLeading = 0x3333;
        settings.viewScale = kFixedOne;
        settings.greekBelow = Pt(7);
        settings.defaultTabInterval = Pt(36);
    }
    void TearDown() override {
        SetFontMetricsSource(nullptr);
        SetComposerHyphenator(nullptr);
        DisposeComposerBuffer();
        ResetCurrentFormats();
        TextTest::TearDown();
    }

    // The story of the box; 10 pt text in the test font.
    Handle SetText(const std::string& text) {
        if (box_->content) DisposeStory(box_->content);
        Handle story = MakeStory(text);
        Forget(story);
        box_->content = story;
        Char(0, static_cast<std::int32_t>(text.size()), [](CharAttributeSet& a) {
            a.font = 1;
            a.size = Pt(10);
            a.scale = kFixedOne;
            a.track = 0;
            a.kern = 0;
        });
        return story;
    }
    template <typename Edit>
    void Char(std::int32_t start, std::int32_t end, Edit edit) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindCharRunAt(box_->content, start, &index, &runStart, true);
        CharFormatRecord record{};
        ASSERT_TRUE(GetCharFormatRecord(slot_, format, &record));
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddCharFormatIn(slot_, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetCharRunFormat(box_->content, start, end, made), 0);
        ReleaseCharFormatIn(slot_, made, false);
        ResetCurrentFormats();
    }
    template <typename Edit>
    void Para(Edit edit) {
        std::int32_t index = 0, runStart = 0;
        const std::int32_t format = FindParaRunAt(box_->content, 0, &index, &runStart);
        ParaFormatRecord record{};
        ASSERT_TRUE(GetParaFormatRecord(slot_, format, &record));
        record.attributes.hjIndex = 0;
        edit(record.attributes);
        bool added = false;
        const std::int32_t made = FindOrAddParaFormatIn(slot_, record, &added);
        ASSERT_GE(made, 0);
        ASSERT_EQ(SetParaRunFormat(box_->content, 0, DerefStory(box_->content)->length, made), 0);
        ReleaseParaFormatIn(slot_, made, false);
        ResetCurrentFormats();
    }
    void SetHJ(const HJRecord& hj) {
        DocumentRecord* document = GetDocumentRecord(slot_);
        if (document->hjList == kNoHandle) document->hjList = AllocateHandle(sizeof hj);
        ASSERT_TRUE(ResizeHandle(document->hjList, sizeof hj));
        std::memcpy(DerefHandle(document->hjList), &hj, sizeof hj);
        hyphensInRow_ = hj.hyphensInRow;
        ResetCurrentFormats();
    }

    CompositionState NewState(Fixed width, Fixed depth) {
        CompositionState s{};
        s.frameDepth = s.columnBottom = depth;
        s.columnRight = s.columnWidth = width;
        s.flags = kComposeFull | kComposeFirstLineOfColumn;
        s.wrapEdgeColumn = -1;
        s.story = box_->content;
        s.storyLength = DerefStory(box_->content)->length;
        s.nestingLevel = kNestingNotComputed;
        s.hyphenAllowance = static_cast<std::int16_t>(hyphensInRow_);
        s.nextGridLine = GetDocumentRecord(slot_)->settings.baselineGridStart;
        s.gridIncrement = GetDocumentRecord(slot_)->settings.baselineGridIncrement;
        return s;
    }

    // Composes the whole story in one column, stepping the state between lines
    // as the box composer does.
    std::vector<LineRecord> ComposeAll(Fixed width, Fixed depth = Pt(10000)) {
        CompositionState s = NewState(width, depth);
        std::vector<LineRecord> lines;
        std::int32_t offset = 0;
        const std::int32_t length = s.storyLength;
        while (offset < length && lines.size() < 1000) {
            LineBuffers buffers{};
            const std::int32_t next = ComposeLine(box_, offset, &s, &buffers);
            if (LineEndCode != kLineStoryEnd || next <= offset) break;
            lines.push_back(buffers.text);
            const bool hyphen = (buffers.text.flags & kLineHyphenMask) != 0;
            if (hyphen && s.hyphenAllowance > 0) s.hyphenAllowance--;
            if (!hyphen) s.hyphenAllowance = static_cast<std::int16_t>(hyphensInRow_);
            if (s.indentCountdown == kIndentHereInLine) s.indentCountdown = kIndentHereContinues;
            else if (s.indentCountdown != 0 && s.indentCountdown != kIndentHereContinues && --s.indentCountdown == 0)
                s.hangingIndent = 0;
            offset = next;
        }
        return lines;
    }
    std::vector<std::string> LineTexts(const std::vector<LineRecord>& lines) {
        const std::string text = Text(box_->content);
        std::vector<std::string> out;
        for (std::size_t i = 0; i < lines.size(); i++) {
            const std::size_t start = static_cast<std::size_t>(lines[i].start);
            const std::size_t end = i + 1 < lines.size() ? static_cast<std::size_t>(lines[i + 1].start) : text.size();
            out.push_back(text.substr(start, end - start));
        }
        return out;
    }

    TextBoxRecord* box_ = nullptr;
    int hyphensInRow_ = 0;
};

TEST_F(LineComposerTest, BreaksWhereTheTextAllowsAndNowhereElse) {
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::vector<std::string> lines;
        std::uint16_t firstFlags;  // hyphen and break bits of the first line
    };
    const Case cases[] = {
        {"after spaces", "aaa bbb ccc", 40, {"aaa bbb ", "ccc"}, 0},
        {"trailing spaces hang", "aaa    bbb", 16, {"aaa    ", "bbb"}, 0},
        {"discretionary hyphen", "aaaa\x1F" "bbbb", 30, {"aaaa\x1F", "bbbb"}, kLineHyphenB},
        {"discretionary new line", "aaaa\x1D" "bbbb", 30, {"aaaa\x1D", "bbbb"}, kLineEndsWithBreak},
        {"after a hard hyphen", "aaa-bbb", 25, {"aaa-", "bbb"}, 0},
        {"return", "aa\rbb", 100, {"aa\r", "bb"}, kLineEndsWithBreak | kLineEndsParagraph},
        {"new line", "aa\x07" "bb", 100, {"aa\x07", "bb"}, kLineEndsWithBreak},
        {"a word longer than the measure is cut", "aaaaaaaa", 22, {"aaaa", "aaaa"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        const auto lines = ComposeAll(Pt(c.width));
        EXPECT_EQ(LineTexts(lines), c.lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].flags & (kLineHyphenMask | kLineEndsWithBreak | kLineEndsParagraph), c.firstFlags);
    }
}

// The tightest tracking at the largest size moves the pen back a long way
// with every letter: a long word of it stays on its line, the pen held at
// the end of the range rather than wrapping round past the measure.
TEST_F(LineComposerTest, TheTightestTrackingKeepsALongWordOnItsLine) {
    SetText(std::string(200, 'a'));
    Char(0, 200, [](CharAttributeSet& a) {
        a.size = Pt(720);
        a.track = -Pt(500);
    });
    const auto lines = ComposeAll(Pt(500));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(LineTexts(lines)[0].size(), 200u);
}

TEST_F(LineComposerTest, NonBreakingSpacesAndSpecialGroupsOfferNoBreak) {
    // A non-breaking space: the only way to fit is to cut the word.
    SetText("aaa bbb");
    Char(3, 4, [](CharAttributeSet& a) { a.style |= kStyleInternal; });
    EXPECT_EQ(LineTexts(ComposeAll(Pt(25))), (std::vector<std::string>{"aaa b", "bb"}));

    // An anchor whose id bytes read as two spaces is one unit without a break.
    SetText("aaabbbb");
    const std::uint8_t id[2] = {0x20, 0x20};
    ASSERT_EQ(InsertSpecialRun(box_->content, 3, kSpecialAnchor, 2, id, nullptr), 0);
    EXPECT_EQ(LineTexts(ComposeAll(Pt(30))), (std::vector<std::string>{"aaa\x04  bbb", "b"}));
}

TEST_F(LineComposerTest, ModuleMarkersTakeNoWidthAndTheLetterTheyMarkKeepsItsOwn) {
    // "aaa bbb": six letters of 5 pt and a space of 2.5 pt.
    struct Case {
        const char* what;
        std::uint32_t word;
        std::int32_t at;
    };
    const Case cases[] = {
        {"an opening marker before a word", 0x41424340, 4},
        {"an opening marker inside a word", 0x41424340, 5},
        {"a single marker belonging to the letter after it", 0x41424360, 4},
        {"a closing marker after a word", 0x41424320, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText("aaa bbb");
        ASSERT_EQ(InsertSpecialRun(box_->content, c.at, c.word, 0, nullptr, nullptr), 0);
        const auto lines = ComposeAll(Pt(100));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].right - lines[0].left, Pt(32.5));
    }
    // No break between an opening marker and the letter it belongs to.
    SetText("aaa bbb");
    ASSERT_EQ(InsertSpecialRun(box_->content, 4, 0x41424340, 0, nullptr, nullptr), 0);
    EXPECT_EQ(LineTexts(ComposeAll(Pt(20))), (std::vector<std::string>{"aaa ", "\x04" "bbb"}));
}

TEST_F(LineComposerTest, PageNumberCharactersAreAsWideAsTheNumberTheyShow) {
    // The box's own page, and a next box that does not exist.
    const PageEntry* page = GetPageEntry(SpreadAt(box_->spread), 0);
    ASSERT_NE(page, nullptr);
    box_->geometry.box = {page->rect.top + Pt(10), page->rect.left + Pt(10), page->rect.top + Pt(100), page->rect.left + Pt(100)};
    for (std::uint32_t kind : {kSpecialPageNumber, kSpecialNextBoxPage}) {
        SCOPED_TRACE(kind);
        SetText("aa");
        ASSERT_EQ(InsertSpecialRun(box_->content, 1, kind, 0, nullptr, nullptr), 0);
        Char(1, 2, [](CharAttributeSet& a) {
            a.font = 1;
            a.size = Pt(10);
        });
        const auto lines = ComposeAll(Pt(100));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(PageNumberText, kind == kSpecialPageNumber ? "1" : kMissingBoxPageNumber);
        EXPECT_EQ(lines[0].right - lines[0].left, Pt(10 + 5)) << "one character of 5 pt";
    }
}

TEST_F(LineComposerTest, AnAnchoredItemTakesItsBoundsWithItsOutsets) {
    // The item's shape rectangle is 18 pt tall and 18 + id pt wide (its
    // stored rectangle less the 1-point margin); in the line it takes its
    // runaround outsets too: left and right in its width, the top in its
    // ascent, standing on the baseline.
    SetText("aa");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 1, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);  // stored 20 pt tall, 20 + id pt wide
    const struct {
        int top, left, bottom, right;
    } cases[] = {{0, 0, 0, 0}, {1, 2, 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        item->runaroundOutsets[0] = Pt(c.top), item->runaroundOutsets[1] = Pt(c.left);
        item->runaroundOutsets[2] = Pt(c.bottom), item->runaroundOutsets[3] = Pt(c.right);
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        DeepestAnchoredItem = 0;
        const auto lines = ComposeAll(Pt(200));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].right - lines[0].left, Pt(10 + 18 + id + c.left + c.right));
        EXPECT_EQ(lines[0].kind, Pt(18 + c.top));
        EXPECT_EQ(GetAnchoredItemMetric(item, 1, 1), Pt(18 + c.top + c.bottom));
        // Its shape rectangle's bottom stands on the baseline.
        TextColumns columns{};
        SetupTextColumns(box_, &columns);
        EXPECT_EQ(item->geometry.box.bottom - Pt(1), columns.frame.top + lines[0].baseline);
        EXPECT_EQ(item->geometry.box.left + Pt(1), columns.frame.left + lines[0].left + Pt(5 + c.left)) << "after a";
    }
}

// A box that is no text box, anchored at the baseline with an offset,
// stands that far above the baseline (the offset is kept negated) and
// makes the line's ascent as much taller.
TEST_F(LineComposerTest, AnAnchoredBoxStandsItsOffsetAboveTheBaseline) {
    SetText("aa");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 1, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);
    for (const double above : {0.0, 6.0, -4.0}) {
        SCOPED_TRACE(above);
        item->anchorOffset = -Pt(above);
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        DeepestAnchoredItem = 0;
        const auto lines = ComposeAll(Pt(200));
        ASSERT_EQ(lines.size(), 1u);
        TextColumns columns{};
        SetupTextColumns(box_, &columns);
        EXPECT_EQ(item->geometry.box.bottom - Pt(1), columns.frame.top + lines[0].baseline - Pt(above));
        if (above > 0) EXPECT_EQ(lines[0].kind, Pt(18 + above)) << "the line's ascent";
    }
}

TEST_F(LineComposerTest, JustifiedLinesStayWithinTheLimitsOrSayTheyCannot) {
    const std::string text = "aa bb cc dd ee ff gg hh uu jj kk ll mm nn oo pp qq rr ss";
    struct Case {
        const char* name;
        HJRecord hj;
        double width;
        bool loose;
    };
    const Case cases[] = {
        {"spaces within 85-150 %", MakeHJ(0.85, 1.0, 1.5, 0.0), 47, false},
        {"letters take what the spaces cannot", MakeHJ(1.0, 1.0, 1.0, 0.5), 40, false},
        {"beyond every maximum", MakeHJ(1.0, 1.0, 1.0, 0.0), 47, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHJ(c.hj);
        SetText(text);
        Para([](ParaAttributeSet& p) { p.alignment = 3; });
        const auto lines = ComposeAll(Pt(c.width));
        ASSERT_GE(lines.size(), 3u);
        for (std::size_t i = 0; i + 1 < lines.size(); i++) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(lines[i].right, Pt(c.width), 64) << "a justified line fills the measure";
            EXPECT_EQ((lines[i].flags & kLineLoose) != 0, c.loose);
            if (!c.loose) {
                EXPECT_GE(lines[i].wordSpace, c.hj.spaceMinimum);
                EXPECT_LE(lines[i].wordSpace, c.hj.spaceMaximum);
                EXPECT_LE(lines[i].letterSpace, c.hj.charMaximum);
            }
        }
        // The last line is set at the optimum, not stretched.
        EXPECT_LT(lines.back().right, Pt(c.width));
        EXPECT_EQ(lines.back().wordSpace, c.hj.spaceOptimum);
    }
}

TEST_F(LineComposerTest, ForcedLastLineFillsAndFlushZoneJustifiesANearlyFullOne) {
    SetHJ(MakeHJ(0.85, 1.0, 3.0, 0.0));
    SetText("aa bb cc dd ee ff");
    Para([](ParaAttributeSet& p) { p.alignment = 4; });
    auto lines = ComposeAll(Pt(40));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NEAR(lines.back().right, Pt(40), 64);

    // Justified: "ee ff" is 22.5 pt of 40; a 20 pt flush zone reaches it.
    HJRecord hj = MakeHJ(0.85, 1.0, 3.0, 0.0);
    for (double zone : {0.0, 20.0}) {
        SCOPED_TRACE(zone);
        hj.flushZone = Pt(zone);
        SetHJ(hj);
        SetText("aa bb cc dd ee ff");
        Para([](ParaAttributeSet& p) { p.alignment = 3; });
        lines = ComposeAll(Pt(40));
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.back().right == Pt(40), zone > 0);
    }
}

TEST_F(LineComposerTest, HyphensInARowKeepToTheLimit) {
    const std::string text = "abcdefghijkl mnopqrstuvwx abcdefghijkl mnopqrstuvwx abcdefghijkl mnopqrstuvwx";
    for (int limit : {0, 1, 2}) {
        SCOPED_TRACE(limit);
        SetHJ(MakeHJ(1.0, 1.0, 1.0, 0.0, limit, true));
        SetText(text);
        const auto lines = ComposeAll(Pt(42));
        int run = 0, longest = 0, hyphenated = 0;
        for (const LineRecord& line : lines) {
            const bool hyphen = (line.flags & kLineHyphenA) != 0;
            run = hyphen ? run + 1 : 0;
            longest = std::max(longest, run);
            hyphenated += hyphen;
            EXPECT_LE(line.right, Pt(42)) << "the hyphen fits the measure";
        }
        EXPECT_GT(hyphenated, 0);
        if (limit > 0) {
            EXPECT_LE(longest, limit);
        } else {
            EXPECT_GT(longest, 2);
        }
    }
    // The broken word continues on the next line.
    EXPECT_EQ(LineTexts(ComposeAll(Pt(42)))[0].size(), 7u) << "abcdefg + hyphen = 37.5 pt, the next letter does not fit";
}

TEST_F(LineComposerTest, TabsAlignAsDrawingWalksThemAndAreCounted) {
    struct Case {
        const char* name;
        std::vector<TabStop> stops;
        std::string text;
        double right;
        int tabs;
    };
    const Case cases[] = {
        {"default interval", {}, "a\t\tb", 72 + 5, 2},
        {"left stop", {{0, 0, 0, Pt(50)}}, "a\tbb", 60, 1},
        {"right stop", {{2, 0, 0, Pt(80)}}, "a\tbbb", 80, 1},
        {"centre stop", {{1, 0, 0, Pt(80)}}, "a\tbbbb", 90, 1},
        {"on the decimal point", {{3, 1, 0, Pt(80)}}, "a\tbb.bb", 95, 1},
        {"right stop then left stop", {{2, 0, 0, Pt(40)}, {0, 0, 0, Pt(60)}}, "a\tbb\tc", 65, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(c.text);
        std::int16_t list = -1;
        if (!c.stops.empty()) {
            list = AddSharedTabListIn(slot_, c.stops.data(), static_cast<std::int32_t>(c.stops.size()));
            ASSERT_GE(list, 0);
        }
        Para([&](ParaAttributeSet& p) { p.tabList = list; });
        if (list >= 0) ReleaseSharedTabListIn(slot_, list);
        const auto lines = ComposeAll(Pt(200));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].flags & kLineTabCountMask, c.tabs);
        EXPECT_NEAR(lines[0].right, Pt(c.right), 64);
    }
}

TEST_F(LineComposerTest, DropCapSpansItsLinesAndIndentsTheFollowingOnes) {
    SetText("Abc def ghi jkl mno pqr stu vwx yza bcd efg hij klm nop");
    Para([](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
        p.leading = Pt(12);
    });
    const auto lines = ComposeAll(Pt(60));
    ASSERT_GE(lines.size(), 5u);
    // 8 pt ascent enlarged to reach two 12 pt leadings lower: (8 + 24) / 8.
    EXPECT_EQ(lines[0].dropCapChars, 1);
    EXPECT_EQ(lines[0].dropCapScale, 4 * 256);
    EXPECT_EQ(lines[0].indent, 0);
    EXPECT_EQ(lines[0].indentCountdown, 2);
    // The drop cap "A" is 5 pt x 4 = 20 pt wide; lines 2 and 3 start after it.
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i].indent, 20 * 8);
        EXPECT_EQ(lines[i].left, Pt(20));
    }
    EXPECT_EQ(lines[1].indentCountdown, 1);
    EXPECT_EQ(lines[2].indentCountdown, 0);
    EXPECT_EQ(lines[3].indent, 0);
    EXPECT_EQ(lines[3].left, 0);
    // The baselines keep the paragraph's leading; the drop cap adds no height.
    EXPECT_EQ(lines[1].baseline - lines[0].baseline, Pt(12));
    EXPECT_EQ(lines[0].kind, Pt(8));
}

// A drop cap's first character finds its side bearing by the character
// table: digits and capitals have their own entries, accented capitals
// their base letter's, other characters none; the bearing counts for what
// the drop cap adds to the size.
TEST_F(LineComposerTest, ADropCapsSideBearingIsFoundForDigitsAndCapitalsAndScaledToTheEnlargement) {
    const struct {
        std::uint8_t character;
        std::int16_t entry;
    } cases[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'Z', 35}, {0xC9 /* E acute */, 14}, {0xD1 /* N tilde */, 23},
                 {0x8A /* S caron */, 28}, {'a', -1}, {' ', -1}, {0xC6 /* AE */, -1}, {0xE9 /* e acute */, -1}};
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    for (const auto& c : cases) EXPECT_EQ(GetSideBearingEntry(c.character), c.entry) << int{c.character};
    SetCurrentResourceFile(current);
    // 16/256 em over the 20 pt a 10 pt letter grows to 30 pt: 1.25 pt, and
    // half as much at half the width.
    EXPECT_EQ(ScaleDropCapBearing(16, Pt(30), Pt(10), kFixedOne), Pt(1.25));
    EXPECT_EQ(ScaleDropCapBearing(16, Pt(30), Pt(10), kFixedHalf), Pt(0.625));
    EXPECT_EQ(ScaleDropCapBearing(-8, Pt(30), Pt(10), 0), Pt(-0.625));
}

TEST_F(LineComposerTest, IndentHereHangsTheParagraphsFollowingLines) {
    SetText("aa\x1E" "bb cc dd ee ff gg\rhh ii");
    const auto lines = ComposeAll(Pt(30));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].indentCountdown, kIndentHereInLine);
    EXPECT_EQ(lines[0].left, 0);
    for (std::size_t i = 1; i + 1 < lines.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].left, Pt(10)) << "the pen where the indent-here character stands";
        EXPECT_EQ(lines[i].indent, 10 * 8);
        EXPECT_EQ(lines[i].indentCountdown, kIndentHereContinues);
    }
}

TEST_F(LineComposerTest, LeadingModesSetTheBaselines) {
    struct Case {
        const char* name;
        Fixed leading;
        bool incremental;
        Fixed step;
    };
    const Case cases[] = {
        {"auto: 20 % over the size", 0, false, Pt(10) + FixedMultiply(Pt(10), 0x3333)},
        {"incremental", Pt(3), true, Pt(13)},
        {"absolute", Pt(15), false, Pt(15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText("aaa bbb ccc ddd");
        Para([&](ParaAttributeSet& p) {
            p.leading = c.leading;
            if (c.incremental) p.flags |= kParaIncrementalLeading;
        });
        const auto lines = ComposeAll(Pt(20));
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0].baseline, Pt(8)) << "the first baseline of a column sits an ascent down";
        for (std::size_t i = 1; i < lines.size(); i++) EXPECT_EQ(lines[i].baseline - lines[i - 1].baseline, c.step);
    }
}

TEST_F(LineComposerTest, GridLockedLinesSitOnGridLines) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.baselineGridStart = Pt(36);
    settings.baselineGridIncrement = Pt(12);
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked);
        SetText("aaa bbb ccc ddd");
        Para([&](ParaAttributeSet& p) {
            p.leading = Pt(11);
            if (locked) p.flags |= kParaLockToGrid;
        });
        const auto lines = ComposeAll(Pt(20));
        ASSERT_GE(lines.size(), 3u);
        FixedRect frame{};
        GetBoxContentRect(box_, &frame, true);
        const Fixed frameTop = frame.top;
        for (const LineRecord& line : lines) {
            EXPECT_EQ((line.flags & kLineGridLocked) != 0, locked);
            if (locked) {
                EXPECT_EQ((frameTop + line.baseline - Pt(36)) % Pt(12), 0);
            }
        }
        if (locked) {
            EXPECT_EQ(lines[1].baseline - lines[0].baseline, Pt(12)) << "11 pt leading moves to the next grid line";
        }
    }
}

TEST_F(LineComposerTest, ALineThatDoesNotFitEndsTheColumnOrTheBox) {
    SetText("aaa bbb ccc");
    // The second line does not fit a 15 pt column but would fit an empty one.
    auto lines = ComposeAll(Pt(20), Pt(15));
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(LineEndCode, kLineColumnEnd);
    // A frame shallower than one line fits nothing.
    CompositionState s = NewState(Pt(20), Pt(6));
    LineBuffers buffers{};
    EXPECT_EQ(ComposeLine(box_, 0, &s, &buffers), 0);
    EXPECT_EQ(LineEndCode, kLineBoxEnd);
    EXPECT_NE(s.flags & kComposeEndsColumn, 0);
    EXPECT_EQ(s.flags & kComposeMadeText, 0);
}

TEST_F(LineComposerTest, RulesStandAboveTheFirstLineAndBelowTheLast) {
    SetText("aaa bbb ccc\rddd");
    Para([](ParaAttributeSet& p) {
        p.flags |= kParaRuleAbove | kParaRuleBelow | 0x0400;  // the rule below's offset is a fraction
        p.flags &= static_cast<std::uint16_t>(~0x0200);      // the one above's is in points
        p.spaceAfter = Pt(10);
        p.leftIndent = Pt(2);
        p.ruleAbove = {Pt(1), 0, 3, kFixedOne, Pt(1), 0, Pt(2)};
        p.ruleBelow = {Pt(2), 0, 4, kFixedOne, 0, Pt(1), kFixedHalf};
    });
    CompositionState s = NewState(Pt(40), Pt(1000));
    std::vector<LineBuffers> made;
    for (std::int32_t offset = 0; offset < 11;) {
        LineBuffers buffers{};
        offset = ComposeLine(box_, offset, &s, &buffers);
        buffers.end.kind = s.flags;  // the flags of this line, kept beside its buffers
        made.push_back(buffers);
    }
    ASSERT_EQ(made.size(), 2u);
    const LineRecord& first = made[0].text;
    const LineRecord& last = made[1].text;
    EXPECT_EQ(made[0].end.kind & (kComposeMadeRuleAbove | kComposeMadeRuleBelow), kComposeMadeRuleAbove);
    EXPECT_EQ(made[1].end.kind & (kComposeMadeRuleAbove | kComposeMadeRuleBelow), kComposeMadeRuleBelow);
    const LineRecord& above = made[0].ruleAbove;
    EXPECT_EQ(above.kind, kLineRule);
    EXPECT_EQ(above.start, 0);
    EXPECT_EQ(above.flags, kRuleAbsoluteOffset);
    EXPECT_EQ(above.left, Pt(3));                   // indent + from left
    EXPECT_EQ(above.baseline, first.top - Pt(2.5));  // offset + half the thickness above the line
    EXPECT_EQ(above.bottom - above.top, Pt(1) + 0x17FFF);
    EXPECT_EQ(above.dropCapScale, 3);
    const LineRecord& below = made[1].ruleBelow;
    EXPECT_EQ(below.flags, kRuleBelow);
    EXPECT_EQ(below.start, 12);                     // after the paragraph's return
    EXPECT_EQ(below.right, Pt(39));
    EXPECT_EQ(below.baseline, last.bottom + Pt(5 + 1));  // half the space after, then half the thickness

    // Deferred to the next paragraph, the relative rule stands halfway between the two.
    LineBuffers next = made[1];
    next.deferred = below;
    s.flags |= kComposeDeferredRule;
    s.nextReference += Pt(10);  // the space after
    const Fixed previousDepth = s.previousDepth;
    ASSERT_GT(ComposeLine(box_, 12, &s, &next), 12);
    EXPECT_EQ(next.deferred.baseline, previousDepth + (next.text.top - previousDepth) / 2);
    EXPECT_EQ(next.deferred.bottom - next.deferred.top, Pt(2) + 0x17FFF);
}

TEST_F(LineComposerTest, RunaroundNarrowsLinesOrMovesThemBelowTheObstacle) {
    SetText("aaa bbb ccc ddd eee fff ggg hhh iii jjj kkk lll mmm nnn ooo ppp qqq rrr sss ttt");
    for (bool across : {false, true}) {
        SCOPED_TRACE(across ? "an obstacle across the column" : "an obstacle on the right half");
        Handle path = NewRectPath({Pt(20), across ? 0 : Pt(50), Pt(40), Pt(100)});
        ASSERT_NE(path, kNoHandle);
        CompositionState s = NewState(Pt(100), Pt(200));
        s.runaround = {kShapeRegionPath, 0, path};
        s.runaroundBounds = {static_cast<std::int16_t>(across ? 0 : 50), 20, 100, 40};
        std::vector<LineRecord> lines;
        int skips = 0;
        for (std::int32_t offset = 0; offset < s.storyLength && lines.size() < 100;) {
            LineBuffers buffers{};
            const std::int32_t next = ComposeLine(box_, offset, &s, &buffers);
            if (LineEndCode == kLineSkip) {
                skips++;
                EXPECT_EQ(buffers.end.kind, kLineSkip);
                EXPECT_EQ(buffers.end.start, offset);
                continue;
            }
            ASSERT_EQ(LineEndCode, kLineStoryEnd);
            lines.push_back(buffers.text);
            offset = next;
        }
        int beside = 0;
        for (const LineRecord& line : lines) {
            if (line.bottom <= Pt(20) || line.top >= Pt(40)) continue;
            beside++;
            EXPECT_FALSE(across) << "a line at " << FixedToDouble(line.top) << " overlaps the obstacle";
            EXPECT_LE(line.right, Pt(50));
        }
        EXPECT_EQ(skips, across ? 1 : 0);
        EXPECT_EQ(beside, across ? 0 : 3);
        DisposeWrapEdges();
        DisposeHandleAndClear(&path);
    }
}

TEST_F(LineComposerTest, ComposingAgainGivesEqualRecordsAndZoomChangesOnlyGreeking) {
    HJRecord hj = MakeHJ(0.85, 1.0, 1.5, 0.1, 2, true);
    SetHJ(hj);
    SetText("Wavy AVATAR abcdefghijkl\tmnopqrstuvwx abcdefghijkl mnopqrstuvwx\raa bb cc dd ee");
    Para([](ParaAttributeSet& p) {
        p.alignment = 3;
        p.dropCapLines = 2;
        p.dropCapChars = 1;
    });
    const auto first = ComposeAll(Pt(47));
    const auto second = ComposeAll(Pt(47));
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(std::memcmp(&first[i], &second[i], kLineRecordCompareBytes), 0) << "line " << i;

    GetDocumentRecord(slot_)->settings.viewScale = Pt(0.1);  // 10 pt shows as 1 pixel
    const auto zoomed = ComposeAll(Pt(47));
    ASSERT_EQ(first.size(), zoomed.size());
    for (std::size_t i = 0; i < first.size(); i++) {
        LineRecord a = first[i], b = zoomed[i];
        EXPECT_EQ(b.flags & kLineGreeked, kLineGreeked);
        b.flags &= static_cast<std::uint16_t>(~kLineGreeked);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "line " << i;
    }
}

TEST_F(LineComposerTest, TrackingAndKerningAreInTwoHundredthsOfAnEm) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.preferenceFlags |= 0x0200;
    settings.autoKernAbove = Pt(4);
    SetText("AVAV");
    Char(0, 4, [](CharAttributeSet& a) { a.track = Pt(10); });
    // 4 x 5 pt, three "AV"/"VA" pairs of which two kern by 1 pt, 4 x 0.5 pt tracking.
    auto lines = ComposeAll(Pt(100));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].right - lines[0].left, Pt(20 - 2 + 2));
    // Manual kerning comes after the character; pairs kern within one format.
    SetText("AVAV");
    Char(0, 1, [](CharAttributeSet& a) { a.kern = Pt(-20); });
    lines = ComposeAll(Pt(100));
    EXPECT_EQ(lines[0].right - lines[0].left, Pt(20 - 1 - 1));
    // A pair met again after others kerns as itself each time: "AV" twice
    // around "VK" and "KA", which do not kern.
    SetText("AVKAV");
    lines = ComposeAll(Pt(100));
    EXPECT_EQ(lines[0].right - lines[0].left, Pt(25 - 1 - 1));
    // In a larger size it kerns by as much more.
    SetText("AVAV");
    Char(2, 4, [](CharAttributeSet& a) { a.size = Pt(20); });
    lines = ComposeAll(Pt(100));
    EXPECT_EQ(lines[0].right - lines[0].left, Pt(10 - 1 + 20 - 2));
}

TEST_F(LineComposerTest, CapsSetLowerCaseAsCapitals) {
    GetDocumentRecord(slot_)->settings.smallCaps[1] = Pt(0.75);
    struct Case {
        std::uint16_t style;
        double width;
    };
    // "wiW": w and i are 5 and 2.5 pt, capitals W and I 10 and 5 pt.
    for (const Case& c : {Case{0, 17.5}, Case{kStyleAllCaps, 25}, Case{kStyleSmallCaps, 7.5 + 3.75 + 10}}) {
        SCOPED_TRACE(c.style);
        SetText("wiW");
        Char(0, 3, [&](CharAttributeSet& a) { a.style = c.style; });
        const auto lines = ComposeAll(Pt(100));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].right - lines[0].left, Pt(c.width));
    }
}

TEST_F(LineComposerTest, EachFormatOfALineMeasuresItsCharactersInItsOwnFont) {
    // The same letters, spaces and hyphens on both sides of a change of
    // format: w is half an em (an em in font 2), a space and a hyphen a
    // quarter, all caps set w and i as W (an em) and I (half an em), and a
    // track of 20 adds a tenth of a point per point of size to each.
    struct Second {
        double size = 10;
        std::uint16_t style = 0;
        std::int16_t font = 1;
        double scale = 1, track = 0;
    };
    struct Case {
        const char* text;
        std::int32_t change;  // where the second format starts
        double firstSize;
        Second second;
        double measure, width;
    };
    const Case cases[] = {
        {"ww ww", 3, 10, {.size = 20}, 100, 5 + 5 + 2.5 + 10 + 10},
        {"ww ww", 3, 20, {.size = 10}, 100, 10 + 10 + 5 + 5 + 5},
        {"wiwi", 2, 10, {.style = kStyleAllCaps}, 100, 5 + 2.5 + 10 + 5},
        {"ww ww", 3, 10, {.font = 2}, 100, 5 + 5 + 2.5 + 10 + 10},
        {"ww ww", 3, 10, {.scale = 0.5}, 100, 5 + 5 + 2.5 + 2.5 + 2.5},
        // Broken at the discretionary hyphen, drawn in the format it stands in.
        {"w ww\x1Fww", 2, 10, {.size = 20}, 35, 5 + 2.5 + 10 + 10 + 5},
        {"w ww\x1Fww", 2, 20, {.size = 10}, 30, 10 + 5 + 5 + 5 + 2.5},
        {"w ww\x1Fww", 2, 10, {.track = 20}, 30, 5 + 2.5 + 6 + 6 + 3.5},
    };
    for (const Case& c : cases) {
        const Second& b = c.second;
        SCOPED_TRACE(::testing::Message() << c.text << " " << c.firstSize << "/" << b.size << " style " << b.style
                                          << " font " << b.font << " scale " << b.scale << " track " << b.track);
        const std::int32_t length = static_cast<std::int32_t>(std::strlen(c.text));
        SetText(c.text);
        Char(0, c.change, [&](CharAttributeSet& a) { a.size = Pt(c.firstSize); });
        Char(c.change, length, [&](CharAttributeSet& a) {
            a.size = Pt(b.size);
            a.style = b.style;
            a.font = b.font;
            a.scale = Pt(b.scale);
            a.track = Pt(b.track);
        });
        const auto lines = ComposeAll(Pt(c.measure));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].right - lines[0].left, Pt(c.width));
    }
}

TEST_F(LineComposerTest, ScriptsRiseAndSinkByTheDocumentsFraction) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    const Fixed third = 0x547B;
    settings.superscript[0] = settings.subscript[0] = third;
    settings.superscript[1] = settings.superscript[2] = settings.subscript[1] = settings.subscript[2] = kFixedOne;
    const Fixed shift = FixedMultiply(third, Pt(10));
    struct Case {
        std::uint16_t style;
        Fixed ascent, descent;
    };
    for (const Case& c : {Case{kStyleSuperscript, Pt(8) + shift, Pt(2)}, Case{kStyleSubscript, Pt(8), Pt(2) + shift}}) {
        SCOPED_TRACE(c.style);
        SetText("ab");
        Char(1, 2, [&](CharAttributeSet& a) { a.style = c.style; });
        const auto lines = ComposeAll(Pt(100));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, c.ascent);
        EXPECT_EQ(lines[0].descent, c.descent);
    }
}

TEST_F(LineComposerTest, TheEmptyLineAfterAFinalReturnTakesTheFormatThere) {
    for (const std::string text : {"", "aa\r"}) {
        SCOPED_TRACE(text.size());
        SetText(text);
        if (text.empty()) DerefStory(box_->content)->insertionChar.size = Pt(20);
        CompositionState s = NewState(Pt(100), Pt(100));
        const std::int32_t at = static_cast<std::int32_t>(text.size());
        if (at > 0) {
            LineBuffers first{};
            ASSERT_EQ(ComposeLine(box_, 0, &s, &first), at);
        }
        LineBuffers buffers{};
        EXPECT_EQ(ComposeLine(box_, at, &s, &buffers), at);
        EXPECT_EQ(LineEndCode, kLineStoryEnd);
        EXPECT_NE(s.flags & kComposeMadeText, 0);
        EXPECT_EQ(buffers.text.start, at);
        EXPECT_EQ(buffers.text.right, buffers.text.left);
        EXPECT_EQ(buffers.text.kind, text.empty() ? Pt(16) : Pt(8)) << "the ascent of the format at the end";
    }
}

TEST_F(LineComposerTest, ABufferThatCannotGrowStopsWithAMemoryError) {
    SetText(std::string(600, 'a'));
    DisposeComposerBuffer();
    CompositionState s = NewState(Pt(30000), Pt(1000));
    LineBuffers buffers{};
    FailAllocationsAfter(0);
    EXPECT_EQ(ComposeLine(box_, 0, &s, &buffers), kMemoryFull);
    StopFailingAllocations();
    EXPECT_EQ(s.flags & kComposeMadeText, 0);
    EXPECT_GT(ComposeLine(box_, 0, &s, &buffers), 0);
}

TEST_F(LineComposerTest, TheBufferAnswersOnlyWhileALineIsSet) {
    Handle story = SetText("abc def");
    CompositionState s = NewState(Pt(100), Pt(100));
    LineBuffers buffers{};
    ComposeLine(box_, 0, &s, &buffers);
    EXPECT_EQ(ComposerBufferCharAt(story, 0), -1);
    // Text changed after the line was set is read from the story.
    ASSERT_EQ(WriteStoryText(story, 0, "x", 1), 0);
    EXPECT_EQ(GetRawCharBeforeGroup(story, 1), 'x');
}

// While a line is set, the character before a unit is read from the
// composer's buffer, which holds the text as the line measured it; once the
// line is set, from the story. The hyphenator, asked in the middle of the
// line, overwrites a letter of the word in the story to tell the two apart.
struct BufferProbe {
    std::int32_t at = -1;
    char original = 0;
    std::int32_t inBuffer = -1;
    std::uint8_t read = 0;
} gProbe;
void ProbingHyphenator(Handle story, std::int32_t first, std::int32_t last, std::uint32_t* mask, std::uint32_t* special) {
    if (gProbe.at < 0) {
        gProbe.at = last;
        ReadStoryText(story, last, 1, &gProbe.original);
        WriteStoryText(story, last, "Z", 1);
        gProbe.inBuffer = ComposerBufferCharAt(story, last);
        gProbe.read = GetRawCharBeforeGroup(story, last + 1);
        WriteStoryText(story, last, &gProbe.original, 1);
    }
    StubHyphenator(story, first, last, mask, special);
}

TEST_F(LineComposerTest, TheCharacterBeforeAUnitComesFromTheBufferWhileTheLineIsSet) {
    SetHJ(MakeHJ(1.0, 1.0, 1.0, 0.0, 0, true));
    Handle story = SetText("abcdefghijkl mnopqrstuvwx abcdefghijkl");
    gProbe = {};
    SetComposerHyphenator(&ProbingHyphenator);
    const auto lines = ComposeAll(Pt(42));
    ASSERT_GE(gProbe.at, 0) << "the hyphenator was asked";
    ASSERT_GE(gProbe.original, 'a');
    EXPECT_EQ(gProbe.inBuffer, gProbe.original);
    EXPECT_EQ(gProbe.read, static_cast<std::uint8_t>(gProbe.original)) << "read from the buffer, not the story";
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(ComposerBufferCharAt(story, gProbe.at), -1);
    ASSERT_EQ(WriteStoryText(story, gProbe.at, "Z", 1), 0);
    EXPECT_EQ(GetRawCharBeforeGroup(story, gProbe.at + 1), 'Z') << "read from the story after the line";
}

// Installed fonts: a plain line is as wide as FreeType's advances plus the
// tracking and the font's kerning pairs.
TEST_F(LineComposerTest, InstalledFontWidthsAreFreeTypesAdvances) {
    SetFontMetricsSource(nullptr);
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.preferenceFlags |= 0x0200;
    settings.autoKernAbove = Pt(4);
    const std::string text = "Hamburgefonstiv AVATAR Wavy To.";
    for (const char* family : {"Liberation Sans", "Liberation Serif", "DejaVu Sans", "Nimbus Roman", "URW Bookman"}) {
        SCOPED_TRACE(family);
        const std::int16_t number = FontNumberOfName(family);
        if (number <= 0) {
            ADD_FAILURE() << "not installed";
            continue;
        }
        std::shared_ptr<sys::FontFace> face = sys::OpenFontFace(family, false, false);
        ASSERT_TRUE(face);
        SetText(text);
        Char(0, static_cast<std::int32_t>(text.size()), [&](CharAttributeSet& a) {
            a.font = number;
            a.size = Pt(12);
            a.track = Pt(5);
        });
        const auto lines = ComposeAll(Pt(1000));
        ASSERT_EQ(lines.size(), 1u);
        const double em = face->Metrics().unitsPerEm;
        double expected = 0;
        const auto pairs = face->KerningPairs();
        for (std::size_t i = 0; i < text.size(); i++) {
            const auto c = static_cast<std::uint8_t>(text[i]);
            expected += face->AdvanceUnits(c) * 12.0 / em + 5.0 / 200 * 12;
            if (i + 1 < text.size())
                for (const auto& p : pairs)
                    if (p.first == c && p.second == static_cast<std::uint8_t>(text[i + 1])) expected += p.amount * 12.0 / em;
        }
        EXPECT_NEAR(FixedToDouble(lines[0].right - lines[0].left), expected, 1.0 / 64);
    }
    FreeFontTable();
}


// An item with item runaround in front of the box, placed in the text
// frame's coordinates.
ItemRecord* AddObstacle(const FixedRect& frame, const FixedRect& at) {
    ItemRecord* item = AllocItemRecord(kItemPlain, true);
    item->kind = kItemPlain;
    item->shape = kShapeRectangle;
    item->geometry.box = {frame.top + at.top, frame.left + at.left, frame.top + at.bottom, frame.left + at.right};
    item->runaroundType = kRunaroundItem;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    RelinkItemAfter(item, GetSpreadByIndex(1));
    return item;
}
// The bounds of the area the box's text keeps out of, in frame coordinates.
FixedRect WrapAreaBounds(TextBoxRecord* box, const FixedRect& frame) {
    box->wrapAreaFlags[kWrapAreaComputed] = 0;
    ShapeRegion area = GetTextBoxWrapRegion(box);
    FixedRect bounds{};
    if (ShapeRegionKind(area) == kShapeRegionPath) GetPathBounds(area.handle, &bounds);
    DisposeShapeRegion(&area);
    return {bounds.top - frame.top, bounds.left - frame.left, bounds.bottom - frame.top, bounds.right - frame.left};
}

// In a box, an item in front pushes the lines aside, or below itself when it
// leaves no room beside it.
TEST_F(LineComposerTest, ABoxKeepsItsLinesOutOfTheRunaroundOfItemsInFront) {
    struct Case {
        const char* what;
        double left, right;  // the item's sides in the text frame, points
        bool skip;           // lines move down past it
    };
    const Case cases[] = {
        {"an item on the right half", 100, 260, false},
        {"an item across the box", -10, 260, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (int i = 0; i < 150; i++) text += "word ";
        SetText(text);
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        box_->wrapAreaFlags[kWrapAreaComputed] = 0;
        TextColumns columns{};
        SetupTextColumns(box_, &columns);
        const FixedRect& frame = columns.frame;
        ItemRecord* item = AddObstacle(frame, {Pt(40), Pt(c.left), Pt(80), Pt(c.right)});
        const FixedRect area = WrapAreaBounds(box_, frame);
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        int beside = 0, skips = 0, wide = 0;
        const LineRecord* lines = GetBoxLines(box_);
        ASSERT_NE(lines, nullptr);
        for (std::int32_t i = 0; i < box_->lineCount; i++) {
            const LineRecord& r = lines[i];
            if (r.kind == kLineSkip) ++skips;
            if (IsLineSentinel(r.kind)) continue;
            if (r.right > area.left) ++wide;
            if (r.bottom <= area.top || r.top >= area.bottom) continue;
            ++beside;
            EXPECT_LE(r.right, area.left) << "a line at " << FixedToDouble(r.baseline) << " runs under the item";
        }
        EXPECT_EQ(skips, c.skip ? 1 : 0);
        EXPECT_EQ(beside > 0, !c.skip);
        EXPECT_GT(wide, 0) << "lines above and below take the whole width";
        UnlinkItem(item);
        FreeItemRecord(item);
        DisposeHandleAndClear(&box_->lineTable);
    }
}


// Two items in front of a box leave three spans beside them. A box whose
// text runs through every span sets each line there in pieces, left to
// right at one baseline, the further pieces marked as continuing the line;
// other boxes take one span a line.
TEST_F(LineComposerTest, ABoxThatRunsThroughEverySpanSetsALineInPiecesAtOneBaseline) {
    std::string text;
    for (int i = 0; i < 60; i++) text += "word ";
    Fixed lastBaseline[2] = {0, 0};
    for (bool everySpan : {false, true}) {
        SCOPED_TRACE(everySpan ? "every span" : "the widest span");
        SetText(text);
        box_->boxFlags = static_cast<std::uint16_t>(everySpan ? 0x0040 : 0);
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        TextColumns columns{};
        SetupTextColumns(box_, &columns);
        const FixedRect& frame = columns.frame;
        ItemRecord* left = AddObstacle(frame, {Pt(40), Pt(60), Pt(80), Pt(90)});
        ItemRecord* right = AddObstacle(frame, {Pt(40), Pt(150), Pt(80), Pt(180)});
        box_->wrapAreaFlags[kWrapAreaComputed] = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        const std::vector<LineRecord> lines(GetBoxLines(box_), GetBoxLines(box_) + box_->lineCount);
        ASSERT_GT(lines.size(), 2u);
        int pieces = 0, rowsBeside = 0;
        for (std::size_t i = 0; i < lines.size(); i++) {
            const LineRecord& r = lines[i];
            if (IsLineSentinel(r.kind)) continue;
            lastBaseline[everySpan] = r.baseline;
            const bool beside = r.bottom > Pt(40) && r.top < Pt(80);
            if (r.flags & kLineContinuation) {
                ++pieces;
                ASSERT_GT(i, 0u);
                const LineRecord& before = lines[i - 1];
                EXPECT_EQ(r.baseline, before.baseline) << "a piece stands on its row's baseline";
                EXPECT_GE(r.left, before.right) << "the pieces run left to right";
                EXPECT_TRUE(beside);
            } else if (beside) {
                ++rowsBeside;
                if (everySpan) { EXPECT_EQ(r.left, 0) << "a row starts in the leftmost span"; }
            }
            if (beside) {
                // Each piece keeps to its own span (the items stand a point
                // left of where they were put, as boxes are kept).
                const bool inLeft = r.right <= Pt(59);
                const bool inMiddle = r.left >= Pt(89) && r.right <= Pt(149);
                const bool inRight = r.left >= Pt(179);
                EXPECT_TRUE(inLeft || inMiddle || inRight) << FixedToDouble(r.left) << " to " << FixedToDouble(r.right);
            }
        }
        EXPECT_GT(rowsBeside, 0);
        EXPECT_EQ(pieces, everySpan ? 2 * rowsBeside : 0);
        // Composed again, every record is the same.
        const std::vector<LineRecord> first = lines;
        box_->compositionFlags = 0;
        box_->lineCount = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        ASSERT_EQ(box_->lineCount, static_cast<std::int16_t>(first.size()));
        for (std::size_t i = 0; i < first.size(); i++)
            EXPECT_EQ(SameLineRecord(first[i], GetBoxLines(box_)[i], nullptr), 0) << "record " << i;
        // Composed again from a row's last piece on (as after a keystroke
        // there), the row is set again whole.
        std::int32_t lastPiece = 0;
        for (std::size_t i = 1; i < first.size(); i++)
            if ((first[i].flags & kLineContinuation) && !(first[i - 1].flags & kLineContinuation)) lastPiece = i + 1;
        if (everySpan) {
            ASSERT_GT(lastPiece, 0);
            ComposeLines(box_, true, lastPiece, nullptr, 0, kNoChangeEnd, nullptr);
            ASSERT_EQ(box_->lineCount, static_cast<std::int16_t>(first.size()));
            for (std::size_t i = 0; i < first.size(); i++)
                EXPECT_EQ(SameLineRecord(first[i], GetBoxLines(box_)[i], nullptr), 0) << "resumed, record " << i;
        }
        for (ItemRecord* item : {left, right}) {
            UnlinkItem(item);
            FreeItemRecord(item);
        }
        DisposeHandleAndClear(&box_->lineTable);
    }
    EXPECT_LT(lastBaseline[1], lastBaseline[0]) << "the text beside the items takes fewer lines";
}

// Text rewrapped round an item that moved in front of it: a box of no chain
// rewrapped at once is composed there and then and repainted only when its
// lines came out different; one left for the next reflow is repainted by it.
int gRepaints = 0;
TEST_F(LineComposerTest, ABoxRewrappedAtOnceIsRepaintedOnlyWhenItsLinesChange) {
    std::string text;
    for (int i = 0; i < 20; i++) text += "word ";
    SetText(text);
    box_->recomposeState = kStateChainStart;
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    TextColumns columns{};
    SetupTextColumns(box_, &columns);
    const FixedRect& frame = columns.frame;
    ASSERT_LT(GetBoxLines(box_)[box_->lineCount - 2].bottom, Pt(60)) << "the foot of the box is empty";
    ItemRecord* item = AddObstacle(frame, {Pt(300), Pt(40), Pt(310), Pt(80)});
    ScreenInvalidationHooks hooks;
    hooks.isSpreadInView = [](std::int16_t) { return true; };
    hooks.invalidateArea = [](std::int16_t, const ShortRect&) { ++gRepaints; };
    SetScreenInvalidationHooks(hooks);
    struct Step {
        const char* what;
        double top;  // the item's top in the frame
        bool now;
        bool repainted;
    };
    const Step steps[] = {
        {"over the first line", 0, true, true},
        {"at the empty foot of the box", 150, true, true},
        {"a little higher at the foot", 140, true, false},
        {"back down, left for the reflow", 150, false, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        item->geometry.box = {frame.top + Pt(step.top), frame.left + Pt(40), frame.top + Pt(step.top + 10),
                              frame.left + Pt(80)};
        FreeRunaroundCache(item);
        gRepaints = 0;
        ShapeRegion area = MakeRunaroundShape(item, false, 0, kWantPath);
        RewrapTextInRegion(item, &area, true, step.now);
        DisposeShapeRegion(&area);
        EXPECT_EQ(box_->recomposeState, step.now ? kStateComposed : kStateChainStart);
        ReflowChangedText(0);
        EXPECT_EQ(box_->recomposeState, kStateComposed);
        EXPECT_EQ(gRepaints > 0, step.repainted);
    }
    SetScreenInvalidationHooks({});
    UnlinkItem(item);
    FreeItemRecord(item);
    DisposeHandleAndClear(&box_->lineTable);
}


// The overflow mark of a full box stands beside the last line where neither
// the line's text nor an item in front covers it.
TEST_F(LineComposerTest, TheOverflowMarkKeepsClearOfItemsInFront) {
    std::string text;
    for (int i = 0; i < 300; i++) text += "word ";
    SetText(text);
    box_->recomposeState = kStateChainStart;
    TextColumns columns{};
    SetupTextColumns(box_, &columns);
    const FixedRect& frame = columns.frame;
    // The last line of the box stands 216 to 226 pt down the frame; the item
    // covers its band from about 92 pt on.
    ItemRecord* item = AddObstacle(frame, {Pt(214), Pt(92), Pt(228), Pt(260)});
    const FixedRect covered = WrapAreaBounds(box_, frame);
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    const LineRecord* lines = GetBoxLines(box_);
    ASSERT_NE(lines, nullptr);
    const LineRecord& overflow = lines[box_->lineCount - 1];
    ASSERT_EQ(overflow.kind, kLineOverflow);
    ASSERT_NE(overflow.left, kOverflowMarkNoRoom);
    const LineRecord& beside = lines[overflow.indent];
    EXPECT_GT(beside.bottom, covered.top) << "beside the last line";
    const bool clear = overflow.left + Pt(8) <= covered.left || overflow.baseline >= covered.bottom ||
                       overflow.baseline + Pt(8) <= covered.top;
    EXPECT_TRUE(clear) << "the mark at " << FixedToDouble(overflow.left) << ", " << FixedToDouble(overflow.baseline)
                       << " covers the item";
    UnlinkItem(item);
    FreeItemRecord(item);
    DisposeHandleAndClear(&box_->lineTable);
}


// A line whose text grows taller after its start is fitted beside an item
// in front by the height it turns out to need.
TEST_F(LineComposerTest, ALineOfTallerTextKeepsClearOfAnItemItsFirstLettersMiss) {
    std::string text = "aa ";
    for (int i = 0; i < 20; i++) text += "BBBB ";
    SetText(text);
    Char(3, static_cast<std::int32_t>(text.size()), [](CharAttributeSet& a) { a.size = Pt(30); });
    box_->recomposeState = kStateChainStart;
    TextColumns columns{};
    SetupTextColumns(box_, &columns);
    // 10 pt letters would stand 0 to 10 pt down the frame, 30 pt ones reach 30 pt.
    ItemRecord* item = AddObstacle(columns.frame, {Pt(18), Pt(120), Pt(28), Pt(260)});
    const FixedRect area = WrapAreaBounds(box_, columns.frame);
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    const LineRecord* lines = GetBoxLines(box_);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(IsLineSentinel(lines[0].kind));
    EXPECT_GT(lines[0].bottom, area.top) << "the first line reaches down beside the item";
    for (std::int32_t i = 0; i < box_->lineCount; i++) {
        const LineRecord& r = lines[i];
        if (IsLineSentinel(r.kind) || r.bottom <= area.top || r.top >= area.bottom) continue;
        EXPECT_LE(r.right, area.left) << "line " << i << " runs under the item";
    }
    UnlinkItem(item);
    FreeItemRecord(item);
    DisposeHandleAndClear(&box_->lineTable);
}


// A paragraph's drop cap or indent-here indent ends with it, and a paragraph
// shorter than its drop cap pushes the next one below the drop cap.
TEST_F(LineComposerTest, AParagraphsHangingIndentEndsWithItAndItsDropCapPushesTheNextOneBelow) {
    struct Case {
        const char* what;
        std::string text;
        std::uint8_t dropCapLines;
        Fixed nextBaseline;  // of the second paragraph's first line, below the first line's
    };
    const Case cases[] = {
        {"a one-line paragraph with a drop cap of three lines", "Abc\rdef ghi", 3, Pt(36)},
        {"an indent-here paragraph", "aa\x1E" "bb\rdef ghi", 0, Pt(12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(c.text);
        const std::int32_t second = static_cast<std::int32_t>(c.text.find('\r')) + 1;
        struct Range {
            std::int32_t start, end;
            std::uint8_t drop;
        };
        for (const Range& range : {Range{0, second - 1, c.dropCapLines},
                                   Range{second, static_cast<std::int32_t>(c.text.size()), 0}}) {
            const std::int32_t start = range.start, end = range.end;
            const std::uint8_t drop = range.drop;
            std::int32_t index = 0, runStart = 0;
            ParaFormatRecord record{};
            ASSERT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(box_->content, start, &index, &runStart), &record));
            record.attributes.hjIndex = 0;
            record.attributes.leading = Pt(12);
            record.attributes.dropCapLines = static_cast<std::uint8_t>(drop);
            record.attributes.dropCapChars = drop ? 1 : 0;
            bool added = false;
            const std::int32_t made = FindOrAddParaFormatIn(slot_, record, &added);
            ASSERT_GE(made, 0);
            ASSERT_EQ(SetParaRunFormat(box_->content, start, end, made), 0);
            ReleaseParaFormatIn(slot_, made, false);
        }
        ResetCurrentFormats();
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        const LineRecord* lines = GetBoxLines(box_);
        ASSERT_NE(lines, nullptr);
        ASSERT_GE(box_->lineCount, 3);
        EXPECT_EQ(lines[1].start, second);
        EXPECT_EQ(lines[1].baseline - lines[0].baseline, c.nextBaseline);
        EXPECT_EQ(lines[1].left, 0) << "no hanging indent in the next paragraph";
        EXPECT_EQ(lines[1].indent, 0);
        DisposeHandleAndClear(&box_->lineTable);
    }
}


// Lines locked to the baseline grid sit on the grid lines the view shows:
// the grid starts its distance below the page's top.
TEST_F(LineComposerTest, AGridLockedBoxSetsItsLinesOnThePagesGridLines) {
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    settings.baselineGridStart = Pt(40);
    settings.baselineGridIncrement = Pt(12);
    box_->frameWidth = Pt(2);
    std::string text;
    for (int i = 0; i < 60; i++) text += "word ";
    SetText(text);
    Para([](ParaAttributeSet& p) {
        p.leading = Pt(11);
        p.flags |= kParaLockToGrid;
    });
    box_->recomposeState = kStateChainStart;
    box_->lineCount = 0;
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    const LineRecord* lines = GetBoxLines(box_);
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(box_->lineCount, 3);
    FixedRect frame{};
    GetBoxContentRect(box_, &frame, true);
    const Fixed pageTop = ((settings.spreadHeight - settings.pageSize[1] + kFixedHalf) >> 1) - kFixedHalf;
    for (std::int32_t i = 0; i + 1 < box_->lineCount; i++) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(lines[i].flags & kLineGridLocked);
        EXPECT_EQ((frame.top + lines[i].baseline - pageTop - Pt(40)) % Pt(12), 0);
    }
    box_->frameWidth = 0;
    DisposeHandleAndClear(&box_->lineTable);
}


// An oval box keeps its lines inside the oval: short near the top, long
// across the middle.
TEST_F(LineComposerTest, AnOvalBoxKeepsItsLinesInsideItsShape) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "word ";
    SetText(text);
    box_->shape = kShapeOval;
    box_->recomposeState = kStateChainStart;
    box_->lineCount = 0;
    box_->wrapAreaFlags[kWrapAreaComputed] = 0;
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    const LineRecord* lines = GetBoxLines(box_);
    ASSERT_NE(lines, nullptr);
    Fixed topWidth = -1, middleWidth = 0;
    for (std::int32_t i = 0; i < box_->lineCount; i++) {
        const LineRecord& r = lines[i];
        if (IsLineSentinel(r.kind)) continue;
        if (topWidth < 0) topWidth = r.right - r.left;
        if (r.top < Pt(114) && r.bottom > Pt(114)) middleWidth = r.right - r.left;
    }
    EXPECT_GT(topWidth, 0);
    EXPECT_LT(topWidth, middleWidth / 2) << "the first line stands where the oval is narrow";
    EXPECT_GT(middleWidth, Pt(180));
    box_->shape = kShapeRectangle;
    box_->wrapAreaFlags[kWrapAreaComputed] = 0;
    DisposeHandleAndClear(&box_->lineTable);
}

// In an oval box a paragraph's left indent is measured from the oval's
// edge where the document lays text out in the box's shape (file version 10
// and later, or older documents with the compatibility bit), and from the
// column's edge before: the first line, where the oval is narrow, starts an
// indent further in.
TEST_F(LineComposerTest, AnOvalBoxIndentsFromItsEdgeInDocumentsThatFollowTheShape) {
    std::string text;
    for (int i = 0; i < 200; i++) text += "word ";
    SetText(text);
    Para([](ParaAttributeSet& a) { a.leftIndent = Pt(30); });
    box_->shape = kShapeOval;
    auto firstLeft = [&](std::uint16_t version, std::uint8_t compatibility) {
        CurrentDocument->settings.documentVersion = version;
        CurrentDocument->settings.compatibilityFlags = compatibility;
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        box_->wrapAreaFlags[kWrapAreaComputed] = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        EXPECT_EQ(BoxShapePath, kNoHandle) << "the shape goes with the composition";
        const LineRecord* lines = GetBoxLines(box_);
        for (std::int32_t i = 0; lines && i < box_->lineCount; i++)
            if (!IsLineSentinel(lines[i].kind)) return lines[i].left;
        return Fixed{-1};
    };
    const Fixed older = firstLeft(9, 0);
    const Fixed newer = firstLeft(10, 0);
    const Fixed compatible = firstLeft(9, kCompatibilityNewerWrapEdges);
    ASSERT_GT(older, 0);
    EXPECT_GE(newer, older + Pt(25)) << "the indent counts from the oval's edge";
    EXPECT_EQ(compatible, newer);
    CurrentDocument->settings.documentVersion = 10;
    CurrentDocument->settings.compatibilityFlags = 0;
    box_->shape = kShapeRectangle;
    box_->wrapAreaFlags[kWrapAreaComputed] = 0;
    DisposeHandleAndClear(&box_->lineTable);
}

TEST_F(LineComposerTest, AnAnchoredItemStandsAtItsCharacterAndLaterLinesKeepOutOfIt) {
    std::string text = "aa";
    for (int i = 0; i < 60; i++) text += " word";
    SetText(text);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);  // 20 pt tall, 20 + id pt wide
    for (Fixed& outset : item->runaroundOutsets) outset = Pt(1);
    struct Case {
        const char* what;
        bool ascent;     // hangs from the text's ascent (8 pt), else stands on the baseline
        int besideIt;    // lines after the first that stand beside it
    };
    const Case cases[] = {{"on the baseline", false, 0}, {"hanging from the ascent", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        item->itemFlags = static_cast<std::uint16_t>(c.ascent ? kAnchorAscent : 0);
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        TextColumns columns{};
        SetupTextColumns(box_, &columns);
        const FixedRect& frame = columns.frame;
        std::vector<LineRecord> first;
        for (int pass = 0; pass < 2; pass++) {
            ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
            const LineRecord* lines = GetBoxLines(box_);
            ASSERT_NE(lines, nullptr);
            const std::vector<LineRecord> now(lines, lines + box_->lineCount);
            if (pass == 0) {
                first = now;
                continue;
            }
            // Composed again, no line keeps out of its own item.
            ASSERT_EQ(now.size(), first.size());
            for (std::size_t i = 0; i < now.size(); i++)
                EXPECT_EQ(std::memcmp(&now[i], &first[i], sizeof(LineRecord)), 0) << "record " << i;
        }
        // After "aa", on the first line's baseline or hanging from its ascent.
        const LineRecord& line = first[0];
        const FixedRect& b = item->geometry.box;
        EXPECT_EQ(b.left, frame.left + line.left + Pt(10));
        // The shape rectangle (1 pt inside the stored one) with its 1-point
        // outsets: 19 pt above the baseline, or hanging from the ascent.
        EXPECT_EQ(b.top, frame.top + line.baseline - (c.ascent ? Pt(8) : Pt(19)));
        EXPECT_EQ(line.kind, c.ascent ? Pt(8) : Pt(19));
        // Lines whose band meets the item's shape rectangle with its
        // outsets set their text to its right.
        const Fixed itemBottom = b.bottom - Pt(1) + Pt(1) - frame.top, itemRight = b.right - Pt(1) + Pt(1) - frame.left;
        int beside = 0;
        for (std::size_t i = 1; i < first.size(); i++) {
            const LineRecord& r = first[i];
            if (IsLineSentinel(r.kind)) continue;
            if (r.top < itemBottom) {
                ++beside;
                EXPECT_GE(r.left, itemRight) << "line " << i;
            } else {
                EXPECT_EQ(r.left, 0) << "line " << i;
            }
        }
        EXPECT_EQ(beside, c.besideIt);
    }
    DisposeHandleAndClear(&box_->lineTable);
}

TEST_F(LineComposerTest, AnAnchoredItemsRunaroundTakesTheFormOfTheDocumentsVersion) {
    // From version 10 the bounds widened by all four outsets; versions 5 to
    // 9 the screen rectangle widened by the first outset less half a point.
    std::string text = "aa";
    for (int i = 0; i < 60; i++) text += " word";
    SetText(text);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);
    item->runaroundOutsets[0] = item->runaroundOutsets[1] = item->runaroundOutsets[2] = Pt(1);
    item->runaroundOutsets[3] = Pt(12);
    item->itemFlags = kAnchorAscent;  // hangs beside the line below
    DocumentSettings& settings = CurrentDocument->settings;
    const std::uint16_t version = settings.documentVersion;
    Fixed besideLeft[2] = {0, 0};
    const std::uint16_t versions[2] = {10, 6};
    for (int k = 0; k < 2; k++) {
        settings.documentVersion = versions[k];
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        const LineRecord* lines = GetBoxLines(box_);
        ASSERT_NE(lines, nullptr);
        ASSERT_GT(box_->lineCount, 2);
        besideLeft[k] = lines[1].left;
    }
    settings.documentVersion = version;
    EXPECT_GT(besideLeft[0], 0) << "the line below the first stands beside the item";
    EXPECT_GE(besideLeft[0] - besideLeft[1], Pt(10)) << "the right outset counts from version 10 only";
    DisposeHandleAndClear(&box_->lineTable);
}

// The runaround of an item in a turned box is placed from the bounds of the
// turned frame, as the item's own bounds (from version 10) and its screen
// rectangle (versions 5 to 9, in screen units) are turned.
TEST_F(LineComposerTest, AnAnchoredItemsRunaroundInATurnedBoxCountsFromTheTurnedFrame) {
    SetText("aa word word word");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);
    CurrentDocument->settings.viewScale = kFixedOne;
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    const FixedRect frame = box_->geometry.box;
    for (const std::uint16_t v : {std::uint16_t{10}, std::uint16_t{6}}) {
        CurrentDocument->settings.documentVersion = v;
        for (const Fixed angle : {Fixed{0}, Pt(30)}) {
            SCOPED_TRACE(testing::Message() << "version " << v << (angle ? ", turned box" : ", upright box"));
            box_->angle = angle;
            InvalidateItemCaches(box_, kChangeAll);
            InvalidateItemCaches(item, kChangeAll);
            FixedRect turned = frame;
            if (angle) {
                ASSERT_TRUE(IsItemTransformed(box_));
                const TransformRecord* t = GetItemTransform(box_);
                for (const FixedPoint& p :
                     {TransformPoint(frame.top, frame.left, t), TransformPoint(frame.top, frame.right, t),
                      TransformPoint(frame.bottom, frame.left, t), TransformPoint(frame.bottom, frame.right, t)}) {
                    turned.top = std::min(turned.top, p.v), turned.left = std::min(turned.left, p.h);
                    turned.bottom = std::max(turned.bottom, p.v), turned.right = std::max(turned.right, p.h);
                }
                ASSERT_LT(turned.left, frame.left - Pt(5)) << "the turned frame reaches further left";
            }
            double left = 0, top = 0;
            if (v >= 10) {
                FixedRect b;
                GetAnchoredItemBounds(item, &b, kAnchoredWithOutsets);
                left = FixedToDouble(b.left - turned.left), top = FixedToDouble(b.top - turned.top);
            } else {
                ShortRect screen{}, origin{};
                GetItemScreenRect(item, &screen, false, 0);
                ItemRectToView(turned, &origin);
                const double inset = 0.5 - FixedToDouble(item->runaroundOutsets[0]);
                left = screen.left - origin.left + inset, top = screen.top - origin.top + inset;
            }
            ShapeRegion area = AnchoredItemRunaround(box_, item, frame);
            ShortRect got{};
            ASSERT_TRUE(GetShapeRegionBounds(area, &got));
            EXPECT_NEAR(got.left, left, 1.0);
            EXPECT_NEAR(got.top, top, 1.0);
            DisposeShapeRegion(&area);
        }
    }
    CurrentDocument->settings.documentVersion = version;
    box_->angle = 0;
    InvalidateItemCaches(box_, kChangeAll);
}

// Before version 5 an item's runaround is its runaround shape in points,
// placed from the frame in points too: the view scale does not move it.
TEST_F(LineComposerTest, AnOldDocumentsAnchoredRunaroundDoesNotFollowTheViewScale) {
    SetText("aa word word word");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);
    item->runaroundType = 1;
    const std::uint16_t version = CurrentDocument->settings.documentVersion;
    const Fixed scale = CurrentDocument->settings.viewScale;
    CurrentDocument->settings.documentVersion = 4;
    std::vector<ShortRect> got;
    for (const Fixed viewScale : {kFixedOne, 2 * kFixedOne}) {
        CurrentDocument->settings.viewScale = viewScale;
        InvalidateItemCaches(item, kChangeAll);
        ShapeRegion area = AnchoredItemRunaround(box_, item, box_->geometry.box);
        ShortRect r{};
        ASSERT_TRUE(GetShapeRegionBounds(area, &r));
        got.push_back(r);
        DisposeShapeRegion(&area);
    }
    EXPECT_EQ(got[0].left, got[1].left);
    EXPECT_EQ(got[0].top, got[1].top);
    EXPECT_EQ(got[0].right, got[1].right);
    EXPECT_EQ(got[0].bottom, got[1].bottom);
    CurrentDocument->settings.documentVersion = version;
    CurrentDocument->settings.viewScale = scale;
}

// The anchored items of a range join a wrap area or come out of it again.
TEST_F(LineComposerTest, AnchoredItemsOfARangeJoinAndLeaveAWrapArea) {
    SetText("aa word word word");
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box_->content, 2, &id), 0);
    ItemRecord* item = AddAnchored(box_, id);
    CurrentDocument->settings.documentVersion = 10;
    ShapeRegion area{};
    EXPECT_FALSE(AddAnchoredItemsToWrap(box_, 6, 12, &area, true)) << "no anchor in the range";
    EXPECT_NE(ShapeRegionKind(area), kShapeRegionPath);
    ASSERT_TRUE(AddAnchoredItemsToWrap(box_, 0, 12, &area, true));
    TextColumns columns{};
    SetupTextColumns(box_, &columns);
    ShapeRegion alone = AnchoredItemRunaround(box_, item, columns.frame);
    ShortRect got{}, expected{};
    ASSERT_TRUE(GetShapeRegionBounds(area, &got));
    ASSERT_TRUE(GetShapeRegionBounds(alone, &expected));
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.top, expected.top);
    EXPECT_EQ(got.right, expected.right);
    EXPECT_EQ(got.bottom, expected.bottom);
    AddAnchoredItemRunaround(box_, item, &area, false);
    EXPECT_TRUE(IsShapeRegionEmpty(area)) << "taken out again";
    DisposeShapeRegion(&area);
    DisposeShapeRegion(&alone);

    // A hidden item still stands where its anchor last was: no text keeps
    // out of it, though the range holds its anchor.
    item->itemFlags |= kAnchorHidden;
    ShapeRegion hidden{};
    EXPECT_TRUE(AddAnchoredItemsToWrap(box_, 0, 12, &hidden, true));
    EXPECT_NE(ShapeRegionKind(hidden), kShapeRegionPath);
    DisposeShapeRegion(&hidden);
}

TEST_F(LineComposerTest, LinesKeepTheNestingLevelOfMarkersAtTheirStart) {
    constexpr std::uint32_t kOpen = 0x41424340, kClose = 0x41424320;
    SetText("aaa bbb ccc ddd eee");
    ASSERT_EQ(InsertSpecialRun(box_->content, 15, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(box_->content, 4, kOpen, 0, nullptr, nullptr), 0);
    // One word a line: "aaa ", "(bbb ", "ccc ", "ddd) ", "eee".
    box_->geometry.box = {Pt(72), Pt(72), Pt(374), Pt(94)};
    box_->columnCount = 1;
    for (Fixed& inset : box_->textInsets) inset = 0;
    box_->frameWidth = 0;
    box_->recomposeState = kStateChainStart;
    box_->lineCount = 0;
    box_->compositionFlags = 0;
    ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    const LineRecord* lines = GetBoxLines(box_);
    ASSERT_NE(lines, nullptr);
    std::vector<int> levels;
    for (std::int32_t i = 0; i < box_->lineCount; i++)
        if (!IsLineSentinel(lines[i].kind)) levels.push_back((lines[i].flags2 & kLine2NestingMask) >> kLine2NestingShift);
    EXPECT_EQ(levels, (std::vector<int>{0, 0, 1, 1, 0}));
    DisposeHandleAndClear(&box_->lineTable);
}

// Hyphenation that changes the spelling at the break, from the hyphenator's
// special rules (a hand-made rule table over the language-0 patterns).
class SpellingChangeTest : public LineComposerTest {
protected:
    void SetUp() override {
        LineComposerTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeHyphenationResourceTables();
        ResetDocumentHyphenation();
        SetDocumentSpecialRules(1);
        SetComposerHyphenator(nullptr);
        HJRecord hj = MakeHJ(1.0, 1.0, 1.0, 0.0, 0, true);
        hj.minAfter = 3;  // no break before the last two letters
        SetHJ(hj);
    }
    void TearDown() override {
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, kNoHandle);
        DisposeHandleAndClear(&rules_);
        DisposeHandleAndClear(&CurrentSpecialChangeTable());
        ForgetResourceTables();
        FreeStartupRecords();
        LineComposerTest::TearDown();
    }
    void Rule(const std::vector<std::uint8_t>& rule) {
        std::vector<std::uint8_t> bytes = {1, 0};
        bytes.insert(bytes.end(), rule.begin(), rule.end());
        DisposeHandleAndClear(&rules_);
        rules_ = AllocateHandleClear(static_cast<std::int32_t>(bytes.size()));
        std::memcpy(DerefHandle(rules_), bytes.data(), bytes.size());
        SetHyphenationTable(HyphenationTable::kSpecialRules, 0, rules_);
    }
    // What drawing the line puts on the page: its glyphs and strings in order.
    struct Drawn final : TextLineSink {
        std::string text;
        void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* t, const Fixed*, Fixed, Fixed) override {
            text.append(reinterpret_cast<const char*>(t), static_cast<std::size_t>(to - from));
        }
        void String(const std::uint8_t* t, std::int32_t n, Fixed, Fixed, bool, std::int32_t, bool) override {
            text.append(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
        }
        void SpaceMark(std::uint8_t, Fixed, Fixed, Fixed, Fixed) override {}
        void Mark(InvisibleMark, Fixed, Fixed, Fixed) override {}
        void Color(std::int16_t, Fixed) override {}
        void AnchoredItem(ItemRecord*, std::int32_t, Fixed, Fixed) override {}
    };
    Handle rules_ = kNoHandle;
};

TEST_F(SpellingChangeTest, ALetterChangedAtTheBreakIsComposedAndDrawnAlike) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> rule;
        double width;
        const char* first;   // the first line as drawn
        const char* second;  // the second line as drawn
        std::uint8_t kind;
    };
    const Case cases[] = {
        // "ck" becomes "k-k": the c is replaced by a k before the hyphen.
        {"replaced", {0x20, 6, 'c', 'k', 'k'}, 20, "zuk-", "ker", 3},
        {"added", {0x10, 0, 'k', 'c'}, 22.5, "zucc-", "ker", 1},
        {"dropped", {0x20, 4, 1, 'u', 'c'}, 22.5, "zuc-", "er", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rule(c.rule);
        SetText("zucker");
        box_->geometry.box = {Pt(72), Pt(72), Pt(174), Pt(74 + c.width)};
        box_->columnCount = 1;
        for (Fixed& inset : box_->textInsets) inset = 0;
        box_->frameWidth = 0;
        box_->recomposeState = kStateChainStart;
        box_->lineCount = 0;
        box_->compositionFlags = 0;
        ComposeLines(box_, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
        const LineRecord* lines = GetBoxLines(box_);
        ASSERT_NE(lines, nullptr);
        ASSERT_GE(box_->lineCount, 2);
        ASSERT_FALSE(IsLineSentinel(lines[1].kind));
        // The break class the first line ends with is the one the next begins with.
        const Handle table = CurrentSpecialChangeTable();
        const std::uint8_t index = lines[0].endHyphenChange;
        ASSERT_TRUE(index > 0 && table != kNoHandle && GetHandleSize(table) >= 2 * index);
        EXPECT_EQ(DerefHandleAs<const std::uint8_t>(table)[2 * (index - 1)], c.kind);
        EXPECT_NE(lines[0].flags & kLineHyphenA, 0);
        EXPECT_EQ(lines[0].startHyphenChange, 0);
        EXPECT_EQ(lines[1].startHyphenChange, lines[0].endHyphenChange);
        const std::string expected[2] = {c.first, c.second};
        for (std::int32_t i = 0; i < 2; i++) {
            SCOPED_TRACE(i);
            Drawn drawn;
            CharacterWalkParams params;
            params.box = box_;
            params.line = i;
            params.sink = &drawn;
            std::int32_t count = 0;
            WalkTextLine(params, &count);
            EXPECT_EQ(drawn.text, expected[i]);
            // As wide as drawn (letters 5 pt, the hyphen 2.5 pt), and the pen
            // ends where the composer says the line does.
            Fixed width = 0;
            for (char ch : expected[i]) width += ch == '-' ? Pt(2.5) : Pt(5);
            EXPECT_EQ(lines[i].right - lines[i].left, width);
            EXPECT_EQ(LineDrawing.penH, lines[i].right);
        }
        DisposeHandleAndClear(&box_->lineTable);
    }
}

TEST_F(SpellingChangeTest, TheChangeGoesOnToTheNextBoxOfTheChain) {
    Rule({0x20, 6, 'c', 'k', 'k'});
    SetText("zucker");
    // Two boxes a line deep: the word breaks between them.
    TextBoxRecord* next = AddTextBox(slot_);
    for (TextBoxRecord* box : {box_, next}) {
        box->geometry.box = {Pt(72), Pt(72), Pt(86), Pt(94)};
        box->columnCount = 1;
        for (Fixed& inset : box->textInsets) inset = 0;
        box->frameWidth = 0;
        box->lineCount = 0;
        box->compositionFlags = 0;
    }
    next->content = box_->content;
    box_->nextBox = RefOf(next);
    next->previousBox = RefOf(box_);
    box_->recomposeState = kStateChainStart;
    next->recomposeState = kStateCompose;
    ComposeTextChain(box_, 0, kNoChangeEnd, false, false);
    const LineRecord* first = GetBoxLines(box_);
    const LineRecord* second = GetBoxLines(next);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(next->firstCharOffset, 2);
    EXPECT_NE(first[0].endHyphenChange, 0);
    EXPECT_EQ(second[0].startHyphenChange, first[0].endHyphenChange);
    EXPECT_EQ(second[0].right - second[0].left, Pt(15)) << "\"ker\": the c is shown before the hyphen";
    DisposeHandleAndClear(&box_->lineTable);
    DisposeHandleAndClear(&next->lineTable);
    next->content = kNoHandle;
}

// Dumps of the line tables the box composer makes of a few small documents,
// one text line per composed line, compared as text with
// tests/text/dumps/<name>.expected (see tests/text_dumps.h). When a change of
// composition is meant, VENNAR_REWRITE_DUMPS=1 (or
// tests/scripts/rewrite_dumps.sh) writes the expected files anew.
class ComposedLineDumps : public LineComposerTest {
protected:
    void TearDown() override {
        for (TextBoxRecord* box : boxes_) {
            DisposeHandleAndClear(&box->lineTable);
            if (box != box_) box->content = kNoHandle;
        }
        LineComposerTest::TearDown();
    }
    // The story's box and n - 1 boxes linked after it, each width by depth
    // points of text frame.
    void Boxes(int n, double width, double depth) {
        boxes_ = {box_};
        for (int i = 1; i < n; ++i) boxes_.push_back(AddTextBox(slot_));
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            TextBoxRecord* box = boxes_[i];
            const double top = 72 + 200 * static_cast<double>(i);
            box->geometry.box = {Pt(top), Pt(72), Pt(top + 2 + depth), Pt(74 + width)};
            box->columnCount = 1;
            for (Fixed& inset : box->textInsets) inset = 0;
            box->frameWidth = 0;
            box->lineCount = 0;
            box->compositionFlags = 0;
            box->recomposeState = i == 0 ? kStateChainStart : kStateCompose;
            if (i > 0) {
                box->content = box_->content;
                boxes_[i - 1]->nextBox = RefOf(box);
                box->previousBox = RefOf(boxes_[i - 1]);
            }
        }
    }
    static std::string Points(Fixed value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", static_cast<double>(value) / 65536.0);
        std::string out = text;
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') out.pop_back();
        return out == "-0" ? "0" : out;
    }
    static std::string Quoted(const std::string& text) {
        std::string out = "\"";
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c >= 32 && c < 127) {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            }
        }
        return out + "\"";
    }
    static std::string SentinelName(std::int32_t kind) {
        switch (kind) {
            case kLineRule: return "rule";
            case kLineSkip: return "skip";
            case kLineColumnEnd: return "column end";
            case kLineBoxEnd: return "box end";
            case kLineOverflow: return "overflow";
            case kLineStoryEnd: return "story end";
            default: return "sentinel " + std::to_string(kind);
        }
    }
    // Composes the chain and writes each box's line table: per text line its
    // start (from the box's first character), length, text, left edge, width,
    // height, ascent, baseline, how it breaks and whether it ends in a hyphen.
    std::string ComposeAndDump() {
        DropStoryReflow(box_->content);
        EXPECT_EQ(ComposeTextChain(box_, 0, kNoChangeEnd, false, false), 0);
        const std::string text = Text(box_->content);
        std::ostringstream out;
        for (std::size_t b = 0; b < boxes_.size(); ++b) {
            const TextBoxRecord* box = boxes_[b];
            const std::int32_t first = box->firstCharOffset;
            out << "box " << b << ": first character " << first << ", " << box->lineCount << " records\n";
            const LineRecord* lines = GetBoxLines(const_cast<TextBoxRecord*>(box));
            for (std::int32_t i = 0; lines && i < box->lineCount; ++i) {
                const LineRecord& line = lines[i];
                out << "  " << i << ": ";
                if (IsLineSentinel(line.kind)) {
                    out << SentinelName(line.kind) << " at " << line.start << "\n";
                    continue;
                }
                std::int32_t end = first + line.start;
                for (std::int32_t k = i + 1; k < box->lineCount; ++k) {
                    if (lines[k].kind == kLineRule || lines[k].kind == kLineSkip) continue;
                    end = first + lines[k].start;
                    break;
                }
                if (end <= first + line.start) end = static_cast<std::int32_t>(text.size());
                const std::int32_t length = end - (first + line.start);
                std::string breaks;
                if (line.flags & kLineEndsParagraph) breaks = "paragraph";
                else if (line.flags & kLineEndsWithBreak) breaks = "break";
                else breaks = "wrap";
                out << "start " << line.start << " length " << length << " "
                    << Quoted(text.substr(static_cast<std::size_t>(first + line.start), static_cast<std::size_t>(length)))
                    << " left " << Points(line.left) << " width " << Points(line.right - line.left) << " height "
                    << Points(line.bottom - line.top) << " ascent " << Points(line.kind) << " baseline "
                    << Points(line.baseline) << " breaks " << breaks << " hyphen "
                    << ((line.flags & kLineHyphenMask) ? "yes" : "no");
                if (line.flags & kLineTabCountMask) out << " tabs " << (line.flags & kLineTabCountMask);
                if (line.flags & kLineLoose) out << " loose";
                if (line.dropCapChars) out << " drop cap " << int(line.dropCapChars) << " x" << Points(line.dropCapScale << 8);
                out << "\n";
            }
        }
        return out.str();
    }
    std::vector<TextBoxRecord*> boxes_;
};

TEST_F(ComposedLineDumps, AJustifiedParagraphHyphenatedInANarrowBox) {
    SetHJ(MakeHJ(0.85, 1.0, 1.5, 0.0, 2, true));
    SetText("the composer justifies every line of this paragraph and hyphenates the longer words "
            "wherever the measure is too narrow for them");
    Para([](ParaAttributeSet& p) { p.alignment = 3; });
    Boxes(1, 62, 400);
    EXPECT_TRUE(test_dumps::MatchesDump("text", "justified_hyphenated", ComposeAndDump()));
}

TEST_F(ComposedLineDumps, TabsAndADropCap) {
    SetText("Dropped\tcaps and tabs\tline up in the first paragraph of two\rthen\t12.5\tfollows");
    const std::vector<TabStop> stops = {{0, 0, 0, Pt(50)}, {2, 0, 0, Pt(110)}, {3, 1, 0, Pt(140)}};
    const std::int16_t list = AddSharedTabListIn(slot_, stops.data(), static_cast<std::int32_t>(stops.size()));
    ASSERT_GE(list, 0);
    Para([&](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
        p.leading = Pt(12);
        p.tabList = list;
    });
    ReleaseSharedTabListIn(slot_, list);
    Boxes(1, 160, 400);
    EXPECT_TRUE(test_dumps::MatchesDump("text", "tabs_and_drop_cap", ComposeAndDump()));
}

TEST_F(ComposedLineDumps, TextFlowingThroughTwoLinkedBoxes) {
    SetText("text that does not fit its first box flows on into the box linked after it\r"
            "where it ends");
    Boxes(2, 80, 40);
    EXPECT_TRUE(test_dumps::MatchesDump("text", "two_linked_boxes", ComposeAndDump()));
}

}  // namespace
