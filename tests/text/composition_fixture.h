// Boxes and chains composed with fixed-width lines: every character 6 pt
// wide, lines 12 pt apart (9 pt above the baseline, 3 pt below).
#pragma once

#include "tests/callback_subscriber.h"

#include <string>
#include <vector>

#include <algorithm>

#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/text_chain.h"
#include <cstring>

#include "text_fixture.h"

// A per-line composer of fixed-width lines, so that a test knows where each
// line goes without fonts: every printing character and tab is `width`
// wide, lines break at spaces and break characters, and each line is one
// leading deep (the paragraph's absolute leading when it has one, three
// quarters of it above the baseline). Lines locked to the baseline grid sit
// on whole grid steps from the column top.
struct FixedWidthMetrics {
    Fixed width;
    Fixed leading;
    Fixed ascent;
    Fixed descent;
};
inline FixedWidthMetrics FixedWidthLines{6 * 65536, 12 * 65536, 9 * 65536, 3 * 65536};
inline std::int32_t FixedWidthLineCalls = 0;

inline std::int32_t ComposeFixedWidthLine(TextBoxRecord*, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    ++FixedWidthLineCalls;
    const FixedWidthMetrics& m = FixedWidthLines;
    LineRecord& line = buffers->text;
    line = LineRecord{};
    const ParaAttributeSet& para = CurrentTextFormats.paragraph.attributes;
    Fixed advance = para.leading > 0 ? para.leading : m.leading;
    Fixed ascent = para.leading > 0 ? advance - advance / 4 : m.ascent;
    Fixed descent = para.leading > 0 ? advance / 4 : m.descent;
    const bool firstInColumn = state->previousBaseline == 0;
    Fixed baseline = firstInColumn ? state->nextReference + ascent : state->nextReference;
    if (firstInColumn) baseline = std::max(baseline, state->firstBaselineMinimum);
    bool gridLocked = false;
    if ((para.flags & 0x0002) && state->gridIncrement > 0) {
        const Fixed g = state->gridIncrement;
        baseline = static_cast<Fixed>(((static_cast<std::int64_t>(baseline) + g - 1) / g) * g);
        gridLocked = true;
    }
    if (baseline + descent > state->columnBottom && !(state->flags & kComposeNoDepthLimit)) {
        LineEndCode = ascent + descent > state->frameDepth ? kLineBoxEnd : kLineColumnEnd;
        if (!firstInColumn) LineEndCode = kLineColumnEnd;
        if (ascent + descent > state->frameDepth) LineEndCode = kLineBoxEnd;
        state->flags |= kComposeEndsColumn;
        return offset;
    }
    const Fixed measure = state->columnRight - state->columnLeft;
    std::int32_t at = offset, lastSpace = -1;
    Fixed width = 0, widthAtSpace = 0;
    std::uint16_t flags = 0;
    state->lastCharCode = 0;
    while (at < state->storyLength) {
        std::uint8_t c = 0;
        ReadStoryText(state->story, at, 1, &c);
        if (c == 13 || c == 11 || c == 12 || c == 7) {
            ++at;
            flags |= kLineEndsWithBreak;
            if (c != 7) flags |= kLineEndsParagraph;
            state->lastCharCode = -static_cast<std::int32_t>(c);
            break;
        }
        const Fixed w = c >= 32 || c == 9 ? m.width : 0;
        if (c == ' ') {
            lastSpace = at;
            widthAtSpace = width;
        }
        if (width + w > measure && c != ' ' && at > offset) {
            if (lastSpace >= offset) {
                at = lastSpace + 1;
                width = widthAtSpace;
            }
            state->lastCharCode = c;
            break;
        }
        width += w;
        ++at;
    }
    line.start = offset - state->boxStart;
    line.flags = static_cast<std::uint16_t>(flags | (gridLocked ? kLineGridLocked : 0));
    line.left = state->columnLeft;
    line.right = state->columnLeft + std::min(width, measure);
    line.kind = ascent;
    line.descent = descent;
    line.inkDepth = descent;
    line.advance = advance;
    line.baseline = baseline;
    line.top = baseline - ascent;
    line.bottom = baseline + descent;
    line.alignmentShift = kAlignmentShiftNone;
    state->flags = static_cast<std::uint16_t>((state->flags | kComposeMadeText) & ~kComposeFirstLineOfColumn);
    state->previousBaseline = baseline;
    state->previousDepth = baseline + descent;
    state->nextReference = baseline + advance;
    return at;
}

class CompositionTest : public TextTest {
private:
    bool listening_ = false;

protected:
    void SetUp() override {
        TextTest::SetUp();
        SetLineComposer(ComposeFixedWidthLine);
        FixedWidthLines = {Pt(6), Pt(12), Pt(9), Pt(3)};
        FixedWidthLineCalls = 0;
        EditedStory = kNoHandle;
    }
    void TearDown() override {
        SetLineComposer(nullptr);
        SetChainDriverHooks(nullptr);
        for (TextBoxRecord* box : chainBoxes_) {
            DisposeHandleAndClear(&box->lineTable);
            DisposeHandleAndClear(&box->savedLines);
            if (box->previousBox != kNoItem) box->content = kNoHandle;
        }
        if (listening_) test_callbacks::StopHost();
        TextTest::TearDown();
    }

    // The host listens to a callback as a module would.
    void Listen(std::int32_t callback, CallbackFunction function) {
        listening_ = true;
        ASSERT_EQ(test_callbacks::Subscribe(callback, function, 100), 0u);
    }

    // A box of the given size (points) on the first spread, with a story of
    // its own holding text, or continuing the chain of `after`.
    TextBoxRecord* Box(double width, double depth, const std::string& text = "", TextBoxRecord* after = nullptr) {
        TextBoxRecord* box = AddTextBox(slot_);
        // The text frame lies 1 pt inside the box.
        box->geometry.box = {Pt(72), Pt(72), Pt(74 + depth), Pt(74 + width)};
        box->columnCount = 1;
        for (Fixed& inset : box->textInsets) inset = 0;
        box->frameWidth = 0;
        box->recomposeState = kStateChainStart;
        if (after) {
            box->content = after->content;
            after->nextBox = RefOf(box);
            box->previousBox = RefOf(after);
            box->recomposeState = kStateCompose;
        } else {
            box->content = MakeStory(text);
            Forget(box->content);
        }
        chainBoxes_.push_back(box);
        return box;
    }
    // A chain of n boxes, the text in the first.
    std::vector<TextBoxRecord*> Chain(int n, double width, double depth, const std::string& text) {
        std::vector<TextBoxRecord*> boxes{Box(width, depth, text)};
        for (int i = 1; i < n; ++i) boxes.push_back(Box(width, depth, "", boxes.back()));
        return boxes;
    }
    static std::vector<LineRecord> Lines(TextBoxRecord* box) {
        const LineRecord* lines = GetBoxLines(box);
        return lines ? std::vector<LineRecord>(lines, lines + box->lineCount) : std::vector<LineRecord>{};
    }
    static std::vector<std::int32_t> Kinds(TextBoxRecord* box) {
        std::vector<std::int32_t> kinds;
        for (const LineRecord& r : Lines(box)) kinds.push_back(IsLineSentinel(r.kind) ? r.kind : 0);
        return kinds;
    }
    static std::vector<std::int32_t> Starts(TextBoxRecord* box) {
        std::vector<std::int32_t> starts;
        for (const LineRecord& r : Lines(box)) starts.push_back(r.start);
        return starts;
    }
    // n words of five letters and a space.
    static std::string Words(int n) {
        std::string text;
        for (int i = 0; i < n; ++i) text += std::string(5, static_cast<char>('a' + i % 26)) + ' ';
        return text;
    }
    // Composes the chain; what was noted for its story is done with.
    std::int32_t Compose(TextBoxRecord* box) {
        DropStoryReflow(box->content);
        return ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    }

    std::vector<TextBoxRecord*> chainBoxes_;
};
