#include "shell/spread_painting.h"
#include "text/text_drawing.h"

#include <algorithm>
#include <ctime>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "editing/selection_marks.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/marching_outline.h"
#include "model/master_links.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/table_grid.h"
#include "model/view_state.h"
#include "pictures/item_offscreen.h"
#include "pictures/picture_display.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "shell/frame_window.h"
#include "shell/mouse_location.h"
#include "shell/spread_guides.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework.h"

ItemRecord* NotedCurrentItem = nullptr;
ItemRecord* NotedAnchorOwner = nullptr;
bool NotedLinkingFlag = false;
bool NotedContentFlag = false;
bool LineRedrawPending = false;

namespace {

constexpr std::uint16_t kItemFlagTransparent = 0x0001;
constexpr std::uint16_t kItemFlagAnchorOutline = 0x0002;
constexpr std::uint16_t kItemHideOutline = 0x0020;
// A path item still being drawn shows its outline and frame only: it
// covers nothing.
constexpr std::uint16_t kItemOutlineOnly = kItemBusy;
constexpr std::uint16_t kPageSelectedInThumbnails = 0x0080;
constexpr std::uint8_t kRunaroundItem = 1;
constexpr std::uint8_t kPictureClipMayExtend = 0x04;  // of a picture box's clip options
// DrawItemShape's pen width for the pixel ring just outside an item.
constexpr Fixed kOutlineOutside = -kFixedOne;
// Pen mode 12 draws the pattern inverted: the guide look of box outlines.
constexpr std::uint16_t kPenNotCopy = 12;
// The colour code of black, which a background's drawing leaves the pen in.
constexpr std::int32_t kBlackColorCode = 33;
constexpr std::uint16_t kPenCopy = 8;

// Colours of the application preferences: page edges (black) and shadows
// (50 % grey).
constexpr int kPageEdgeColour = 4;
constexpr int kShadowColour = 5;
constexpr int kMarginGuideColour = 6;

DrawItemProc gDrawItemProc = nullptr;

DocumentSettings& Settings() { return CurrentDocument->settings; }

bool IsStraightLine(const ItemRecord* item) { return ShapeInMask(item->shape, kStraightLineMask); }
bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

bool GuidesShown() { return (Settings().displayFlags & kViewGuidesShown) != 0; }
bool GuidesInFront() { return (Settings().preferenceFlags & kPreferenceGuidesInFront) != 0; }
bool GuidesOrGridShown() { return (Settings().displayFlags & (kViewGuidesShown | kViewBaselineGrid)) != 0; }

RGBColor PreferenceRGB(int index, RGBColor fallback) {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return fallback;
    const ::PreferenceColour& c = preferences->colours[index];
    return {c.red, c.green, c.blue};
}

bool IsBlack(const RGBColor& c) { return c.red == 0 && c.green == 0 && c.blue == 0; }
bool ColourScreen() { return GetScreenDepth() >= 4; }

// The pen of a page edge or shadow: the colour on colour screens, and the
// 50 % grey pattern where a colour cannot give the look.
void SetShadePen(int colourIndex, RGBColor fallback, bool greyWhenBlack) {
    const RGBColor colour = PreferenceRGB(colourIndex, fallback);
    const bool colour_ = ColourScreen();
    SetForeColorRGB(colour_ ? colour : RGBColor{0, 0, 0});
    const bool grey = greyWhenBlack && (!colour_ || IsBlack(colour));
    SetPenPattern(StandardPatternBits(grey ? StandardPattern::Grey : StandardPattern::Black));
}

sys::DrawObject NewEmptyRegion() { return sys::NewRectRegion(0, 0, 0, 0); }

sys::DrawObject CopyRegion(sys::DrawObject region) {
    sys::DrawObject copy = NewEmptyRegion();
    sys::CombineRegions(copy, region, 0, sys::kCombineCopy);
    return copy;
}

sys::DrawObject CurrentClip() {
    sys::DrawObject clip = NewEmptyRegion();
    GetClipRegion(clip);
    return clip;
}

sys::DrawObject DrawRectAndClip() {
    ShortRect draw;
    GetDocDrawRect(&draw);
    sys::DrawObject region = sys::NewRectRegion(ToDrawRect(draw));
    sys::DrawObject clip = CurrentClip();
    sys::CombineRegions(region, region, clip, sys::kCombineAnd);
    sys::DeleteDrawingObject(clip);
    return region;
}

bool SharesNotedStory(const ItemRecord* item) {
    return NotedCurrentItem && item->kind == kItemTextBox && NotedCurrentItem->kind == kItemTextBox &&
           item->content != kNoHandle && item->content == NotedCurrentItem->content;
}

bool InNotedGroup(const ItemRecord* item) {
    if (!NotedCurrentItem || item->group == kNoItem) return false;
    return item->group == RefOf(NotedCurrentItem) ||
           (NotedCurrentItem->group != kNoItem && item->group == NotedCurrentItem->group);
}

// The constrained group an item is a member of, or null.
GroupRecord* ConstrainedGroupOf(const ItemRecord* item) {
    GroupRecord* group = item ? GroupAt(item->group) : nullptr;
    return group && (group->groupFlags & kGroupConstrained) ? group : nullptr;
}

Fixed FillInset(const ItemRecord* item) { return HasBoxFrame(item) ? IntToFixed(GetFramePixelWidth(item)) : 0; }

bool OutlineShown(ItemRecord* item) {
    if (item->kind == kItemSpread || IsStraightLine(item)) return false;
    const bool shown = (GuidesShown() && !(item->itemFlags & kItemHideOutline)) || item == NotedCurrentItem ||
                       InNotedGroup(item) || ((NotedLinkingFlag || NotedContentFlag) && SharesNotedStory(item));
    // A constrained group shows one outline: its constraining box's.
    if (shown) {
        if (GroupRecord* group = ConstrainedGroupOf(item)) return GetGroupMember(group, 0) == item;
    }
    return shown;
}

bool SelectedLook(ItemRecord* item) {
    if (!NotedCurrentItem) return false;
    bool selected = (NotedLinkingFlag || NotedContentFlag)
                        ? SharesNotedStory(item)
                        : item == NotedCurrentItem || GetOutermostGroup(item) == NotedCurrentItem;
    // The members of a constrained group look selected together.
    if (!selected) {
        GroupRecord* group = ConstrainedGroupOf(item);
        selected = group && ConstrainedGroupOf(NotedCurrentItem) == group && GetGroupMember(group, 0) != nullptr;
    }
    return selected;
}

// The greatest runaround outset that still lets an item hide what is
// behind it.
Fixed OutsetThreshold(const ItemRecord* item) {
    return GuidesShown() && !(item->itemFlags & kItemHideOutline) ? kFixedOne : 0;
}

bool OutsetsWithin(const ItemRecord* item, Fixed threshold) {
    for (Fixed outset : item->runaroundOutsets)
        if (outset > threshold) return false;
    return true;
}

bool FrameIsComplex(ItemRecord* item) {
    auto check = GetItemRegionServices().isFrameComplex;
    return check && check(item);
}

// A picture box whose picture, clipped to a path of its own, reaches past
// the box: what it hides is the picture, not the box.
bool IsClippedPictureBeyondBox(ItemRecord* item) {
    if (item->kind != kItemPictureBox) return false;
    const auto* box = static_cast<const PictureBoxRecord*>(item);
    return box->clippingType >= 2 && (box->clippingPath != kNoHandle || item->runaroundPath != kNoHandle) &&
           (box->clipOptions & 0x04);
}

// The area an item hides on screen: its view shape, or for a clipped
// picture reaching past its box the picture's visible area; empty when the
// item is not shown in this view.
ShapeRegion MakeItemCoverRegion(ItemRecord* item, bool outline) {
    if (!IsItemShown(item)) return ShapeRegion{};
    if (IsClippedPictureBeyondBox(item)) {
        auto area = GetItemRegionServices().getPictureClipArea;
        ShapeRegion visible = area ? area(item, kShapeWantRegion) : ShapeRegion{};
        // The box's caches own the area: the caller gets a copy.
        if (ShapeRegionKind(visible) != kShapeRegionSystem) return ShapeRegion{};
        ShapeRegion copy = NewShapeRegion(kShapeWantRegion);
        if (ShapeRegionKind(copy) == kShapeRegionSystem) sys::CombineRegions(copy.handle, visible.handle, visible.handle, sys::kCombineCopy);
        return copy;
    }
    return MakeItemViewShape(item, outline, kShapeWantRegion);
}

// A see-through item that still hides what is behind it where it covers:
// an item runaround, not a line, not transparent, a plain frame and small
// outsets.
bool CoversWhileSeeThrough(ItemRecord* item) {
    return item->runaroundType == kRunaroundItem && !IsLine(item) && !(item->flags & kItemFlagTransparent) &&
           !(item->itemFlags & kItemOutlineOnly) &&
           !FrameIsComplex(item) && OutsetsWithin(item, OutsetThreshold(item));
}

// A run of see-through items put aside while a spread's opaque items are
// drawn: how many still wait, and the region they were visible in.
struct DeferredRun {
    std::int32_t count;
    sys::DrawObject region;
};

// A module's item draws its content itself, clipped to the item's shape.
void DrawModuleItemContent(ModuleItemRecord* item) {
    if (item->moduleIndex < 0) return;
    const sys::DrawObject saved = CurrentClip();
    ShapeRegion shape = MakeItemViewShape(item, false, kShapeWantRegion);
    if (ShapeRegionKind(shape) == kShapeRegionSystem) {
        sys::DrawObject narrowed = CopyRegion(shape.handle);
        sys::CombineRegions(narrowed, narrowed, saved, sys::kCombineAnd);
        SetClipRegion(narrowed);
        sys::DeleteDrawingObject(narrowed);
    }
    AskModuleToDrawItemContent(item);
    SetClipRegion(saved);
    sys::DeleteDrawingObject(saved);
    DisposeShapeRegion(&shape);
    ResetPen();
}

// A spread of the view being shown: a document spread in document view, a
// master spread in master page view.
bool IsSpreadOfThisView(ItemRecord* spread) {
    const std::int16_t index = GetItemSpreadIndex(spread);
    return index >= 1 && index <= CountViewSpreads() && GetSpreadByIndex(index) == spread;
}

// A framed picture box not clipped to a path of its own (or one whose
// picture reaches past the box) has its frame drawn under its picture.
bool FramesBeforeContent(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    if (!box || !HasBoxFrame(item) || item->frameWidth <= 0 || IsLine(item)) return false;
    return box->clippingType != 1 && (box->clippingPath == kNoHandle || (box->clipOptions & 0x04));
}

// A drag is shown over the item: its marching outline stands just outside it.
bool IsMarchingOutlineItem(const ItemRecord* item) {
    return (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) && GetMarchingOutlineItem() == item;
}

// An item that keeps the ring for its outline (a member of the current
// item's group among them) draws one there, in the guide look unless it is
// drawn selected.
bool BoxOutlineWanted(ItemRecord* item, bool outlineMode) {
    const bool outlineOnly = (item->itemFlags & kItemOutlineOnly) != 0;
    const bool wanted = outlineMode || outlineOnly || (GuidesShown() && !(item->itemFlags & kItemHideOutline)) ||
                        OutlineShown(item);
    return wanted && !IsLaterGridMember(item);
}

// The outline of a box: the normal pen for the selected look and for items
// still being drawn, the guide look otherwise, and the marching pattern
// when a drag is shown over the item. It lies in the pixel ring just outside
// the item, which the item keeps for it while its outline shows (its drawing
// rectangle, its opaque area and the background erase all grow by that
// ring), so the item's own background never covers it. A path still being
// drawn is traced where its points lie.
void DrawBoxOutline(ItemRecord* item, bool outlineMode) {
    // Outlines are for the screen: a print job draws none.
    if (PrintDeviceKind() != kDeviceScreen) return;
    const bool outlineOnly = (item->itemFlags & kItemOutlineOnly) != 0;
    if (!BoxOutlineWanted(item, outlineMode)) return;
    ResetPen();
    if (IsMarchingOutlineItem(item)) {
        SetPenPatternResource(static_cast<std::int16_t>(kMarchingPatternBase + GetMarchingPhase()));
        DrawItemShape(kFrameVerb, item, kOutlineOutside);
        ResetPen();
        return;
    }
    if (outlineOnly) {
        DrawItemShape(kFrameVerb, item, 0);
        return;
    }
    if (!outlineMode) {
        SetPenPattern(StandardPatternBits(StandardPattern::Grey));
        SetPenMode(kPenNotCopy);
    }
    DrawItemShape(kFrameVerb, item, kOutlineOutside);
}

// When the queue is next asked for an Escape press while items are drawn:
// at the first item of each spread, then after every kItemsPerPoll items or
// once kPollMs have passed (an item can take long), whichever comes first.
// Asking for every item cost more than drawing some small boxes.
struct EscapePoll {
    bool due = true;
    int items = 0;
    std::int64_t lastMs = 0;
};
EscapePoll& TheEscapePoll() {
    static EscapePoll poll;
    return poll;
}

bool EscapePollDue() {
    constexpr int kItemsPerPoll = 8;
    constexpr std::int64_t kPollMs = 10;
    EscapePoll& poll = TheEscapePoll();
    // The coarse clock is read from memory the kernel keeps; its steps of a
    // few milliseconds are fine against a tenth of a second.
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const std::int64_t now = std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    if (!poll.due && ++poll.items < kItemsPerPoll && now - poll.lastMs < kPollMs) return false;
    poll = EscapePoll{false, 0, now};
    return true;
}

// The screen's item drawing: outline, knockout, background, content and
// frame; for a spread its page outlines and guides.
// True when an Escape pressed while items are drawn stops the drawing
// before this item (or it was stopped already).
bool DrawingStopsAt(ItemRecord* item) {
    if (item->kind == kItemSpread || !InterruptibleDrawing) return false;
    if (DrawingInterrupted) return true;
    sys::QueuedMessage key;
    if (EscapePollDue() &&
        sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekNoRemove) &&
        key.wParam == sys::kKeyEscape) {
        sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove);
        DrawingInterrupted = true;
        return true;
    }
    return false;
}

void ScreenDrawItem(ItemRecord* item, bool outlineMode, std::int16_t overlaps) {
    if (DrawingStopsAt(item)) return;
    if (item->kind == kItemSpread) TheEscapePoll().due = true;
    if (!IsItemShown(item) || item->kind == kItemGroup) return;
    TellModulesOfItemDrawing(item, 1);
    PenState pen;
    GetPenState(&pen);
    const bool outlineOnly = (item->itemFlags & kItemOutlineOnly) != 0;
    const bool line = IsLine(item);
    bool framed = false;
    if (item->kind == kItemSpread) {
        GraphicsPort* port = CurrentPort();
        if (IsSpreadOfThisView(item) && !(port && IsItemViewWindow(port->window))) {
            FramePages(item);
            // The guides decide for themselves what shows: a master page's
            // icon shows in master page view even with guides hidden.
            SpreadRecord* spread = AsSpread(item);
            DrawSpreadGuides(spread, 0);
            for (std::int32_t i = 0; i < CountSpreadPages(spread); i++)
                DrawSpreadGuides(spread, static_cast<std::int16_t>(spread->firstPageNumber + i));
        }
    } else {
        if (!line || outlineOnly) DrawBoxOutline(item, outlineMode);
        if (!line && !outlineOnly) {
            // A simple frame covers the ring it stands on; only a complex
            // one (gaps, stripes) keeps what lies under it.
            if (overlaps) {
                ResetPen();
                DrawItemShape(kEraseVerb, item, FrameIsComplex(item) ? FillInset(item) : 0);
            }
            // An opaque picture that covers the whole box leaves nothing of
            // the background to be seen.
            PictureBoxRecord* picture = AsPictureBox(item);
            const bool background =
                !(item->flags & kItemFlagTransparent) && !(picture && PictureHidesBoxBackground(picture));
            if (background && !DrawItemBlend(item)) {
                // The pen first: on a monochrome printer the colour is a pen pattern.
                ResetPen();
                SetItemDrawingColor(item->backgroundColor, static_cast<Fixed>(item->backgroundShade));
                DrawItemShape(kPaintVerb, item, FillInset(item));
                ResetItemDrawingColor();
            }
        }
        if (line && !outlineOnly) DrawLineItem(item);
        if (!outlineOnly) {
            if (FramesBeforeContent(item)) {
                ResetPen();
                DrawItemFrame(item);
                framed = true;
            }
            if (PictureBoxRecord* picture = AsPictureBox(item)) {
                ResetPen();
                DrawPictureBoxContent(picture, 0, false);
            } else if (TextBoxRecord* text = AsTextBox(item)) {
                DrawTextBoxContent(text);
            } else if (ModuleItemRecord* module = AsModuleItem(item)) {
                DrawModuleItemContent(module);
            }
            if (!line && IsLaterGridMember(item)) DrawCellGridLines(item);
        }
        if (!framed && !line && HasBoxFrame(item) && item->frameWidth > 0) {
            ResetPen();
            DrawItemFrame(item);
        }
    }
    if (item->kind == kItemSpread) ResetPen();
    else SetPenState(&pen);
    // A selected table cell keeps its highlight through a repaint.
    if ((item->itemFlags & kItemTableFlag) && !line && IsCellSelected(item)) RedrawCellSelection(item);
    TellModulesOfItemDrawing(item, 2);
}

// Whether the boxes of a batch can be drawn in two passes on the screen:
// not for a print job or a port that writes PostScript, not through a
// module's item drawing procedure, not while modules are told of each item
// drawn (they may draw between the items), and only while the pen's colour
// is the one a background's drawing leaves (so each outline finds the
// colour it would find after the box before it).
bool BoxesDrawnInPasses() {
    GraphicsPort* port = CurrentPort();
    return port && !gDrawItemProc && PrintDeviceKind() == kDeviceScreen && !PortDrawsPostScript(port) &&
           GetOutputMode() == kOutputScreen && !ModulesToldOfItemDrawing() &&
           port->foreColor == ColorFromCode(kBlackColorCode);
}

// A box that ScreenDrawItem draws as its outline, the erase of its shape
// where it overlaps, and its background alone: a plain opaque box without a
// frame, content, blend, table grid or marching outline, whose outline, if
// it draws one, lies in the ring its drawing rectangle keeps for it (not so
// for a constrained group's other members drawn selected).
bool BoxDrawnInPasses(ItemRecord* item, bool outlineMode) {
    if (item->kind != kItemPlain || (item->flags & kItemFlagTransparent) || (item->itemFlags & kItemOutlineOnly))
        return false;
    if (BoxOutlineWanted(item, outlineMode) && !OutlineShown(item)) return false;
    if ((item->itemFlags & kItemTableFlag) || (HasBoxFrame(item) && item->frameWidth > 0)) return false;
    if (IsMarchingOutlineItem(item) || IsLine(item)) return false;
    BlendAttachment blend{};
    return !GetItemBlend(item, &blend);
}

// Draws boxes whose rectangles (outline rings included) do not meet, as
// ScreenDrawItem would one after the other: their pixels lie apart, so every
// outline is drawn first, with the pen set once for the guide look rather
// than set and reset for each box, and then every background. An Escape
// that stops the drawing at a box leaves it and those after it undrawn.
// A null item is passed over.
struct BatchedBox {
    ItemRecord* item;
    bool selected;           // drawn in the selected look
    std::int16_t overlaps;   // its shape is erased first
};
void ScreenDrawBoxesInPasses(const std::vector<BatchedBox>& boxes) {
    const std::size_t n = boxes.size();
    PenState pen;
    GetPenState(&pen);
    // Outlines that are rectangles wait to be framed together, in one call
    // for each pen they are drawn with.
    std::vector<ShortRect> rects;
    auto frameRects = [&] {
        FrameShortRects(rects.data(), rects.size());
        rects.clear();
    };
    int look = -1;  // the outline pen set: 0 the normal pen, 1 the guide look
    std::size_t reached = 0;
    for (; reached < n; ++reached) {
        ItemRecord* item = boxes[reached].item;
        if (!item) continue;
        if (DrawingStopsAt(item)) break;
        if (!IsItemShown(item) || !BoxOutlineWanted(item, boxes[reached].selected)) continue;
        const int want = boxes[reached].selected ? 0 : 1;
        if (want != look) {
            frameRects();
            ResetPen();
            if (want) {
                SetPenPattern(StandardPatternBits(StandardPattern::Grey));
                SetPenMode(kPenNotCopy);
            }
            look = want;
        }
        std::int16_t verb = kFrameVerb;
        ShortRect r;
        if (ItemShapeAsRect(item, kOutlineOutside, &verb, &r) && verb == kFrameVerb) {
            rects.push_back(r);
        } else {
            frameRects();
            DrawItemShape(kFrameVerb, item, kOutlineOutside);
        }
    }
    frameRects();
    // The backgrounds: the boxes of one colour and shade together, painted
    // in one call where their shapes are rectangles. A background's colour
    // is set from the reset pen whatever colour the one before left, so the
    // colour is reset once after the last. An erase first (drawn in the
    // colours a reset leaves) keeps the boxes one by one.
    std::vector<std::size_t> order;
    bool erases = false;
    for (std::size_t i = 0; i < reached; ++i)
        if (boxes[i].item && IsItemShown(boxes[i].item)) {
            order.push_back(i);
            erases = erases || boxes[i].overlaps;
        }
    if (!erases)
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const ItemRecord* x = boxes[a].item;
            const ItemRecord* y = boxes[b].item;
            return x->backgroundColor != y->backgroundColor ? x->backgroundColor < y->backgroundColor
                                                            : x->backgroundShade < y->backgroundShade;
        });
    bool coloured = false;
    const ItemRecord* colourOf = nullptr;  // the box whose colour is set
    auto paintRects = [&] {
        PaintShortRects(rects.data(), rects.size());
        rects.clear();
    };
    for (const std::size_t i : order) {
        ItemRecord* item = boxes[i].item;
        if (boxes[i].overlaps) {
            paintRects();
            if (coloured) ResetItemDrawingColor(), coloured = false;
            colourOf = nullptr;
            ResetPen();
            DrawItemShape(kEraseVerb, item, FrameIsComplex(item) ? FillInset(item) : 0);
        }
        if (!colourOf || colourOf->backgroundColor != item->backgroundColor ||
            colourOf->backgroundShade != item->backgroundShade) {
            paintRects();
            ResetPen();
            SetItemDrawingColor(item->backgroundColor, static_cast<Fixed>(item->backgroundShade));
            coloured = true;
            colourOf = item;
        }
        std::int16_t verb = kPaintVerb;
        ShortRect r;
        if (ItemShapeAsRect(item, FillInset(item), &verb, &r) && verb == kPaintVerb) {
            rects.push_back(r);
        } else {
            paintRects();
            DrawItemShape(kPaintVerb, item, FillInset(item));
        }
    }
    paintRects();
    if (coloured) ResetItemDrawingColor();
    SetPenState(&pen);
}

// A page's pixel rectangle in spread pixels.
ShortRect PageRect(SpreadRecord* spread, std::int32_t index) {
    ShortRect r;
    GetPageViewRect(static_cast<std::int16_t>(spread->firstPageNumber + index), &r);
    return r;
}

}  // namespace

void SetDrawItemProc(DrawItemProc proc) { gDrawItemProc = proc; }

void DrawItem(ItemRecord* item, bool selectedLook, std::int16_t flag) {
    if (!item) return;
    if (gDrawItemProc) {
        gDrawItemProc(item, selectedLook, flag);
        return;
    }
    // One entry for every port: while a job prints, or into a port that
    // writes PostScript, the item takes its output form (knockouts, traps,
    // screens, the error handler's markers); elsewhere the screen's.
    if (PrintDeviceKind() != kDeviceScreen || PortDrawsPostScript(CurrentPort()))
        DrawItemForOutput(item, selectedLook, flag);
    else ScreenDrawItem(item, selectedLook, flag);
}

void NoteCurrentTextItem() {
    NotedCurrentItem = nullptr;
    NotedAnchorOwner = nullptr;
    NotedLinkingFlag = NotedContentFlag = false;
    ItemRecord* item = CurrentItem;
    if (!item || IsStraightLine(item) || (item->cacheFlags & kCacheHiddenWhileDragged)) return;
    NotedCurrentItem = item;
    if (item->kind == kItemTextBox) {
        NotedLinkingFlag = CurrentTool == kToolLinking || CurrentTool == kToolUnlinking;
        NotedContentFlag = CurrentTool == kToolContent;
    }
}

bool IsItemSeeThrough(ItemRecord* item) {
    if (!item) return true;
    if ((item->flags & kItemFlagTransparent) || (item->itemFlags & kItemOutlineOnly) || IsLine(item) ||
        item->runaroundType != kRunaroundItem ||
        item->anchorId != 0 || FrameIsComplex(item))
        return true;
    const bool outsetKinds = item->kind == kItemPlain || item->kind == kItemTextBox || item->kind == kItemPictureBox ||
                             item->kind == kItemModule;
    if (outsetKinds && !OutsetsWithin(item, OutsetThreshold(item))) return true;
    if (IsClippedPictureBeyondBox(item)) return true;
    return item->kind == kItemSpread || item->kind == kItemGroup;
}

void FramePages(ItemRecord* item) {
    SpreadRecord* spread = AsSpread(item);
    if (!spread) return;
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    SetShadePen(kPageEdgeColour, RGBColor{0, 0, 0}, false);
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) FrameShortRect(PageRect(spread, i));
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetPenState(&pen);
}

void DrawPageShadows(ItemRecord* item) {
    SpreadRecord* spread = AsSpread(item);
    if (!spread) return;
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    SetShadePen(kShadowColour, RGBColor{0x8000, 0x8000, 0x8000}, true);
    SetPenSize(3, 3);
    const std::int32_t count = CountSpreadPages(spread);
    for (std::int32_t i = 0; i < count; i++) {
        const ShortRect r = PageRect(spread, i);
        MovePenTo(static_cast<std::int16_t>(r.left + 3), r.bottom);
        DrawLineTo(r.right, r.bottom);
        // Only the right-most page has a shadow up its right edge.
        if (i == count - 1) DrawLineTo(r.right, static_cast<std::int16_t>(r.top + 3));
    }
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetPenState(&pen);
}

void DrawSpread(std::int16_t index) {
    SpreadRecord* spread = GetSpreadByIndex(index);
    if (!spread || !CurrentDocument) return;
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    ShortRect draw;
    GetDocDrawRect(&draw);
    view.savedDrawRect[0] = static_cast<std::uint16_t>(draw.left);
    view.savedDrawRect[1] = static_cast<std::uint16_t>(draw.top);
    view.savedDrawRect[2] = static_cast<std::uint16_t>(draw.right);
    view.savedDrawRect[3] = static_cast<std::uint16_t>(draw.bottom);
    DrawingSpread = true;
    sys::DrawObject clip = CurrentClip();
    NoteCurrentTextItem();

    sys::DrawObject region = DrawRectAndClip();
    SetClipRegion(region);
    // With guides in front the spread's own drawing waits for the end, so
    // the page edges come now.
    if (GuidesInFront()) FramePages(spread);

    PenState pen;
    GetPenState(&pen);
    ResetPen();
    ShortRect board;
    GetItemScreenRect(spread, &board, true, 0);
    InsetShortRect(&board, -1, -1);
    SetShadePen(kShadowColour, RGBColor{0x8000, 0x8000, 0x8000}, true);
    FrameShortRect(board);
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetPenState(&pen);

    SetClipRegion(clip);
    DrawItemTree(spread, region);

    if (Settings().displayFlags & kViewThumbnails) {
        sys::DrawObject limit = DrawRectAndClip();
        SetClipRegion(limit);
        sys::DeleteDrawingObject(limit);
        ShortPoint origin;
        GetSpreadOrigin(index, &origin);
        ResetViewOrigin();
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            if (!(GetPageEntry(spread, i)->pageFlags & kPageSelectedInThumbnails)) continue;
            ShortRect r = PageRect(spread, i);
            OffsetShortRect(&r, origin.h, origin.v);
            InvertShortRect(r);
        }
        SetSpreadOrigin(index);
    }
    if (GuidesOrGridShown() && GuidesInFront()) {
        sys::DrawObject limit = DrawRectAndClip();
        SetClipRegion(limit);
        sys::DeleteDrawingObject(limit);
        DrawItem(spread, false, 0);
    }
    SetClipRegion(clip);
    sys::DeleteDrawingObject(clip);
    sys::DeleteDrawingObject(region);
    DrawingSpread = false;
}

namespace {

// Draws an item and what it holds within region. With keepClip false the
// item leaves its region as the clip and its caller puts the clip back,
// which spares a copy and a restore of the clip for each item of a spread.
// A spread lends its items one scratch region for their clips (the clip
// takes a copy), sparing each a region made and deleted.
// Its plain boxes side by side are drawn a few at a time under one clip
// (see BoxBatch).
struct BoxBatch;
void DrawItemTreeWithin(ItemRecord* item, sys::DrawObject region, bool keepClip, sys::DrawObject scratch = 0,
                        BoxBatch* batch = nullptr);

// Opaque boxes without content, frame or table grid (which draw only their
// outline ring and their background, within their rectangle) whose
// rectangles do not meet, put aside to be drawn together under one clip
// instead of a clip each. Each would be
// clipped to its rectangle within the region as it was before it (less the
// shapes of the items in front); the shapes of the boxes before it in the
// batch lie in their own rectangles, which it does not meet, so that is its
// rectangle within the region as the batch found it, and the batch's clip,
// that region within all their rectangles, is the same clip wherever each
// box draws. A box not drawn (filtered out) keeps its rectangle in the batch,
// for its shape is taken out of the region all the same.
// True when a lies within b (b in either order).
bool Within(const sys::DrawRect& a, const sys::DrawRect& b) {
    return a.left >= std::min(b.left, b.right) && a.right <= std::max(b.left, b.right) &&
           a.top >= std::min(b.top, b.bottom) && a.bottom <= std::max(b.top, b.bottom);
}

// The boxes' shapes are taken out of the region when the batch is drawn
// rather than one by one as they join: a box that joins meets none of them,
// so the region within its rectangle is the same either way, and an item
// that meets one has the batch drawn before it reads the region (Meets).
struct BoxBatch {
    static constexpr std::size_t kLimit = 256;
    struct Entry {
        ItemRecord* item;  // null: not drawn
        bool selected;
        std::int16_t flag;
        sys::DrawRect rect;
        sys::DrawRect shape;  // the box's shape, one rectangle within rect
    };
    std::vector<Entry> entries;
    // The entries' rectangles in the order of their bottoms: only those
    // whose bottom lies below a rectangle's top can meet it.
    std::vector<sys::DrawRect> byBottom;
    sys::DrawObject start = 0;  // the region as the batch's first box found it
    sys::DrawObject region = 0;  // the region the shapes are taken out of

    static sys::DrawRect Ordered(const sys::DrawRect& r) {
        return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    }
    // True when a box of that rectangle and one-rectangle shape can join.
    bool Takes(const ItemRecord* item, const sys::DrawRect& rect, const sys::DrawRect& shape) const {
        if (item->kind != kItemPlain || entries.size() >= kLimit) return false;
        if ((item->itemFlags & kItemTableFlag) || (HasBoxFrame(item) && item->frameWidth > 0)) return false;
        const sys::DrawRect r = Ordered(rect);
        if (r.left >= r.right || r.top >= r.bottom) return false;
        if (shape.left < r.left || shape.top < r.top || shape.right > r.right || shape.bottom > r.bottom) return false;
        // A rectangle that meets a box of the batch had the batch drawn
        // first (Meets), so it meets none.
        return true;
    }
    // True when the rectangle meets one of the boxes put aside. Every item
    // of a spread asks this, and which boxes meet is hard to predict, so
    // the boxes that reach below its top are all tested without a branch
    // for each.
    bool Meets(const sys::DrawRect& rect) const {
        const sys::DrawRect r = Ordered(rect);
        const std::size_t n = byBottom.size();
        // Found from the end: items come mostly in rows, and the boxes that
        // reach below an item's top are the few of its own row.
        std::size_t from = n;
        while (from > 0 && byBottom[from - 1].bottom > r.top) --from;
#if defined(__SSE2__)
        // Lanes left, top against r's right, bottom (a box before r's far
        // sides) and right, bottom against r's left, top (a box past its
        // near sides): both halves true in all four lanes when they meet.
        const __m128i far = _mm_setr_epi32(r.right, r.bottom, r.right, r.bottom);
        const __m128i near = _mm_setr_epi32(r.left, r.top, r.left, r.top);
        int met = 0;
        for (std::size_t i = from; i < n; ++i) {
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&byBottom[i]));
            const __m128i lt = _mm_cmplt_epi32(e, far);   // lanes 0, 1
            const __m128i gt = _mm_cmpgt_epi32(e, near);  // lanes 2, 3
            const int mask = (_mm_movemask_ps(_mm_castsi128_ps(lt)) & 3) | (_mm_movemask_ps(_mm_castsi128_ps(gt)) & 12);
            met |= mask == 15;
        }
        return met != 0;
#else
        bool met = false;
        for (std::size_t i = from; i < n; ++i) {
            const sys::DrawRect& e = byBottom[i];
            met |= (e.left < r.right) & (r.left < e.right) & (e.top < r.bottom) & (r.top < e.bottom);
        }
        return met;
#endif
    }
    void Add(sys::DrawObject in, ItemRecord* item, bool selected, std::int16_t flag, const sys::DrawRect& rect,
             const sys::DrawRect& shape) {
        if (!entries.empty() && in != region) Draw();
        if (entries.empty()) start = CopyRegion(in);
        region = in;
        entries.push_back({item, selected, flag, Ordered(rect), shape});
        const sys::DrawRect& added = entries.back().rect;
        std::size_t at = byBottom.size();
        while (at > 0 && byBottom[at - 1].bottom > added.bottom) --at;
        byBottom.insert(byBottom.begin() + static_cast<std::ptrdiff_t>(at), added);
    }
    // Draws the boxes put aside; the clip is left as they drew in.
    void Draw() {
        if (entries.empty()) return;
        std::vector<sys::DrawRect> rects, shapes;
        rects.reserve(entries.size());
        shapes.reserve(entries.size());
        bool shapesAreRects = true;
        for (const Entry& e : entries) {
            rects.push_back(e.rect);
            shapes.push_back(e.shape);
            shapesAreRects = shapesAreRects && e.shape.left == e.rect.left && e.shape.top == e.rect.top &&
                             e.shape.right == e.rect.right && e.shape.bottom == e.rect.bottom;
        }
        const sys::DrawObject united = sys::NewRegionFromRects(rects.data(), rects.size());
        const sys::DrawObject taken = shapesAreRects ? united : sys::NewRegionFromRects(shapes.data(), shapes.size());
        sys::DrawObject clip = NewEmptyRegion();
        sys::CombineRegions(clip, united, start, sys::kCombineAnd);
        SetClipRegion(clip);
        sys::DeleteDrawingObject(clip);
        sys::DeleteDrawingObject(start);
        start = 0;
        sys::CombineRegions(region, region, taken, sys::kCombineDiff);
        if (taken != united) sys::DeleteDrawingObject(taken);
        sys::DeleteDrawingObject(united);
        bool passes = entries.size() > 1 && BoxesDrawnInPasses();
        for (const Entry& e : entries)
            if (passes && e.item && !BoxDrawnInPasses(e.item, e.selected)) passes = false;
        if (passes) {
            std::vector<BatchedBox> boxes;
            boxes.reserve(entries.size());
            for (const Entry& e : entries) boxes.push_back({e.item, e.selected, e.flag});
            ScreenDrawBoxesInPasses(boxes);
        } else {
            for (const Entry& e : entries)
                if (e.item) DrawItem(e.item, e.selected, e.flag);
        }
        entries.clear();
        byBottom.clear();
    }
};

}  // namespace

void DrawItemTree(ItemRecord* item, sys::DrawObject region) { DrawItemTreeWithin(item, region, true); }

namespace {

void DrawItemTreeWithin(ItemRecord* item, sys::DrawObject region, bool keepClip, sys::DrawObject scratch,
                        BoxBatch* batch) {
    if (!item || !region || !CurrentDocument) return;
    const bool outline = OutlineShown(item);
    ShortRect rect;
    GetItemScreenRect(item, &rect, outline, 0);
    if (IsLine(item) || IsMarchingOutlineItem(item)) InsetShortRect(&rect, -1, -1);
    // A picture whose clipping path may reach past its box is drawn, and
    // must be redrawn, wherever the picture stands.
    if (PictureBoxRecord* picture = AsPictureBox(item); picture && picture->clippingType >= 2 &&
                                                         (picture->clipOptions & kPictureClipMayExtend)) {
        ShortRect shown;
        GetPictureScreenBounds(picture, &shown, CurrentDocument->settings.viewScale);
        if (shown.right > shown.left && shown.bottom > shown.top) {
            rect.left = std::min(rect.left, shown.left), rect.top = std::min(rect.top, shown.top);
            rect.right = std::max(rect.right, shown.right), rect.bottom = std::max(rect.bottom, shown.bottom);
        }
    }
    if (batch && batch->Meets(ToDrawRect(rect))) batch->Draw();
    if (!IsShortRectInRegion(rect, region)) return;

    const bool opaque = !IsItemSeeThrough(item) && !(item->cacheFlags & kCacheHiddenWhileDragged) && IsItemShown(item);
    ShapeRegion shape;
    bool batched = false;  // drawn with the batch's boxes
    sys::DrawRect box{};   // a batched box's shape
    // A shape that is one rectangle is known without a region made for it.
    bool rectShape = false;
    if (opaque) {
        ShortRect shapeRect;
        rectShape = ItemViewShapeRect(item, outline, &shapeRect) && shapeRect.left < shapeRect.right &&
                    shapeRect.top < shapeRect.bottom;
        if (rectShape) box = ToDrawRect(shapeRect);
        else shape = MakeItemViewShape(item, outline, kShapeWantRegion);
        if (!rectShape && ShapeRegionKind(shape) != kShapeRegionSystem) {
            DisposeShapeRegion(&shape);
        } else {
            bool empty;
            const int kind = rectShape ? sys::kRegionSimple : sys::GetRegionBounds(shape.handle, &box);
            // A shape within the rectangle meets no box the rectangle does not.
            if (batch && !Within(box, ToDrawRect(rect)) && batch->Meets(box)) batch->Draw();
            // A shape that is one rectangle is tested against the region
            // without building their intersection.
            if (kind == sys::kRegionSimple) {
                // A shape over all of the item's rectangle meets the region,
                // for the rectangle does.
                const bool coversRect = box.left <= std::min(rect.left, rect.right) &&
                                        box.right >= std::max(rect.left, rect.right) &&
                                        box.top <= std::min(rect.top, rect.bottom) &&
                                        box.bottom >= std::max(rect.top, rect.bottom);
                empty = !coversRect && !sys::RectInRegion(region, box);
                batched = !empty && batch && batch->Takes(item, ToDrawRect(rect), box);
            } else {
                sys::DrawObject visible = CopyRegion(shape.handle);
                sys::CombineRegions(visible, visible, region, sys::kCombineAnd);
                empty = IsRegionEmpty(visible);
                sys::DeleteDrawingObject(visible);
            }
            if (empty) {
                DisposeShapeRegion(&shape);
                return;
            }
        }
    }

    const bool isSpread = item->kind == kItemSpread;
    // A spread always restores the clip it found, for it draws after its items.
    if (isSpread) keepClip = true;
    const sys::DrawObject clip = keepClip ? CurrentClip() : 0;
    std::vector<DeferredRun> runs;
    if (isSpread) {
        const std::int16_t index = GetItemSpreadIndex(item);
        bool clipMoved = false;
        const sys::DrawObject childClips = NewEmptyRegion();
        BoxBatch boxes;
        for (ItemRecord* child = GetSpreadFirstItem(index, true); child && !DrawingInterrupted;
             child = GetNextItem(child, true)) {
            if (!IsItemSeeThrough(child) && !(child->cacheFlags & kCacheHiddenWhileDragged) && IsItemShown(child)) {
                DrawItemTreeWithin(child, region, false, childClips, &boxes);
                clipMoved = true;
                continue;
            }
            // A see-through item's cover changes the region: the boxes before
            // it are drawn in the region they saw.
            boxes.Draw();
            if (runs.empty() || !sys::RegionsEqual(runs.back().region, region))
                runs.push_back({0, CopyRegion(region)});
            runs.back().count++;
            if (CoversWhileSeeThrough(child)) {
                ShapeRegion cover = MakeItemCoverRegion(child, OutlineShown(child));
                if (ShapeRegionKind(cover) == kShapeRegionSystem)
                    sys::CombineRegions(region, region, cover.handle, sys::kCombineDiff);
                DisposeShapeRegion(&cover);
            }
        }
        boxes.Draw();
        sys::DeleteDrawingObject(childClips);
        if (clipMoved) SetClipRegion(clip);
    }

    const bool selected = SelectedLook(item);
    // The text box that holds a noted anchored item, for the drawing of its text.
    NotedAnchorOwner = NotedCurrentItem && NotedCurrentItem->anchorId != 0 ? FindAnchorOwnerBox(NotedCurrentItem) : nullptr;

    if (!IsRegionEmpty(region)) {
        if (isSpread) {
            SetClipRegion(region);
        } else {
            // An item draws within its rectangle: the clip is the part of the
            // region there, which is small where the region is not.
            const sys::DrawRect r = ToDrawRect(rect);
            if (batch && !batched) batch->Draw();
            if (!batched) {
                sys::DrawObject local = scratch;
                if (!local || !sys::SetRectRegion(local, r.left, r.top, r.right, r.bottom)) local = sys::NewRectRegion(r);
                sys::CombineRegions(local, local, region, sys::kCombineAnd);
                SetClipRegion(local);
                if (local != scratch) sys::DeleteDrawingObject(local);
            }
        }
        // A dragged item is shown by its feedback image alone; what lies
        // under it is drawn as under a see-through item.
        bool draw = !(item->cacheFlags & kCacheHiddenWhileDragged);
        if (isSpread) {
            if (CurrentDocumentSlot != kClipboardDocumentSlot) DrawPageShadows(item);
            draw = !GuidesInFront();
        }
        if (draw && !isSpread && ItemDrawingFilter && ItemDrawingFilter(item) == 0) draw = false;
        if (batched && !draw) batch->Add(region, nullptr, false, 0, ToDrawRect(rect), box);
        if (draw) {
            // A see-through or anchored item, unless transparent, filled in
            // both header fields after its flags or with a blend behind it.
            const bool seeThroughOrAnchored = !opaque || item->anchorId != 0;
            const bool filled = item->backgroundColor != 0 && item->backgroundShade != 0;
            const std::int16_t flag =
                seeThroughOrAnchored && !(item->flags & kItemFlagTransparent) && !filled && !IsItemBlendActive(item) ? 1
                                                                                                                   : 0;
            if (batched) batch->Add(region, item, selected, flag, ToDrawRect(rect), box);
            else DrawItem(item, selected, flag);
        }
        if (keepClip) SetClipRegion(clip);
    }
    if (rectShape || ShapeRegionKind(shape) == kShapeRegionSystem) {
        // A batched box's shape is taken out when the batch is drawn.
        if (!batched && rectShape) {
            const sys::DrawObject cut = sys::NewRectRegion(box);
            sys::CombineRegions(region, region, cut, sys::kCombineDiff);
            sys::DeleteDrawingObject(cut);
        } else if (!batched) {
            sys::CombineRegions(region, region, shape.handle, sys::kCombineDiff);
        }
        DisposeShapeRegion(&shape);
    }
    if (!runs.empty()) {
        const std::int16_t index = GetItemSpreadIndex(item);
        const StackingListIndex list(AsSpread(item));
        for (ItemRecord* child = GetSpreadLastItem(AsSpread(item), index); child && !runs.empty();
             child = list.Previous(child, true)) {
            if (child == item) break;
            if (!IsItemSeeThrough(child) && !(child->cacheFlags & kCacheHiddenWhileDragged) && IsItemShown(child))
                continue;
            DeferredRun& run = runs.back();
            DrawItemTreeWithin(child, run.region, true);
            if (--run.count == 0) {
                SetClipRegion(clip);
                sys::DeleteDrawingObject(run.region);
                runs.pop_back();
            }
        }
        for (DeferredRun& run : runs) sys::DeleteDrawingObject(run.region);
    }
    if (clip) sys::DeleteDrawingObject(clip);
}

}  // namespace

void DrawItemOutline(bool highlight, ItemRecord* item) {
    if (!item || !CurrentDocument) return;
    if (GroupRecord* group = AsGroup(item); group && !ConstrainedGroupOf(item)) {
        for (std::int16_t i = 0; i < CountGroupMembers(group); i++) DrawItemOutline(highlight, GetGroupMember(group, i));
        return;
    }
    if (IsLine(item)) {
        // Dashes and stripes are drawn whole again rather than outlined.
        if (item->frameStyle != 0) {
            DashStyleRecord style;
            if (GetDashStyle(item->frameStyle, &style, kNoHandle) && style.kind < 2) {
                LineRedrawPending = true;
                InvalidateItem(item, 0, false);
            }
        }
        return;
    }
    if (!IsItemShown(item) || (item->cacheFlags & kCacheHiddenWhileDragged)) return;
    // An anchored item that its text draws keeps the outline its text gives it.
    if (item->anchorId != 0 && (item->flags & kItemFlagAnchorOutline)) return;
    bool drawn = false;
    const bool normalLookShows = GuidesShown() && !(item->itemFlags & kItemHideOutline);
    if (normalLookShows || highlight) {
        ShapeRegion area = MakeItemViewShape(item, true, kShapeWantRegion | kShapeClipToView);
        if (!ConstrainedGroupOf(item)) ClipShapeByItemsInFront(&area, item, kClipOwnPicture);
        if (ShapeRegionKind(area) == kShapeRegionSystem && !IsShapeRegionEmpty(area)) {
            sys::DrawObject clip = CurrentClip();
            SetClipRegion(area.handle);
            PenState pen;
            GetPenState(&pen);
            ResetPen();
            if (!highlight) {
                SetPenPattern(StandardPatternBits(StandardPattern::Grey));
                SetPenMode(kPenNotCopy);
            }
            DrawItemShape(kFrameVerb, item, kOutlineOutside);
            SetPenState(&pen);
            SetClipRegion(clip);
            sys::DeleteDrawingObject(clip);
            RedrawPageOfItemIfNeeded(item);
            drawn = true;
        }
        DisposeShapeRegion(&area);
    }
    if (drawn) return;
    // Not drawn: the outline's ring just outside the item is repainted,
    // which takes the outline away; the pixel ring inside the edge goes
    // with it, for a path still being drawn is outlined there.
    ShapeRegion outer = MakeItemViewShape(item, true, kShapeWantRegion);
    if (ShapeRegionKind(outer) == kShapeRegionSystem) {
        sys::DrawObject inner = CopyRegion(outer.handle);
        InsetRegion(inner, 2, 2);
        sys::CombineRegions(outer.handle, outer.handle, inner, sys::kCombineDiff);
        sys::DeleteDrawingObject(inner);
        ClipShapeByItemsInFront(&outer, item, kClipOwnPicture);
        if (ShapeRegionKind(outer) == kShapeRegionSystem) InvalidatePortRegion(outer.handle);
    }
    DisposeShapeRegion(&outer);
}

void DrawChainOutlines(bool highlight) {
    auto* current = CurrentItem && CurrentItem->kind == kItemTextBox ? static_cast<TextBoxRecord*>(CurrentItem) : nullptr;
    if (!current) return;
    TextBoxRecord* box = current;
    while (auto* previous = static_cast<TextBoxRecord*>(ItemAt(box->previousBox))) box = previous;
    ViewStateRecord saved;
    SaveViewState(&saved);
    for (; box; box = static_cast<TextBoxRecord*>(ItemAt(box->nextBox))) {
        if (box == current) continue;
        const std::int16_t spread = GetItemSpreadIndex(box);
        if (!IsSpreadInView(spread)) continue;
        SetSpreadOrigin(spread);
        DrawItemOutline(highlight, box);
    }
    RestoreViewState(saved);
}

void RedrawPageOfItemIfNeeded(ItemRecord* item) {
    if (!item || !CurrentDocument || !GuidesOrGridShown() || !GuidesInFront()) return;
    if (SpreadRecord* spread = SpreadAt(item->spread)) DrawItem(spread, false, 0);
}

void EraseViewBackground() {
    if (!CurrentDocument) return;
    // Which items show their outline (and keep the ring outside them for
    // it) follows the current item as the spreads about to be drawn see it.
    NoteCurrentTextItem();
    ResetViewOrigin();
    sys::DrawObject region = CurrentClip();
    UpdateVisibleSpreads();
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    const bool dragging = sys::GetCaptureWindow() != 0;
    // Rectangles are taken out of the region together: one at a time would
    // copy the region again for each item.
    std::vector<sys::DrawRect> cuts;
    auto takeOutCuts = [&] {
        if (cuts.empty()) return;
        sys::DrawObject cut = sys::NewRegionFromRects(cuts.data(), cuts.size());
        sys::CombineRegions(region, region, cut, sys::kCombineDiff);
        sys::DeleteDrawingObject(cut);
        cuts.clear();
    };
    for (std::int16_t s = view.firstVisibleSpread; s <= view.lastVisibleSpread && !IsRegionEmpty(region); s++) {
        ShortPoint origin;
        GetSpreadOrigin(s, &origin);
        for (ItemRecord* item = GetSpreadFirstItem(s, true); item && !IsRegionEmpty(region);
             item = GetNextItem(item, true)) {
            if ((item->cacheFlags & kCacheHiddenWhileDragged) || (item->flags & kItemFlagTransparent) ||
                (item->itemFlags & kItemOutlineOnly))
                continue;
            // What this view does not show covers nothing: its area is erased.
            if (!IsItemShown(item)) continue;
            if (IsSimpleLineOrRect(item) && !IsItemTransformed(item)) {
                ShortRect r;
                if (FrameIsComplex(item)) {
                    GetBoxContentScreenRect(item, &r, false);
                } else {
                    GetItemShapeScreenRect(item, &r, OutlineShown(item));
                }
                OffsetShortRect(&r, origin.h, origin.v);
                cuts.push_back(ToDrawRect(r));
                continue;
            }
            if (!dragging) continue;
            const bool thickLine = IsStraightLine(item) && item->kind != kItemTextBox && GetFramePixelWidth(item) >= 2;
            if (IsLine(item) && !thickLine) continue;
            ShapeRegion shape = MakeItemViewShape(item, false, kShapeWantRegion);
            if (ShapeRegionKind(shape) == kShapeRegionSystem) {
                takeOutCuts();
                sys::OffsetRegion(shape.handle, origin.h, origin.v);
                sys::CombineRegions(region, region, shape.handle, sys::kCombineDiff);
            }
            DisposeShapeRegion(&shape);
        }
    }
    takeOutCuts();
    ResetViewOrigin();
    if (!IsRegionEmpty(region)) EraseRegion(region);
    sys::DeleteDrawingObject(region);
}

namespace {

// An offscreen rendering's page frame: one pixel outside the spread's pages
// in the margin guide colour, grey on one-bit targets or when it is black.
void FrameRenderedPages(ItemRecord* item, bool oneBit) {
    SpreadRecord* spread = AsSpread(item);
    if (!spread || CountSpreadPages(spread) == 0) return;
    ShortRect all = PageRect(spread, 0);
    for (std::int32_t i = 1; i < CountSpreadPages(spread); i++) {
        const ShortRect r = PageRect(spread, i);
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right), std::max(all.bottom, r.bottom)};
    }
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    const RGBColor colour = PreferenceRGB(kMarginGuideColour, RGBColor{0, 0, 0xFFFF});
    const bool grey = oneBit || IsBlack(colour);
    SetForeColorRGB(grey ? RGBColor{0, 0, 0} : colour);
    SetPenPattern(StandardPatternBits(grey ? StandardPattern::Grey : StandardPattern::Black));
    FrameShortRect({std::int16_t(all.left - 1), std::int16_t(all.top - 1), std::int16_t(all.right + 1), std::int16_t(all.bottom + 1)});
    SetForeColorRGB(RGBColor{0, 0, 0});
    SetPenState(&pen);
}

void DrawRenderedPageOutlines(ItemRecord* item) {
    FramePages(item);
    DrawSpreadRulerGuides(AsSpread(item));
}

void DrawRenderedMarginGuides(ItemRecord* item) { DrawSpreadMarginGuides(AsSpread(item)); }

void DrawRenderedSelectionMarks() { DrawSelectionMarks(nullptr, 1); }

}  // namespace

void InstallItemPaintingHooks() {
    ItemRenderingHooks rendering;
    rendering.framePages = FrameRenderedPages;
    rendering.drawPageOutlines = DrawRenderedPageOutlines;
    rendering.drawMarginGuides = DrawRenderedMarginGuides;
    rendering.drawSelectionMarks = DrawRenderedSelectionMarks;
    SetItemRenderingHooks(rendering);
    ItemPaintingHooks hooks = GetItemPaintingHooks();
    hooks.drawItem = DrawItem;
    hooks.drawItemTree = DrawItemTree;
    hooks.drawItemOutline = DrawItemOutline;
    hooks.drawChainOutlines = DrawChainOutlines;
    hooks.redrawPageOfItemIfNeeded = RedrawPageOfItemIfNeeded;
    hooks.noteSelectionDisplay = NoteCurrentTextItem;
    hooks.selectedLook = SelectedLook;
    SetItemPaintingHooks(hooks);
}
