#include "print/frame_trap_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/colour_entries.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/line_drawing.h"
#include "platform/graphics_port.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"

namespace {

constexpr std::uint8_t kFrameKindBitmap = 1;

// The PostScript words of the frame output (lists 800 and 801).
void Word800(std::int16_t index, std::int16_t flags = kPsLineAfter) { WritePsOperator(800, index, flags); }
void Word801(std::int16_t index, std::int16_t flags = kPsLineAfter) { WritePsOperator(801, index, flags); }
enum : std::int16_t {
    kWordRectangle = 70,  // "F rc"
    kWordOval = 71,       // "F ov"
    kWordRestoreMatrix = 132,  // "mx0 z"
    kWordMatrix = 140,         // "R0"
    kWordSaveMatrix = 141,     // "R1"
    kWordDash = 148,           // "sd"
    kWordShape0 = 150,         // "0 shp" .. "4 shp"
};
enum : std::int16_t {
    kWordEvenOddFill = 3,  // "V"
    kWordEvenOddClip = 12,  // "U"
    kWordMove = 14,
    kWordLine = 15,
    kWordStroke = 18,  // "n"
    kWordSave = 23,    // "g"
    kWordRestore = 24,  // "G"
    kWordWidth = 36,    // "o"
    kWordWhite = 50,    // "1 H"
    kWordCap = 90,      // "a"
    kWordJoin = 91,     // "b"
    kWordClose = 92,    // "cp"
    kWordSolid = 93,    // "[]0 p"
    kWordCurve = 94,    // "O"
    kWordNewPath = 96,  // "np"
};

// The trap extents of the frame being written.
struct TrapExtents {
    Fixed selector2 = 0;
    Fixed selector1[2] = {0, 0};
    Fixed middleWidth = 0;  // selector 8
    Fixed startWidth = 0;   // selector 16
    Fixed endWidth = 0;     // selector 32
    const FrameTrapRecord* record = nullptr;
    bool stroked = false;
};
TrapExtents gExtents;
bool gExtentsExist = false;

// The stroke width last written with "o" on this page.
constexpr Fixed kNoWidthWritten = static_cast<Fixed>(0x80000000u);
Fixed gWrittenStroke = kNoWidthWritten;

bool Separations() { return (GetPsOutputFlags() & kPsOutputSeparations) != 0; }

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

Fixed EntryOf(const DashStyleRecord& style, std::int32_t index) {
    return index >= 0 && index < style.count ? style.segments[index] : kFixedOne;
}

Fixed AutoStandIn() {
    const Fixed amount = GetTrappingPreferences().autoAmount;
    return amount == kTrapOverprint ? kAutoAmountStandIn : amount;
}

// The part's trap on the plate being printed and whether it overprints.
Fixed PartTrap(ItemRecord* item, std::uint16_t part, bool* overprints) {
    std::uint16_t over = 0;
    const std::uint16_t mode = Separations() ? 0 : kTrapModeCompositeValue;
    const TrapValue v = ComputeItemTrap(item, part, mode, &over);
    *overprints = over != 0;
    return v;
}

// Composite output receives the part's overprint state.
void WriteOverprintState(ItemRecord* item, std::uint16_t part) {
    if (!Separations()) ComputeItemTrap(item, part, kTrapModeWriteState, nullptr);
}

// A spread keeps the smaller, a choke the one nearer zero; a spread
// meeting a choke gives 0.
Fixed Reconcile(Fixed a, Fixed b) {
    if (a >= 0 && b >= 0) return std::min(a, b);
    if (a <= 0 && b <= 0) return std::max(a, b);
    return 0;
}

// The item's matrix onto the view: its transform, then the view scale
// about (1, 1); false when it maps every point to itself.
bool ViewMatrix(ItemRecord* item, double m[6]) {
    const double s = FixedToDouble(ItemViewScale());
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    if (IsItemTransformed(item)) {
        const TransformRecord* t = GetItemTransform(item);
        const Fixed unit = IntToFixed(256);
        const FixedPoint o = TransformPoint(0, 0, t), x = TransformPoint(0, unit, t), y = TransformPoint(unit, 0, t);
        a = FixedToDouble(x.h - o.h) / 256, b = FixedToDouble(x.v - o.v) / 256;
        c = FixedToDouble(y.h - o.h) / 256, d = FixedToDouble(y.v - o.v) / 256;
        tx = FixedToDouble(o.h), ty = FixedToDouble(o.v);
    }
    m[0] = a * s, m[1] = b * s, m[2] = c * s, m[3] = d * s, m[4] = tx * s + 1 - s, m[5] = ty * s + 1 - s;
    return !(m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0);
}

Fixed ToFixed(double value) {
    return static_cast<Fixed>(std::clamp(value, -32767.0, 32767.0) * 65536.0 + (value < 0 ? -0.5 : 0.5));
}

}  // namespace

// ---- the trap extents --------------------------------------------------------------

Fixed GetFrameTrapExtent(std::int16_t selector) {
    if (!gExtentsExist) return 0;
    if (selector == 2) return gExtents.selector2;
    if (selector == 1) return gExtents.selector1[gExtents.stroked ? 1 : 0];
    return 0;
}

Fixed GetFrameStrokeWidth(std::int16_t selector) {
    if (!gExtentsExist) return 0;
    switch (selector) {
        case 8: return gExtents.middleWidth;
        case 16: return gExtents.startWidth;
        case 32: return gExtents.endWidth;
        default: return 0;
    }
}

void SetFrameTrapExtent(Fixed value, std::int16_t selector, std::int16_t which) {
    if (!gExtentsExist) return;
    if (selector == 2) gExtents.selector2 = value;
    else if (selector == 1 && (which == 0 || which == 1)) gExtents.selector1[which] = value;
}

void SetFrameStrokeWidth(Fixed value, std::int16_t selector) {
    if (!gExtentsExist) return;
    if (selector == 8) gExtents.middleWidth = value;
    else if (selector == 16) gExtents.startWidth = value;
    else if (selector == 32) gExtents.endWidth = value;
}

void SetFrameStrokeFlag(bool set) { gExtents.stroked = set; }
bool FrameTrapExtentsExist() { return gExtentsExist; }

// ---- the traps of a frame ----------------------------------------------------------

void ComputeFrameTraps(ItemRecord* item, FrameTrapRecord* r) {
    *r = FrameTrapRecord{};
    DashStyleRecord style{};
    const bool bitmap = item->frameKind == kFrameKindBitmap && !IsLine(item);
    if (!bitmap) GetItemStyleRecord(item, &style);
    const bool multi = !bitmap && style.count >= 2;
    const bool solid = !bitmap && !multi;
    const bool striped = multi && style.kind == kStripeKind;
    const bool dashed = multi && style.kind == kDashKind;
    const bool gapNone = (item->lineFlags & kGapColorNone) != 0;
    const bool openStriped = striped && (style.count % 2) == 0 && gapNone;
    const Fixed w = item->frameWidth;
    const Fixed first = EntryOf(style, 0), last = EntryOf(style, style.count - 1);
    const bool dotted = dashed && IsDotPattern(&style, w);
    const Fixed standIn = AutoStandIn();
    const bool separations = Separations();
    bool over = false;

    if (IsLine(item)) {
        if (item->lineFlags & kLineColorNone) {
            r->flags |= kFrameOverprints;
        } else {
            const Fixed line = PartTrap(item, kTrapPartLine, &over);
            const bool lineOver = over;
            r->lineTrap = line;
            if (solid) {
                if (lineOver) r->flags |= kFrameOverprints;
            } else {
                r->middleTrap = PartTrap(item, kTrapPartLineMiddle, &over);
                if (over && lineOver) {
                    r->flags |= kFrameOverprints;
                    if (dashed) r->middleTrap = 0, r->gapGrowth = 2 * standIn;
                } else if (over) {
                    if (dashed && !dotted) {
                        r->gapGrowth = 2 * standIn;
                        r->middleTrap = -standIn;
                    } else if (striped) {
                        SetFrameTrapExtent(line + FixedMultiply(w, first) / 4, 1, 0);
                        SetFrameTrapExtent(line + FixedMultiply(w, last) / 4, 1, 1);
                    }
                }
            }
        }
        if (multi && !gapNone) {
            Fixed gap = PartTrap(item, kTrapPartGap, &over);
            if (over) {
                r->flags |= kGapsOverprint;
                gap = -standIn;
            }
            r->gapInsideTrap = gap;
            r->gapTraps = gap;
            const std::int32_t arrows = (item->lineFlags >> 2) & 0xF;
            r->startGapTrap = arrows == 2 ? 0 : gap;
            r->endGapTrap = arrows == 1 ? 0 : gap;
            SetFrameTrapExtent(gap, 2, 0);
        } else {
            r->flags |= kGapsOverprint;
        }
    } else {
        if (item->lineFlags & kLineColorNone) r->flags |= kFrameOverprints;
        const std::uint16_t insidePart = bitmap || openStriped ? kTrapPartGapInside : kTrapPartFrameInside;
        r->insideTrap = PartTrap(item, insidePart, &over);
        const bool insideOver = over;
        if (insideOver) r->insideTrap = -(striped ? FixedMultiply(w, last) : w) / 2;
        r->outsideTrap = PartTrap(item, kTrapPartFrameOutside, &over);
        const bool outsideOver = over;
        if (outsideOver) r->outsideTrap = -(striped ? FixedMultiply(w, first) : w) / 2;
        if (insideOver && outsideOver) r->flags |= kFrameOverprints;
        if (multi) {
            r->middleTrap = PartTrap(item, kTrapPartFrameMiddle, &over);
            if (over && (r->flags & kFrameOverprints)) {
                if (dashed) r->middleTrap = 0, r->gapGrowth = 2 * standIn;
            } else if (over) {
                if (dashed && !dotted) {
                    r->gapGrowth = 2 * standIn;
                    r->middleTrap = -standIn;
                } else if (striped) {
                    SetFrameTrapExtent(r->outsideTrap + FixedMultiply(w, first) / 4, 1, 0);
                    SetFrameTrapExtent(r->insideTrap + FixedMultiply(w, last) / 4, 1, 1);
                }
            }
        }
        if (solid || dashed) r->lineTrap = r->insideTrap + r->outsideTrap;
        if (multi && !gapNone) {
            bool insideGapOver = false, outsideGapOver = false;
            r->gapInsideTrap = PartTrap(item, kTrapPartGapInside, &insideGapOver);
            r->gapOutsideTrap = PartTrap(item, kTrapPartGapOutside, &outsideGapOver);
            r->gapTraps = r->gapInsideTrap + r->gapOutsideTrap;
            if (insideGapOver || outsideGapOver) r->flags |= kGapsOverprint;
        } else {
            r->flags |= kGapsOverprint;
        }
    }
    r->doubleLineTrap = 2 * r->lineTrap;
    if (IsLine(item)) {
        const std::int32_t arrows = (item->lineFlags >> 2) & 0xF;
        // Arrowheads of settings 3 to 5 keep a choke off both ends.
        const bool both = arrows == 0 || (arrows >= 3 && r->lineTrap >= 0);
        const bool start = both || arrows == 1;
        const bool end = both || arrows == 2;
        SetFrameStrokeWidth(start ? r->lineTrap : 0, 16);
        SetFrameStrokeWidth(end ? r->lineTrap : 0, 32);
    }
    // A dotted frame that neither is striped nor overprints is one pattern
    // of dots: its parts' traps are merged.
    if (!striped && !(r->flags & kFrameOverprints) && dotted) {
        if (IsLine(item)) {
            r->middleTrap = r->lineTrap = Reconcile(r->middleTrap, r->lineTrap);
        } else {
            r->insideTrap = r->outsideTrap = 0;
            if (r->middleTrap < 0) r->lineTrap = r->middleTrap;
        }
    }
    r->doubleMiddle = 2 * r->middleTrap;
    r->negDoubleMiddle = -r->doubleMiddle;
    r->middle = r->middleTrap;
    SetFrameStrokeWidth(r->doubleMiddle, 8);
    // Composite output writes every stroke at its width, an overprinting
    // one with the overprint state; only what has no colour is left out
    // (on a plate, what overprints is not written there either).
    if (!separations) {
        *r = FrameTrapRecord{};
        if (item->lineFlags & kLineColorNone) r->flags |= kFrameOverprints;
        if (!multi || gapNone) r->flags |= kGapsOverprint;
    }
}

// ---- shapes and paths --------------------------------------------------------------

void ResetShapeStrokeWidth() { gWrittenStroke = kNoWidthWritten; }

void WritePathSubPaths(Handle path, bool close) {
    const PathRecord* record = PathData(path);
    if (!record) return;
    const std::int16_t count = record->subPathCount;
    for (std::int16_t s = 0; s < count && GetPsStreamError() == 0; ++s) {
        const SubPathRecord* sub = PathSubPath(path, s);
        if (!sub) continue;
        const FixedPoint* points = SubPathPoints(sub);
        const std::int32_t anchors = SubPathAnchorCount(sub);
        if (anchors <= 1) continue;
        if (IsBezierSubPath(sub)) {
            WritePsPoint(points[1].h, points[1].v, 2);
            Word801(kWordMove);
            for (std::int32_t i = 1; i < anchors; ++i) {
                const FixedPoint& c1 = points[3 * (i - 1) + 2];
                const FixedPoint& c2 = points[3 * i];
                const FixedPoint& end = points[3 * i + 1];
                const FixedPoint& start = points[3 * (i - 1) + 1];
                // A segment whose control points lie on its ends is straight.
                if (c1.h == start.h && c1.v == start.v && c2.h == end.h && c2.v == end.v) {
                    WritePsPoint(end.h, end.v, 2);
                    Word801(kWordLine);
                    continue;
                }
                WritePsPoint(c1.h, c1.v, 2);
                WritePsPoint(c2.h, c2.v, 2);
                WritePsPoint(end.h, end.v, 2);
                Word801(kWordCurve);
            }
        } else {
            for (std::int32_t i = 0; i < anchors; ++i) {
                WritePsPoint(points[i].h, points[i].v, 2);
                Word801(i == 0 ? kWordMove : kWordLine);
            }
        }
        if (close) Word801(kWordClose);
    }
}

void WriteClipPath(Handle path, FrameTrapRecord* record) {
    Word801(kWordNewPath);
    WritePathSubPaths(path, true);
    Word800(static_cast<std::int16_t>(kWordShape0 + 1));
    record->lineTrap = std::max(record->insideTrap, record->outsideTrap);
    record->doubleLineTrap = 2 * record->lineTrap;
}

void WriteLineJoin(std::int32_t join) {
    WritePsInteger(join >= 0 && join <= 2 ? join : 0);
    Word801(kWordJoin);
}

void WriteShapePath(std::int16_t mode, ItemRecord* item, Fixed inset, Fixed strokeWidth, std::uint16_t) {
    const bool stroke = mode == kShapeStroke || mode == kShapeStrokeWhite;
    const bool path = item->shape >= 10 || IsLine(item);
    bool rectangle = item->shape == 5;
    bool oval = item->shape == 9;
    if (item->shape == 7) {
        // A concave corner needs a corner larger than the inset (and than
        // nothing: a corner of no size has no angle); else it is a rectangle.
        const FixedRect& g = item->geometry.box;
        const Fixed size =
            std::min({item->cornerRadius - 2 * item->frameWidth, g.right - g.left, g.bottom - g.top});
        if (size <= inset + (stroke ? strokeWidth / 2 : 0) || size <= 0) rectangle = true;
    }
    double m[6];
    const bool matrix = !path && (rectangle || oval) && ViewMatrix(item, m);
    if (stroke) {
        // Under the item's matrix the width is scaled with the shape.
        if (strokeWidth != gWrittenStroke) {
            WritePsFixed(std::max<Fixed>(0, matrix ? strokeWidth : FixedMultiply(strokeWidth, ItemViewScale())), 3);
            Word801(kWordWidth);
            gWrittenStroke = strokeWidth;
        }
        inset += strokeWidth / 2;
    }
    const bool saved = mode == kShapeFillWhite || mode == kShapeStrokeWhite;
    if (saved) {
        Word801(kWordSave);
        Word801(kWordWhite);
    }
    if (matrix) {
        if (!saved) Word801(kWordSave);
        for (const double f : m) WritePsFixed(ToFixed(f), 4);
        Word800(kWordMatrix);
    }
    if (rectangle || oval) {
        FixedRect r{};
        GetItemShapeRect(item, &r, false);
        InsetFixedRect(r, inset, inset);
        if (r.right < r.left) r.left = r.right = (r.left + r.right) / 2;
        if (r.bottom < r.top) r.top = r.bottom = (r.top + r.bottom) / 2;
        if (!matrix) {
            const FixedPoint a = ScalePointToView(r.top, r.left), b = ScalePointToView(r.bottom, r.right);
            r = {a.v, a.h, b.v, b.h};
        }
        Word801(kWordNewPath);
        WritePsPoint(r.top, r.left, 2);
        WritePsPoint(r.bottom, r.right, 2);
        Word800(rectangle ? kWordRectangle : kWordOval);
    } else {
        Handle outline =
            MakeItemOutlinePath(item, inset, kOutlineInView, ComputeCurveSegmentCount(item, inset), false);
        Word801(kWordNewPath);
        if (outline) WritePathSubPaths(outline, true);
        DisposeHandleAndClear(&outline);
    }
    const bool pathEnding = !(rectangle || oval);
    switch (mode) {
        case kShapeStroke:
        case kShapeStrokeWhite:
            if (pathEnding) Word800(static_cast<std::int16_t>(kWordShape0 + 4));
            else Word801(kWordStroke);
            break;
        case kShapeClip:
            if (pathEnding) Word800(static_cast<std::int16_t>(kWordShape0 + 1));
            else Word801(kWordEvenOddClip);
            break;
        default:
            if (pathEnding) Word800(static_cast<std::int16_t>(kWordShape0 + 3));
            else Word801(kWordEvenOddFill);
            break;
    }
    if (saved || matrix) Word801(kWordRestore);
}

// ---- dash arrays -------------------------------------------------------------------

std::int32_t WriteDashPattern(DashStyleRecord style, Fixed width, const FrameTrapRecord& record, bool gapPattern,
                              Fixed runLength) {
    const bool fitted = style.stretchToCorners == 1;
    if (gapPattern && IsDotPattern(&style, width)) {
        Word801(kWordSolid);
        return 0;
    }
    std::int32_t count = style.count;
    Fixed entries[kDashStyleMaxSegments] = {};
    for (std::int32_t i = 0; i < count; ++i) entries[i] = GetDashSegmentLength(style, i, width);
    if (fitted && runLength > 0) {
        std::int32_t drawn = 0;
        FitDashStyleToLength(&style, runLength, width, 0, &drawn);
        count = style.count;
        for (std::int32_t i = 0; i < count; ++i) entries[i] = style.segments[i];
        if (count >= 2 && entries[1] > runLength) {
            if (!gapPattern) return 1;
            Word801(kWordSolid);
            return 0;
        }
    }
    const bool odd = (count % 2) != 0;
    const Fixed lastEntry = count > 0 ? entries[count - 1] : 0;
    const std::int32_t n = std::min<std::int32_t>(count & ~1, 12);
    Fixed values[12] = {};
    Fixed offset = 0;
    if (gapPattern) {
        const Fixed c = record.gapGrowth != 0 ? record.gapGrowth : (record.negDoubleMiddle < 0 ? -record.negDoubleMiddle : 0);
        // Each gap of the frame grows by c: the gap stroke's dashes are the
        // frame's gaps, its gaps the frame's dashes.
        for (std::int32_t i = 0; i + 1 < n; ++i) values[i] = entries[i + 1] + ((i % 2) == 0 ? c : -c);
        if (n > 0) values[n - 1] = entries[0] - c + (odd ? lastEntry : 0);
    } else {
        offset = record.middleTrap;
        if (fitted) offset += entries[0] + (odd ? lastEntry : 0);
        for (std::int32_t i = 0; i < n; ++i)
            values[i] = entries[i] + ((i % 2) == 0 ? record.doubleMiddle : record.negDoubleMiddle);
        if (n > 0 && odd) values[0] += lastEntry;
    }
    // A value below zero takes from its neighbours what it lacks.
    for (std::int32_t i = 0; i < n; ++i) {
        if (values[i] >= 0) continue;
        const Fixed half = values[i] / 2;
        values[i] = 0;
        values[(i + n - 1) % n] += half;
        values[(i + 1) % n] += half;
    }
    bool visible = false;
    for (std::int32_t i = 0; i < n; ++i) visible |= values[i] >= 0x28F;  // 0.01 pt
    if (!visible) {
        Word801(kWordSolid);
        return 0;
    }
    const bool fittedOffset = !gapPattern && fitted;
    if (fittedOffset && offset < 0x28F) WritePsFixed(65, 3);
    else WritePsFixed(std::max<Fixed>(0, offset), 2);
    for (std::int32_t i = 0; i < n; ++i) WritePsFixed(std::max<Fixed>(0, values[i]), 2);
    WritePsInteger(n);
    Word800(kWordDash);
    return 0;
}

// ---- the frame of a box ------------------------------------------------------------

bool WriteFrameWithTraps(ItemRecord* item) {
    if (!item || IsLine(item) || item->frameWidth <= 0) return false;
    DashStyleRecord style{};
    const bool bitmap = item->frameKind == kFrameKindBitmap;
    if (!bitmap) GetItemStyleRecord(item, &style);
    const bool solid = !bitmap && style.count < 2;
    // Only one stroke is written here: a solid frame.
    if (!solid) return false;
    FrameTrapRecord record{};
    gExtents = TrapExtents{};
    gExtentsExist = true;
    gExtents.record = &record;
    ComputeFrameTraps(item, &record);
    const bool polygon = item->shape == 10 || item->shape == 11;
    const bool oneStroke = !(record.flags & kFrameOverprints) &&
                           (!Separations() || !polygon || (record.insideTrap == 0 && record.outsideTrap == 0));
    if (record.flags & kFrameOverprints) {
        // Everything overprints on this plate: nothing is written.
        gExtentsExist = false;
        return true;
    }
    if (!oneStroke) {
        gExtentsExist = false;
        return false;
    }
    SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, nullptr);
            const bool clip = WritePsClipForDrawing();
            if (!Separations()) WriteOverprintState(item, kTrapPartFrameOutside);
            Word801(kWordSave);
            if (style.miterStyle != 0) WriteLineJoin(style.miterStyle);
            gWrittenStroke = kNoWidthWritten;
            WriteShapePath(kShapeStroke, item, -record.outsideTrap,
                           item->frameWidth + record.insideTrap + record.outsideTrap, 0);
            Word801(kWordRestore);
            if (clip) Word801(kWordRestore);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
    gExtentsExist = false;
    return true;
}

// ---- lines -------------------------------------------------------------------------

bool WriteLineWithTraps(ItemRecord* item) {
    if (!item || !ShapeInMask(item->shape, kStraightLineMask) || item->frameWidth <= 0) return false;
    if ((item->lineFlags >> 2) & 0xF) return false;  // arrowheads: their pieces are not written here
    DashStyleRecord style{};
    GetItemStyleRecord(item, &style);
    if (style.count >= 2 || GetLineCustomStyle(item) != 0) return false;
    if (item->lineFlags & kLineColorNone) return true;  // a solid line of no colour: nothing
    FrameTrapRecord record{};
    gExtents = TrapExtents{};
    gExtentsExist = true;
    gExtents.record = &record;
    ComputeFrameTraps(item, &record);
    if (record.flags & kFrameOverprints) {
        gExtentsExist = false;
        return true;
    }
    // The ends move by the start and end stroke widths, along the line.
    const FixedPoint a = item->geometry.ends[0], b = item->geometry.ends[1];
    const double dh = FixedToDouble(b.h - a.h), dv = FixedToDouble(b.v - a.v);
    const double length = std::sqrt(dh * dh + dv * dv);
    const double startBy = FixedToDouble(GetFrameStrokeWidth(16)), endBy = FixedToDouble(GetFrameStrokeWidth(32));
    FixedPoint from = a, to = b;
    if (length > 0) {
        from.h = ToFixed(FixedToDouble(a.h) - dh / length * startBy), from.v = ToFixed(FixedToDouble(a.v) - dv / length * startBy);
        to.h = ToFixed(FixedToDouble(b.h) + dh / length * endBy), to.v = ToFixed(FixedToDouble(b.v) + dv / length * endBy);
    }
    const FixedPoint p = ScalePointToView(from.v, from.h), q = ScalePointToView(to.v, to.h);
    // A stored cap 3 is drawn round; anything outside 0 to 2 butt.
    std::int32_t cap = style.endcapStyle == kStretchToCornersCap ? 1 : style.endcapStyle;
    if (cap < 0 || cap > 2) cap = 0;
    SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, nullptr);
            const bool clip = WritePsClipForDrawing();
            if (!Separations()) WriteOverprintState(item, kTrapPartLine);
            Word801(kWordSave);
            WriteLineJoin(style.miterStyle);
            WritePsInteger(cap);
            Word801(kWordCap);
            const Fixed width = std::max<Fixed>(0, item->frameWidth + record.doubleLineTrap);
            WritePsFixed(FixedMultiply(width, ItemViewScale()), 3);
            Word801(kWordWidth);
            gWrittenStroke = kNoWidthWritten;
            Word801(kWordNewPath);
            WritePsPoint(p.h, p.v, 2);
            Word801(kWordMove);
            WritePsPoint(q.h, q.v, 2);
            Word801(kWordLine);
            Word800(static_cast<std::int16_t>(kWordShape0 + 4));
            Word801(kWordRestore);
            if (clip) Word801(kWordRestore);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
    gExtentsExist = false;
    return true;
}
