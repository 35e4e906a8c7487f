#include "print/item_drawing.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_entries.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_record.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/master_links.h"
#include "model/table_grid.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "print/frame_trap_output.h"
#include "print/picture_output.h"
#include "print/postscript_drawing.h"
#include "print/postscript_framing.h"
#include "print/postscript_stream.h"
#include "print/postscript_text_lines.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_drawing.h"
#include "ui/document_windows.h"

constexpr std::int32_t kCallbackItemDrawing = 97;
constexpr std::int32_t kCallbackModuleItemContent = 153;

namespace {

constexpr std::uint16_t kTransparentBackground = 0x0001;
constexpr std::uint16_t kSuppressPrintout = 0x0010;
constexpr std::uint32_t kJobErrorHandler = 1u << 18;

bool IsLineItem(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

// The item markers of the PostScript error handler: kind and bounds before
// the item, 0 after it.
bool ErrorHandlerOn() {
    return PrintDeviceKind() > 0 && !GetOutputToFile() && (GetPsOutputFlags() & kJobErrorHandler);
}

void WriteItemMarker(const ItemRecord* item) {
    const std::int32_t code = item ? ErrorHandlerItemCode(item) : 0;
    if (code != 0) {
        FixedRect bounds{};
        GetItemBounds(item, &bounds, false, 0);
        WritePsPoint(bounds.top, bounds.left, 2);
        WritePsPoint(bounds.bottom, bounds.right, 2);
    }
    WritePsInteger(code);
    WritePsOperator(800, 149, kPsLineAfter);
}

// Escape stops a long screen redraw between items; it is only peeked at
// until it is known to be Escape.
bool Interrupted() {
    if (!InterruptibleDrawing) return false;
    if (DrawingInterrupted) return true;
    sys::QueuedMessage key;
    if (sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekNoRemove) &&
        key.wParam == sys::kKeyEscape) {
        sys::PeekWindowMessage(&key, 0, sys::kMessageKeyDown, sys::kMessageKeyDown, sys::kPeekRemove);
        DrawingInterrupted = true;
        return true;
    }
    return false;
}

void WritePathPoint(const FixedPoint& p) { WritePsPoint(p.h, p.v, 2); }

// A closed polygon's points as PostScript path words, gathered into `out`.
void GatherPsPolygon(const FixedPoint* points, std::int32_t count, PsGatheredText& out) {
    for (std::int32_t i = 0; i < count; ++i) {
        out.AddPoint(points[i].h, points[i].v, 2);
        out.AddOperator(801, i == 0 ? 14 : 15, kPsLineAfter);
    }
    out.AddOperator(801, 92, kPsLineAfter);
}

// One sub-path of a path record as PostScript path words, gathered into
// `out`; false when it has no points.
bool GatherPsSubPath(Handle path, std::int16_t s, PsGatheredText& out) {
    const SubPathRecord* sub = PathSubPath(path, s);
    if (!sub) return false;
    const FixedPoint* points = SubPathPoints(sub);
    const std::int32_t anchors = SubPathAnchorCount(sub);
    if (anchors <= 0) return false;
    if (IsBezierSubPath(sub)) {
        out.AddPoint(points[1].h, points[1].v, 2);
        out.AddOperator(801, 14, kPsLineAfter);
        for (std::int32_t i = 1; i < anchors; ++i) {
            for (std::int32_t k = 3 * i - 1; k <= 3 * i + 1; ++k) out.AddPoint(points[k].h, points[k].v, 2);
            out.AddOperator(801, 94, kPsLineAfter);
        }
    } else {
        GatherPsPolygon(points, anchors, out);
        return true;
    }
    out.AddOperator(801, 92, kPsLineAfter);
    return true;
}

bool WritePsSubPath(Handle path, std::int16_t s) {
    PsGatheredText out;
    return GatherPsSubPath(path, s, out);
}
Fixed BackgroundTrapInset(ItemRecord* item, TrapValue v);
bool TrapsSeparate();

}  // namespace

void WritePsPath(Handle path) {
    const PathRecord* record = PathData(path);
    if (!record) return;
    PsGatheredText out;
    for (std::int16_t s = 0; s < record->subPathCount; ++s) GatherPsSubPath(path, s, out);
}

namespace {

// The inked area of a dashed frame or of a styled line: each dash is a
// closed piece, filled on its own so that pieces meeting at a corner never
// cancel each other. A line's pieces stay within the line's own area (their
// caps never show beyond it), which clips them.
void FillFramePiecesPs(ItemRecord* item, Handle within = kNoHandle) {
    Handle pieces = MakeItemFramePath(item, kOutlineInView, kNoHandle);
    if (!pieces) return;
    SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, nullptr);
            bool clip = WritePsClipForDrawing();
            if (within) {
                if (!clip) WritePsOperator(801, 23, kPsLineAfter);
                WritePsOperator(801, 96, kPsLineAfter);
                WritePsPath(within);
                WritePsOperator(801, 95, kPsSpaceAfter);
                WritePsOperator(801, 96, kPsLineAfter);
                clip = true;
            }
            const PathRecord* record = PathData(pieces);
            const std::int16_t count = record ? record->subPathCount : 0;
            for (std::int16_t s = 0; s < count && GetPsStreamError() == 0; ++s) {
                WritePsOperator(801, 67, kPsLineAfter);
                WritePsSubPath(pieces, s);
                WritePsOperator(801, 2, kPsSpaceAfter);
                WritePsOperator(801, 24, kPsLineAfter);
            }
            if (clip) WritePsOperator(801, 75, kPsLineAfter);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
    DisposeHandleAndClear(&pieces);
}

// A plain line has no gaps to paint: its gap colour is None, or its style
// is solid.
bool IsPlainLine(const ItemRecord* item) {
    if (item->lineFlags & kGapColorNone) return true;
    if (GetLineCustomStyle(item) != 0) return false;
    DashStyleRecord style{};
    GetItemStyleRecord(item, &style);
    return style.count < 2;
}

// The gaps of a styled line of two pixels or more in the gap colour: its
// whole area when the dashes are painted over it, else the area less the
// dashes, so that what lies under the dashes shows through.
void FillLineGapsPs(ItemRecord* item, Handle area) {
    Handle pieces = kNoHandle;
    const bool gapsOnly = item->lineFlags & kLineColorNone;
    if (gapsOnly) {
        pieces = MakeItemFramePath(item, kOutlineInView, kNoHandle);
        if (!pieces) return;
        // Pieces meeting at a corner are merged first: the even-odd fill
        // below would otherwise paint where two of them overlap.
        NormalizePath(&pieces, kNormalizeNonZero, false, false);
    }
    SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, nullptr);
            bool clip = WritePsClipForDrawing();
            if (pieces) {
                // Within the line's area only: the pieces' caps may pass its ends.
                if (!clip) WritePsOperator(801, 23, kPsLineAfter);
                WritePsOperator(801, 96, kPsLineAfter);
                WritePsPath(area);
                WritePsOperator(801, 95, kPsSpaceAfter);
                WritePsOperator(801, 96, kPsLineAfter);
                clip = true;
            }
            WritePsOperator(801, 67, kPsLineAfter);
            WritePsPath(area);
            if (pieces) WritePsPath(pieces);
            WritePsOperator(801, 54, kPsLineAfter);
            if (clip) WritePsOperator(801, 75, kPsLineAfter);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
    DisposeHandleAndClear(&pieces);
}

// A line of two pixels or more: its gaps in their colour first, then a
// solid line fills its own area, a styled one its pieces within that area.
void FillLinePs(ItemRecord* item) {
    const bool plain = IsPlainLine(item);
    if ((item->lineFlags & kLineColorNone) && plain) return;
    Handle area = MakeItemOutlinePath(item, 0, kOutlineInView, 0, true);
    if (!area) return;
    if (!plain) FillLineGapsPs(item, area);
    if (item->lineFlags & kLineColorNone) {
        // only its gaps
    } else if (item->frameStyle != 0) {
        FillFramePiecesPs(item, area);
    } else {
        SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
        std::int16_t verb = kPaintVerb;
        if (BeginPsDrawing(&verb)) {
            if (!PsSurveyDrawing()) {
                SetPsPenAndPaint(kPaintVerb, nullptr);
                const bool clip = WritePsClipForDrawing();
                WritePsOperator(801, 67, kPsLineAfter);
                WritePsPath(area);
                WritePsOperator(801, 2, kPsSpaceAfter);
                WritePsOperator(801, 24, kPsLineAfter);
                if (clip) WritePsOperator(801, 75, kPsLineAfter);
            }
            EndPsDrawing();
        }
        ResetItemDrawingColor();
    }
    DisposeHandleAndClear(&area);
}

// A line under two pixels: stroked with the pen along its (dashed) centre
// path, the gaps under the dashes; a line of no colour draws its gaps only.
void DrawThinLinePs(ItemRecord* item) {
    const bool lineNone = item->lineFlags & kLineColorNone;
    if (lineNone && IsPlainLine(item)) return;
    if (!lineNone) SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    DrawLineAsPath(item, true);
    ResetItemDrawingColor();
}

bool HasColouredGaps(const ItemRecord* item) {
    DashStyleRecord style{};
    return !(item->lineFlags & kGapColorNone) && GetItemStyleRecord(item, &style) && style.count >= 2;
}


// Fills, even-odd in the current paint, the paths `writePaths` writes,
// inside the clip of the drawing in force.
template <typename WritePaths>
void FillPathsPs(WritePaths writePaths) {
    std::int16_t verb = kPaintVerb;
    if (!BeginPsDrawing(&verb)) return;
    if (!PsSurveyDrawing()) {
        SetPsPenAndPaint(kPaintVerb, nullptr);
        const bool clip = WritePsClipForDrawing();
        WritePsOperator(801, 67, kPsLineAfter);
        writePaths();
        WritePsOperator(801, 54, kPsLineAfter);
        if (clip) WritePsOperator(801, 75, kPsLineAfter);
    }
    EndPsDrawing();
}

// On PostScript an item's area is a path filled even-odd in the current
// paint: the shape inset by `inset`, less the shape inset by `hole` when
// one is given (a frame's ring).
void FillItemShapePs(ItemRecord* item, Fixed inset, const Fixed* hole) {
    // A rectangle's outline goes out from its points, without its path.
    const auto writeOutline = [item](Fixed at) {
        FixedPoint corners[5];
        const std::int16_t count = RectangleOutlinePoints(item, at, kOutlineInView, corners);
        if (count >= 0) {
            if (count > 0) {
                PsGatheredText out;
                GatherPsPolygon(corners, count, out);
            }
            return;
        }
        Handle outline = MakeItemOutlinePath(item, at, kOutlineInView, ComputeCurveSegmentCount(item, at), false);
        if (outline) WritePsPath(outline), DisposeHandleAndClear(&outline);
    };
    FillPathsPs([&] {
        writeOutline(inset);
        if (hole) writeOutline(*hole);
    });
}

// A module's item draws itself, clipped to its shape.
void DrawModuleItemContent(ModuleItemRecord* item) {
    if (item->moduleIndex < 0) return;
    const sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    const sys::DrawObject shape = MakeItemRegion(item, 0, kShapeWantRegion | kShapeAtViewScale);
    if (saved && shape) {
        GetClipRegion(saved);
        const sys::DrawObject narrowed = sys::NewRectRegion(0, 0, 0, 0);
        if (narrowed) {
            sys::CombineRegions(narrowed, saved, shape, sys::kCombineAnd);
            SetClipRegion(narrowed);
            sys::DeleteDrawingObject(narrowed);
        }
    }
    AskModuleToDrawItemContent(item);
    if (saved && shape) SetClipRegion(saved);
    if (saved) sys::DeleteDrawingObject(saved);
    if (shape) sys::DeleteDrawingObject(shape);
    ResetPen();
}

// What a box holds, over its background and under its frame: on
// PostScript a text box's lines go out as text runs; elsewhere the screen's
// own drawing puts them on the port. A picture reaches PostScript through
// the picture output of its own, not through the screen's preview.
void DrawItemContent(ItemRecord* item) {
    if (TextBoxRecord* text = AsTextBox(item)) {
        ResetPen();
        if (PrintDeviceKind() > 0) DrawTextBoxForPs(text);
        else DrawTextBoxContent(text);
    } else if (PictureBoxRecord* picture = AsPictureBox(item)) {
        ResetPen();
        if (PrintDeviceKind() > 0) WritePictureToPostScript(picture);
        else DrawPictureBoxContent(picture, 0, false);
    } else if (ModuleItemRecord* module = AsModuleItem(item)) {
        DrawModuleItemContent(module);
    }
}

}  // namespace

void SetOutputItemColor(std::uint16_t colorId, Fixed shade) { SetItemDrawingColor(colorId, shade); }

void FillViewRectsPs(const FixedPoint* corners, std::int32_t count) {
    if (!corners || count < 1) return;
    FillPathsPs([&] {
        for (std::int32_t i = 0; i < count; ++i) {
            const FixedPoint& a = corners[2 * i];
            const FixedPoint& b = corners[2 * i + 1];
            const FixedPoint points[4] = {a, {a.v, b.h}, b, {b.v, a.h}};
            for (int k = 0; k < 4; ++k) {
                WritePathPoint(points[k]);
                WritePsOperator(801, k == 0 ? 14 : 15, kPsLineAfter);
            }
            WritePsOperator(801, 92, kPsLineAfter);
        }
    });
}

void FillItemFrameRingPs(ItemRecord* item) {
    const Fixed width = item->frameWidth;
    FillItemShapePs(item, 0, &width);
}

void FillItemFrameBandPs(ItemRecord* item, Fixed from, Fixed to) {
    if (!item || to <= from) return;
    FillItemShapePs(item, from, &to);
}

void FillViewPolygonPs(const FixedPoint* points, std::int32_t count) {
    if (!points || count < 3) return;
    FillPathsPs([&] {
        for (std::int32_t i = 0; i < count; ++i) {
            WritePathPoint(points[i]);
            WritePsOperator(801, i == 0 ? 14 : 15, kPsLineAfter);
        }
        WritePsOperator(801, 92, kPsLineAfter);
    });
}

void DrawLineItemForPs(ItemRecord* item) {
    // A line is written as strokes widened or narrowed by its traps.
    if (WriteLineWithTraps(item)) return;
    // A line of two pixels or more is an area, which the screen paints as
    // a region; PostScript fills its outline instead.
    if (FixedMultiply(item->frameWidth, ItemViewScale()) >= 2 * kFixedOne) FillLinePs(item);
    else DrawThinLinePs(item);
}

std::int32_t ErrorHandlerItemCode(const ItemRecord* item) {
    if (item->kind == kItemTextBox) return IsLineItem(item) ? 5 : 1;
    if (IsLineItem(item)) return 2;
    if (item->kind == kItemPictureBox) return 4;
    if (item->kind == 0 && item->shape >= kShapeRectangle && item->shape <= kShapeRectangle + 4) return 3;
    return 0;
}

bool ModulesToldOfItemDrawing() { return IsCallbackSubscribed(kCallbackItemDrawing) != 0; }

void TellModulesOfItemDrawing(ItemRecord* item, std::int16_t phase) {
    if (!IsCallbackSubscribed(kCallbackItemDrawing)) return;
    struct {
        CallbackHeader header;
        ItemRecord* item;
        std::uint32_t phase;
    } record{{}, item, std::uint32_t(phase)};
    ViewStateRecord view{};
    if (phase == 1) SaveViewState(&view);
    DispatchModuleCallback(kTargetEveryone, kCallbackItemDrawing, &record);
    if (phase == 1) RestoreViewState(view);
}

void AskModuleToDrawItemContent(ItemRecord* item) {
    // The module draws within the frame: it is given the content rectangle.
    FixedRect content{};
    GetBoxContentRect(item, &content, false);
    struct {
        CallbackHeader header;
        ItemRecord* item;
        Fixed viewScale;
        FixedRect* content;
    } record{{}, item, ItemViewScale(), &content};
    DispatchModuleCallback(kTargetEveryone, kCallbackModuleItemContent, &record);
}

bool IsLaterGridMember(ItemRecord* item) {
    if (!(item->itemFlags & kItemTableFlag) || item->kind == kItemGroup) return false;
    ItemRecord* box = GetTableBox(item);
    return box && box != item;
}

void DrawCellGridLines(ItemRecord* cell) {
    GroupRecord* table = GetTableGroup(cell);
    if (!table) return;
    std::int16_t columns = 0, rows = 0;
    GetTableDims(cell, &columns, &rows);
    FixedRect bounds{};
    GetItemBounds(cell, &bounds, false, 0);
    // The grid line items follow the table box and its cells.
    const std::int32_t first = columns > 0 && rows > 0 ? 1 + columns * rows : 1;
    for (std::int32_t i = first; i < CountGroupMembers(table); i++) {
        ItemRecord* line = GetGroupMember(table, static_cast<std::int16_t>(i));
        if (!line || line == cell || !IsLineItem(line) || !IsItemShown(line)) continue;
        if (PrintDeviceKind() != kDeviceScreen && (line->flags & kSuppressPrintout)) continue;
        FixedRect at{};
        GetItemBounds(line, &at, false, 0);
        if (at.left > bounds.right || at.right < bounds.left || at.top > bounds.bottom || at.bottom < bounds.top)
            continue;
        ResetPen();
        if (PrintDeviceKind() > 0) DrawLineItemForPs(line);
        else DrawLineItem(line);
    }
}

void DrawItemForOutput(ItemRecord* item, bool outline, std::int16_t overlaps) {
    if (!item) return;
    if (item->kind != kItemSpread && Interrupted()) return;
    if (!IsItemShown(item)) return;
    if (PrintDeviceKind() != kDeviceScreen && (item->flags & kSuppressPrintout)) return;
    TellModulesOfItemDrawing(item, 1);
    const ItemRecord* outerItem = BeginFramePartAsks(item);
    // What the item draws in port colours of its own (a module's item, a
    // paragraph rule) is taken for its grey or plate value; its document
    // colours are written as they are.
    const bool convert = PsColorConversion();
    if (PrintDeviceKind() > 0) PsColorConversion() = true;
    const bool markers = ErrorHandlerOn();
    if (markers) WriteItemMarker(item);
    PenState pen;
    GetPenState(&pen);
    // A path item still being drawn shows its outline and frame only.
    const bool outlineOnly = (item->itemFlags & kItemBusy) != 0;
    // The outline lies in the pixel ring just outside the item, where the
    // screen's own drawing puts it, so that the background never covers it.
    if (item->kind != kItemSpread && item->kind != kItemGroup && (!IsLineItem(item) || outlineOnly) &&
        PrintDeviceKind() == kDeviceScreen && outline) {
        ResetPen();
        DrawItemShape(kFrameVerb, item, -kFixedOne);
    }
    if (item->kind != kItemSpread && item->kind != kItemGroup && !IsLineItem(item) && !outlineOnly) {
        const bool postScript = PrintDeviceKind() > 0;
        const bool framed = HasBoxFrame(item);
        const Fixed frameInset = framed ? IntToFixed(GetFramePixelWidth(item)) : 0;
        // An opaque picture that covers the whole box leaves nothing of the
        // background to be seen.
        PictureBoxRecord* pictureBox = AsPictureBox(item);
        bool background =
            !(item->flags & kTransparentBackground) && !(pictureBox && PictureHidesBoxBackground(pictureBox));
        // On PostScript the background stays off the frame by exactly the
        // frame's width less its trap, so that the frame ring painted at its
        // own width meets it; one that overprints is neither knocked out nor
        // painted.
        Fixed psInset = 0;
        bool overprinting = false;
        if (postScript) {
            std::uint16_t overprint = 0;
            const TrapValue trap = ComputeItemTrap(item, kTrapPartBackground, 0, &overprint);
            overprinting = overprint != 0;
            const Fixed backgroundInset = TrapsSeparate() && !ModuleAnswersItemTrap(item, kTrapPartBackground)
                                              ? BackgroundTrapInset(item, trap)
                                              : GetItemBackgroundTrapInset(item);
            psInset = (framed ? item->frameWidth : 0) - backgroundInset;
            if (overprinting) background = false;
        }
        // A knockout clears what items drawn before left under this one;
        // on PostScript a painted background covers them anyway.
        if (overlaps && !overprinting && (!postScript || !background)) {
            ResetPen();
            if (postScript) {
                SetOutputItemColor(0, kFixedOne);  // white
                FillItemShapePs(item, psInset, nullptr);
                ResetItemDrawingColor();
            } else {
                // A simple frame covers the ring it stands on; a complex
                // one (gaps, stripes) keeps what lies under it.
                const auto complex = GetItemRegionServices().isFrameComplex;
                DrawItemShape(kEraseVerb, item, complex && complex(item) ? frameInset : 0);
            }
        }
        // A blend paints the background in its place.
        if (background && !(postScript ? WriteItemBlendToPostScript(item) : DrawItemBlend(item))) {
            ResetPen();
            SetOutputItemColor(item->backgroundColor, static_cast<Fixed>(item->backgroundShade));
            if (postScript) {
                // A picture box with a screen of its own paints its tinted
                // background in that screen.
                PictureBoxRecord* box = AsPictureBox(item);
                const bool ownScreen =
                    box && (box->pictureSettings[picture_fields::kHalftoneFlags] & 7) &&
                    (static_cast<Fixed>(item->backgroundShade) != kFixedOne ||
                     GetColorAttribute(0, item->backgroundColor, 106) == 0);
                if (ownScreen) {
                    WritePsOperator(801, 23, kPsLineAfter);
                    LoadScreenFrequencies(box);
                }
                FillItemShapePs(item, psInset, nullptr);
                if (ownScreen) WritePsOperator(801, 24, kPsLineAfter);
            } else {
                DrawItemShape(kPaintVerb, item, frameInset);
            }
            ResetItemDrawingColor();
        }
    }
    if (IsLineItem(item) && !outlineOnly) {
        if (PrintDeviceKind() > 0) DrawLineItemForPs(item);
        else DrawLineItem(item);
    }
    // Except on PostScript, a framed picture box not kept within its box by
    // a clipping path of its own has its frame drawn first: the picture
    // lies over it.
    bool framedFirst = false;
    if (!outlineOnly && PrintDeviceKind() <= 0) {
        const PictureBoxRecord* box = AsPictureBox(item);
        if (box && !IsLineItem(item) && HasBoxFrame(item) && item->frameWidth > 0 && box->clippingType != 1 &&
            (box->clippingPath == kNoHandle || (box->clipOptions & 0x04))) {
            ResetPen();
            DrawItemFrame(item);
            framedFirst = true;
        }
    }
    if (!outlineOnly) DrawItemContent(item);
    if (!outlineOnly && !IsLineItem(item) && IsLaterGridMember(item)) DrawCellGridLines(item);
    // On PostScript the gaps of a styled frame of no colour still print.
    const bool frameHasColour = !(item->lineFlags & kLineColorNone) || item->frameKind == 2 ||
                                (PrintDeviceKind() > 0 && item->frameKind != 1 && HasColouredGaps(item));
    if (!framedFirst && item->kind != kItemSpread && !IsLineItem(item) && HasBoxFrame(item) &&
        item->frameWidth > 0 && frameHasColour) {
        if (PrintDeviceKind() > 0) {
            // Strokes widened or narrowed by their traps: one for a solid
            // frame, the gap band, stripes or dash runs of a styled one; a
            // bitmap frame's own design where it does not overprint.
            WriteFrameWithTraps(item);
        } else {
            DrawItemFrame(item);
        }
    }
    EndFramePartAsks(outerItem);
    SetPenState(&pen);
    if (markers) WriteItemMarker(nullptr);
    PsColorConversion() = convert;
    TellModulesOfItemDrawing(item, 2);
}

namespace {

// The background's inset from the trap engine's answer for it.
Fixed BackgroundTrapInset(ItemRecord* item, TrapValue v) {
    if (!(GetPsOutputFlags() & kPsOutputSeparations) || !HasBoxFrame(item) || item->frameWidth <= 0) return v;
    if (v == 0) return 0;
    DashStyleRecord style{};
    const bool styled = GetItemStyleRecord(item, &style);
    const bool gapColoured = !(item->lineFlags & kGapColorNone);
    const bool multiLine = styled && style.kind == kStripeKind && style.count >= 2;
    const bool dashesWithGaps = styled && style.kind == kDashKind && style.count >= 2 && gapColoured;
    std::uint16_t overprint = 0;
    TrapValue frame = AskFramePartTrapEarly(
        item, multiLine || dashesWithGaps ? kTrapPartGapInside : kTrapPartFrameInside, &overprint);
    if (overprint) return v;
    if (!multiLine && !dashesWithGaps && gapColoured && styled && style.count >= 2) {
        std::uint16_t gapOverprint = 0;
        frame = std::min(frame, AskFramePartTrapEarly(item, kTrapPartGapInside, &gapOverprint));
    }
    return frame < 0 ? -frame : 0;
}

// Whether the trap engine answers for separations, where an answer does not
// depend on whether the composite's value was asked for (a module's answer
// to the item's code aside: it is asked each time).
bool TrapsSeparate() {
    const PrintSettingsRecord* settings = PrintSettings();
    return settings && (settings->jobFlags & kJobSeparations);
}

}  // namespace

Fixed GetItemBackgroundTrapInset(ItemRecord* item) {
    if (!item) return 0;
    return BackgroundTrapInset(item, ComputeItemTrap(item, kTrapPartBackground, kTrapModeCompositeValue, nullptr));
}

void GetItemBackgroundColors(ItemRecord* item, std::int16_t* colorId, Fixed* shade, Fixed* angle,
                             std::int16_t* secondColorId, Fixed* secondShade, std::int16_t* style) {
    struct Colours {
        std::int16_t color, second, style;
        Fixed shade, angle, secondShade;
    };
    const auto of = [](ItemRecord* it) {
        Colours c{};
        c.color = (it->flags & kTransparentBackground) ? std::int16_t(-3) : static_cast<std::int16_t>(it->backgroundColor);
        c.shade = static_cast<Fixed>(it->backgroundShade);
        c.second = c.color;
        c.secondShade = c.shade;
        BlendAttachment blend{};
        constexpr std::uint16_t kNoBlend = 0x0020;
        if (!(it->flags & kNoBlend) && GetBlendAttachment(it, &blend)) {
            c.angle = blend.angle;
            c.second = static_cast<std::int16_t>(blend.secondColor);
            c.secondShade = blend.secondShade;
            c.style = static_cast<std::int16_t>(blend.styleId);
        }
        return c;
    };
    if (!item) return;
    Colours state{-3, 0, 0, 0, 0, 0};
    if (GroupRecord* group = AsGroup(item)) {
        bool first = true;
        std::int16_t firstBlend = 0;
        const bool wholeSelection = CurrentItem == item;
        for (std::int16_t i = 0; i < CountGroupMembers(group); ++i) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member || (!wholeSelection && !(CurrentItem && IsItemInGroup(member, CurrentItem)))) continue;
            const Colours c = of(member);
            if (first) {
                state = c;
                first = false;
            } else {
                if (c.color != state.color) state.color = -2;
                if (c.second != state.second) state.second = -2;
                if (c.shade != state.shade) state.shade = kMixedFixed;
                if (c.secondShade != state.secondShade) state.secondShade = kMixedFixed;
                if (c.angle != state.angle) state.angle = kMixedFixed;
                if (c.style != state.style)
                    state.style = state.style == -2 || (c.style != 0 && firstBlend != 0 && c.style != firstBlend)
                                      ? std::int16_t(-2)
                                      : std::int16_t(-1);
            }
            if (c.style != 0 && firstBlend == 0) firstBlend = c.style;
        }
    } else {
        state = of(item);
    }
    if (colorId) *colorId = state.color;
    if (shade) *shade = state.shade;
    if (angle) *angle = state.angle;
    if (secondColorId) *secondColorId = state.second;
    if (secondShade) *secondShade = state.secondShade;
    if (style) *style = state.style;
}

namespace {
// PostScript pages take their lines and the paths of text from here from
// the first page drawn: the tables of the line and text drawing are filled
// as the program loads.
bool InstallPostScriptItemOutput() {
    GetLineOutputHooks().drawPostScriptLine = DrawLineItemForPs;
    TextOutputHooks& text = GetTextOutputHooks();
    text.fillViewPolygonPs = FillViewPolygonPs;
    text.setOutputItemColor = SetOutputItemColor;
    text.drawLineItemForPs = DrawLineItemForPs;
    return true;
}
[[maybe_unused]] const bool PostScriptItemOutputInstalled = InstallPostScriptItemOutput();
}  // namespace
