// Recomputing a pane's outline after a change of its values: which changes
// prune or offset the path in place and which trace the picture again, Auto
// Image giving the clipping too, an interrupted trace, and the settings
// record as documents bring it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/item_document_test.h"
#include "preview_mask_module.h"
#include "editing/outline_panes.h"
#include "tests/program_resources.h"
#include "geometry/paths/path_record.h"
#include "model/geometry_snapshot.h"
#include "model/item_shapes.h"
#include "model/outline_settings.h"
#include "model/picture_fields.h"
#include "pictures/outline_path.h"
#include "pictures/picture_box.h"
#include "pictures/picture_trace.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/progress.h"

namespace {

// A 60 x 40 one-bit picture with a 12 x 8 blob above a 20 x 10 one.
Handle TwoBlobMask() {
    constexpr int kWidth = 60, kHeight = 40;
    Handle buffer = NewOffscreenBuffer(0x1441, PackPoint(0, 0), PackPoint(kWidth, kHeight), 0, kNoHandle, true, -1, nullptr);
    if (!buffer) return kNoHandle;
    const std::uint32_t rowBytes = sys::DibRowBytes(kWidth, 1);
    std::vector<std::uint8_t> rows(std::size_t(rowBytes) * kHeight, 0xFF);
    const auto blob = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x) rows[y * rowBytes + x / 8] &= std::uint8_t(~(0x80 >> (x % 8)));
    };
    blob(20, 4, 12, 8);
    blob(15, 22, 20, 10);
    PixelMapRecord* map = LockOffscreenBuffer(buffer);
    sys::DeviceContext dc = sys::NewMemoryContext(0);
    sys::SetDibPixels(dc, map->systemBitmap, 0, kHeight, rows.data(), rows.size(), sys::OneBitTopDownDib(kWidth, kHeight),
                      sys::kDibRgbColors);
    sys::DeleteContext(dc);
    UnlockOffscreenBuffer(buffer);
    return buffer;
}

// Traces are counted as the trace shows its mask; the interrupt comes while
// the trace runs, the Escape key once its mask is gone.
int gTraces = 0;
bool gInterruptWhileTracing = false;
bool gEscapeWhileTracing = false;
void CountTrace() {
    if (GetScanMask(false)) {
        ++gTraces;
        if (gInterruptWhileTracing) UserInterruptState() = kUserInterrupt;
    } else if (gEscapeWhileTracing) {
        sys::PostWindowMessage(0, sys::kMessageKeyDown, sys::kKeyEscape, 0);
    }
}

FixedRect Bounds(Handle path) {
    UpdatePathBounds(path);
    return PathData(path)->bounds;
}

class OutlineRecomputeTest : public ItemDocumentTest {
protected:
    void SetUp() override {
        ItemDocumentTest::SetUp();
        // The trace's path steps read no keys here: what the renderer
        // types comes after the trace's last look.
        RemoveProgressHooks();
        // The status texts come from the program's strings.
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        box = AddBox(spread, kItemPictureBox, {Pt(0), Pt(0), Pt(40), Pt(60)});
        ToolScratchItem = box;
        preview_mask_module::GiveWhitePicture(AsPictureBox(box), 60, 40);
        preview_mask_module::Install(TwoBlobMask);
        SetScanShownProc(CountTrace);
        gTraces = 0;
        gInterruptWhileTracing = false;
        gEscapeWhileTracing = false;
        OutlineClippingMode() = 0;
    }
    void TearDown() override {
        if (box) box->contentReference = 0;
        preview_mask_module::Remove();
        SetScanShownProc(nullptr);
        ReleaseOutlineScan(true);
        ToolScratchItem = nullptr;
        for (OutlinePaneState* pane : {&RunaroundPaneState(), &ClippingPaneState()}) *pane = {};
        ClearUserInterrupt();
        ItemDocumentTest::TearDown();
    }

    // The Runaround pane on Non-White Areas, traced once with these values.
    void TraceRunaround(std::uint8_t type, Fixed noise, Fixed outset) {
        OutlinePaneState& pane = RunaroundPaneState();
        pane.settings = GetRunaroundSettings(box);
        pane.settings.type = type;
        pane.settings.noise = noise;
        pane.settings.outset = outset;
        pane.settings.threshold = kFixedOne / 2;
        pane.settings.innerEdges = 1;  // Outside Edges Only off
        LastAppliedSettings(false) = pane.settings;
        LastAppliedSettings(false).type = kOutlineNone;
        ASSERT_EQ(RecomputeOutline(&pane, &LastAppliedSettings(false), 0, 0), 1);
        ASSERT_NE(pane.settings.path, kNoHandle);
        gTraces = 0;
    }
    // A picture of the mask's 60 x 40 points, known by its frame only.
    void GivePictureFrame() {
        box->contentReference = 1;
        SetPictureFrameField(static_cast<PictureBoxRecord*>(box), ShortRect{0, 0, 60, 40});
    }
    std::uint16_t Recompute() { return RecomputeOutline(&RunaroundPaneState(), &LastAppliedSettings(false), 0, 0); }

    ItemRecord* box = nullptr;
};

TEST_F(OutlineRecomputeTest, NoiseRaisedPrunesWithoutTracingAndLoweredTracesAgain) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlineSettings& s = RunaroundPaneState().settings;
    EXPECT_EQ(PathData(s.path)->subPathCount, 2);

    s.noise = Pt(9);  // the 12 x 8 blob is lower than this
    EXPECT_EQ(Recompute(), 1);
    EXPECT_EQ(gTraces, 0);
    EXPECT_EQ(PathData(s.path)->subPathCount, 1);
    // The scratch item refers to the pane's path.
    EXPECT_EQ(GetRunaroundSettings(box).path, s.path);
    EXPECT_EQ(LastAppliedSettings(false).noise, Pt(9));

    s.noise = Pt(1);
    EXPECT_EQ(Recompute(), 1);
    EXPECT_EQ(gTraces, 1);
    EXPECT_EQ(PathData(s.path)->subPathCount, 2);
}

// Run inside an item hit, the recompute leaves the pane busy for the rest of
// that hit (a timer event must not start a second one); on its own it ends
// the busy state it began.
TEST_F(OutlineRecomputeTest, TheBusyBitLastsUntilTheEventThatRanTheRecomputeEnds) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlinePaneState& pane = RunaroundPaneState();
    EXPECT_FALSE(pane.paneFlags & kPaneBusy);
    for (const bool insideAHit : {false, true}) {
        SCOPED_TRACE(insideAHit ? "inside a hit" : "on its own");
        if (insideAHit) pane.paneFlags |= kPaneBusy;
        pane.settings.noise += Pt(1);
        EXPECT_EQ(Recompute(), 1);
        EXPECT_EQ((pane.paneFlags & kPaneBusy) != 0, insideAHit);
    }
}

TEST_F(OutlineRecomputeTest, SmallThresholdChangesAreNone) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlineSettings& s = RunaroundPaneState().settings;
    const Handle before = s.path;
    s.threshold += 6;
    EXPECT_EQ(Recompute(), 0);
    EXPECT_EQ(gTraces, 0);
    EXPECT_EQ(s.path, before);
    s.threshold += 7;
    EXPECT_EQ(Recompute(), 1);
    EXPECT_EQ(gTraces, 1);
}

TEST_F(OutlineRecomputeTest, AnOutsetFromZeroReshapesAndFromAnotherRetraces) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlineSettings& s = RunaroundPaneState().settings;
    const FixedRect traced = Bounds(s.path);

    s.outset = Pt(4);
    EXPECT_EQ(Recompute(), 1);

    EXPECT_EQ(gTraces, 0);
    const FixedRect grown = Bounds(s.path);
    EXPECT_NEAR(traced.left - grown.left, Pt(4), Pt(0.1));
    EXPECT_NEAR(grown.bottom - traced.bottom, Pt(4), Pt(0.1));

    s.outset = Pt(2);
    EXPECT_EQ(Recompute(), 1);
    EXPECT_EQ(gTraces, 1);
    EXPECT_NEAR(traced.left - Bounds(s.path).left, Pt(2), Pt(0.1));
}

TEST_F(OutlineRecomputeTest, OutsideEdgesOnlyPrunesAndTurnedOffTracesAgain) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlineSettings& s = RunaroundPaneState().settings;
    RunaroundPaneState().paneFlags |= kPaneRecomputePending;
    s.innerEdges = 0;
    Recompute();
    EXPECT_EQ(gTraces, 0);
    EXPECT_FALSE(RunaroundPaneState().paneFlags & kPaneRecomputePending);
    s.innerEdges = 1;
    Recompute();
    EXPECT_EQ(gTraces, 1);
}

TEST_F(OutlineRecomputeTest, RescanOfItemChangesOnlyTheScratchItem) {
    OutlinePaneState& pane = RunaroundPaneState();
    pane.settings = GetRunaroundSettings(box);
    pane.settings.type = kOutlineItem;
    LastAppliedSettings(false) = pane.settings;
    EXPECT_EQ(RecomputeOutline(&pane, &LastAppliedSettings(false), 0, 1), 0);
    EXPECT_EQ(gTraces, 0);
    EXPECT_EQ(pane.settings.path, kNoHandle);
}

TEST_F(OutlineRecomputeTest, AutoImageGivesTheClippingNonWhiteAreasWithAPathOfItsOwn) {
    TraceRunaround(kOutlineAutoImage, 0, 0);
    const OutlineSettings clip = GetClippingSettings(box);
    EXPECT_EQ(clip.type, kOutlineNonWhiteAreas);
    EXPECT_EQ(ClippingPaneState().settings.type, kOutlineNonWhiteAreas);
    ASSERT_NE(clip.path, kNoHandle);
    EXPECT_NE(clip.path, RunaroundPaneState().settings.path);
    EXPECT_EQ(PathData(clip.path)->subPathCount, 2);
    // Auto Image shows what lies behind the box.
    EXPECT_TRUE(box->flags & 0x0001);
}

TEST_F(OutlineRecomputeTest, AnInterruptedTraceLeavesTheRecomputePending) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlinePaneState& pane = RunaroundPaneState();
    const OutlineSettings before = LastAppliedSettings(false);
    pane.settings.smoothness = Pt(3);
    gInterruptWhileTracing = true;
    Recompute();
    EXPECT_TRUE(pane.paneFlags & kPaneRecomputePending);
    EXPECT_STREQ(OutlineStatusText(), "User Interrupted!");
    EXPECT_EQ(UserInterruptState(), 0);
    EXPECT_EQ(LastAppliedSettings(false).smoothness, before.smoothness);
    // The next recomputation sees the same change and traces again.
    gInterruptWhileTracing = false;
    gTraces = 0;
    Recompute();
    EXPECT_EQ(gTraces, 1);
    EXPECT_FALSE(pane.paneFlags & kPaneRecomputePending);
}

TEST_F(OutlineRecomputeTest, SettingsFromDocumentsAreMadeSound) {
    box->runaroundType = 12;
    box->runaroundOutsets[0] = Pt(400);
    box->runaroundOutsets[3] = -Pt(1000);
    box->runaroundLong = 0x30000;  // a threshold above 1.0
    const OutlineSettings s = GetRunaroundSettings(box);
    EXPECT_EQ(s.type, kOutlineItem);
    EXPECT_EQ(s.outset, Pt(288));
    EXPECT_EQ(s.right, -Pt(288));
    EXPECT_EQ(s.threshold, kFixedOne);
    // What is written is read back.
    OutlineSettings t = s;
    t.innerEdges = 0;
    t.invert = 1;
    t.flags = kOutlineUserEdited | kOutlineNotRestricted;
    t.noise = Pt(3);
    SetClippingSettings(box, t);
    SetRunaroundSettings(box, t);
    for (const OutlineSettings& u : {GetClippingSettings(box), GetRunaroundSettings(box)}) {
        EXPECT_EQ(u.innerEdges, 0);
        EXPECT_EQ(u.invert, 1);
        EXPECT_EQ(u.flags, t.flags);
        EXPECT_EQ(u.noise, Pt(3));
    }
}

TEST_F(OutlineRecomputeTest, ConfirmingRedoesAQuickTraceAndLeavesACurrentPath) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    OutlinePaneState& pane = RunaroundPaneState();
    // A quick trace: the dialog's confirmation traces at full resolution.
    pane.paneFlags &= static_cast<std::uint16_t>(~kPanePathCurrent);
    EXPECT_EQ(RecomputeOutline(&pane, &LastAppliedSettings(false), 1, 0), 1);
    EXPECT_EQ(gTraces, 1);
    EXPECT_TRUE(pane.paneFlags & kPanePathCurrent);
    // Nothing changed and the path is current: nothing more to do.
    EXPECT_EQ(RecomputeOutline(&pane, &LastAppliedSettings(false), 1, 0), 0);
    EXPECT_EQ(gTraces, 1);
}

TEST_F(OutlineRecomputeTest, PictureBoundsFollowTheFourEdges) {
    GivePictureFrame();
    OutlinePaneState& pane = RunaroundPaneState();
    pane.settings = GetRunaroundSettings(box);
    pane.settings.type = kOutlinePictureBounds;
    LastAppliedSettings(false) = pane.settings;
    LastAppliedSettings(false).type = kOutlineItem;
    ASSERT_EQ(Recompute(), 1);
    ASSERT_NE(pane.settings.path, kNoHandle);
    const FixedRect bare = Bounds(pane.settings.path);
    OutlineSettings& s = pane.settings;
    s.outset = Pt(3), s.left = Pt(1), s.bottom = Pt(2), s.right = Pt(4);
    EXPECT_EQ(Recompute(), 1);
    const FixedRect grown = Bounds(s.path);
    // The edges move out by their own values, not by the outset on every side.
    EXPECT_EQ(bare.top - grown.top, Pt(3));
    EXPECT_EQ(bare.left - grown.left, Pt(1));
    EXPECT_EQ(grown.bottom - bare.bottom, Pt(2));
    EXPECT_EQ(grown.right - bare.right, Pt(4));
    EXPECT_EQ(gTraces, 0) << "the bounds need no picture trace";
}

TEST_F(OutlineRecomputeTest, ChoosingItemDropsThePathAndShowsTheBackground) {
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    ASSERT_TRUE(box->flags & 0x0001) << "a traced runaround shows what lies behind";
    OutlinePaneState& pane = RunaroundPaneState();
    pane.settings.type = kOutlineItem;
    pane.settings.flags |= kOutlineUserEdited | kOutlineCropped;
    EXPECT_EQ(Recompute(), 1);
    EXPECT_EQ(pane.settings.path, kNoHandle);
    EXPECT_EQ(pane.settings.flags & (kOutlineUserEdited | kOutlineCropped), 0);
    EXPECT_EQ(GetRunaroundSettings(box).path, kNoHandle);
    EXPECT_FALSE(box->flags & 0x0001);
    EXPECT_EQ(gTraces, 0);
}

TEST_F(OutlineRecomputeTest, TheClippingKeepsItsSourceRowAndModuleType) {
    // The tracer reads the clipping back from the box: a chosen embedded
    // path or alpha channel other than the first, or a module's type, must
    // come back as written.
    OutlineSettings s = GetClippingSettings(box);
    s.type = kOutlineModuleType;
    s.sourceIndex = 2;
    s.moduleTypeId = 0x41424344;
    s.moduleTypeIndex = 0x0102;
    SetClippingSettings(box, s);
    OutlineSettings back = GetClippingSettings(box);
    EXPECT_EQ(back.sourceIndex, 2);
    EXPECT_EQ(back.moduleTypeId, 0x41424344u);
    EXPECT_EQ(back.moduleTypeIndex, 0x0102);
    // The runaround's own values stay apart from the clipping's.
    EXPECT_EQ(GetRunaroundSettings(box).sourceIndex, 0);
    // Back to the first row and no module: the box carries nothing extra.
    back.sourceIndex = 0;
    back.moduleTypeId = 0;
    back.moduleTypeIndex = 0;
    SetClippingSettings(box, back);
    EXPECT_EQ(GetClippingSettings(box).sourceIndex, 0);
    EXPECT_EQ(box->taggedData, kNoHandle);
}

TEST_F(OutlineRecomputeTest, AnEscapeTypedAfterTheTraceLookedIsSwallowed) {
    // The trace no longer looks for it: left queued, it would cancel the dialog.
    TraceRunaround(kOutlineNonWhiteAreas, 0, 0);
    gEscapeWhileTracing = true;
    RunaroundPaneState().settings.smoothness = Pt(3);
    EXPECT_EQ(Recompute(), 1);

    sys::QueuedMessage m;
    EXPECT_FALSE(sys::PeekWindowMessage(&m, 0, sys::kMessageKeyDown, sys::kMessageKeyDown,
                                        sys::kPeekRemove | sys::kPeekNoYield));
    EXPECT_EQ(UserInterruptState(), 0);
    EXPECT_FALSE(RunaroundPaneState().paneFlags & kPaneRecomputePending) << "the trace itself was not interrupted";
}

}  // namespace
