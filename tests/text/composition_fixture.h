// Boxes and chains composed with fixed-width lines: every character 6 pt
// wide, lines 12 pt apart (9 pt above the baseline, 3 pt below), so that a
// test knows where each line goes without fonts.
#pragma once

#include <string>
#include <vector>

#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/text_chain.h"
#include <cstring>

#include "text_fixture.h"

class CompositionTest : public TextTest {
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
        TextTest::TearDown();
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
