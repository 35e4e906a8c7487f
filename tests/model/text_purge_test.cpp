// Purging text: composed lines of spreads out of view and the wrap state
// kept beside the text page cache, each composed or built again the same.
#include "../text/composition_fixture.h"
#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_record.h"
#include "model/item_services.h"
#include "model/memory_purge.h"
#include "model/text_pages.h"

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
