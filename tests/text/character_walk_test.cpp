// The character walk of composed lines in an installed font: offsets and
// positions round-trip through the locate mode on lines with tabs, kerning,
// a drop cap and justification; the walk fills the line the composer
// measured; drawing sees the glyph runs, marks and strings the walk finds.

#include <gtest/gtest.h>

#include <vector>

#include "text/character_walk.h"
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

}  // namespace
