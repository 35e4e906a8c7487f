// Purging text: composed lines of spreads out of view and the wrap state
// kept beside the text page cache, each composed or built again the same.
#include "../text/composition_fixture.h"
#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_record.h"
#include "model/item_services.h"
#include "model/memory_purge.h"
#include "model/text_pages.h"
#include "model/text_reflow_hooks.h"

namespace {

class ComposedLinesPurgeTest : public CompositionTest {
protected:
    void TearDown() override {
        SetOutputMode(kOutputScreen);
        CompositionTest::TearDown();
    }
};

TEST_F(ComposedLinesPurgeTest, LinesOutOfViewAreFreedAndComposeAgainTheSame) {
    TextBoxRecord* box = Box(60, 200, Words(30));
    ASSERT_EQ(Compose(box), 0);
    const std::vector<std::int32_t> starts = Starts(box);
    ASSERT_GT(starts.size(), 1u);
    SetOutputMode(kOutputPostScript);  // nothing counts as in view
    // A document being read from its file is not touched.
    DocumentSlotBeingRead = CurrentDocumentSlot;
    EXPECT_EQ(PurgeComposedLines(1 << 20), 0);
    DocumentSlotBeingRead = -1;
    EXPECT_EQ(box->lineCount, static_cast<std::int16_t>(starts.size()));
    const std::int32_t held = PurgeComposedLines(0);
    EXPECT_GE(held, GetHandleSize(box->lineTable));
    EXPECT_EQ(box->lineCount, static_cast<std::int16_t>(starts.size())) << "counting frees nothing";
    EXPECT_EQ(PurgeComposedLines(1 << 20), held);
    EXPECT_EQ(box->lineCount, 0);
    EXPECT_EQ(box->compositionFlags & 1, 0);
    ASSERT_EQ(Compose(box), 0);
    EXPECT_EQ(Starts(box), starts);
}

// While a chain is composed, only what the composition holds keeps its
// lines: the box being composed, the two boxes bounding the pass and the
// pending boxes that lead to the box being composed.
TEST_F(ComposedLinesPurgeTest, ACompositionInProgressSparesOnlyWhatItHolds) {
    std::vector<TextBoxRecord*> boxes = Chain(7, 200, 30, Words(300));
    ASSERT_EQ(Compose(boxes[0]), 0);
    for (TextBoxRecord* box : boxes) ASSERT_GT(box->lineCount, 0);
    TextBoxRecord* lone = Box(200, 30, Words(20));
    ASSERT_EQ(Compose(lone), 0);
    // Boxes 2 and 3 wait (state 1) for box 4, being composed; box 6 waits
    // too but leads to no box being composed, nor does the lone box.
    boxes[2]->recomposeState = boxes[3]->recomposeState = 1;
    boxes[6]->recomposeState = lone->recomposeState = 1;
    NoteCompositionInProgress({boxes[4], {boxes[1], boxes[0]}});
    SetOutputMode(kOutputPostScript);
    PurgeComposedLines(1 << 20);
    NoteCompositionInProgress({});
    const bool kept[] = {true, true, true, true, true, false, false};
    for (std::size_t i = 0; i < boxes.size(); i++) EXPECT_EQ(boxes[i]->lineCount > 0, kept[i]) << "box " << i;
    EXPECT_EQ(lone->lineCount, 0);
}

TEST_F(ComposedLinesPurgeTest, TheTextPageCacheFreesTheWrapStateToo) {
    ResetTextPageCache(true);
    Handle area = NewRectPath({Pt(0), Pt(0), Pt(20), Pt(20)});
    BuildWrapEdges(2, area, 0, Pt(100), Pt(100), kNoHandle, 0, 0, false);
    const std::int32_t wrap = WrapCacheSize();
    ASSERT_GT(wrap, 0);
    EXPECT_EQ(PurgeTextPageCache(0), wrap);
    EXPECT_EQ(WrapCacheSize(), wrap);
    EXPECT_EQ(PurgeTextPageCache(1), wrap);
    EXPECT_EQ(WrapCacheSize(), 0);
    // Built again on the next query.
    BuildWrapEdges(2, area, 0, Pt(100), Pt(100), kNoHandle, 0, 0, false);
    EXPECT_EQ(WrapCacheSize(), wrap);
    DisposeWrapEdges();
    DisposeHandleAndClear(&area);
}

}  // namespace
