// The character walk of composed lines in an installed font: offsets and
// positions round-trip through the locate mode on lines with tabs, kerning,
// a drop cap and justification; the walk fills the line the composer
// measured; drawing sees the glyph runs, marks and strings the walk finds.

#include <gtest/gtest.h>

#include <vector>

#include "text/character_walk.h"
#include "text/special_kind_modules.h"
#include "text/special_text.h"
#include "text/text_drawing.h"
#include "text/text_formats.h"
#include "text_editing_fixture.h"

namespace {

class CharacterWalkTest : public EditingTest {
protected:
    // Every offset of every text line of the box: its position, and the
    // offset the locate mode gives back for that position.
    void ExpectRoundTrips(TextBoxRecord* box) {
        const LineRecord* lines = GetBoxLines(box);
        ASSERT_NE(lines, nullptr);
        int textLines = 0;
        for (std::int32_t i = 0; i < box->lineCount; i++) {
            if (IsLineSentinel(lines[i].kind)) continue;
            textLines++;
            std::int32_t count = 0;
            CharacterWalkParams params;
            params.box = box;
            params.line = i;
            const WalkedChar* walked = WalkTextLine(params, &count);
            std::vector<WalkedChar> chars(walked, walked + count);
            Fixed previous = -1;
            for (const WalkedChar& c : chars) {
                SCOPED_TRACE(testing::Message() << "line " << i << " offset " << c.offset);
                EXPECT_GE(c.h, previous) << "positions never go back";
                const Fixed h = LocateTextRunPosition(box, i, c.offset);
                EXPECT_EQ(h, c.h);
                // Offsets that share a position (zero-width characters) give the first of them.
                if (c.h != previous) {
                    EXPECT_EQ(LocateTextRunOffset(box, i, h), c.offset);
                }
                previous = c.h;
            }
        }
        EXPECT_GT(textLines, 0);
    }
    // Where the walk's last drawn character ends.
    Fixed WalkedRight(TextBoxRecord* box, std::int32_t line) {
        std::int32_t count = 0, drawnEnd = 0;
        CharacterWalkParams params;
        params.box = box;
        params.line = line;
        params.sink = &null_;
        const WalkedChar* walked = WalkTextLine(params, &count, &drawnEnd);
        Fixed right = GetBoxLines(box)[line].left;
        for (std::int32_t k = 0; k < count; k++)
            if (walked[k].offset <= drawnEnd) right = walked[k].h + walked[k].advance;
        return right;
    }

    struct NullSink final : TextLineSink {
        void Glyphs(std::int32_t, std::int32_t, const std::uint8_t*, const Fixed*, Fixed, Fixed) override {}
        void String(const std::uint8_t*, std::int32_t, Fixed, Fixed, bool, std::int32_t, bool) override {}
        void SpaceMark(std::uint8_t, Fixed, Fixed, Fixed, Fixed) override {}
        void Mark(InvisibleMark, Fixed, Fixed, Fixed) override {}
        void Color(std::int16_t, Fixed) override {}
        void AnchoredItem(ItemRecord*, std::int32_t, Fixed, Fixed) override {}
    } null_;
};

TEST_F(CharacterWalkTest, OffsetsRoundTripAndLinesEndWhereTheComposerMeasured) {
    struct Case {
        const char* name;
        std::string text;
        int alignment;
        bool kerning;
        int dropCapLines;
    };
    const std::vector<Case> cases = {
        {"plain, two lines", "The quick brown fox jumps over the lazy dog again and again.", 0, false, 0},
        {"tabs", "Name\tAge\tTown\rAnn\t31\tLeeds and beyond the hills", 0, false, 0},
        {"kerning", "AVATAR WAVY To. Yo, LT AV AV AV AV VA VA", 0, true, 0},
        {"drop cap", "Once upon a time there was a story told in many lines of text to fill the drop cap.", 0, false, 3},
        {"justified", "Justified text spreads its spaces so that every line but the last fills the measure.", 3, false, 0},
        {"justified, kerned, drop cap", "AVATARS WAVE To you and Yo to them. AVAVAV TOYOTA wave away.", 3, true, 2},
        {"centred", "centred text stands in the middle of its column", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
        if (c.kerning) {
            settings.preferenceFlags |= 0x0200;
            settings.autoKernAbove = Pt(4);
        } else {
            settings.preferenceFlags &= static_cast<std::uint16_t>(~0x0200);
        }
        TextBoxRecord* box = EditBox(c.text, 150);
        Paras([&](ParaAttributeSet& p) {
            p.alignment = static_cast<std::uint8_t>(c.alignment);
            p.dropCapLines = static_cast<std::uint8_t>(c.dropCapLines);
            p.dropCapChars = c.dropCapLines ? 1 : 0;
        });
        Recompose(box);
        ExpectRoundTrips(box);
        const LineRecord* lines = GetBoxLines(box);
        // The case has the feature it is about.
        bool tabs = false, justified = false, dropCap = false;
        for (std::int32_t i = 0; i < box->lineCount; i++) {
            tabs = tabs || (lines[i].flags & kLineTabCountMask);
            justified = justified || (lines[i].flags2 & kLine2Justified);
            dropCap = dropCap || lines[i].dropCapChars;
        }
        EXPECT_EQ(justified, c.alignment == 3);
        EXPECT_EQ(dropCap, c.dropCapLines > 0);
        EXPECT_EQ(tabs, c.text.find('\t') != std::string::npos);
        for (std::int32_t i = 0; i < box->lineCount; i++) {
            if (IsLineSentinel(lines[i].kind) || lines[i].dropCapChars) continue;
            SCOPED_TRACE(testing::Message() << "line " << i);
            // The walk draws what the composer measured, to a sixteenth of a point.
            EXPECT_NEAR(FixedToDouble(WalkedRight(box, i)), FixedToDouble(lines[i].right), 1.0 / 16);
        }
    }
}

TEST_F(CharacterWalkTest, AnAnchoredItemTakesInTheWalkTheWidthItTakesInTheLine) {
    // An item with outsets of its own: the walk gives it the width the
    // composer gave it, so that what follows it is drawn where it was set.
    TextBoxRecord* box = EditBox("ab cd", 150);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(box->content, 1, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    item->runaroundOutsets[1] = Pt(2), item->runaroundOutsets[3] = Pt(4);
    Recompose(box);
    const LineRecord* lines = GetBoxLines(box);
    ASSERT_NE(lines, nullptr);
    ASSERT_FALSE(IsLineSentinel(lines[0].kind));
    EXPECT_NEAR(FixedToDouble(WalkedRight(box, 0)), FixedToDouble(lines[0].right), 1.0 / 16);
    ExpectRoundTrips(box);
}

// What drawing is handed, in order.
struct Recorded {
    char what;  // 'g' glyphs, 's' string, 'd' space mark, 'm' mark
    std::string text;
    Fixed h;
    int mark;
    bool asSpace;
    Fixed advance = 0;  // a string's first character's advance as drawing measures it
    Fixed height = 0;   // a mark's height
};
struct RecordingSink final : TextLineSink {
    std::vector<Recorded> events;
    void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* text, const Fixed*, Fixed h, Fixed) override {
        events.push_back({'g', std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(to - from)), h, 0, false});
    }
    void String(const std::uint8_t* text, std::int32_t count, Fixed h, Fixed, bool asSpace, std::int32_t, bool) override {
        events.push_back({'s', std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(count)), h, 0, asSpace,
                          count > 0 ? GetCharAdvance(text[0]) : 0});
    }
    void SpaceMark(std::uint8_t c, Fixed, Fixed h, Fixed, Fixed) override { events.push_back({'d', std::string(1, static_cast<char>(c)), h, 0, false}); }
    void Mark(InvisibleMark mark, Fixed h, Fixed, Fixed height) override {
        events.push_back({'m', "", h, static_cast<int>(mark), false, 0, height});
    }
    void Color(std::int16_t, Fixed) override {}
    void AnchoredItem(ItemRecord*, std::int32_t, Fixed, Fixed) override {}
    std::string Kinds() const {
        std::string k;
        for (const Recorded& e : events) k += e.what;
        return k;
    }
};

class CharacterDrawingTest : public CharacterWalkTest {
protected:
    std::vector<Recorded> Draw(TextBoxRecord* box, std::int32_t line, bool invisibles, Fixed scale = kFixedOne) {
        RecordingSink sink;
        CharacterWalkParams params;
        params.box = box;
        params.line = line;
        params.invisibles = invisibles;
        params.viewScale = scale;
        params.sink = &sink;
        std::int32_t count = 0;
        WalkTextLine(params, &count);
        return sink.events;
    }
    void TabStopAt(double position, std::uint16_t fill) {
        const TabStop stop{0, 0, fill, Pt(position)};
        const std::int16_t list = AddSharedTabListIn(slot_, &stop, 1);
        ASSERT_GE(list, 0);
        Paras([&](ParaAttributeSet& p) { p.tabList = list; });
    }
};

TEST_F(CharacterDrawingTest, InvisiblesShowTheirMarksInTheirOrder) {
    TextBoxRecord* box = EditBox("a\tb c\x07" "d\x1F\r");
    const auto line0 = Draw(box, 0, true);
    std::string kinds;
    for (const Recorded& e : line0) kinds += e.what;
    EXPECT_EQ(kinds, "gmgdgm") << "a, tab arrow, b, space dot, c, new-line arrow";
    EXPECT_EQ(line0[1].mark, static_cast<int>(InvisibleMark::Tab));
    EXPECT_EQ(line0[5].mark, static_cast<int>(InvisibleMark::NewLine));
    const auto line1 = Draw(box, 1, true);
    ASSERT_EQ(line1.size(), 2u) << "d, nothing for the discretionary hyphen, a pilcrow";
    EXPECT_EQ(line1[1].what, 's');
    EXPECT_EQ(line1[1].text, "\xB6");
    EXPECT_EQ(Draw(box, 0, false).size(), 3u) << "without invisibles only the glyphs";
}

TEST_F(CharacterDrawingTest, ALeaderIsRightAlignedToItsStopInPiecesOfAtMost256) {
    TextBoxRecord* box = EditBox("a\tb", 400);
    TabStopAt(100, '.');
    Recompose(box);
    auto events = Draw(box, 0, false);
    ASSERT_EQ(events.size(), 3u);
    const Recorded& leader = events[1];
    ASSERT_EQ(leader.what, 's');
    EXPECT_TRUE(leader.asSpace);
    // The dots end where the tab stop is; the rest stays blank at the start.
    EXPECT_GT(leader.text.size(), 10u);
    EXPECT_EQ(leader.text.find_first_not_of('.'), std::string::npos);
    EXPECT_NEAR(FixedToDouble(events[2].h), FixedToDouble(GetBoxLines(box)[0].left) + 100, 1.0 / 16);
    // A fill narrower than a point is spaced a point apart: 2 pt text, a stop 300 pt away.
    Chars(0, 3, [](CharAttributeSet& a) { a.size = Pt(2); });
    TabStopAt(300, '.');
    Recompose(box);
    events = Draw(box, 0, false);
    std::size_t dots = 0, pieces = 0;
    for (const Recorded& e : events)
        if (e.what == 's') {
            dots += e.text.size();
            pieces++;
            EXPECT_LE(e.text.size(), 256u);
            EXPECT_EQ(e.advance, kFixedOne) << "each dot drawn a point after the one before";
        }
    EXPECT_EQ(pieces, 2u);
    EXPECT_NEAR(static_cast<double>(dots), 299, 1.5) << "one dot a point";
}

TEST_F(CharacterDrawingTest, TrailingUnderlinedSpacesAreNotDrawnButInnerOnesAre) {
    TextBoxRecord* box = EditBox("under lined words wrap here", 80);
    Chars(0, 27, [](CharAttributeSet& a) { a.style = kStyleUnderline; });
    Recompose(box);
    const auto events = Draw(box, 0, false);
    ASSERT_EQ(events.size(), 1u) << "one run: the inner space goes with the underline";
    EXPECT_EQ(events[0].what, 'g');
    EXPECT_NE(events[0].text.find(' '), std::string::npos) << events[0].text;
    EXPECT_NE(events[0].text.back(), ' ') << "the line's trailing space is not drawn";
}

// Letter spacing (tracking) carried by the character before a tab or a
// return is taken back by its mark: the tab's arrow and the pilcrow start
// where that character's glyph spacing ends, and the pen goes on from the
// pilcrow's end.
TEST_F(CharacterDrawingTest, TabArrowsAndPilcrowsStartBeforeTheLetterSpacingOfTheCharacterBefore) {
    TextBoxRecord* box = EditBox("ab\tc\r");
    Chars(0, 5, [](CharAttributeSet& a) { a.track = Pt(100); });
    Recompose(box);
    RecordingSink sink;
    CharacterWalkParams params;
    params.box = box;
    params.line = 0;
    params.invisibles = true;
    params.sink = &sink;
    std::int32_t count = 0;
    const WalkedChar* walked = WalkTextLine(params, &count);
    const std::vector<WalkedChar> chars(walked, walked + count);
    const Fixed extra = CurrentFont.trackingExtra;
    ASSERT_GT(extra, Pt(1)) << "the text is tracked";
    auto at = [&](std::int32_t offset) {
        for (const WalkedChar& c : chars)
            if (c.offset == offset) return c;
        ADD_FAILURE() << "offset " << offset << " not walked";
        return WalkedChar{};
    };
    ASSERT_EQ(sink.Kinds(), "gmgs") << "ab, tab arrow, c, pilcrow";
    EXPECT_EQ(sink.events[1].h, at(2).h - extra) << "the arrow starts before b's letter spacing";
    const Recorded& pilcrow = sink.events[3];
    EXPECT_EQ(pilcrow.h, at(4).h) << "the return stands where its pilcrow does";
    EXPECT_EQ(pilcrow.h, at(3).h + at(3).advance - extra);
    EXPECT_EQ(LineDrawing.penH, pilcrow.h + at(4).advance) << "the pen goes on from the pilcrow's end";
    EXPECT_GT(at(4).advance, 0);
}

// A left tab after tracked text stops at its tab stop: the letter spacing
// the character before carries is part of the tab's distance, not added to it.
TEST_F(CharacterDrawingTest, ATabAfterTrackedTextStopsAtItsStop) {
    TextBoxRecord* box = EditBox("ab\tc", 400);
    TabStopAt(100, ' ');
    Chars(0, 4, [](CharAttributeSet& a) { a.track = Pt(100); });
    Recompose(box);
    const auto events = Draw(box, 0, false);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_NEAR(FixedToDouble(events[1].h), FixedToDouble(GetBoxLines(box)[0].left) + 100, 1.0 / 16);
    EXPECT_NEAR(FixedToDouble(WalkedRight(box, 0)), FixedToDouble(GetBoxLines(box)[0].right), 1.0 / 16);
}

// The indent-here mark at the line's end is pulled inside it by one pixel of the view.
TEST_F(CharacterDrawingTest, TheIndentHereMarkStaysInsideTheLinesLastPixel) {
    TextBoxRecord* box = EditBox("ab\x1E");
    const Fixed e = GetBoxLines(box)[0].right;
    for (const double scale : {1.0, 4.0}) {
        SCOPED_TRACE(scale);
        const auto events = Draw(box, 0, true, Pt(scale));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().what, 'm');
        EXPECT_NEAR(FixedToDouble(events.back().h), FixedToDouble(e) - 1 / scale, 1.0 / 256);
        // It rises from the baseline by the line's ascent, or to the line's top when that is nearer.
        const LineRecord& L = GetBoxLines(box)[0];
        EXPECT_EQ(events.back().height, std::min<Fixed>(L.kind, L.baseline - L.top));
    }
}

// With the return-bar display chosen, a return that is not the last
// character drawn shows as a bar where an indent-here line would stand and
// takes no width; the last one drawn keeps its pilcrow.
TEST_F(CharacterDrawingTest, AReturnInsideTheDrawnRangeShowsAsABarWhenChosen) {
    TextBoxRecord* box = EditBox("ab\rcd\r");
    LineRecord* lines = GetBoxLines(box);
    ASSERT_EQ(lines[1].start, 3);
    lines[1].start = 4;  // the first line now draws through the c after its return
    auto walk = [&](bool returnBar) {
        RecordingSink sink;
        CharacterWalkParams params;
        params.box = box;
        params.invisibles = true;
        params.returnBar = returnBar;
        params.sink = &sink;
        std::int32_t count = 0;
        const WalkedChar* walked = WalkTextLine(params, &count);
        return std::make_pair(sink.events, std::vector<WalkedChar>(walked, walked + count));
    };
    const auto [bar, barChars] = walk(true);
    std::string kinds;
    for (const Recorded& e : bar) kinds += e.what;
    ASSERT_EQ(kinds, "gmg") << "ab, the bar, c";
    EXPECT_EQ(bar[1].mark, static_cast<int>(InvisibleMark::ReturnBar));
    EXPECT_EQ(bar[1].height, std::min<Fixed>(lines[0].kind, lines[0].baseline - lines[0].top));
    ASSERT_GE(barChars.size(), 3u);
    EXPECT_EQ(barChars[2].offset, 2);
    EXPECT_EQ(barChars[2].advance, 0) << "the bar takes no width";
    EXPECT_EQ(bar[2].h, barChars[2].h) << "c follows the return at once";
    const auto [pilcrow, pilcrowChars] = walk(false);
    kinds.clear();
    for (const Recorded& e : pilcrow) kinds += e.what;
    EXPECT_EQ(kinds, "gsg") << "without the choice, the pilcrow";
    lines[1].start = 3;
    const auto [last, lastChars] = walk(true);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().text, "\xB6") << "the last return drawn keeps its pilcrow";
}

}  // namespace

namespace {

// A module's opening marker takes no width; the letter it belongs to is
// walked, drawn and located as itself, and the line ends where the composer
// measured it.
TEST_F(CharacterDrawingTest, TheLetterAfterAModulesOpeningMarkerIsDrawn) {
    for (const std::uint32_t word : {0x41424340u, 0x41424360u}) {
        SCOPED_TRACE(word);
        TextBoxRecord* box = EditBox("aaa bbb");
        ASSERT_EQ(InsertSpecialRun(story_, 4, word, 0, nullptr, nullptr), 0);
        Recompose(box);
        std::string glyphs;
        for (const Recorded& e : Draw(box, 0, false))
            if (e.what == 'g') glyphs += e.text;
        EXPECT_EQ(glyphs, "aaabbb");
        std::int32_t count = 0;
        CharacterWalkParams params;
        params.box = box;
        params.line = 0;
        const WalkedChar* walked = WalkTextLine(params, &count);
        std::vector<WalkedChar> chars(walked, walked + count);
        ASSERT_GE(chars.size(), 6u);
        EXPECT_EQ(chars[4].offset, 4);
        EXPECT_EQ(chars[4].end, 5);
        EXPECT_EQ(chars[4].advance, 0) << "the marker";
        EXPECT_EQ(chars[5].offset, 5);
        EXPECT_GT(chars[5].advance, 0) << "the letter it marks";
        EXPECT_EQ(chars[5].h, chars[4].h);
        EXPECT_NEAR(FixedToDouble(WalkedRight(box, 0)), FixedToDouble(GetBoxLines(box)[0].right), 1.0 / 16);
        ExpectRoundTrips(box);
    }
}

// Where the walk puts each offset of a line (frame coordinates).
std::vector<WalkedChar> Walked(TextBoxRecord* box, std::int32_t line) {
    std::int32_t count = 0;
    CharacterWalkParams params;
    params.box = box;
    params.line = line;
    const WalkedChar* walked = WalkTextLine(params, &count);
    return std::vector<WalkedChar>(walked, walked + count);
}

// A module's own special character is offered to its module with callback
// 179 while its line is walked: the module says where the pen goes on, and
// drawing and locating both follow it. Without its module it takes no room.
std::vector<TextLineDrawnRecord> gDrawnSpecials;
void PenMovingModule(std::int16_t callback, void* raw, void*) {
    if (callback != kCallbackTextLineDrawn) return;
    auto* record = static_cast<TextLineDrawnRecord*>(raw);
    gDrawnSpecials.push_back(*record);
    record->penH += Pt(30);
}

TEST_F(CharacterDrawingTest, AModulesSpecialCharacterMovesThePenAsItsModuleSays) {
    constexpr std::uint32_t kCreator = 0x41424320;  // "ABC "
    const std::uint32_t word = 0x41424302u;         // a kind of that module, no marker bits
    TextBoxRecord* box = EditBox("aaa bbb");
    ASSERT_EQ(InsertSpecialRun(story_, 3, word, 0, nullptr, nullptr), 0);
    Recompose(box);
    const std::vector<WalkedChar> alone = Walked(box, 0);
    ASSERT_GE(alone.size(), 5u);
    EXPECT_EQ(alone[3].advance, 0) << "no module: no room";
    gDrawnSpecials.clear();
    ASSERT_TRUE(RegisterSpecialKindModule(kCreator, PenMovingModule, nullptr));
    const std::vector<WalkedChar> moved = Walked(box, 0);
    ASSERT_EQ(gDrawnSpecials.size(), 1u);
    EXPECT_EQ(gDrawnSpecials[0].offset, 3);
    EXPECT_EQ(gDrawnSpecials[0].kind, word);
    EXPECT_EQ(gDrawnSpecials[0].line, 0);
    EXPECT_EQ(gDrawnSpecials[0].box, box);
    EXPECT_EQ(gDrawnSpecials[0].penH, alone[3].h);
    ASSERT_EQ(moved.size(), alone.size());
    EXPECT_EQ(moved[3].advance, Pt(30) + CurrentFont.trackingExtra);
    EXPECT_EQ(moved[4].h, alone[4].h + moved[3].advance) << "the text after it moves on";
    EXPECT_EQ(LocateTextRunPosition(box, 0, moved[4].offset), moved[4].h);
    UnregisterSpecialKindModule(kCreator, PenMovingModule);
}


// The space right after a drop cap is neither drawn nor advanced over,
// unless the document keeps it; a space further on is.
TEST_F(CharacterDrawingTest, TheSpaceAfterADropCapIsSkippedUnlessKept) {
    TextBoxRecord* box = EditBox("A story told in many lines of text beside a drop cap of three lines.", 150);
    Paras([](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
    });
    Recompose(box);
    ASSERT_EQ(GetBoxLines(box)[0].dropCapChars, 1);
    int dots[2] = {0, 0};
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        KeepSpaceAfterDropCap = keep;
        const auto chars = Walked(box, 0);
        ASSERT_GE(chars.size(), 10u);
        ASSERT_EQ(chars[1].offset, 1);
        EXPECT_EQ(chars[1].advance > 0, keep) << "the space after the drop cap";
        EXPECT_EQ(chars[2].h, chars[1].h + chars[1].advance);
        EXPECT_GT(chars[7].advance, 0) << "the space after \"story\"";
        for (const Recorded& e : Draw(box, 0, true))
            if (e.what == 'd' && e.h == chars[1].h) dots[keep]++;
    }
    EXPECT_EQ(dots[0], 0) << "a skipped space shows no dot either";
    EXPECT_EQ(dots[1], 1);
    KeepSpaceAfterDropCap = false;
}

// Documents before version 3 set the text after an italic drop cap off by
// half the font's ascent; later ones do not.
TEST_F(CharacterDrawingTest, AnItalicDropCapOfAnOldDocumentIsCorrectedOnItsRight) {
    TextBoxRecord* box = EditBox("Ab story told in many lines of text beside a drop cap of three lines.", 150);
    Paras([](ParaAttributeSet& p) {
        p.dropCapLines = 3;
        p.dropCapChars = 1;
    });
    Chars(0, 1, [](CharAttributeSet& a) { a.style = kStyleItalic; });
    Recompose(box);
    DocumentSettings& settings = GetDocumentRecord(slot_)->settings;
    const std::uint16_t version = settings.documentVersion;
    const Fixed after = Walked(box, 0)[1].h;
    settings.documentVersion = 2;
    const Fixed old = Walked(box, 0)[1].h;
    settings.documentVersion = version;
    // The drop cap's ascent as drawing sets it.
    Fixed ascent = 0;
    {
        std::int32_t index = 0, start = 0;
        FindCharRunAt(story_, 0, &index, &start, false);
        LoadCharFormatOfRun(story_, index);
        SetDropCapScale(GetBoxLines(box)[0].dropCapScale);
        PrepareFormatFont();
        ascent = CurrentFont.ascent;
        SetDropCapScale(0);
        ResetCurrentFormats();
    }
    EXPECT_GT(ascent, Pt(12));
    EXPECT_NEAR(FixedToDouble(old - after), FixedToDouble(ascent / 2), 1.0 / 8);
}

}  // namespace



// The largest drop cap the dialogs allow (16 lines of 1,080 pt leading,
// eight characters of 720 pt at 400 %, tracking and kerning of 500 either
// way) measures past a Fixed: the pen stops at the range's end, and every
// character still starts where the one before it ends.
TEST_F(CharacterDrawingTest, TheLargestDropCapsWalkWithinTheRange) {
    struct Case {
        double size, track;
    };
    const Case cases[] = {{720, -500}, {200, -500}, {2, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " pt, tracking " << c.track);
        TextBoxRecord* box = EditBox("WWWWWWWW story\tbeside\x1E" "it and more words", 3000, 3400);
        Chars(0, 33, [&](CharAttributeSet& a) {
            a.size = Pt(c.size);
            a.track = a.kern = Pt(c.track);
            a.scale = 4 * kFixedOne;
        });
        Paras([](ParaAttributeSet& p) {
            p.dropCapLines = 16;
            p.dropCapChars = 8;
            p.leading = Pt(1080);
        });
        Recompose(box);
        const std::string text = StoryText();
        int dropCapLines = 0;
        for (std::int32_t i = 0; i < box->lineCount; i++) {
            if (IsLineSentinel(GetBoxLines(box)[i].kind)) continue;
            dropCapLines += GetBoxLines(box)[i].dropCapChars > 0;
            Draw(box, i, true);
            const auto chars = Walked(box, i);
            for (std::size_t k = 0; k + 1 < chars.size(); k++) {
                const std::int64_t end = std::int64_t{chars[k].h} + chars[k].advance;
                EXPECT_GE(end, INT32_MIN);
                EXPECT_LE(end, INT32_MAX);
                // The indent-here character snaps the pen to an eighth of a
                // point; a tab takes back the letter spacing before it.
                if (text[static_cast<std::size_t>(chars[k].offset)] == '\x1E' ||
                    text[static_cast<std::size_t>(chars[k + 1].offset)] == '\t')
                    continue;
                EXPECT_EQ(end, chars[k + 1].h) << "offset " << chars[k].offset;
                // The drop cap goes the tracking's way until the pen meets the range's end.
                if (chars[k].offset < 8)
                    EXPECT_FALSE(c.track < 0 ? chars[k].advance > 0 : chars[k].advance < 0) << "offset " << chars[k].offset;
                if (chars[k].offset == 0) EXPECT_NE(chars[k].advance, 0);
            }
        }
        EXPECT_EQ(dropCapLines, 1);
    }
}
