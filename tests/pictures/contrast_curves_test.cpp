// The contrast curves of a picture box as the contrast dialog
// edits them: classification against the ready-made
// curves, the graph's tools, model switches, and what OK, Cancel, Apply and
// Undo leave in the box's picture data.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "../model/model_fixture.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/picture_fields.h"
#include "pictures/contrast_curves.h"
#include "pictures/contrast_dialog.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/memory.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/plain_dialogs.h"

namespace {

using namespace picture_fields;

std::vector<std::uint8_t> Bytes(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return std::vector<std::uint8_t>(p, p + GetHandleSize(h));
}

std::vector<std::uint8_t> Identity() {
    std::vector<std::uint8_t> c(256);
    std::iota(c.begin(), c.end(), 0);
    return c;
}

std::vector<std::uint8_t> Xfer(std::uint8_t kind) {
    std::vector<std::uint8_t> c(256);
    EXPECT_TRUE(GetPresetCurve(kind, c.data()));
    return c;
}

// A curve with a visible shape: a gentle S.
std::vector<std::uint8_t> Custom(int seed) {
    std::vector<std::uint8_t> c(256);
    for (int i = 0; i < 256; ++i) c[i] = std::uint8_t((i * i / 255 + seed * 7 + i) / 2);
    return c;
}

class ContrastCurvesTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        GetContrastDialogSettings() = {};
    }
    void TearDown() override {
        GetContrastSession() = {};
        ModelTest::TearDown();
    }
    // A box whose picture data is a 46-byte header and `body` bytes, then
    // the stored curves given (none for kinds other than custom).
    PictureBoxRecord* Box(std::uint8_t colourClass, std::uint8_t kind, std::uint8_t model,
                          const std::vector<std::vector<std::uint8_t>>& stored = {}, std::size_t body = 64) {
        PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(300), Pt(300)}));
        std::vector<std::uint8_t> data(sizeof(ConvertedPictureHeader) + body, 0x5A);
        for (const auto& curve : stored) data.insert(data.end(), curve.begin(), curve.end());
        auto* head = reinterpret_cast<ConvertedPictureHeader*>(data.data());
        std::memset(head, 0, sizeof *head);
        head->totalSize = std::uint32_t(data.size());
        head->appendedOffset = stored.empty() ? 0 : std::uint32_t(sizeof(ConvertedPictureHeader) + body);
        EXPECT_EQ(CopyBytesToNewHandle(data.data(), &box->content, std::int32_t(data.size())), 0);
        box->pictureContentType = colourClass;
        box->pictureSettings[kContrastKind] = kind;
        box->pictureSettings[kContrastModel] = model;
        box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags | 0x000E);  // channels 0-2 selected
        CurrentItem = box;
        return box;
    }
    ContrastSession& Open(PictureBoxRecord* box) {
        EXPECT_TRUE(BeginContrastSession(box));
        return GetContrastSession();
    }
    // The last n bytes of the box's picture data.
    static std::vector<std::uint8_t> Tail(PictureBoxRecord* box, std::size_t from, std::size_t n = 256) {
        const std::vector<std::uint8_t> all = Bytes(box->content);
        return std::vector<std::uint8_t>(all.end() - std::ptrdiff_t(from), all.end() - std::ptrdiff_t(from) + std::ptrdiff_t(n));
    }
    static std::vector<std::uint8_t> Curve(const ContrastSession& s, int c) { return {s.curves[c], s.curves[c] + 256}; }
    SpreadRecord* spread = nullptr;
};

// --- Curves -------------------------------------------------------------------------------

TEST_F(ContrastCurvesTest, CurvesNearAReadyMadeOneBecomeItExactly) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> curve;
        std::uint8_t kind;
        std::vector<std::uint8_t> after;
    };
    std::vector<std::uint8_t> noisyIdentity = Identity(), oddHigh = Xfer(1), lowBitHigh = Xfer(1), almost = Identity();
    for (int i = 0; i < 256; i += 3) noisyIdentity[i] ^= 1;  // the lowest bits only
    for (int i = 1; i < 256; i += 2) oddHigh[i] = 128;       // odd entries are not compared
    oddHigh[0] = oddHigh[255] = 7;                           // nor are the ends
    for (int i = 0; i < 256; i += 5) lowBitHigh[i] ^= 1;
    almost[100] = 102;                                       // a real difference
    const Case cases[] = {
        {"identity with noise in the lowest bits", noisyIdentity, 0, Identity()},
        {"high contrast off in odd entries", oddHigh, 1, Xfer(1)},
        {"high contrast off in the lowest bits", lowBitHigh, 1, Xfer(1)},
        {"posterized", Xfer(2), 2, Xfer(2)},
        {"two levels off at one even entry", almost, 3, almost},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> curve = c.curve;
        EXPECT_EQ(ClassifyCurve(curve.data()), c.kind) << c.what;
        EXPECT_EQ(curve, c.after) << c.what;
    }
}

TEST_F(ContrastCurvesTest, SegmentsAndShiftsStayWithinTheLevels) {
    std::vector<std::uint8_t> curve(256, 0);
    // Ordered by input; 254 at an end is 255; the entry after the second point too.
    DrawCurveSegment(curve.data(), 20, 254, 10, 0);
    EXPECT_EQ(curve[10], 0);
    EXPECT_EQ(curve[21], 255);
    EXPECT_EQ(curve[15], 0 + 255 * 5 / 11);
    EXPECT_EQ(curve[22], 0) << "nothing beyond the segment";
    // Outside the plot: only inputs 0-255 change, outputs clamped.
    std::vector<std::uint8_t> flat(256, 100);
    DrawCurveSegment(flat.data(), -50, 400, 300, 400);
    EXPECT_EQ(flat, std::vector<std::uint8_t>(256, 255));
    // A shift right fills the start with the first value, left the end with the last.
    const std::vector<std::uint8_t> id = Identity();
    std::vector<std::uint8_t> out(256);
    ShiftCurve(id.data(), 10, 0, out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[9], 0);
    EXPECT_EQ(out[200], 190);
    ShiftCurve(id.data(), -10, 20, out.data());
    EXPECT_EQ(out[0], 30);
    EXPECT_EQ(out[250], 255);
    // Inversion and reversal together give the complementary curve.
    std::vector<std::uint8_t> c = Custom(1);
    InvertCurve(c.data());
    ReverseCurve(c.data());
    const std::vector<std::uint8_t> original = Custom(1);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(c[i], 255 - original[255 - i]) << i;
}

// --- The graph's tools ----------------------------------------------------------------------

TEST_F(ContrastCurvesTest, TheToolsDragTheSelectedCurves) {
    PictureBoxRecord* box = Box(3, kContrastNormal, kContrastRgb);
    ContrastSession& s = Open(box);
    // Hand: 10 levels sideways over several moves is exactly 10.
    GetContrastDialogSettings().tool = kToolHand;
    ASSERT_TRUE(BeginCurveDrag(s, 100, 100));
    for (int x : {103, 97, 108, 121, 110}) DragCurveTo(s, x, 100);
    EXPECT_TRUE(EndCurveDrag(s));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s.curves[c][50], 40) << c;
        EXPECT_EQ(s.curves[c][5], 0) << c;
    }
    EXPECT_EQ(Curve(s, 3), Identity()) << "channel 3 does not count for RGB";
    // Pencil on channel 1 alone, stroked beyond the plot.
    ToggleChannel(s, 0);
    ToggleChannel(s, 2);
    GetContrastDialogSettings().tool = kToolPencil;
    const std::vector<std::uint8_t> before0 = Curve(s, 0);
    ASSERT_TRUE(BeginCurveDrag(s, -20, 300));
    DragCurveTo(s, 300, -40);
    EndCurveDrag(s);
    EXPECT_EQ(s.curves[1][0], 255);
    EXPECT_EQ(s.curves[1][255], 300 - 340 * 275 / 321) << "interpolated towards the point outside";
    EXPECT_EQ(Curve(s, 0), before0);
    // Spike: the first handle moves the level at input 0 and draws to 26.
    SetHandlesForTool(s, kToolSpike);
    GetContrastDialogSettings().tool = kToolSpike;
    const int at26 = s.curves[1][26];
    EXPECT_FALSE(BeginCurveDrag(s, 128, 30)) << "no handle there";
    ASSERT_TRUE(BeginCurveDrag(s, 0, s.curves[1][0]));
    DragCurveTo(s, 0, 100);
    EndCurveDrag(s);
    EXPECT_EQ(s.curves[1][0], 100);
    EXPECT_EQ(s.curves[1][13], 100 + (at26 - 100) * 13 / 27);
    EXPECT_EQ(s.handles[0].output, 100);
    EXPECT_EQ(s.handles[0].halfHeight, 4) << "a dragged handle is 8 high";
    // Posterizer: the dragged step is flat at the mouse's level.
    SetHandlesForTool(s, kToolPosterizer);
    GetContrastDialogSettings().tool = kToolPosterizer;
    ASSERT_TRUE(BeginCurveDrag(s, 114, s.curves[1][114]));
    DragCurveTo(s, 118, 400);
    EndCurveDrag(s);
    for (int i = 102; i < 128; ++i) ASSERT_EQ(s.curves[1][i], 255) << i;
    EXPECT_NE(s.curves[1][128], 255);
}

TEST_F(ContrastCurvesTest, TheGraphIsMadeSquareKeepingItsLeftAndBottomEdges) {
    ASSERT_TRUE(RegisterControlClasses(false));
    InstallContrastGraph();
    sys::WindowClass plain;
    plain.name = "ContrastTestParent";
    plain.procedure = sys::DefaultWindowProcedure;
    sys::WindowClass existing;
    if (!sys::GetWindowClassInfo(plain.name, &existing)) ASSERT_NE(sys::RegisterWindowClass(plain), 0);
    const sys::WindowHandle parent = sys::CreateWindowWithClass(0, "ContrastTestParent", "", sys::kStylePopup, 0, 0, 400,
                                                                400, 0, 0, 0, nullptr);
    ASSERT_NE(parent, 0u);
    const sys::WindowHandle graph = sys::CreateWindowWithClass(0, "graycontrast", "", sys::kStyleChild | sys::kStyleVisible,
                                                               10, 20, 300, 280, parent, 5, 0, nullptr);
    ASSERT_NE(graph, 0u);
    const sys::Rect r = sys::GetWindowRect(graph);
    const sys::Point at = sys::ScreenToClient(parent, {r.left, r.bottom});
    EXPECT_EQ(r.Width(), 270);
    EXPECT_EQ(r.Height(), 270);
    EXPECT_EQ(at.x, 10);
    EXPECT_EQ(at.y, 300);
    sys::DestroyWindow(graph);
    sys::DestroyWindow(parent);
}

// --- OK, Cancel and Apply -----------------------------------------------------------------------

TEST_F(ContrastCurvesTest, OkWithoutChangeLeavesTheDataByteForByte) {
    struct Case {
        const char* what;
        std::uint8_t colourClass, kind, model;
        std::vector<std::vector<std::uint8_t>> stored;
    };
    const Case cases[] = {
        {"grey, normal", 2, 0, 0, {}},
        {"grey, custom", 2, 3, 0, {Custom(1)}},
        {"RGB, high contrast", 3, 1, 1, {}},
        {"RGB, custom in three slots", 3, 3, 1, {Custom(1), Custom(2), Custom(3)}},
        {"CMYK, custom in four slots", 3, 3, 3, {Custom(4), Custom(1), Custom(2), Custom(3)}},
    };
    for (const Case& c : cases) {
        PictureBoxRecord* box = Box(c.colourClass, c.kind, c.model, c.stored);
        const std::vector<std::uint8_t> before = Bytes(box->content);
        const std::uint16_t flags = box->pictureFlags;
        ContrastSession& s = Open(box);
        EXPECT_EQ(GetHandleSize(box->content), std::int32_t(before.size()) + (c.colourClass == 2 ? 256 : 1024)) << c.what;
        FinishContrastOk(s);
        EXPECT_EQ(Bytes(box->content), before) << c.what;
        EXPECT_EQ(box->pictureSettings[kContrastKind], c.kind) << c.what;
        EXPECT_EQ(box->pictureFlags, flags) << c.what;
        EXPECT_EQ(CurrentDocument->changeFlags, 0) << c.what;
    }
}

TEST_F(ContrastCurvesTest, ACurveDrawnAndDraggedBackToTheIdentityEndsNormalWithoutCurveBytes) {
    PictureBoxRecord* box = Box(2, kContrastCustom, 0, {Custom(1)});
    const std::int32_t base = GetHandleSize(box->content) - 256;
    ContrastSession& s = Open(box);
    EXPECT_EQ(Curve(s, 0), Custom(1));
    GetContrastDialogSettings().tool = kToolLine;
    ASSERT_TRUE(BeginCurveDrag(s, 0, 0));
    DragCurveTo(s, 120, 40);
    DragCurveTo(s, 254, 254);  // 254 at an end is taken as 255: the identity
    EndCurveDrag(s);
    EXPECT_TRUE(s.dirty);
    FinishContrastOk(s);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastNormal);
    EXPECT_EQ(GetHandleSize(box->content), base);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->appendedOffset, 0u);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->totalSize, std::uint32_t(base));
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
}

TEST_F(ContrastCurvesTest, ANewCustomCurveStaysBehindThePicture) {
    PictureBoxRecord* box = Box(3, kContrastNormal, kContrastRgb);
    const std::int32_t base = GetHandleSize(box->content);
    ContrastSession& s = Open(box);
    InvertSelected(s);
    FinishContrastOk(s);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    ASSERT_EQ(GetHandleSize(box->content), base + 1024);
    std::vector<std::uint8_t> inverted = Identity();
    InvertCurve(inverted.data());
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(Tail(box, 768 - 256 * c), inverted) << c;
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(box->content)->appendedOffset, std::uint32_t(base));
}

TEST_F(ContrastCurvesTest, SwitchingModelsConvertsOrResetsTheCurves) {
    // RGB to CMY: the curves that print the same.
    PictureBoxRecord* rgb = Box(3, kContrastCustom, kContrastRgb, {Custom(1), Custom(2), Custom(3)});
    ContrastSession& s = Open(rgb);
    ASSERT_TRUE(SwitchContrastModel(s, kContrastCmy));
    for (int c = 0; c < 3; ++c) {
        const std::vector<std::uint8_t> was = Custom(c + 1);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(s.curves[c][i], 255 - was[255 - i]) << c << " " << i;
    }
    FinishContrastCancel(s);

    // CMYK to RGB: reset at once; OK removes the stored and the working area.
    PictureBoxRecord* cmyk = Box(3, kContrastCustom, kContrastCmyk, {Custom(4), Custom(1), Custom(2), Custom(3)});
    const std::int32_t base = GetHandleSize(cmyk->content) - 1024;
    ContrastSession& t = Open(cmyk);
    ASSERT_TRUE(SwitchContrastModel(t, kContrastRgb));
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Curve(t, c), Identity()) << c;
    EXPECT_EQ(cmyk->pictureSettings[kContrastKind], kContrastNormal) << "applied at once";
    FinishContrastOk(t);
    EXPECT_EQ(GetHandleSize(cmyk->content), base);
    EXPECT_EQ(cmyk->pictureSettings[kContrastModel], kContrastRgb);

    // CMYK to CMY with the channels edited again: the four-slot area stays,
    // the new curves in its last 768 bytes.
    PictureBoxRecord* again = Box(3, kContrastCustom, kContrastCmyk, {Custom(4), Custom(1), Custom(2), Custom(3)});
    const std::int32_t size = GetHandleSize(again->content);
    ContrastSession& u = Open(again);
    ASSERT_TRUE(SwitchContrastModel(u, kContrastCmy));
    EXPECT_FALSE(u.selected[3]);
    for (int c = 0; c < 3; ++c) std::memcpy(u.curves[c], Custom(c + 5).data(), 256);
    ApplyContrastCurves(u, true);
    FinishContrastOk(u);
    ASSERT_EQ(GetHandleSize(again->content), size);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Tail(again, 768 - 256 * std::size_t(c)), Custom(c + 5)) << c;
    EXPECT_EQ(Tail(again, 1024), Custom(4)) << "channel 3's slot is left";
}

TEST_F(ContrastCurvesTest, AThreeSlotAreaThatBecomesCmykGrowsByOneSlot) {
    PictureBoxRecord* box = Box(3, kContrastCustom, kContrastCmy, {Custom(1), Custom(2), Custom(3)});
    const std::int32_t size = GetHandleSize(box->content);
    ContrastSession& s = Open(box);
    ASSERT_TRUE(SwitchContrastModel(s, kContrastCmyk));
    for (int c = 0; c < 4; ++c) std::memcpy(s.curves[c], Custom(c + 5).data(), 256);
    FinishContrastOk(s);
    ASSERT_EQ(GetHandleSize(box->content), size + 256);
    EXPECT_EQ(Tail(box, 1024), Custom(8));
    EXPECT_EQ(Tail(box, 256), Custom(7));
}

TEST_F(ContrastCurvesTest, CancelAfterSeveralAppliesRestoresThePictureExactly) {
    PictureBoxRecord* box = Box(3, kContrastCustom, kContrastRgb, {Custom(1), Custom(2), Custom(3)});
    box->pictureFlags |= kPictureNegative;
    const std::vector<std::uint8_t> before = Bytes(box->content);
    const std::uint16_t flags = box->pictureFlags;
    ContrastSession& s = Open(box);
    ApplyPresetToSelected(s, kContrastHigh);
    ApplyContrastCurves(s, true);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastHigh) << "channel 3 does not count for RGB";
    ToggleNegative(s);
    ToggleChannel(s, 1);
    SwitchContrastModel(s, kContrastHsb);
    ApplyContrastCurves(s, true);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastNormal);
    EXPECT_EQ(box->pictureFlags & kPictureNegative, 0);
    FinishContrastCancel(s);
    EXPECT_EQ(Bytes(box->content), before);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    EXPECT_EQ(box->pictureSettings[kContrastModel], kContrastRgb);
    EXPECT_EQ(box->pictureFlags, flags);
}

TEST_F(ContrastCurvesTest, ContinuousApplyShowsEveryDragAtOnce) {
    PictureBoxRecord* box = Box(2, kContrastNormal, 0);
    GetContrastDialogSettings().continuous = true;
    ContrastSession& s = Open(box);
    GetContrastDialogSettings().tool = kToolHand;
    ASSERT_TRUE(BeginCurveDrag(s, 100, 100));
    DragCurveTo(s, 100, 130);
    EndCurveDrag(s);
    ApplyContinuous(s);
    EXPECT_FALSE(s.dirty);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    EXPECT_EQ(Tail(box, 256)[0], 30) << "the working area holds the dragged curve";
    EXPECT_EQ(Curve(s, 0), Tail(box, 256));
    // Without continuous apply a drag only marks the change.
    GetContrastDialogSettings().continuous = false;
    ASSERT_TRUE(BeginCurveDrag(s, 100, 100));
    DragCurveTo(s, 100, 90);
    EndCurveDrag(s);
    ApplyContinuous(s);
    EXPECT_TRUE(s.dirty);
    EXPECT_EQ(Tail(box, 256)[0], 30);
    FinishContrastCancel(s);
}

TEST_F(ContrastCurvesTest, PictureDataShorterThanItsCurvesIsTakenAsNormal) {
    // A damaged document: custom contrast, but fewer bytes than the header and a curve.
    PictureBoxRecord* box = Box(2, kContrastCustom, 0, {}, 100);
    ResizeHandle(box->content, 200);
    const std::vector<std::uint8_t> before = Bytes(box->content);
    ContrastSession& s = Open(box);
    EXPECT_EQ(s.openKind, kContrastNormal);
    EXPECT_EQ(Curve(s, 0), Identity());
    FinishContrastCancel(s);
    EXPECT_EQ(Bytes(box->content), before);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom) << "Cancel leaves the record as it was";
    // A curve drawn on it is kept as the picture's only curve.
    ContrastSession& t = Open(box);
    InvertSelected(t);
    FinishContrastOk(t);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    ASSERT_EQ(GetHandleSize(box->content), 200 + 256);
    EXPECT_EQ(Bytes(box->content)[200], 255);
}

TEST_F(ContrastCurvesTest, UndoAndRedoExchangeTheCurvesWithTheRecord) {
    PictureBoxRecord* box = Box(3, kContrastCustom, kContrastRgb, {Custom(1), Custom(2), Custom(3)});
    const std::vector<std::uint8_t> before = Bytes(box->content);
    ContrastSession& s = Open(box);
    ApplyPresetToSelected(s, kContrastPosterized);
    FinishContrastOk(s);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastPosterized);
    const std::vector<std::uint8_t> after = Bytes(box->content);
    EXPECT_EQ(after.size(), before.size() - 768);
    UndoLastOperation();
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    EXPECT_EQ(Bytes(box->content), before);
    RedoLastOperation();
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastPosterized);
    EXPECT_EQ(Bytes(box->content), after);
}

}  // namespace

TEST_F(ContrastCurvesTest, OkWithoutChangeKeepsStoredCurvesThatAreNearlyReadyMade) {
    // Channel 1 differs from the identity only in lowest bits: classifying
    // it snaps the working copy, which must not reach the stored bytes
    // unless the document is marked changed.
    std::vector<std::uint8_t> nearIdentity = Identity();
    nearIdentity[10] ^= 1;
    nearIdentity[11] ^= 3;
    PictureBoxRecord* box = Box(3, kContrastCustom, kContrastRgb, {Custom(1), nearIdentity, Custom(3)});
    const std::vector<std::uint8_t> before = Bytes(box->content);
    ContrastSession& s = Open(box);
    FinishContrastOk(s);
    EXPECT_EQ(box->pictureSettings[kContrastKind], kContrastCustom);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(Bytes(box->content), before);
}
