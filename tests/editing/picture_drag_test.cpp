// The Content tool's drag of a picture in its box with the real mouse loop
// on the headless display: the offsets follow the pointer, stop at their
// limits, and the drag records an item change; a locked box does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../model/view_window_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/picture_move.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/view_flags.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "geometry/paths/path_record.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "pictures/picture_render.h"
#include "platform/graphics_device.h"
#include "shell/spread_painting.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "colour/colour_list.h"
#include "model/picture_fields.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/undo_record.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

std::vector<std::uint8_t> GreyDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

// A one-bit picture, all black: line art that shows in the picture colour.
std::vector<std::uint8_t> BlackLineArtDib(int width, int height) {
    const int rowBytes = ((width + 31) / 32) * 4;
    std::vector<std::uint8_t> dib(40 + 8 + static_cast<std::size_t>(rowBytes * height), 0);
    std::memset(dib.data(), 0, 48);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    const std::uint32_t colours = 2;
    std::memcpy(dib.data() + 32, &colours, sizeof colours);
    const std::uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
    std::memcpy(dib.data() + 40, palette, sizeof palette);
    return dib;
}

class PictureDragTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("PictureDragWindow", 400, 400);
        if (HasFatalFailure()) return;
        SetSpreadOrigin(1);
        // A 200-point box holding a 40 by 30 picture at its top left.
        box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), pageLeft + Pt(100), Pt(300), pageLeft + Pt(300)}));
        const std::vector<std::uint8_t> dib = GreyDib(40, 30);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(30);
        head.boundsRight = IntToFixed(40);
        box->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
        ResetPictureFieldsForImport(box);
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        PictureLastClickTime = 0;
        PrepareUndo(kUndoTyping);
        Drain();
    }
    void TearDown() override {
        Disarm();
        PrepareUndo(0);
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = kToolItem;
        CloseView();
    }
    // A press at (h, v) of the page (pixels at 100 %) dragged by (dh, dv).
    // A direct drag is armed first by an Alt-click, so that the picture is
    // redrawn in place at each step rather than composed offscreen.
    void Drag(int h, int v, int dh, int dv, bool direct = false) {
        if (direct) Arm(h, v);
        Press(h, v, dh, dv);
        TrackItemDrag();
        Disarm();
        Drain();
    }
    static void Disarm() {
        ArmedPictureMovesPreference = false;
        ArmedPictureBox = nullptr;
    }
    void Arm(int h, int v) {
        ArmedPictureMovesPreference = true;
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.modifiers = kModifierAlt;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.time = 1000;
        TrackItemDrag();
        ASSERT_EQ(ArmedPictureBox, box);
        PictureLastClickTime = 0;
    }
    // The press and the mouse's moves, queued for TrackItemDrag.
    void Press(int h, int v, int dh, int dv) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.time = 1000;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::InjectMouseMove({h + dh, v + dv});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {h + dh, v + dv});
    }
    FixedPoint Offsets() const {
        return {GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)};
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureDragTest, ThePictureFollowsThePointerWithinItsLimits) {
    const FixedPoint start = Offsets();
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
    Drag(150, 150, 30, 20);
    EXPECT_EQ(Offsets().h, std::min(start.h + Pt(30), limits.maximumH));
    EXPECT_EQ(Offsets().v, std::min(start.v + Pt(20), limits.maximumV));
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_FALSE(PictureMoveInProgress);
    // Far beyond the box's edge: the offsets stop at their limits.
    PictureLastClickTime = 0;
    Drag(150, 150, 500, 340);
    EXPECT_EQ(Offsets().h, limits.maximumH);
    EXPECT_EQ(Offsets().v, limits.maximumV);
    ExpectConsistent();
}

// Each step of a direct drag redraws the page when guides stand in front,
// with the box's preview marked in use; a preview made only for the drag
// goes when it ends, one the box had stays, no longer marked in use. A
// composed drag draws from its own images and leaves the page alone.
std::vector<std::uint16_t> gInUseAtStep;
PictureBoxRecord* gDragged = nullptr;
void NoteStep(ItemRecord* item) {
    if (item == gDragged) gInUseAtStep.push_back(PreviewFlags(gDragged) & kPreviewKept);
}

TEST_F(PictureDragTest, EachStepRedrawsThePageAndAPreviewMadeForTheDragGoesWithIt) {
    const ItemPaintingHooks kept = GetItemPaintingHooks();
    ItemPaintingHooks hooks = kept;
    hooks.redrawPageOfItemIfNeeded = NoteStep;
    SetItemPaintingHooks(hooks);
    gDragged = box;
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "a preview before the drag" : "no preview before the drag");
        if (before) ASSERT_TRUE(BuildScreenPreview(box));
        else DisposeScreenPreview(box);
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewKept);
        gInUseAtStep.clear();
        PictureLastClickTime = 0;
        Arm(150, 150);
        Press(150, 150, 20, 10);
        TrackItemDrag();
        ASSERT_FALSE(gInUseAtStep.empty()) << "no step redrew the page";
        EXPECT_EQ(gInUseAtStep.front(), kPreviewKept) << "the preview is in use while it moves";
        EXPECT_EQ(PreviewFlags(box) & kPreviewKept, 0) << "and no longer once the drag ends";
        EXPECT_EQ(HasScreenPreview(box), before);
        Drain();
    }
    Disarm();
    ASSERT_TRUE(BuildScreenPreview(box));
    gInUseAtStep.clear();
    Drag(150, 150, 20, 10);
    EXPECT_TRUE(gInUseAtStep.empty()) << "a composed step redrew the page";
    SetItemPaintingHooks(kept);
    gDragged = nullptr;
}

TEST_F(PictureDragTest, TextRunningAroundTheBoxIsComposedWhenTheDragEnds) {
    // A text box under the picture box, waiting to be composed around it.
    TextBoxRecord* text = AddStoryBox(spread, {Pt(80), pageLeft + Pt(80), Pt(320), pageLeft + Pt(320)}, box);
    ASSERT_NE(text, nullptr);
    box->runaroundType = 1;
    MarkTextForRecompose(text, 1);
    ASSERT_NE(text->recomposeState, kStateComposed);
    Drag(150, 150, 30, 20);
    EXPECT_EQ(text->recomposeState, kStateComposed) << "the wrap is not left for a later edit to compose";
}

// The part of the picture's old place that it left is painted over in the
// box's colour at every step: no trail of the picture stays behind.
TEST_F(PictureDragTest, ThePlaceThePictureLeftIsPaintedOver) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);  // it has a background
    // Guides in front would count as covering the box: a direct drag would
    // then have the window redraw it.
    CurrentDocument->settings.preferenceFlags &= std::uint16_t(~kPreferenceGuidesInFront);
    for (const bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "redrawn in place" : "composed");
        SetPictureField(box, picture_fields::kOffsetH, 0);
        SetPictureField(box, picture_fields::kOffsetV, 0);
        InvalidateItemCaches(box, kCacheGroupGeometry);
        FreePictureRenderCache(box);
        surface->Fill(0xFFFFFF);
        SetCurrentPort(&port);
        DrawPictureBoxContent(box, 0, false);
        ShortRect before;
        GetPictureScreenBounds(box, &before, CurrentDocument->settings.viewScale);
        // Port coordinates on the surface.
        const int dx = -port.portRect.left, dy = -port.portRect.top;
        const int x = before.left + 5 + dx, y = before.top + 5 + dy;
        ASSERT_EQ(surface->Pixel(x, y), 0x808080u) << "the picture is drawn";
        Drag(150, 150, 30, 20, direct);
        ShortRect after;
        GetPictureScreenBounds(box, &after, CurrentDocument->settings.viewScale);
        ASSERT_GT(after.left + dx, x);
        EXPECT_EQ(surface->Pixel(x, y), 0xFFFFFFu) << "the old place shows the box's white";
        EXPECT_EQ(surface->Pixel(after.left + 5 + dx, after.top + 5 + dy), 0x808080u) << "the picture at its new place";
    }
}

// An opaque box in front of the picture box hides the moving picture:
// the picture goes behind it, the box stays as it was drawn, and the old
// place is still painted over.
TEST_F(PictureDragTest, ThePictureMovesBehindABoxInFront) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    ItemRecord* front = AddBox(spread, kItemPlain, {Pt(125), pageLeft + Pt(140), Pt(140), pageLeft + Pt(160)});
    front->backgroundColor = 7;  // Yellow
    front->backgroundShade = std::uint32_t(kFixedOne);
    front->flags &= std::uint16_t(~0x0001);
    SetCurrentPort(&port);
    DrawPictureBoxContent(box, 0, false);
    DrawItem(front, false, 0);
    const int dx = -port.portRect.left, dy = -port.portRect.top;
    ShortRect before, hider;
    GetPictureScreenBounds(box, &before, CurrentDocument->settings.viewScale);
    GetItemShapeScreenRect(front, &hider, false);
    const int hx = (hider.left + hider.right) / 2 + dx, hy = (hider.top + hider.bottom) / 2 + dy;
    ASSERT_EQ(surface->Pixel(hx, hy), 0xFFFF00u);
    Drag(150, 150, 30, 20);
    ShortRect after;
    GetPictureScreenBounds(box, &after, CurrentDocument->settings.viewScale);
    ASSERT_TRUE(hx > after.left + dx && hx < after.right + dx && hy > after.top + dy && hy < after.bottom + dy)
        << "the picture moved under the box in front";
    EXPECT_EQ(surface->Pixel(hx, hy), 0xFFFF00u) << "the box in front stays on top";
    EXPECT_EQ(surface->Pixel(after.right - 3 + dx, after.bottom - 3 + dy), 0x808080u) << "the picture beside it";
    EXPECT_EQ(surface->Pixel(before.left + 5 + dx, before.top + 5 + dy), 0xFFFFFFu) << "its old place painted over";
}

// At the end of the drag the whole box is drawn again only when an item in
// front overlaps it and is not a plain opaque box.
int gInvalidations = 0;
bool AnySpreadInView(std::int16_t) { return true; }
void CountInvalidation(std::int16_t, const ShortRect&) { ++gInvalidations; }

TEST_F(PictureDragTest, TheBoxIsDrawnAgainAfterTheDragOnlyUnderItemsThatDoNotHideIt) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    ItemRecord* front = AddBox(spread, kItemPlain, {Pt(125), pageLeft + Pt(140), Pt(140), pageLeft + Pt(160)});
    front->backgroundColor = 7;
    front->backgroundShade = std::uint32_t(kFixedOne);
    struct Case {
        const char* what;
        bool opaque;
        bool direct;
        bool redrawn;
    } cases[] = {
        {"an opaque box in front", true, false, false},
        {"an opaque box in front, a direct drag", true, true, false},
        // A composed drag moved the picture behind its mask: all is drawn.
        {"a transparent box in front", false, false, false},
        {"a transparent box in front, a direct drag", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.opaque) front->flags &= std::uint16_t(~0x0001);
        else front->flags |= 0x0001;
        ShortRect area;
        GetBoxContentScreenRect(box, &area, false);
        ASSERT_EQ(ItemsInFrontOfPicture(box, area).allPlainOpaque, c.opaque);
        Drain();
        PictureLastClickTime = 0;
        if (c.direct) Arm(150, 150);
        Press(150, 150, 10, 5);
        // Only the end of the drag is counted: the release comes first.
        gInvalidations = 0;
        SetScreenInvalidationHooks({AnySpreadInView, CountInvalidation});
        TrackItemDrag();
        SetScreenInvalidationHooks({});
        Disarm();
        EXPECT_EQ(gInvalidations > 0, c.redrawn) << gInvalidations;
        Drain();
    }
}

// The whole spread drawn into a surface of the port's size, as the window
// would show it after a redraw.
void DrawWholeSpread(GraphicsPort& port, TestMap& target) {
    SetCurrentPort(&port);
    if (port.pixelMap != &target.map) SetPortPixelMap(&target.map);
    target.Fill(0xFFFFFF);
    SetSpreadOrigin(1);
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item; item = GetNextItem(item, false))
        items.push_back(item);
    for (auto it = items.rbegin(); it != items.rend(); ++it) DrawItem(*it, false, 0);
}

// A composed drag: a box without background over an item behind it, under
// a transparent framed box and an opaque one in front. Each step is made
// offscreen and copied through the mask of the items in front: the window
// then shows what a full redraw shows, and never paints over the items in
// front.
TEST_F(PictureDragTest, AComposedStepShowsWhatARedrawShowsAndSparesTheItemsInFront) {
    box->flags |= 0x0001;  // no background: the spread shows around the picture
    ItemRecord* behind = AddBox(spread, kItemPlain, {Pt(120), pageLeft + Pt(150), Pt(250), pageLeft + Pt(250)}, box);
    behind->backgroundColor = kColorBlue;
    behind->backgroundShade = std::uint32_t(kFixedOne);
    behind->flags &= std::uint16_t(~0x0001);
    ItemRecord* framed = AddBox(spread, kItemPlain, {Pt(200), pageLeft + Pt(110), Pt(260), pageLeft + Pt(180)});
    framed->flags |= 0x0001;
    framed->frameWidth = IntToFixed(3);
    framed->frameColor = kColorBlack;
    framed->frameShade = std::uint32_t(kFixedOne);
    ItemRecord* opaque = AddBox(spread, kItemPlain, {Pt(125), pageLeft + Pt(140), Pt(140), pageLeft + Pt(160)});
    opaque->backgroundColor = 7;  // Yellow
    opaque->backgroundShade = std::uint32_t(kFixedOne);
    opaque->flags &= std::uint16_t(~0x0001);
    ASSERT_TRUE(BuildScreenPreview(box));
    DrawWholeSpread(port, *surface);
    ShortRect content;
    GetBoxContentScreenRect(box, &content, false);
    const std::uint32_t before =
        surface->Pixel(content.left + 5 - port.portRect.left, content.top + 5 - port.portRect.top);
    // Paint a sentinel over the opaque box: a composed step that drew there
    // would show.
    const int dx = -port.portRect.left, dy = -port.portRect.top;
    ShortRect hider;
    GetItemShapeScreenRect(opaque, &hider, false);
    for (int y = hider.top + 1 + dy; y < hider.bottom - 1 + dy; y++)
        for (int x = hider.left + 1 + dx; x < hider.right - 1 + dx; x++) {
            std::uint8_t* p = surface->bits + y * surface->stride + 4 * x;
            p[0] = 0x00, p[1] = 0xFF, p[2] = 0x00;
        }

    Drag(150, 150, 60, 50);
    ASSERT_NE(Offsets().h, 0);
    // What the drag left on the window, then what a full redraw shows.
    const int width = surface->map.bounds.right, height = surface->map.bounds.bottom;
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) shown[static_cast<std::size_t>(y * width + x)] = surface->Pixel(x, y);
    auto dragged = [&](int x, int y) { return shown[static_cast<std::size_t>(y * width + x)]; };
    DrawWholeSpread(port, *surface);

    ShortRect area, hiders[2];
    GetBoxContentScreenRect(box, &area, false);
    GetItemShapeScreenRect(opaque, &hiders[0], false);
    GetItemShapeScreenRect(framed, &hiders[1], false);
    auto within = [](const ShortRect& r, int x, int y, int grow) {
        return x >= r.left - grow && x < r.right + grow && y >= r.top - grow && y < r.bottom + grow;
    };
    int differing = 0, checked = 0, sentinel = 0, sentinelKept = 0;
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++) {
            if (within(hiders[0], x, y, -1)) {
                ++sentinel;
                sentinelKept += dragged(x + dx, y + dy) == 0x00FF00u;
                continue;
            }
            // The opaque box's edge, the framed box's frame and the box's
            // edge, where the selection marks come back after the drag, are
            // not compared; the framed box's inside shows the picture.
            if (!within(area, x, y, -4) || within(hiders[0], x, y, 2) || (within(hiders[1], x, y, 2) && !within(hiders[1], x, y, -6))) continue;
            ++checked;
            differing += dragged(x + dx, y + dy) != surface->Pixel(x + dx, y + dy);
        }
    ASSERT_GT(checked, 1000);
    EXPECT_EQ(differing, 0) << "of " << checked << " pixels of the box";
    EXPECT_EQ(sentinelKept, sentinel) << "the composed drag painted over the box in front";
    // The picture did move over the item behind and uncover it.
    EXPECT_EQ(before, 0x808080u);
    EXPECT_NE(dragged(area.left + 5 + dx, area.top + 5 + dy), 0x808080u);
}

// A colourised picture shows in the box's picture colour at every step,
// drawn straight to the window or through the composition.
TEST_F(PictureDragTest, AColourisedPictureMovesInItsPictureColour) {
    const std::vector<std::uint8_t> dib = BlackLineArtDib(40, 30);
    DisposeHandleAndClear(&box->content);
    box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ResetPictureFieldsForImport(box);
    SetPictureColor(box, kColorRed);
    SetPictureField(box, picture_fields::kShade, kFixedOne);
    box->backgroundColor = kColorWhite;
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    for (const bool composed : {false, true}) {
        SCOPED_TRACE(composed ? "through the composition" : "straight to the window");
        if (composed) {
            // A transparent box in front, apart from the picture, asks for a mask.
            ItemRecord* framed = AddBox(spread, kItemPlain, {Pt(260), pageLeft + Pt(260), Pt(290), pageLeft + Pt(290)});
            framed->flags |= 0x0001;
            framed->frameWidth = IntToFixed(2);
        }
        SetPictureField(box, picture_fields::kOffsetH, 0);
        SetPictureField(box, picture_fields::kOffsetV, 0);
        InvalidateItemCaches(box, kCacheGroupGeometry);
        FreePictureRenderCache(box);
        DrawWholeSpread(port, *surface);
        Drag(150, 150, 40, 30);
        ShortRect at;
        GetPreviewScreenRect(box, &at);
        const int dx = -port.portRect.left, dy = -port.portRect.top;
        EXPECT_EQ(surface->Pixel((at.left + at.right) / 2 + dx, (at.top + at.bottom) / 2 + dy), 0xFF0000u);
    }
}

// A preview too coarse to keep (made at a coarser level than the view asks)
// serves the one drag and goes when it ends, though the box had it before.
TEST_F(PictureDragTest, APreviewTooCoarseToKeepGoesAfterTheDrag) {
    ASSERT_TRUE(BuildScreenPreview(box));
    PreviewFlags(box) |= kPreviewCoarser;
    Drag(150, 150, 20, 10);
    EXPECT_FALSE(HasScreenPreview(box));
    EXPECT_EQ(PreviewFlags(box) & (kPreviewCoarser | kPreviewLevelMask), 0);
}

// A direct drag of a picture seen through a clipping path paints, at each
// step, only the part of the path's old area that its new area leaves.
DrawingProcs gDefaultProcs{};
std::vector<ShortRect> gPainted;
void NotePaintedRegion(std::int16_t verb, sys::DrawObject region) {
    if (verb == kPaintVerb) {
        sys::DrawRect r{};
        sys::GetRegionBounds(region, &r);
        gPainted.push_back({std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)});
    }
    gDefaultProcs.region(verb, region);
}

TEST_F(PictureDragTest, ADirectStepPaintsWhatTheClippingPathLeft) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    CurrentDocument->settings.preferenceFlags &= std::uint16_t(~kPreferenceGuidesInFront);
    // The left half of the 40 by 30 picture, in picture coordinates.
    box->clippingPath = NewRectPath(FixedRect{0, 0, IntToFixed(30), IntToFixed(20)});
    box->clippingType = 3;
    box->clipOptions = 0;
    FreePictureRenderCache(box);
    ShortRect before;
    GetPictureScreenBounds(box, &before, CurrentDocument->settings.viewScale);
    InitDrawingProcs(&gDefaultProcs);
    DrawingProcs procs = gDefaultProcs;
    procs.region = NotePaintedRegion;
    port.drawingProcs = &procs;
    gPainted.clear();
    Drag(150, 150, 30, 0, true);
    port.drawingProcs = nullptr;
    ASSERT_FALSE(gPainted.empty()) << "nothing was painted over";
    for (const ShortRect& r : gPainted) {
        EXPECT_GE(r.left, before.left);
        EXPECT_LE(r.right, before.left + 20) << "painted beyond the path's old area";
    }
}

TEST_F(PictureDragTest, ALockedBoxKeepsItsPicture) {
    box->flags |= kItemFlagLocked;
    const FixedPoint start = Offsets();
    Drag(150, 150, 30, 20);
    EXPECT_EQ(Offsets(), start);
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
}

}  // namespace
