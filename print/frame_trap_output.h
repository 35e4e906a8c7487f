// Box frames and lines on a PostScript page with their traps: the traps of
// a frame's parts gathered in one record, the frame written as one stroke
// widened or narrowed by them, the outline of an item's shape as a path for
// other drawing code, and the dash arrays of dashed strokes lengthened or
// shortened by the middle trap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour/item_trap.h"
#include "geometry/stroke/dash_stripe.h"
#include "platform/fixed.h"
#include "platform/memory.h"

struct ItemRecord;

// The traps of one frame being written; zeroed when separations are not
// printed, so that composite output writes every stroke at its width.
struct FrameTrapRecord {
    Fixed insideTrap;       // 0: Frame Inside (Gap Inside for a bitmap or open striped frame)
    Fixed outsideTrap;      // 1: Frame Outside
    Fixed middleTrap;       // 2: Frame Middle, a line's Line Middle
    Fixed lineTrap;         // 3: a line's Line; a box's inside + outside (solid and dash frames)
    Fixed doubleLineTrap;   // 4
    Fixed gapInsideTrap;    // 5: Gap Inside (a line's Gap)
    Fixed gapOutsideTrap;   // 6
    Fixed gapTraps;         // 7: their sum
    Fixed startGapTrap;     // 8: a line's gap trap at its start
    Fixed endGapTrap;       // 9: and at its end
    Fixed doubleMiddle;     // 10
    Fixed negDoubleMiddle;  // 11
    Fixed gapGrowth;        // 12: how far gaps grow over a choked or overprinting middle
    Fixed middle;           // 13
    Fixed flags;            // 14
};
static_assert(sizeof(FrameTrapRecord) == 60);
constexpr Fixed kFrameOverprints = 0x1;  // the frame (or whole line) overprints or has no colour
constexpr Fixed kGapsOverprint = 0x2;    // the gaps overprint or have no colour (also a solid style)
// What stands for the Auto Amount when that is Overprint: 0.288 pt.
constexpr Fixed kAutoAmountStandIn = 0x49BA;

void ComputeFrameTraps(ItemRecord* item, FrameTrapRecord* record);

// A frame part's trap asked before the box's frame is written, as
// ComputeItemTrap(item, part, 0, overprint) answers. Asked on a separated
// plate while the item is drawn (between BeginFramePartAsks and
// EndFramePartAsks), an answer taken from the spread's trap cache is kept
// for the frame's own asks of the part (not one a module gives); the end
// forgets it and the drawing of the item that the beginning answered (null
// outside any) goes on.
TrapValue AskFramePartTrapEarly(ItemRecord* item, std::uint16_t part, std::uint16_t* overprint);
const ItemRecord* BeginFramePartAsks(const ItemRecord* item);
void EndFramePartAsks(const ItemRecord* outer);

// The frame of a box with its traps: one stroke, or its gap band, stripes
// and dash runs; a bitmap frame's design where it does not overprint.
// False for a line or a frame of no width.
bool WriteFrameWithTraps(ItemRecord* item);

// A line, straight or curved, with its traps, arrowheads and dash or
// stripe style, under its own matrix when it is transformed. False when its
// pieces are the caller's to write: a custom-style byte that names no
// record of the document's list, or a curve whose stripes have no colour.
bool WriteLineWithTraps(ItemRecord* item);

// Whether the frame of a box is written at all, and the clip that keeps it
// off the visible area of a picture lying over it (null for none; the
// caller owns it). Reads the traps of the frame being written.
bool GetFrameClipPath(ItemRecord* item, Handle* clip);

// The band under a striped or dotted frame's gaps, in the gap colour.
void WriteFrameGapBand(ItemRecord* item, const FrameTrapRecord& record);
// The stripes (one sub-path per ink entry, the outermost or a line's first
// first) or the dash runs of a frame in a pass: 0 the frame, 1 its gaps
// (3 is taken as 1), 2 gaps and frame run by run.
void WriteFrameStrokes(ItemRecord* item, Handle path, const FrameTrapRecord& record, std::int16_t pass);

// Modes of WriteShapePath.
constexpr std::int16_t kShapeStroke = 0;
constexpr std::int16_t kShapeFill = 1;
constexpr std::int16_t kShapeFillWhite = 2;
constexpr std::int16_t kShapeStrokeWhite = 3;
constexpr std::int16_t kShapeClip = 6;
// Flag of WriteShapePath: the caller has written the item's matrix, so the
// shape goes out in the item's own coordinates.
constexpr std::uint16_t kShapeMatrixWritten = 0x1;
// The item's shape, inset, as a PostScript path ended by the mode; a
// stroke's width is written when it differs from the last one written.
void WriteShapePath(std::int16_t mode, ItemRecord* item, Fixed inset, Fixed strokeWidth, std::uint16_t flags);
// The sub-paths of a path record (view coordinates), points with two
// decimals; sub-paths of one point are skipped.
void WritePathSubPaths(Handle path, bool close);
// The bytes a separated job holds of its frames' and lines' paths and their
// PostScript text for the later plates (signatures, paths, and the room of
// the texts), for what inspects them; none once the job has ended.
std::size_t GetKeptFrameBytesHeld();
// The path as a clip; the line trap becomes the larger of the inside and
// outside traps.
void WriteClipPath(Handle path, FrameTrapRecord* record);
// The join number (0 outside 0 to 2) and "b".
void WriteLineJoin(std::int32_t join);
// The dash array of a run: the frame's pattern, or with gapPattern that of
// its gaps. A fitted style is stretched to runLength first. 1 when the run
// is not to be stroked, else 0.
std::int32_t WriteDashPattern(DashStyleRecord style, Fixed width, const FrameTrapRecord& record, bool gapPattern,
                              Fixed runLength = 0);
// Forgets the stroke width last written (a new page).
void ResetShapeStrokeWidth();
// The line width (3 decimals) and "o", unless it is the last one written.
void WriteShapeStrokeWidth(Fixed width, std::uint16_t after);

// The trap extents of the frame being written, for other output code: 0
// when no frame is being written. Selectors: 1 (two extents, the first used
// until the stroke flag is set) and 2; stroke widths 8, 16 (a line's start)
// and 32 (its end).
Fixed GetFrameTrapExtent(std::int16_t selector);
Fixed GetFrameStrokeWidth(std::int16_t selector);
void SetFrameTrapExtent(Fixed value, std::int16_t selector, std::int16_t which);
void SetFrameStrokeWidth(Fixed value, std::int16_t selector);
void SetFrameStrokeFlag(bool set);
// Whether a frame is being written (its extents exist).
bool FrameTrapExtentsExist();
