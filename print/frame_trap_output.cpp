#include "print/frame_trap_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "colour/item_trap.h"
#include "colour/trap_specs.h"
#include "geometry/items/view_scale.h"
#include "geometry/geometry_work.h"
#include "geometry/lines/line_arrowheads.h"
#include "geometry/stroke/stroke_style.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_builder.h"
#include "geometry/stroke/path_offset.h"
#include "geometry/stroke/stroke_outline.h"
#include "platform/transform.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "geometry/paths/path_set_operations.h"
#include "pictures/picture_clip.h"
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
    kWordRoundCorners = 54,    // "rr1"
    kWordConcaveCorners = 55,  // "rv"
    kWordBevelCorners = 56,    // "rs"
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

// The entry of each stripe of the centre lines last made, when the outline
// builder listed them (else stripe s is entry 2s).
std::vector<std::int16_t> gStripeEntries;

// The pen width last written with "o" by the frame strokes: "n" strokes in
// a space scaled by the pen, so dash arrays are written in its units.
Fixed gDashUnit = 0;

// While a transformed item's frame or line is written under its matrix ("R0"), its
// paths and lengths are in the item's own coordinates, which the matrix
// maps to the page.
bool gInMatrix = false;

Fixed ViewLength(Fixed value) { return gInMatrix ? value : FixedMultiply(value, ItemViewScale()); }

// The box's outline at the inset, on the view or, under the matrix, in the
// item's own coordinates.
Handle BoxOutline(ItemRecord* item, Fixed inset) {
    return MakeItemOutlinePath(item, inset, gInMatrix ? kOutlineUntransformed : kOutlineInView,
                               ComputeCurveSegmentCount(item, inset), false);
}

bool Separations() { return (GetPsOutputFlags() & kPsOutputSeparations) != 0; }

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

Fixed EntryOf(const DashStyleRecord& style, std::int32_t index) {
    return index >= 0 && index < style.count ? style.segments[index] : kFixedOne;
}

Fixed AutoStandIn() {
    const Fixed amount = GetTrappingPreferences().autoAmount;
    return amount == kTrapOverprint ? kAutoAmountStandIn : amount;
}

// The answers of the trap engine for the parts of the frame being written:
// a frame asks for the same part from several places, and the answer does
// not change while it is written.
struct PartAnswer {
    const ItemRecord* item = nullptr;
    TrapValue value = 0;
    bool overprints = false;
};
PartAnswer gPartAnswers[16];
void ForgetPartAnswers() {
    for (PartAnswer& a : gPartAnswers) a.item = nullptr;
}

// The frame parts' traps asked on a separated plate while the box is drawn,
// before its frame is written (its background's inset): the answer, the
// plate it was asked on, the trap state and the trap error word the ask
// left. Only answers whose colours behind came from the spread's cache are
// kept, and none that a module gives: the frame's own ask then takes the
// same slot and leaves the same.
constexpr std::uint16_t kErrorUntouched = 0xFFFF;  // no error word holds it
struct EarlyAsk {
    const ItemRecord* item = nullptr;
    std::int16_t plate = 0;
    TrapValue value = 0;
    std::uint16_t overprint = 0;
    TrapState state{};
    std::uint16_t error = kErrorUntouched;
};
EarlyAsk gEarlyAsks[kTrapPartLineMiddle + 1];
bool gEarlyAsked = false;
const ItemRecord* gItemDrawn = nullptr;

EarlyAsk* EarlyAskOf(const ItemRecord* item, std::uint16_t part) {
    if (!gEarlyAsked || part > kTrapPartLineMiddle || !Separations()) return nullptr;
    EarlyAsk& a = gEarlyAsks[part];
    return a.item == item && a.plate == GetColorPrintState().plate ? &a : nullptr;
}

// What an ask of the part leaves, as the kept ask left it.
TrapValue AnswerOf(const EarlyAsk& a, std::uint16_t* overprint) {
    GetTrapState() = a.state;
    if (a.error != kErrorUntouched) SetTrapError(a.error);
    if (overprint) *overprint = a.overprint;
    return a.value;
}

// The part's trap on the plate being printed and whether it overprints.
Fixed PartTrap(ItemRecord* item, std::uint16_t part, bool* overprints) {
    PartAnswer* known = gExtentsExist && part < 16 ? &gPartAnswers[part] : nullptr;
    if (known && known->item == item) {
        *overprints = known->overprints;
        return known->value;
    }
    std::uint16_t over = 0;
    const std::uint16_t mode = Separations() ? 0 : kTrapModeCompositeValue;
    const EarlyAsk* early = EarlyAskOf(item, part);
    const TrapValue v = early ? AnswerOf(*early, &over) : ComputeItemTrap(item, part, mode, &over);
    *overprints = over != 0;
    if (known) *known = PartAnswer{item, v, *overprints};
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

TrapValue AskFramePartTrapEarly(ItemRecord* item, std::uint16_t part, std::uint16_t* overprint) {
    if (const EarlyAsk* early = EarlyAskOf(item, part)) return AnswerOf(*early, overprint);
    std::uint16_t over = 0;
    const std::uint16_t error = SetTrapError(kErrorUntouched);
    const TrapValue value = ComputeItemTrap(item, part, 0, &over);
    const std::uint16_t left = GetTrapError();
    if (left == kErrorUntouched) SetTrapError(error);
    if (overprint) *overprint = over;
    if (item == gItemDrawn && part <= kTrapPartLineMiddle && Separations() && TrapAskTookSpreadCache(item, part) &&
        !ModuleAnswersItemTrap(item, part)) {
        gEarlyAsks[part] = EarlyAsk{item, GetColorPrintState().plate, value, over, GetTrapState(), left};
        gEarlyAsked = true;
    }
    return value;
}

const ItemRecord* BeginFramePartAsks(const ItemRecord* item) {
    const ItemRecord* outer = gItemDrawn;
    gItemDrawn = item;
    return outer;
}

void EndFramePartAsks(const ItemRecord* outer) {
    gItemDrawn = outer;
    if (!gEarlyAsked) return;
    for (EarlyAsk& a : gEarlyAsks) a.item = nullptr;
    gEarlyAsked = false;
}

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
        // Gaps painted under the frame reach a point under its dashes, so
        // no seam shows where the two meet; with no dashes over them they
        // keep their lengths.
        else if (!(item->lineFlags & kLineColorNone)) r->gapGrowth = kFixedOne;
    }
}

// ---- shapes and paths --------------------------------------------------------------

void ResetShapeStrokeWidth() { gWrittenStroke = kNoWidthWritten; }

void WriteShapeStrokeWidth(Fixed width, std::uint16_t after) {
    if (width == gWrittenStroke) return;
    WritePsFixed(width, 3);
    WritePsOperator(801, kWordWidth, after);
    gWrittenStroke = width;
}

namespace {

// One sub-path's text, points with two decimals; false when it has one
// point or none.
bool GatherSubPath(Handle path, std::int16_t s, bool close, PsGatheredText& out) {
    const SubPathRecord* sub = PathSubPath(path, s);
    if (!sub) return false;
    const FixedPoint* points = SubPathPoints(sub);
    const std::int32_t anchors = SubPathAnchorCount(sub);
    if (anchors <= 1) return false;
    if (IsBezierSubPath(sub)) {
        out.AddPoint(points[1].h, points[1].v, 2);
        out.AddOperator(801, kWordMove, kPsLineAfter);
        for (std::int32_t i = 1; i < anchors; ++i) {
            const FixedPoint& c1 = points[3 * (i - 1) + 2];
            const FixedPoint& c2 = points[3 * i];
            const FixedPoint& end = points[3 * i + 1];
            const FixedPoint& start = points[3 * (i - 1) + 1];
            // A segment whose control points lie on its ends is straight.
            if (c1.h == start.h && c1.v == start.v && c2.h == end.h && c2.v == end.v) {
                out.AddPoint(end.h, end.v, 2);
                out.AddOperator(801, kWordLine, kPsLineAfter);
                continue;
            }
            out.AddPoint(c1.h, c1.v, 2);
            out.AddPoint(c2.h, c2.v, 2);
            out.AddPoint(end.h, end.v, 2);
            out.AddOperator(801, kWordCurve, kPsLineAfter);
        }
    } else {
        for (std::int32_t i = 0; i < anchors; ++i) {
            out.AddPoint(points[i].h, points[i].v, 2);
            out.AddOperator(801, i == 0 ? kWordMove : kWordLine, kPsLineAfter);
        }
    }
    if (close) out.AddOperator(801, kWordClose, kPsLineAfter);
    return true;
}

bool WriteSubPath(Handle path, std::int16_t s, bool close);

}  // namespace

void WritePathSubPaths(Handle path, bool close) {
    const PathRecord* record = PathData(path);
    if (!record) return;
    const std::int16_t count = record->subPathCount;
    for (std::int16_t s = 0; s < count && GetPsStreamError() == 0; ++s) WriteSubPath(path, s, close);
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

namespace {

// How a box shape goes out at an inset: its corners, the shape word and its
// size arguments. A corner shape too small for its corners is a rectangle.
struct ShapeWords {
    std::int16_t word = kWordRectangle;
    FixedRect corners{};  // the shape's rectangle at the inset
    FixedRect own{};      // a concave box's own rectangle, the centres of its corners
    Fixed size = 0;
    Fixed angle = 0;      // a concave corner's angle, Fixed degrees
};

ShapeWords ShapeWordsAt(ItemRecord* item, Fixed inset) {
    ShapeWords w;
    FixedRect r{};
    GetItemShapeRect(item, &r, false);
    Fixed i = inset;
    const std::uint8_t shape = item->shape;
    // Corner shapes grown outwards keep their corners' size on the grown
    // rectangle, as their outlines do.
    if (shape >= 6 && shape <= 8 && ItemFileVersion() >= 6 && i < 0) InsetFixedRect(r, i, i), i = 0;
    const Fixed width = r.right - r.left, height = r.bottom - r.top;
    w.own = r;
    w.corners = r;
    InsetFixedRect(w.corners, i, i);
    if (w.corners.right < w.corners.left) w.corners.left = w.corners.right = (w.corners.left + w.corners.right) / 2;
    if (w.corners.bottom < w.corners.top) w.corners.top = w.corners.bottom = (w.corners.top + w.corners.bottom) / 2;
    if (shape == 9) {
        w.word = kWordOval;
    } else if (shape == 6) {
        const Fixed m = std::min({height, width, item->cornerRadius + 2 * item->frameWidth});
        w.size = (m - 2 * i) / 2;
        if (w.size > 0) w.word = kWordRoundCorners;
    } else if (shape == 7) {
        // Each concave corner is an arc about the shape's own corner that
        // meets the inset edges size along them, at the angle. A corner of
        // no size, or one that the inset passes, leaves a rectangle: its
        // angle would divide by nothing.
        const Fixed m = std::min({item->cornerRadius - 2 * item->frameWidth, width, height});
        const double rho = FixedToDouble(i) + FixedToDouble(m) / 2, d = FixedToDouble(i);
        const double along = m > 0 && rho * rho > d * d ? std::sqrt(rho * rho - d * d) : 0;
        w.size = ToFixed(along);
        if (m > 0 && w.size > 0 && w.size > i) {
            const double degrees = std::atan(d / along) * 57.29578;
            w.angle = std::min<Fixed>(ToFixed(degrees), 0x2D0000);
            w.word = kWordConcaveCorners;
        }
    } else if (shape == 8) {
        w.size = std::max<Fixed>(0, std::min({height - 2 * i, width - 2 * i,
                                              item->cornerRadius + FixedMultiply(2 * item->frameWidth, 0x9E08) -
                                                  FixedMultiply(2 * i, 0x9E08)}));
        w.word = kWordBevelCorners;
    }
    return w;
}

void WriteRect(const FixedRect& r, bool inView) {
    FixedRect at = r;
    if (inView) {
        const FixedPoint a = ScalePointToView(r.top, r.left), b = ScalePointToView(r.bottom, r.right);
        at = {a.v, a.h, b.v, b.h};
    }
    WritePsPoint(at.top, at.left, 2);
    WritePsPoint(at.bottom, at.right, 2);
}

}  // namespace

void WriteShapePath(std::int16_t mode, ItemRecord* item, Fixed inset, Fixed strokeWidth, std::uint16_t flags) {
    const bool stroke = mode == kShapeStroke || mode == kShapeStrokeWhite;
    const bool path = item->shape < 5 || item->shape > 9 || IsLine(item);
    // The matrix is in force already when the caller wrote it.
    const bool given = (flags & kShapeMatrixWritten) != 0;
    double m[6];
    const bool matrix = !path && !given && ViewMatrix(item, m);
    const bool unscaled = matrix || given;
    if (stroke) {
        // Under the item's matrix the width is scaled with the shape.
        if (strokeWidth != gWrittenStroke) {
            WritePsFixed(std::max<Fixed>(0, unscaled ? strokeWidth : FixedMultiply(strokeWidth, ItemViewScale())), 3);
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
        for (const double f : m) WritePsFixed(ToFixed(f), 4);
        Word800(saved ? kWordMatrix : kWordSaveMatrix);
    }
    if (!path) {
        const ShapeWords w = ShapeWordsAt(item, inset);
        const auto length = [&](Fixed v) { return unscaled ? v : FixedMultiply(v, ItemViewScale()); };
        Word801(kWordNewPath);
        WriteRect(w.corners, !unscaled);
        if (w.word == kWordConcaveCorners) {
            WriteRect(w.own, !unscaled);
            WritePsFixed(length(w.size), 2);
            WritePsFixed(w.angle, 2);
        } else if (w.word == kWordRoundCorners || w.word == kWordBevelCorners) {
            WritePsFixed(length(w.size), 2);
        }
        Word800(w.word);
        // Each shape word ("F" asks rectangle and oval for the path alone)
        // leaves the path, which the mode's own word ends.
        switch (mode) {
            case kShapeStroke:
            case kShapeStrokeWhite: Word801(kWordStroke); break;
            case kShapeClip: Word801(kWordEvenOddClip); break;
            default: Word801(kWordEvenOddFill); break;
        }
    } else {
        Handle outline = MakeItemOutlinePath(item, inset, given ? kOutlineUntransformed : kOutlineInView,
                                             ComputeCurveSegmentCount(item, inset), false);
        Word801(kWordNewPath);
        if (outline) WritePathSubPaths(outline, true);
        DisposeHandleAndClear(&outline);
        const std::int16_t op = mode == kShapeStroke || mode == kShapeStrokeWhite ? 4 : mode == kShapeClip ? 1 : 3;
        Word800(static_cast<std::int16_t>(kWordShape0 + op));
    }
    if (saved) Word801(kWordRestore);
    else if (matrix) Word800(kWordRestoreMatrix);
}

// ---- dash arrays -------------------------------------------------------------------

std::int32_t WriteDashPattern(DashStyleRecord style, Fixed width, const FrameTrapRecord& record, bool gapPattern,
                              Fixed runLength) {
    const bool fitted = style.stretchToCorners == 1;
    if (gapPattern && IsDotPattern(&style, width)) {
        Word801(kWordSolid);
        return 0;
    }
    // A run starts after a dash (at a corner piece or an end): the pattern
    // is fitted from its first gap, as the pattern builder does.
    const bool fit = fitted && runLength > 0;
    std::int32_t drawn = 0;
    if (fit) FitDashStyleToLength(&style, runLength, width, 1, &drawn);
    // A damaged count is read no further than the entries a style holds.
    const std::int32_t count = std::min<std::int32_t>(style.count, kDashStyleMaxSegments);
    Fixed entries[kDashStyleMaxSegments] = {};
    for (std::int32_t i = 0; i < count; ++i) entries[i] = GetDashSegmentLength(style, i, width);
    if (fit && count >= 2 && entries[1] > runLength) {
        if (!gapPattern) return 1;
        Word801(kWordSolid);
        return 0;
    }
    const bool odd = (count % 2) != 0;
    const Fixed lastEntry = count > 0 ? entries[count - 1] : 0;
    const std::int32_t n = std::min<std::int32_t>(count & ~1, 12);
    Fixed values[12] = {};
    Fixed offset = 0;
    if (gapPattern) {
        // A choked middle shrinks the frame's dashes, so its gaps grow by as
        // much; a spread middle leaves them to the dashes.
        const Fixed c = record.gapGrowth != 0 ? record.gapGrowth : (record.doubleMiddle < 0 ? -record.doubleMiddle : 0);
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
    const Fixed unit = gDashUnit > 0 ? gDashUnit : kFixedOne;
    const auto inPen = [unit](Fixed value) { return unit == kFixedOne ? value : FixedDivide(value, unit); };
    // Lengths are kept to a hundredth of a point: in units of a wider pen
    // that takes more places, or the pattern drifts along a long path.
    const int places = unit <= kFixedOne ? 2 : unit < IntToFixed(10) ? 3 : 4;
    if (fittedOffset && offset < 0x28F) WritePsFixed(65, 3);
    else WritePsFixed(std::max<Fixed>(0, inPen(offset)), places);
    for (std::int32_t i = 0; i < n; ++i) WritePsFixed(std::max<Fixed>(0, inPen(values[i])), places);
    WritePsInteger(n);
    Word800(kWordDash);
    return 0;
}

// ---- the terms of a frame's style --------------------------------------------------

namespace {

struct FrameTerms {
    DashStyleRecord style{};
    bool line = false;
    bool bitmap = false;
    bool solid = false;        // fewer than two entries (or a bitmap frame)
    bool striped = false;      // a stripe style of two entries or more
    bool dashed = false;       // a dash style of two entries or more
    bool dotted = false;
    bool fitted = false;
    bool lineNone = false;
    bool gapNone = false;
    bool openStriped = false;
    std::int32_t join = 0;     // as written
    std::int32_t cap = 0;      // in the frame pass
    std::int32_t gapCap = 0;   // in the gap pass
    std::int32_t arrows = 0;   // a line's arrowhead setting
};

FrameTerms TermsOf(ItemRecord* item) {
    FrameTerms t;
    t.line = IsLine(item);
    t.bitmap = !t.line && item->frameKind == kFrameKindBitmap;
    if (!t.bitmap) GetItemStyleRecord(item, &t.style);
    const bool multi = !t.bitmap && t.style.count >= 2;
    t.solid = !multi;
    t.striped = multi && t.style.kind == kStripeKind;
    t.dashed = multi && t.style.kind == kDashKind;
    t.dotted = t.dashed && IsDotPattern(&t.style, item->frameWidth);
    t.fitted = t.style.stretchToCorners == 1;
    t.lineNone = (item->lineFlags & kLineColorNone) != 0;
    t.gapNone = (item->lineFlags & kGapColorNone) != 0;
    t.openStriped = !t.bitmap && t.striped && (t.style.count % 2) == 0 && t.gapNone;
    t.join = t.style.miterStyle <= 2 ? t.style.miterStyle : 0;
    if (t.style.kind == kStripeKind) {
        t.cap = t.gapCap = 0;
    } else {
        const std::int32_t stored = t.style.endcapStyle;
        t.cap = stored == kStretchToCornersCap ? 1 : (stored >= 0 && stored <= 2 ? stored : 0);
        t.gapCap = stored == 1 || stored == 2 ? 0 : t.cap;
    }
    t.arrows = t.line ? (item->lineFlags >> 2) & 0xF : 0;
    return t;
}

void WriteWidth(Fixed width) {
    gDashUnit = std::max<Fixed>(0, ViewLength(width));
    WritePsFixed(gDashUnit, 3);
    Word801(kWordWidth);
}

void WriteCap(std::int32_t cap) {
    WritePsInteger(cap);
    Word801(kWordCap);
}

// A straight line's spine on the view (under its matrix, in its own
// coordinates), offset sideways by distance (towards the side of its first
// stripe).
Handle LineSpine(ItemRecord* item, Fixed distance) {
    const FixedPoint a =
        gInMatrix ? item->geometry.ends[0] : ScalePointToView(item->geometry.ends[0].v, item->geometry.ends[0].h);
    const FixedPoint b =
        gInMatrix ? item->geometry.ends[1] : ScalePointToView(item->geometry.ends[1].v, item->geometry.ends[1].h);
    const double dh = FixedToDouble(b.h - a.h), dv = FixedToDouble(b.v - a.v);
    const double length = std::sqrt(dh * dh + dv * dv);
    const double d = FixedToDouble(ViewLength(distance));
    const double nh = length > 0 ? dv / length * d : 0, nv = length > 0 ? -dh / length * d : 0;
    FixedPoint points[2] = {{ToFixed(FixedToDouble(a.v) + nv), ToFixed(FixedToDouble(a.h) + nh)},
                            {ToFixed(FixedToDouble(b.v) + nv), ToFixed(FixedToDouble(b.h) + nh)}};
    Handle path = NewEmptyPath();
    if (path) PathData(path)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    if (path && PathAddSubPathWithPoints(path, points, 2, 2, 0, 0) != 0) DisposeHandleAndClear(&path);
    if (path) UpdatePathBounds(path);
    return path;
}

// A line's centre path: a straight line's own two points, a curved line's
// path; on the view through the view scale, or in the line's own
// coordinates while its matrix is in force.
Handle ViewSpine(ItemRecord* item) {
    if (ShapeInMask(item->shape, kStraightLineMask)) return LineSpine(item, 0);
    Handle spine = GetLineSpinePath(item);
    if (!spine) return kNoHandle;
    RemoveDegenerateSegments(spine);
    if (!gInMatrix) {
        TransformRecord view;
        MakeViewScaleTransform(ItemViewScale(), &view);
        if (IsItemTransformed(item)) ConcatTransforms(GetItemTransform(item), &view, &view);
        TransformPath(spine, &view);
    }
    PathData(spine)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    UpdatePathBounds(spine);
    return spine;
}

// A line's spine cut back for its arrowheads, which go to heads.
Handle TrimmedSpine(ItemRecord* item, Handle heads) {
    Handle spine = ViewSpine(item);
    const std::int32_t arrows = (item->lineFlags >> 2) & 0xF;
    if (!spine || arrows == 0 || PathData(spine)->subPathCount == 0) return spine;
    const Fixed w = item->frameWidth > 0 ? item->frameWidth : 0x4000;
    Handle trimmed = TrimLineEndsForArrowheads(spine, 0, static_cast<std::int16_t>(arrows), ViewLength(w), heads);
    DisposeHandleAndClear(&spine);
    if (trimmed) PathData(trimmed)->flags &= static_cast<std::uint16_t>(~kPathClosed);
    return trimmed;
}

// The sub-path as an open run: a closed outline's from its first point round
// to its first point again (its last edge included), a line's spine as it is.
void AppendOpenRun(Handle to, Handle from, std::int16_t s) {
    const SubPathRecord* sub = PathSubPath(from, s);
    if (!sub || SubPathAnchorCount(sub) <= 1) return;
    const std::int32_t anchors = SubPathAnchorCount(sub);
    const FixedPoint* p = SubPathPoints(sub);
    // A spine run back to its start would lay a second pattern over the first.
    const bool closed = (PathData(from)->flags & kPathClosed) != 0;
    std::vector<FixedPoint> points;
    if (IsBezierSubPath(sub)) {
        points.assign(p, p + 3 * anchors);
        const FixedPoint first = p[1], last = p[3 * (anchors - 1) + 1];
        if (closed && (first.h != last.h || first.v != last.v)) points.insert(points.end(), {last, first, first});
        points.back() = points[points.size() - 2];
        points.front() = points[1];
    } else {
        points.assign(p, p + anchors);
        if (closed && (points.front().h != points.back().h || points.front().v != points.back().v))
            points.push_back(points.front());
    }
    const auto n = static_cast<std::int16_t>(points.size());
    PathAddSubPathWithPoints(to, points.data(), n, n, 0, IsBezierSubPath(sub) ? kSubPathBezier : 0);
}

// The frame's outline for a dash style: a box's outline inset by half the
// width, a line's spine.
Handle MakeDashOutline(ItemRecord* item) {
    if (IsLine(item)) return ViewSpine(item);
    return BoxOutline(item, item->frameWidth / 2);
}

// A fitted style's runs are laid out once while a job holds its traps:
// each plate writes the same pieces. Kept by what they are made from (the
// sub-path, the style, the width), with the corner pieces' count.
struct KeptRuns {
    Handle runs = kNoHandle;
    std::int32_t corners = 0;
};
std::unordered_map<std::string, KeptRuns> gKeptRuns;
constexpr std::size_t kMostKeptRuns = 4096;
void ForgetKeptRuns() {
    for (auto& [key, kept] : gKeptRuns) DisposeHandleAndClear(&kept.runs);
    gKeptRuns.clear();
}

std::string RunsKey(Handle outline, std::int16_t s, const FrameTerms& t, Fixed width) {
    std::string key;
    const auto add = [&](const void* p, std::size_t n) { key.append(static_cast<const char*>(p), n); };
    SubPathRecord* sub = PathSubPath(outline, s);
    if (!sub) return key;
    const std::uint16_t pathFlags = PathData(outline)->flags & kPathClosed;
    const std::uint8_t geometry = GeometryFlags();
    add(&pathFlags, sizeof pathFlags);
    add(&geometry, sizeof geometry);
    add(&width, sizeof width);
    add(&t.style, sizeof t.style);
    add(&sub->flags, sizeof sub->flags);
    add(&sub->pointCount, sizeof sub->pointCount);
    if (sub->pointCount > 0) add(SubPathPoints(sub), static_cast<std::size_t>(sub->pointCount) * sizeof(FixedPoint));
    if (const std::uint8_t* flags = SubPathFlagBytes(sub)) add(flags, static_cast<std::size_t>(SubPathAnchorCount(sub)));
    return key;
}

// One sub-path of the outline as dash runs: the sub-path itself, open; for
// a fitted style the pattern builder's corner pieces (their count left in
// the stroke work state) followed by the runs between them.
Handle MakeDashRuns(Handle outline, std::int16_t s, const FrameTerms& t, Fixed width) {
    Handle runs = NewEmptyPath();
    if (!runs) return kNoHandle;
    StrokeWork().cornerDashCount = 0;
    // Runs are kept only while the job's end can let them go.
    static bool hooked = false;
    const bool keeping = t.fitted && TrapJobHoldsCaches() && (hooked || (hooked = AddTrapJobEndHook(ForgetKeptRuns)));
    std::string key;
    if (keeping) {
        key = RunsKey(outline, s, t, width);
        if (const auto found = gKeptRuns.find(key); found != gKeptRuns.end() && !key.empty()) {
            PathCopyInto(found->second.runs, runs);
            StrokeWork().cornerDashCount = found->second.corners;
            UpdatePathBounds(runs);
            return runs;
        }
    }
    if (!t.fitted) {
        AppendOpenRun(runs, outline, s);
    } else {
        PathData(runs)->flags &= static_cast<std::uint16_t>(~kPathClosed);
        const std::uint8_t saved = GeometryFlags();
        GeometryFlags() |= kGeometrySuspendNormalize;
        PathBuilder builder;
        PathBuilderAttach(&builder, runs);
        const std::int16_t error = DashSubPathAtCorners(outline, s, t.style, width, false, &builder, false);
        PathBuilderFinish(&builder);
        GeometryFlags() = saved;
        if (error != 0) DisposeHandleAndClear(&runs);
        if (runs && keeping && !key.empty() && gKeptRuns.size() < kMostKeptRuns) {
            KeptRuns kept{NewEmptyPath(), StrokeWork().cornerDashCount};
            if (kept.runs) {
                PathCopyInto(runs, kept.runs);
                gKeptRuns.emplace(std::move(key), kept);
            }
        }
    }
    if (runs) UpdatePathBounds(runs);
    return runs;
}

// The centre lines of a stripe style's stripes (one for a solid style),
// outermost (a line's first) first: one sub-path per ink entry, or with
// gaps one per gap between them.
Handle MakeStripeCentres(ItemRecord* item, const FrameTerms& t, bool gaps = false, Handle along = kNoHandle) {
    Handle centres = NewEmptyPath();
    if (!centres) return kNoHandle;
    gStripeEntries.clear();
    const Fixed w = item->frameWidth > 0 ? item->frameWidth : 0x4000;
    if (t.line && (along || !ShapeInMask(item->shape, kStraightLineMask))) {
        // A curve's stripes (or those along a spine cut back for its
        // arrowheads) are the builder's centre lines of its bands, each
        // listed with its entry.
        Handle spine = kNoHandle;
        if (along) {
            spine = NewEmptyPath();
            if (spine) PathCopyInto(along, spine);
        } else {
            spine = ViewSpine(item);
        }
        DashStyleRecord bands = t.style;
        if (t.solid) bands.count = 1, bands.segments[0] = kFixedOne;
        StrokeWorkState& work = StrokeWork();
        const std::uint32_t mode = work.modeFlags;
        work.modeFlags |= kTrapOutlineMode;
        if (work.bandIndexList) FreeHandle(work.bandIndexList);
        work.bandIndexList = kNoHandle;
        work.bandIndexCount = 0;
        if (spine) {
            for (std::int16_t s = 0; s < PathData(spine)->subPathCount; ++s)
                BuildStripeOutlines(spine, s, ViewLength(w), bands, static_cast<std::int16_t>(t.join), centres, kNoHandle,
                                    false);
        }
        work.modeFlags = mode;
        gStripeEntries.clear();
        if (work.bandIndexList) {
            const auto* entries = static_cast<const std::int16_t*>(DerefHandle(work.bandIndexList));
            gStripeEntries.assign(entries, entries + work.bandIndexCount);
            FreeHandle(work.bandIndexList);
        }
        work.bandIndexList = kNoHandle;
        work.bandIndexCount = 0;
        DisposeHandleAndClear(&spine);
        UpdatePathBounds(centres);
        return centres;
    }
    const std::int32_t count = t.solid ? 1 : t.style.count;
    Fixed edge = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const Fixed entry = t.solid ? w : FixedMultiply(t.style.segments[k], w);
        if ((k % 2) == (gaps ? 1 : 0)) {
            const Fixed middle = edge + entry / 2;
            Handle piece = kNoHandle;
            if (t.line) {
                piece = LineSpine(item, w / 2 - middle);
            } else {
                piece = BoxOutline(item, middle);
            }
            if (piece && PathData(piece)->subPathCount > 0) PathAppendSubPathCopy(centres, piece, 0);
            DisposeHandleAndClear(&piece);
        }
        edge += entry;
    }
    UpdatePathBounds(centres);
    return centres;
}

// The Bezier weights of a curve's points at u = k / 16, k = 1 ... 16.
struct RunSampleWeights {
    double w[16][4];
    constexpr RunSampleWeights() : w{} {
        for (int k = 1; k <= 16; ++k) {
            const double u = k / 16.0;
            w[k - 1][0] = (1 - u) * (1 - u) * (1 - u);
            w[k - 1][1] = 3 * u * (1 - u) * (1 - u);
            w[k - 1][2] = 3 * u * u * (1 - u);
            w[k - 1][3] = u * u * u;
        }
    }
};
constexpr RunSampleWeights kRunSamples;
constexpr const double (&kRunSampleWeights)[16][4] = kRunSamples.w;

// The length of a path's sub-path (its first by default) in points.
Fixed RunLength(Handle path, std::int16_t s = 0) {
    const SubPathRecord* sub = PathSubPath(path, s);
    if (!sub) return 0;
    const FixedPoint* p = SubPathPoints(sub);
    const std::int32_t anchors = SubPathAnchorCount(sub);
    double length = 0;
    const auto distance = [](double h0, double v0, double h1, double v1) {
        return std::sqrt((h1 - h0) * (h1 - h0) + (v1 - v0) * (v1 - v0));
    };
    for (std::int32_t i = 1; i < anchors; ++i) {
        if (!IsBezierSubPath(sub)) {
            length += distance(FixedToDouble(p[i - 1].h), FixedToDouble(p[i - 1].v), FixedToDouble(p[i].h),
                               FixedToDouble(p[i].v));
            continue;
        }
        const FixedPoint* q = p + 3 * (i - 1) + 1;  // anchor, control, control, anchor
        double h = FixedToDouble(q[0].h), v = FixedToDouble(q[0].v);
        for (int k = 0; k < 16; ++k) {
            const double* w = kRunSampleWeights[k];
            const double nh = w[0] * FixedToDouble(q[0].h) + w[1] * FixedToDouble(q[1].h) +
                              w[2] * FixedToDouble(q[2].h) + w[3] * FixedToDouble(q[3].h);
            const double nv = w[0] * FixedToDouble(q[0].v) + w[1] * FixedToDouble(q[1].v) +
                              w[2] * FixedToDouble(q[2].v) + w[3] * FixedToDouble(q[3].v);
            length += distance(h, v, nh, nv);
            h = nh, v = nv;
        }
    }
    const double scale = gInMatrix ? 1.0 : FixedToDouble(ItemViewScale());
    return ToFixed(scale > 0 ? length / scale : length);
}

// The sub-path with its ends moved (positive lengthens), as a new path.
Handle MovedEnds(Handle path, std::int16_t s, Fixed start, Fixed end) {
    if (start == 0 && end == 0) {
        Handle copy = NewEmptyPath();
        if (copy) PathAppendSubPathCopy(copy, path, s);
        return copy;
    }
    return MakeTrimmedEndsPath(path, s, ViewLength(start), ViewLength(end), nullptr);
}

// ---- the paths kept for a separated job's plates ---------------------------------

// While a separated job holds its trap caches, the paths a frame or line is
// written from (its spine and stripes, its dash outline and runs, their ends
// moved by a trap) are made on the first plate that asks for them and read
// by the others: every plate lays out the same geometry, only its traps
// differ, and a moved end is kept by the trap it was moved by. An item's
// paths are kept under a signature of everything they are made from (its
// shape, geometry and own path, its frame words and style, its transform,
// the view scale and the geometry settings); a signature that differs lets
// them go. Kept paths are lent to the writing, which never changes them.
enum class KeptRole : std::uint8_t {
    kStripes,       // a non-dashed style's centre lines, with a line's heads
    kGapCentres,    // the centre lines of the gaps between stripes
    kDashOutline,   // the outline or spine a dash style runs along, and the heads
    kDashRuns,      // one sub-path's runs, the heads with the first
    kSpine,         // a line's spine cut back for its heads (no heads kept)
    kBoxOutline,    // the box's outline at an inset
    kMoved,         // a sub-path of a kept path with its ends moved
    kSeparate,      // a line's heads offset by the line trap, with the corner dashes
    kLength,        // the length of a kept path's sub-path
};
struct KeptPath {
    KeptRole role = KeptRole::kStripes;
    std::int16_t sub = 0;
    Fixed a = 0, b = 0;
    Handle source = kNoHandle;
    Handle path = kNoHandle;
    Handle second = kNoHandle;
    std::vector<std::int16_t> entries;  // gStripeEntries as the centres left them
    std::int32_t corners = 0;           // the stroke work's count of corner dashes
    Fixed length = 0;
    bool measured = false;
};
KeptPath KeptEntry(KeptRole role, std::int16_t sub = 0, Fixed a = 0, Fixed b = 0, Handle source = kNoHandle) {
    KeptPath entry;
    entry.role = role, entry.sub = sub, entry.a = a, entry.b = b, entry.source = source;
    return entry;
}
// The bytes of every kept path and signature, which stay under a bound.
std::size_t gKeptPathBytes = 0;
constexpr std::size_t kMostKeptPathBytes = std::size_t{32} << 20;
// The PostScript text of a kept path's sub-path as written (empty when it
// had one point or none), which later plates copy. The texts of all items
// and their bytes are kept in one list and one string for the job; each
// item chains its own.
struct KeptText {
    Handle path = kNoHandle;
    std::int16_t sub = 0;
    bool close = false;
    std::int32_t next = -1;
    std::uint32_t offset = 0, length = 0;
};
std::vector<KeptText> gKeptTexts;
std::string gKeptTextBytes;
// The bytes of texts that no item chains any more: they stay counted
// towards the bound until CompactKeptTexts drops them.
std::size_t gDeadTextBytes = 0;
struct KeptGeometry {
    std::vector<std::uint8_t> signature;
    std::vector<KeptPath> paths;
    std::int32_t firstText = -1;
    std::size_t bytes = 0;      // all of the item's, its texts' too
    std::size_t textBytes = 0;  // its texts'
    void Forget() {
        gKeptPathBytes -= std::min(gKeptPathBytes, bytes - textBytes);
        gDeadTextBytes += textBytes;
        bytes = 0;
        textBytes = 0;
        for (KeptPath& kept : paths) {
            DisposeHandleAndClear(&kept.path);
            DisposeHandleAndClear(&kept.second);
        }
        paths.clear();
        firstText = -1;
    }
};
std::unordered_map<const ItemRecord*, KeptGeometry> gKeptGeometry;
constexpr std::size_t kMostKeptItems = 20000;
constexpr std::size_t kMostKeptPaths = 256;
// The kept paths of the frame or line being written; null when none are kept.
KeptGeometry* gKept = nullptr;

void ForgetKeptGeometry() {
    gKept = nullptr;
    for (auto& [item, kept] : gKeptGeometry) kept.Forget();
    gKeptGeometry.clear();
    gKeptPathBytes = 0;
    // Their room goes too: a large job's would outlast it.
    std::vector<KeptText>().swap(gKeptTexts);
    std::string().swap(gKeptTextBytes);
    gDeadTextBytes = 0;
}

// Drops the texts of forgotten paths once they are half of all texts held:
// a page written again at another place (a tile) remakes them all.
void CompactKeptTexts() {
    const std::size_t held = gKeptTextBytes.size() + gKeptTexts.size() * sizeof(KeptText);
    if (gDeadTextBytes == 0 || 2 * gDeadTextBytes < held) return;
    std::vector<KeptText> texts;
    std::string bytes;
    for (auto& [item, kept] : gKeptGeometry) {
        std::int32_t first = -1;
        for (std::int32_t i = kept.firstText; i >= 0; i = gKeptTexts[static_cast<std::size_t>(i)].next) {
            KeptText text = gKeptTexts[static_cast<std::size_t>(i)];
            const std::size_t offset = bytes.size();
            bytes.append(gKeptTextBytes, text.offset, text.length);
            text.offset = static_cast<std::uint32_t>(offset);
            text.next = first;
            texts.push_back(text);
            first = static_cast<std::int32_t>(texts.size() - 1);
        }
        kept.firstText = first;
    }
    gKeptTexts = std::move(texts);
    gKeptTextBytes = std::move(bytes);
    gKeptPathBytes -= std::min(gKeptPathBytes, gDeadTextBytes);
    gDeadTextBytes = 0;
}

// What a signature is written into: its buffer only grows.
struct SignatureWriter {
    std::vector<std::uint8_t>& buffer;
    std::size_t size = 0;
    void Add(const void* bytes, std::size_t n) {
        if (size + n > buffer.size()) buffer.resize(size + n + 512);
        std::memcpy(buffer.data() + size, bytes, n);
        size += n;
    }
    template <typename T>
    void Add(const T& value) {
        Add(&value, sizeof value);
    }
};

void MakeSignature(ItemRecord* item, const FrameTerms& t, SignatureWriter& out) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(item);
    const auto range = [&](std::size_t from, std::size_t to) { out.Add(bytes + from, to - from); };
    // Angle and skew; item flags, kind, shape, the frame's words and style,
    // the line flags and the custom style; geometry, corner radius, anchor
    // offset and geometry words.
    range(offsetof(ItemRecord, angle), offsetof(ItemRecord, content));
    range(offsetof(ItemRecord, itemFlags), offsetof(ItemRecord, runaroundType));
    range(offsetof(ItemRecord, geometry), offsetof(ItemRecord, trapWord));
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) {
        const Handle own = GetItemPath(item);
        const std::int32_t size = own ? GetHandleSize(own) : 0;
        out.Add(size);
        if (size > 0) out.Add(DerefHandle(own), static_cast<std::size_t>(size));
    }
    const bool transformed = IsItemTransformed(item);
    out.Add(transformed);
    if (transformed) out.Add(*GetItemTransform(item));
    out.Add(t.style);
    out.Add(t.bitmap);
    out.Add(ItemViewScale());
    out.Add(gInMatrix);
    out.Add(GeometryFlags());
    const GeometrySettings settings = GetGeometrySettings();
    out.Add(settings.fileVersion);
    out.Add(settings.viewScale);
    out.Add(settings.openWindowCount);
    out.Add(settings.keepsHorizontalWrapEdges);
    const StrokeWorkState& work = StrokeWork();
    out.Add(work.modeFlags);
    out.Add(work.preInset);
    out.Add(GetTrapContextDistance(1));
    out.Add(GetTrapContextDistance(2));
}

// The item's kept paths while its frame or line is written: on a separated
// page of a job that holds its caches (and can let them go at its end).
class KeptGeometryScope {
public:
    KeptGeometryScope(ItemRecord* item, const FrameTerms& t) {
        static bool hooked = false;
        if (!Separations() || !TrapJobHoldsCaches()) {
            if (!gKeptGeometry.empty()) ForgetKeptGeometry();
            return;
        }
        if (!hooked && !(hooked = AddTrapJobEndHook(ForgetKeptGeometry))) return;
        static std::vector<std::uint8_t> buffer;
        SignatureWriter signature{buffer};
        MakeSignature(item, t, signature);
        // A signature holds a copy of the item's own path: it counts
        // towards the bound as the paths do.
        const bool room = gKeptPathBytes + signature.size <= kMostKeptPathBytes;
        auto found = gKeptGeometry.find(item);
        if (found == gKeptGeometry.end()) {
            if (gKeptGeometry.size() >= kMostKeptItems || !room) return;
            found = gKeptGeometry.emplace(item, KeptGeometry{}).first;
        }
        KeptGeometry& kept = found->second;
        if (kept.signature.size() != signature.size ||
            std::memcmp(kept.signature.data(), buffer.data(), signature.size) != 0) {
            kept.Forget();
            CompactKeptTexts();
            if (gKeptPathBytes + signature.size > kMostKeptPathBytes) {
                gKeptGeometry.erase(found);
                return;
            }
            kept.signature.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(signature.size));
            kept.bytes = signature.size;
            gKeptPathBytes += signature.size;
        }
        gKept = &kept;
    }
    ~KeptGeometryScope() { gKept = nullptr; }
    KeptGeometryScope(const KeptGeometryScope&) = delete;
    KeptGeometryScope& operator=(const KeptGeometryScope&) = delete;
};

KeptPath* FindKept(KeptRole role, std::int16_t sub = 0, Fixed a = 0, Fixed b = 0, Handle source = kNoHandle) {
    if (!gKept) return nullptr;
    for (KeptPath& kept : gKept->paths)
        if (kept.role == role && kept.sub == sub && kept.a == a && kept.b == b && kept.source == source) return &kept;
    return nullptr;
}

// Files a path just made; false (and the caller keeps it) when there is no room.
KeptPath* FileKept(KeptPath entry) {
    if (!gKept || gKept->paths.size() >= kMostKeptPaths) return nullptr;
    const std::size_t size = static_cast<std::size_t>((entry.path ? GetHandleSize(entry.path) : 0) +
                                                      (entry.second ? GetHandleSize(entry.second) : 0));
    if (gKeptPathBytes + size > kMostKeptPathBytes) return nullptr;
    gKeptPathBytes += size;
    gKept->bytes += size;
    // Most items keep a few paths: room for them at once.
    if (gKept->paths.capacity() == 0) gKept->paths.reserve(8);
    gKept->paths.push_back(std::move(entry));
    return &gKept->paths.back();
}

// Whether the handle is one of the current item's kept paths: only those
// stay what they are for the rest of the job.
bool IsKeptPath(Handle path) {
    if (!gKept || !path) return false;
    for (const KeptPath& kept : gKept->paths)
        if (kept.path == path || kept.second == path) return true;
    return false;
}

// One sub-path written; a kept path's text is kept with it the first time
// and copied after that.
bool WriteSubPath(Handle path, std::int16_t s, bool close) {
    if (gKept && path) {
        for (std::int32_t i = gKept->firstText; i >= 0; i = gKeptTexts[static_cast<std::size_t>(i)].next) {
            const KeptText& kept = gKeptTexts[static_cast<std::size_t>(i)];
            if (kept.path == path && kept.sub == s && kept.close == close) {
                WritePsData(gKeptTextBytes.data() + kept.offset, static_cast<std::int32_t>(kept.length));
                return kept.length != 0;
            }
        }
        if (IsKeptPath(path)) {
            const std::size_t start = gKeptTextBytes.size();
            bool written = false;
            {
                PsGatheredText out(&gKeptTextBytes);
                written = GatherSubPath(path, s, close, out);
            }
            const std::size_t length = gKeptTextBytes.size() - start;
            const std::size_t added = length + sizeof(KeptText);
            if (gKeptPathBytes + added <= kMostKeptPathBytes) {
                gKeptPathBytes += added;
                gKept->bytes += added;
                gKept->textBytes += added;
                gKeptTexts.push_back(KeptText{path, s, close, gKept->firstText, static_cast<std::uint32_t>(start),
                                              static_cast<std::uint32_t>(length)});
                gKept->firstText = static_cast<std::int32_t>(gKeptTexts.size() - 1);
            } else {
                gKeptTextBytes.resize(start);
            }
            return written;
        }
    }
    PsGatheredText out;
    return GatherSubPath(path, s, close, out);
}

// A path that is either lent by the kept paths or owned by its holder.
class PathLoan {
public:
    PathLoan() = default;
    PathLoan(Handle path, bool lent) : path_(path), lent_(lent) {}
    PathLoan(PathLoan&& other) noexcept : path_(other.path_), lent_(other.lent_) { other.path_ = kNoHandle; }
    PathLoan& operator=(PathLoan&& other) noexcept {
        if (this != &other) {
            Release();
            path_ = other.path_, lent_ = other.lent_;
            other.path_ = kNoHandle;
        }
        return *this;
    }
    ~PathLoan() { Release(); }
    Handle get() const { return path_; }
    explicit operator bool() const { return path_ != kNoHandle; }
    void Release() {
        if (!lent_) DisposeHandleAndClear(&path_);
        path_ = kNoHandle;
    }

private:
    Handle path_ = kNoHandle;
    bool lent_ = false;
};

// The path of the role, made by `make` when it is not kept (and kept when
// there is room).
template <typename Make>
PathLoan KeptOrMade(KeptRole role, std::int16_t sub, Fixed a, Fixed b, Handle source, Make make) {
    if (KeptPath* kept = FindKept(role, sub, a, b, source)) return PathLoan(kept->path, true);
    Handle made = make();
    if (!gKept) return PathLoan(made, false);
    KeptPath entry = KeptEntry(role, sub, a, b, source);
    entry.path = made;
    if (FileKept(std::move(entry))) return PathLoan(made, true);
    return PathLoan(made, false);
}

// The sub-path with its ends moved, kept for a kept source.
PathLoan KeptMovedEnds(Handle path, std::int16_t s, Fixed start, Fixed end) {
    if (!IsKeptPath(path)) return PathLoan(MovedEnds(path, s, start, end), false);
    return KeptOrMade(KeptRole::kMoved, s, start, end, path, [&] { return MovedEnds(path, s, start, end); });
}

// The length of a sub-path, kept for a kept path.
Fixed KeptRunLength(Handle path, std::int16_t s = 0) {
    if (!IsKeptPath(path)) return RunLength(path, s);
    if (KeptPath* kept = FindKept(KeptRole::kLength, s, 0, 0, path)) return kept->length;
    const Fixed length = RunLength(path, s);
    KeptPath entry = KeptEntry(KeptRole::kLength, s, 0, 0, path);
    entry.length = length;
    FileKept(std::move(entry));
    return length;
}

// The box's outline at the inset.
PathLoan KeptBoxOutline(ItemRecord* item, Fixed inset) {
    return KeptOrMade(KeptRole::kBoxOutline, 0, inset, 0, kNoHandle, [&] { return BoxOutline(item, inset); });
}

// A line's spine cut back for its heads.
PathLoan KeptTrimmedSpine(ItemRecord* item) {
    return KeptOrMade(KeptRole::kSpine, 0, 0, 0, kNoHandle, [&] { return TrimmedSpine(item, kNoHandle); });
}

// The centre lines of the gaps between stripes; gStripeEntries as their
// making leaves it.
PathLoan KeptGapCentres(ItemRecord* item, const FrameTerms& t) {
    if (KeptPath* kept = FindKept(KeptRole::kGapCentres)) {
        gStripeEntries = kept->entries;
        return PathLoan(kept->path, true);
    }
    Handle made = MakeStripeCentres(item, t, true);
    KeptPath entry = KeptEntry(KeptRole::kGapCentres);
    entry.path = made;
    entry.entries = gStripeEntries;
    return PathLoan(made, gKept && FileKept(std::move(entry)));
}

}  // namespace

std::size_t GetKeptFrameBytesHeld() {
    // An empty string's own room is no memory held.
    const std::size_t room = gKeptTextBytes.capacity();
    std::size_t held = (room > std::string().capacity() ? room : 0) + gKeptTexts.capacity() * sizeof(KeptText);
    for (const auto& [item, kept] : gKeptGeometry) {
        held += kept.signature.size();
        for (const KeptPath& path : kept.paths)
            held += static_cast<std::size_t>((path.path ? GetHandleSize(path.path) : 0) +
                                             (path.second ? GetHandleSize(path.second) : 0));
    }
    return held;
}

namespace {

// The pieces written apart from the stripes and runs (arrowheads, a fitted
// style's corner pieces): open ones stroked solid with their ends moved by
// the middle trap, closed ones filled.
void WriteSeparatePieces(ItemRecord* item, const FrameTerms& t, const FrameTrapRecord& record, Handle separate) {
    const bool separations = Separations();
    if (!separate) return;
    {
        Word801(kWordSave, kPsSpaceAfter);
        Word801(kWordSolid);
        std::int16_t open = 0;
        const std::int16_t pieces = PathData(separate)->subPathCount;
        for (std::int16_t i = 0; i < pieces && GetPsStreamError() == 0; ++i) {
            const SubPathRecord* sub = PathSubPath(separate, i);
            if (!sub) continue;
            if (!IsSubPathClosed(sub)) {
                Fixed start = record.middleTrap, end = record.middleTrap;
                if (t.line && open == 0) start += GetFrameStrokeWidth(16);
                if (t.line && open == 1) end += GetFrameStrokeWidth(32);
                ++open;
                // Ends that stay where they are are written from the piece itself.
                const PathLoan shifted = start == 0 && end == 0 ? PathLoan() : KeptMovedEnds(separate, i, start, end);
                if (!shifted && (start != 0 || end != 0)) continue;
                Word801(kWordNewPath);
                WriteSubPath(shifted ? shifted.get() : separate, shifted ? 0 : i, false);
                Word800(static_cast<std::int16_t>(kWordShape0 + 4));
                continue;
            }
            if (t.dotted && separations) {
                // The first two pieces, one more per arrowhead, are the
                // line's ends; the others lie on its middle.
                const std::int32_t ends = 2 + (t.arrows == 0 ? 0 : (t.arrows <= 2 ? 1 : 2));
                bool over = false;
                PartTrap(item, !t.line ? kTrapPartFrameMiddle : (i < ends ? kTrapPartLine : kTrapPartLineMiddle), &over);
                if (over) continue;
            }
            Word801(kWordNewPath);
            WriteSubPath(separate, i, true);
            Word800(static_cast<std::int16_t>(kWordShape0 + 3));
        }
        Word801(kWordRestore);
    }
}

}  // namespace

// ---- stripes and dash runs -----------------------------------------------------

void WriteFrameStrokes(ItemRecord* item, Handle path, const FrameTrapRecord& record, std::int16_t pass) {
    if (!item || !path || !PathData(path)) return;
    if (pass == 3) pass = 1;
    const FrameTerms t = TermsOf(item);
    const bool gapPass = pass == 1;
    const bool separations = Separations();
    const Fixed w = item->frameWidth > 0 ? item->frameWidth : 0x4000;
    WriteLineJoin(t.join);
    WriteCap(gapPass ? t.gapCap : t.cap);
    const std::int16_t count = PathData(path)->subPathCount;
    // A line's arrowheads are the outline's first sub-paths; outside the gap
    // pass they are written apart, grown or shrunk by the line trap.
    const std::int16_t heads =
        static_cast<std::int16_t>(std::min<std::int32_t>(t.arrows == 0 ? 0 : (t.arrows <= 2 ? 1 : 2), count));
    // What is written apart: the heads offset by the line trap, then the
    // sub-paths from `heads` up to `corners` as they are.
    const auto writtenApart = [&](std::int16_t corners) {
        const bool withHeads = heads > 0 && !gapPass, withCorners = corners > heads && !gapPass;
        if (!withHeads && !withCorners) return PathLoan();
        const auto make = [&] {
            Handle separate = NewEmptyPath();
            if (withHeads) {
                for (std::int16_t i = 0; separate && i < heads; ++i) PathAppendSubPathCopy(separate, path, i);
                if (separate && record.lineTrap != 0) PathOffset(separate, ViewLength(-record.lineTrap), false, 0, false);
            }
            for (std::int16_t i = heads; separate && withCorners && i < corners; ++i)
                PathAppendSubPathCopy(separate, path, i);
            return separate;
        };
        if (!IsKeptPath(path)) return PathLoan(make(), false);
        return KeptOrMade(KeptRole::kSeparate, corners, withHeads ? record.lineTrap : 0, 0, path, make);
    };

    if (!t.dashed) {
        // Stripes, each widened by the traps of the parts on its two sides.
        if (t.line) WriteOverprintState(item, kTrapPartLine);
        const std::int16_t stripes = static_cast<std::int16_t>(count - heads);
        for (std::int16_t s = heads; s < count && GetPsStreamError() == 0; ++s) {
            const std::int16_t n = static_cast<std::int16_t>(s - heads);
            const bool listed = gStripeEntries.size() == static_cast<std::size_t>(stripes);
            const std::int32_t index =
                t.solid ? 0 : std::clamp<std::int32_t>(listed ? gStripeEntries[n] : 2 * n, 0, t.style.count - 1);
            const Fixed entry = t.solid ? kFixedOne : t.style.segments[index];
            const Fixed stripe = FixedMultiply(w, entry);
            const bool first = index == 0, last = index >= t.style.count - 2 || t.solid;
            Fixed added = record.doubleLineTrap;
            bool skip = false;
            if (separations) {
                bool over = false, otherOver = false;
                if (!t.line) {
                    const bool plainOther = t.solid || (t.style.count == 2 && t.openStriped);
                    if (first || last) {
                        const std::uint16_t part = first ? kTrapPartFrameOutside : kTrapPartFrameInside;
                        PartTrap(item, part, &over);
                        const std::uint16_t other = plainOther ? (first ? kTrapPartFrameInside : kTrapPartFrameOutside)
                                                               : kTrapPartFrameMiddle;
                        if (over) PartTrap(item, other, &otherOver);
                        const Fixed own = first ? record.outsideTrap : record.insideTrap;
                        const Fixed across = t.solid ? (first ? record.insideTrap : record.outsideTrap) : record.middleTrap;
                        added = own + across;
                    } else {
                        PartTrap(item, kTrapPartFrameMiddle, &over);
                        otherOver = over;
                        added = 2 * record.middleTrap;
                    }
                } else if (first || last) {
                    Fixed line = PartTrap(item, kTrapPartLine, &over);
                    if (over) line = -stripe / 2;
                    const bool asksMiddle = !t.solid && !(t.style.count == 2 && t.openStriped);
                    bool middleOver = false;
                    Fixed middle = 0;
                    if (asksMiddle) middle = PartTrap(item, kTrapPartLineMiddle, &middleOver);
                    otherOver = asksMiddle ? middleOver : true;
                    added = middleOver ? line - stripe / 2 : middle + line;
                } else {
                    PartTrap(item, kTrapPartLineMiddle, &over);
                    otherOver = over;
                    added = 2 * record.middleTrap;
                }
                skip = over && otherOver;
            }
            if (skip) continue;
            const Fixed start = t.line ? GetFrameStrokeWidth(16) : 0, end = t.line ? GetFrameStrokeWidth(32) : 0;
            const bool moved = start != 0 || end != 0;
            const PathLoan shifted = moved ? KeptMovedEnds(path, s, start, end) : PathLoan();
            if (moved && !shifted) continue;
            WriteWidth(stripe + added);
            Word801(kWordNewPath);
            WriteSubPath(moved ? shifted.get() : path, moved ? 0 : s, !t.line);
            Word800(static_cast<std::int16_t>(kWordShape0 + 4));
        }
        const PathLoan separate = writtenApart(heads);
        WriteSeparatePieces(item, t, record, separate.get());
        gWrittenStroke = kNoWidthWritten;
        return;
    }

    // Dash runs: one width for all of them, the dash array per run.
    Fixed width = 0;
    const Fixed chokedMiddle = record.middleTrap < 0 ? 2 * record.middleTrap : 0;
    if (t.line) {
        WriteOverprintState(item, kTrapPartLineMiddle);
        width = gapPass ? w + 2 * record.gapTraps : (t.dotted && t.fitted ? w + chokedMiddle : w + record.doubleLineTrap);
    } else {
        width = gapPass ? w + record.gapTraps : (t.dotted && t.fitted ? w + chokedMiddle : w + record.lineTrap);
    }
    WriteWidth(width);
    const Fixed gapWidth = t.line ? w + 2 * record.gapTraps : w + record.gapTraps;
    const Fixed firstDash = GetDashSegmentLength(t.style, 0, w);
    // A fitted style's corner pieces come first; outside the gap pass they
    // are written apart from the runs.
    const std::int16_t corners = static_cast<std::int16_t>(
        heads + (t.fitted ? std::clamp<std::int32_t>(StrokeWork().cornerDashCount, 0, count - heads) : 0));
    const PathLoan separate = writtenApart(corners);
    for (std::int16_t s = corners; s < count && GetPsStreamError() == 0; ++s) {
        Fixed start = 0, end = 0;
        if (t.dotted && t.fitted) {
            end = -w;
        } else if (!t.fitted && (t.line || gapPass)) {
            if (gapPass) {
                Fixed by = firstDash;
                if (record.gapGrowth != 0) by += record.gapGrowth / 2;
                else if (record.doubleMiddle < 0) by -= -record.doubleMiddle / 2;
                start = -by;
                end = record.endGapTrap;
            } else {
                start = GetFrameStrokeWidth(16);
                end = GetFrameStrokeWidth(32);
            }
        } else if (t.fitted && gapPass) {
            const Fixed c = record.gapGrowth != 0 ? record.gapGrowth
                                                  : (record.doubleMiddle < 0 ? -record.doubleMiddle : 0);
            start = end = c / 2;
        }
        const PathLoan run = KeptMovedEnds(path, s, start, end);
        if (!run || PathData(run.get())->subPathCount == 0) continue;
        // A dotted fitted run is fitted over its whole length: the dot its
        // shortened end leaves out is the corner's own.
        const Fixed runLength = t.dotted && t.fitted ? KeptRunLength(path, s) : KeptRunLength(run.get());
        if (t.line) WriteOverprintState(item, kTrapPartLine);
        Word801(kWordSave, kPsSpaceAfter);
        Word801(kWordNewPath);
        WriteSubPath(run.get(), 0, false);
        if (pass == 2) {
            SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
            Word801(kWordSave);
            if (t.line) WriteOverprintState(item, kTrapPartGap);
            // The pen is no part of the saved state: the gap stroke's width
            // goes first (its dash array is in its units) and the frame's
            // comes back after it.
            if (gapWidth != width) WriteWidth(gapWidth);
            WriteDashPattern(t.style, w, record, true, runLength);
            if (t.cap != 0) WriteCap(0);
            Word800(static_cast<std::int16_t>(kWordShape0 + 4));
            Word801(kWordRestore);
            if (gapWidth != width) WriteWidth(width);
            SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
        }
        const std::int32_t stroke = WriteDashPattern(t.style, w, record, gapPass, runLength);
        if (stroke == 0) Word800(static_cast<std::int16_t>(kWordShape0 + 4));
        Word801(kWordRestore);
    }
    WriteSeparatePieces(item, t, record, separate.get());
    gWrittenStroke = kNoWidthWritten;
    gDashUnit = 0;
}

// ---- the band under a frame's gaps -------------------------------------------------

void WriteFrameGapBand(ItemRecord* item, const FrameTrapRecord& record) {
    if (!item) return;
    const FrameTerms t = TermsOf(item);
    if (t.solid || t.gapNone) return;
    const Fixed w = item->frameWidth > 0 ? item->frameWidth : 0x4000;
    if (w + record.gapTraps <= 0) return;
    if (t.line) WriteOverprintState(item, kTrapPartGap);
    SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
    Word801(kWordSave);
    const bool polygon = item->shape == 10 || item->shape == 11;
    const bool curved = item->shape == 3 || item->shape == 4;
    if (t.striped && t.lineNone) {
        // Stripes of no colour leave the paper between the gaps: each gap
        // is a band of its own, widened by the gap traps.
        const PathLoan gapCentres = KeptGapCentres(item, t);
        const Handle gaps = gapCentres.get();
        const std::int16_t count = gaps ? PathData(gaps)->subPathCount : 0;
        WriteLineJoin(t.join);
        WriteCap(0);
        for (std::int16_t s = 0; s < count && GetPsStreamError() == 0; ++s) {
            const Fixed entry = FixedMultiply(w, t.style.segments[2 * s + 1]);
            WriteWidth(entry + (t.line ? 2 * record.gapTraps : record.gapTraps));
            Word801(kWordNewPath);
            WriteSubPath(gaps, s, !t.line);
            Word800(static_cast<std::int16_t>(kWordShape0 + 4));
        }
        gWrittenStroke = kNoWidthWritten;
    } else if (t.striped && (polygon || curved || t.join != 0) && !t.line) {
        // Rings from offsets of the outline, filled even-odd; an offset
        // beyond half the outline's smaller side is not made.
        const PathLoan outer = KeptBoxOutline(item, -record.gapOutsideTrap);
        const Fixed innerInset = w + record.gapInsideTrap;
        FixedRect bounds{};
        if (outer) GetPathBounds(outer.get(), &bounds);
        const Fixed half = std::min(bounds.right - bounds.left, bounds.bottom - bounds.top) / 2;
        const PathLoan inner = ViewLength(innerInset) <= half ? KeptBoxOutline(item, innerInset) : PathLoan();
        Word801(kWordNewPath);
        if (outer) WritePathSubPaths(outer.get(), true);
        if (inner) WritePathSubPaths(inner.get(), true);
        Word801(kWordEvenOddFill);
    } else {
        PathLoan outline;
        if (t.line) {
            if (t.dashed && !t.fitted && t.cap != 0 && (t.arrows == 0 || t.arrows == 2)) WriteCap(t.cap);
            const PathLoan spine = KeptTrimmedSpine(item);
            if (spine && PathData(spine.get())->subPathCount > 0)
                outline = KeptMovedEnds(spine.get(), 0, record.startGapTrap, record.endGapTrap);
        } else {
            const Fixed inset = w / 2 + GetFrameTrapExtent(1);
            outline = KeptBoxOutline(item, inset);
        }
        WriteLineJoin(t.join);
        WriteWidth(t.line ? w + 2 * record.gapTraps : w + record.gapTraps);
        Word801(kWordNewPath);
        if (outline) WritePathSubPaths(outline.get(), !t.line);
        Word800(static_cast<std::int16_t>(kWordShape0 + 4));
        gWrittenStroke = kNoWidthWritten;
    }
    Word801(kWordRestore);
    if (!t.lineNone) SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
}

// ---- frames and lines ------------------------------------------------------------

namespace {

// The pass a frame's pieces are written in, and whether its gap band goes
// under them; false when nothing at all is written.
bool ChoosePass(const FrameTerms& t, const FrameTrapRecord& record, std::int16_t* pass, bool* band) {
    const bool gapsPrint = !t.solid && !t.gapNone && !(record.flags & kGapsOverprint);
    *band = gapsPrint && (t.striped || t.dotted);
    if (record.flags & kFrameOverprints) {
        *pass = 3;
        if (t.gapNone || t.solid) return false;
    } else if (t.dashed && gapsPrint) {
        const bool equalExtents = gExtents.selector1[0] == gExtents.selector1[1];
        *pass = t.fitted && equalExtents && record.middleTrap >= 0 ? 2 : 1;
    } else {
        *pass = 0;
    }
    if (*band && *pass != 3) *pass = 0;
    return true;
}

// The pieces of a frame in the chosen pass: the gaps first in pass 1.
void WritePieces(ItemRecord* item, const FrameTerms& t, const FrameTrapRecord& record, std::int16_t pass,
                 bool band) {
    if (band && pass == 3) return;  // the band was all there is
    const auto write = [&](Handle pieces) {
        if (pass == 1 || pass == 3) {
            SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
            Word801(kWordSave);
            WriteFrameStrokes(item, pieces, record, pass);
            Word801(kWordRestore);
            if (!t.lineNone) SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
        }
        if (pass != 3) WriteFrameStrokes(item, pieces, record, pass == 1 ? 0 : pass);
    };
    // A line with arrowheads: the heads first, then the pieces of its spine
    // cut back for them.
    const auto headsAndSpine = [&](Handle* heads, Handle* trimmed) {
        *heads = *trimmed = kNoHandle;
        if (t.arrows == 0) return true;
        *heads = NewEmptyPath();
        if (!*heads) return false;
        *trimmed = TrimmedSpine(item, *heads);
        if (!*trimmed) DisposeHandleAndClear(heads);
        return *trimmed != kNoHandle;
    };
    const auto withHeads = [](Handle path, Handle heads) {
        if (!heads) return path;
        Handle all = NewEmptyPath();
        if (all) {
            PathData(all)->flags &= static_cast<std::uint16_t>(~kPathClosed);
            for (std::int16_t i = 0; i < PathData(heads)->subPathCount; ++i) PathAppendSubPathCopy(all, heads, i);
            for (std::int16_t i = 0; path && i < PathData(path)->subPathCount; ++i)
                PathAppendSubPathCopy(all, path, i);
        }
        DisposeHandleAndClear(&path);
        return all;
    };
    if (!t.dashed) {
        PathLoan stripes;
        if (const KeptPath* kept = FindKept(KeptRole::kStripes)) {
            gStripeEntries = kept->entries;
            // A line's stripes along its spine leave no band list behind.
            StrokeWorkState& work = StrokeWork();
            if (t.line && (t.arrows != 0 || !ShapeInMask(item->shape, kStraightLineMask)) && work.bandIndexList) {
                FreeHandle(work.bandIndexList);
                work.bandIndexList = kNoHandle;
                work.bandIndexCount = 0;
            }
            stripes = PathLoan(kept->path, true);
        } else {
            Handle made = kNoHandle, heads = kNoHandle, trimmed = kNoHandle;
            if (headsAndSpine(&heads, &trimmed)) made = withHeads(MakeStripeCentres(item, t, false, trimmed), heads);
            DisposeHandleAndClear(&heads);
            DisposeHandleAndClear(&trimmed);
            KeptPath entry = KeptEntry(KeptRole::kStripes);
            entry.path = made;
            entry.entries = gStripeEntries;
            stripes = PathLoan(made, gKept && FileKept(std::move(entry)));
        }
        if (stripes) write(stripes.get());
        return;
    }
    // The outline (or spine) the dashes run along, and a line's heads.
    Handle outline = kNoHandle, heads = kNoHandle;
    bool lent = false;
    if (const KeptPath* kept = FindKept(KeptRole::kDashOutline)) {
        outline = kept->path, heads = kept->second, lent = true;
    } else {
        Handle trimmed = kNoHandle;
        if (!headsAndSpine(&heads, &trimmed)) return;
        outline = trimmed ? trimmed : MakeDashOutline(item);
        if (!outline) {
            DisposeHandleAndClear(&heads);
            return;
        }
        KeptPath entry = KeptEntry(KeptRole::kDashOutline);
        entry.path = outline;
        entry.second = heads;
        lent = gKept && FileKept(std::move(entry));
    }
    if (!outline) return;
    const Fixed width = item->frameWidth > 0 ? item->frameWidth : 0x4000;
    for (std::int16_t s = 0; s < PathData(outline)->subPathCount && GetPsStreamError() == 0; ++s) {
        // The heads go with the pieces of the first sub-path.
        PathLoan runs;
        if (const KeptPath* kept = FindKept(KeptRole::kDashRuns, s)) {
            StrokeWork().cornerDashCount = static_cast<std::int16_t>(kept->corners);
            runs = PathLoan(kept->path, true);
        } else {
            Handle made = MakeDashRuns(outline, s, t, width);
            if (s == 0) made = withHeads(made, heads);
            KeptPath entry = KeptEntry(KeptRole::kDashRuns, s);
            entry.path = made;
            entry.corners = StrokeWork().cornerDashCount;
            runs = PathLoan(made, gKept && FileKept(std::move(entry)));
        }
        if (runs) write(runs.get());
    }
    if (!lent) {
        DisposeHandleAndClear(&outline);
        DisposeHandleAndClear(&heads);
    }
}

struct ExtentsScope {
    explicit ExtentsScope(const FrameTrapRecord* record) {
        gExtents = TrapExtents{};
        gExtents.record = record;
        gExtentsExist = true;
        ForgetPartAnswers();
    }
    ~ExtentsScope() {
        gExtentsExist = false;
        gDashUnit = 0;
        ForgetPartAnswers();
    }
};


// The drawing a frame or line is written in: the colour it starts in, the
// drawing's own clip, the clip that keeps the frame off a picture over it,
// the saved state and, for a transformed box, the item's matrix; what
// `body` writes goes inside.
template <typename Body>
void WriteFrameDrawing(ItemRecord* item, const FrameTerms& t, Handle clipPath, Body body) {
    if (t.lineNone) SetOutputItemColor(GetLineGapColor(item), GetLineGapShade(item));
    else SetOutputItemColor(item->frameColor, static_cast<Fixed>(item->frameShade));
    std::int16_t verb = kPaintVerb;
    if (BeginPsDrawing(&verb)) {
        if (!PsSurveyDrawing()) {
            SetPsPenAndPaint(kPaintVerb, nullptr);
            const bool clip = WritePsClipForDrawing();
            if (clipPath) {
                Word801(kWordSave);
                Word801(kWordNewPath);
                WritePathSubPaths(clipPath, true);
                Word800(static_cast<std::int16_t>(kWordShape0 + 1));
            }
            if (!t.line && !Separations()) WriteOverprintState(item, kTrapPartFrameOutside);
            Word801(kWordSave);
            gWrittenStroke = kNoWidthWritten;
            double m[6];
            // A transformed box or line is written in its own coordinates
            // under its matrix, so that its widths turn and slant with it
            // as its outline does on the screen.
            gInMatrix = IsItemTransformed(item) && ViewMatrix(item, m);
            if (gInMatrix) {
                for (const double f : m) WritePsFixed(ToFixed(f), 4);
                Word800(kWordMatrix);
            }
            body();
            gInMatrix = false;
            Word801(kWordRestore);
            if (clipPath) Word801(kWordRestore);
            if (clip) Word801(kWordRestore);
        }
        EndPsDrawing();
    }
    ResetItemDrawingColor();
}

}  // namespace

bool GetFrameClipPath(ItemRecord* item, Handle* clip) {
    *clip = kNoHandle;
    const FrameTrapRecord none{};
    const FrameTrapRecord& record = gExtents.record && gExtentsExist ? *gExtents.record : none;
    PictureBoxRecord* box = AsPictureBox(item);
    if (!box || IsLine(item) || item->frameWidth <= 0 || box->pictureRecord == kNoHandle) return true;
    // A picture kept to the item, or to a clipping path of its own within
    // the box, never reaches over the frame.
    if (box->clippingType == 1) return true;
    if (box->clippingType >= 2 && (box->clippingPath || box->clippingReference) && !(box->clipOptions & 0x04))
        return true;
    const ShapeRegion visible = GetPictureClipArea(box, 2);
    // Without an area of its own the picture keeps to the box's inside.
    if (visible.kind != kShapeRegionPath || visible.handle == kNoHandle) return true;
    const bool bitmap = item->frameKind == kFrameKindBitmap;
    const Fixed outward = Separations() && !bitmap ? std::max({Fixed{0}, record.outsideTrap, record.gapOutsideTrap}) : 0;
    const Fixed inward = std::max({Fixed{0}, record.insideTrap, record.gapInsideTrap});
    Handle band = MakeItemOutlinePath(item, -outward, kOutlineInView, ComputeCurveSegmentCount(item, -outward), false);
    const Fixed innerInset = item->frameWidth + inward;
    Handle inner =
        MakeItemOutlinePath(item, innerInset, kOutlineInView, ComputeCurveSegmentCount(item, innerInset), false);
    if (!band) {
        DisposeHandleAndClear(&inner);
        return true;
    }
    if (inner) PathSubtract(band, inner, band);
    DisposeHandleAndClear(&inner);
    const bool remains = PathSubtract(band, visible.handle, band);
    if (!remains || PathData(band)->subPathCount == 0) {
        DisposeHandleAndClear(&band);
        return false;
    }
    *clip = band;
    return true;
}

bool WriteFrameWithTraps(ItemRecord* item) {
    if (!item || IsLine(item) || item->frameWidth <= 0) return false;
    const FrameTerms t = TermsOf(item);
    FrameTrapRecord record{};
    ExtentsScope extents(&record);
    ComputeFrameTraps(item, &record);
    if (t.bitmap) {
        // A bitmap frame draws its design itself: what overprints on this
        // plate is left out, and a picture over it clips it.
        if (record.flags & kFrameOverprints) return true;
        Handle clip = kNoHandle;
        if (!GetFrameClipPath(item, &clip)) return true;
        if (!Separations()) WriteOverprintState(item, kTrapPartFrameOutside);
        if (clip) {
            Word801(kWordSave);
            Word801(kWordNewPath);
            WritePathSubPaths(clip, true);
            Word800(static_cast<std::int16_t>(kWordShape0 + 1));
        }
        if (const auto draw = GetItemGeometryHooks().drawBitmapFrame) draw(item);
        if (clip) {
            Word801(kWordRestore);
            ForgetPsDrawingState();
        }
        DisposeHandleAndClear(&clip);
        return true;
    }
    // Everything overprints on this plate: nothing is written.
    if ((record.flags & (kFrameOverprints | kGapsOverprint)) == (kFrameOverprints | kGapsOverprint)) return true;
    const bool polygon = item->shape == 10 || item->shape == 11;
    const bool oneStroke = t.solid && !(record.flags & kFrameOverprints) &&
                           (!Separations() || !polygon || (record.insideTrap == 0 && record.outsideTrap == 0));
    std::int16_t pass = 0;
    bool band = false;
    if (!oneStroke && !ChoosePass(t, record, &pass, &band)) return true;
    // A picture over the frame hides what of it lies under the picture.
    Handle clip = kNoHandle;
    if (!GetFrameClipPath(item, &clip)) return true;
    WriteFrameDrawing(item, t, clip, [&] {
        const KeptGeometryScope keep(item, t);
        if (oneStroke) {
            if (t.style.miterStyle != 0) WriteLineJoin(t.style.miterStyle);
            WriteShapePath(kShapeStroke, item, -record.outsideTrap,
                           item->frameWidth + record.insideTrap + record.outsideTrap,
                           gInMatrix ? kShapeMatrixWritten : 0);
        } else {
            if (band) WriteFrameGapBand(item, record);
            WritePieces(item, t, record, pass, band);
        }
    });
    DisposeHandleAndClear(&clip);
    return true;
}

bool WriteLineWithTraps(ItemRecord* item) {
    if (!item || !IsLine(item)) return false;
    const FrameTerms t = TermsOf(item);
    // A curve's gaps between stripes of no colour are the fill's to draw.
    if (!ShapeInMask(item->shape, kStraightLineMask) && t.striped && t.lineNone) return false;
    // Custom styles are laid out by the screen's own pieces.
    if (GetLineCustomStyle(item) != 0) return false;
    if (t.lineNone && (t.solid || t.gapNone)) return true;  // nothing to ink
    FrameTrapRecord record{};
    ExtentsScope extents(&record);
    ComputeFrameTraps(item, &record);
    if ((record.flags & (kFrameOverprints | kGapsOverprint)) == (kFrameOverprints | kGapsOverprint)) return true;
    std::int16_t pass = 0;
    bool band = false;
    if (!ChoosePass(t, record, &pass, &band)) return true;
    WriteFrameDrawing(item, t, kNoHandle, [&] {
        const KeptGeometryScope keep(item, t);
        if (band) WriteFrameGapBand(item, record);
        WritePieces(item, t, record, pass, band);
    });
    return true;
}
