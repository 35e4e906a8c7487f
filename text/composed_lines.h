// Composed lines of a text box: the line table, its records and sentinels,
// and the composition of one box (ComposeLines), which places the lines the
// per-character composer sets into columns and boxes, applies the keep
// rules, ends boxes and stories and reuses old lines after small edits.
// Called by the chain driver (text_chain), and the table readers (drawing,
// hit testing, caret placement) read what it leaves in the item record.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "plugins/include/vennar_plugin.h"
#include "text/composition_records.h"

// Composition flag word of a text box.
constexpr std::uint16_t kLinesValid = 0x0001;
constexpr std::uint16_t kLinesStale = 0x0002;
// Box flag word: the count of lines pulled from the previous box is known.
constexpr std::uint16_t kBoxPulledCountKnown = 0x0020;
constexpr std::uint16_t kBoxAutomatic = 0x0004;
// Box flag bits 6 and 7: the text runs through every free span of a line's
// band beside runaround, not only the widest.
constexpr std::uint16_t kBoxTextInEverySpan = 0x00C0;

// Recompose states (the item record's byte).
constexpr std::uint8_t kStateComposed = 0;
constexpr std::uint8_t kStatePending = 1;
constexpr std::uint8_t kStateMayShift = 2;
constexpr std::uint8_t kStateCompose = 3;
constexpr std::uint8_t kStateChainStart = 4;

constexpr std::int32_t kLineTableGrowth = 38;
// Bit of the document's layout flags: a stored composition did not match
// this one (the frame window's timer tells the user and clears it).
constexpr std::uint16_t kReflowNoticeBit = 0x0020;
constexpr std::int32_t kNoChangeEnd = 0xFFFFFF;
constexpr std::int16_t kLineTableMemoryError = -108;

// The per-character composer: sets one line from offset, fills the state and
// the buffers, returns the offset after the line.
using LineComposer = std::int32_t (*)(TextBoxRecord* box, std::int32_t offset, CompositionState* state,
                                      LineBuffers* buffers);
// nullptr puts the program's own composer (ComposeLine) back.
void SetLineComposer(LineComposer composer);
LineComposer GetLineComposer();



// The two marks of what a composition changed, for redrawing.
struct RedrawMark {
    TextBoxRecord* box;
    std::int16_t line;
    std::int32_t offset;  // -1: none
};
extern RedrawMark FirstChangedLine;
extern RedrawMark LastChangedLine;
void ResetRedrawMarks();
// The story being edited: only its composition tracks what to redraw.
extern Handle EditedStory;

// The old extents of boxes recomposed while their story is being edited,
// for repainting what the old lines covered: per box a header {kind 0, box,
// line count} and one entry per old record (kind 1 a text line or rule with
// its top and bottom, 2 an end or overflow record, 3 a vertical skip). A box
// is summarised once; the chain driver empties the table with the redraw
// marks before each composition.
enum : std::int16_t { kSummaryHeader = 0, kSummaryLine = 1, kSummaryEnd = 2, kSummarySkip = 3 };
struct LineSummaryEntry {
    std::int16_t kind;
    std::int16_t lineCount;  // header: the box's old line count
    TextBoxRecord* box;      // header only
    Fixed top, bottom;       // kind 1 only
};
extern Handle LineSummaryTable;
extern std::int32_t LineSummaryCount;
void SaveLineSummary(TextBoxRecord* box);
std::int32_t FindLineSummary(const TextBoxRecord* box);  // the header's index, or -1
void ClearLineSummary();

// The records of a box and their count (nullptr when it has none).
LineRecord* GetBoxLines(TextBoxRecord* box);


// Grows the table by 38 records when index reaches the capacity, then
// copies the record in. 0, or -108 when the table could not grow (nothing
// is written then).
std::int16_t StoreLineRecord(Handle table, std::int32_t index, std::int32_t* inOutCapacity, const LineRecord& record);
// 0 when the first twelve words are equal (*shift = a's baseline - b's), else 1.
std::int32_t SameLineRecord(const LineRecord& a, const LineRecord& b, Fixed* shift);
std::int32_t CountRuleRecordsBefore(const LineRecord* table, std::int32_t index, std::int32_t limit);
// The last text line before index (above 65534: the last record), or -1.
std::int32_t GetLastTextLineBefore(TextBoxRecord* box, std::int32_t index);
void PullLinesFromPreviousBox(TextBoxRecord* box, std::int32_t n, std::int16_t* carriedIndent);
void FinishComposedBoxes(TextBoxRecord* box);
void MarkFirstChangedLine(TextBoxRecord* box);
// The overflow mark of a composed box whose last record is an overflow
// record (the chain driver's, when pages could not be added): placed beside
// the last line as the composer places it, clear of the items in front.
void PlaceOverflowMarkOfBox(TextBoxRecord* box);
bool GetPendingKeepCounts(TextBoxRecord* box, std::uint8_t* first, std::uint8_t* second);
void ReconcileNextBox(TextBoxRecord* box, std::int32_t* inOutEnd, std::int16_t* carriedIndent);
void AdvanceLineState(CompositionState* state, bool endedWithHyphen);
bool OldLinesRespectHyphenLimit(TextBoxRecord* box, std::int32_t line, std::int32_t allowance);
// The part of a column (top, left, bottom, right, in the text frame's
// coordinates) that the runaround area leaves: plain when that part is a
// rectangle (the limits become it; all 0 when nothing is left) or the area
// is empty (the limits stay).
void GetColumnFreeArea(const ShapeRegion& runaround, bool* plain, Fixed* top, Fixed* bottom, Fixed* left, Fixed* right);

// Composes one box; the offset where its text ends. full: the box is
// visible or composition started from it; startLine: the first line that
// may have changed (0 from the top); redrawBox/redrawLine: where the change
// is, for redraw tracking (nullptr: none); changeEnd: the story offset up to
// which text changed (0xFFFFFF none).
std::int32_t ComposeLines(TextBoxRecord* box, bool full, std::int32_t startLine, TextBoxRecord* redrawBox,
                          std::int32_t redrawLine, std::int32_t changeEnd, std::int16_t* carriedIndent);

// Callback 50: a layout module taking part in a one-column box (item flag
// bit 6) answers, in mode 1 before the box is composed, bit 0 to lift the
// column's right edge and bit 1 to lift its depth limit (other answers are
// ignored). A 3 in either of callAfter asks for mode 2 after the box is
// composed, with the depth the lines used and, when the width was lifted,
// the widest line; relayout set then composes the box again from the top.
constexpr std::int16_t kCallbackLayoutModule = 50;
constexpr std::uint16_t kItemLayoutModule = 0x0040;
struct LayoutModuleCallbackRecord {
    CallbackHeader header;
    ItemRecord* box;
    std::int16_t mode;
    std::int16_t answer;
    std::int16_t relayout;
    std::int16_t callAfter[2];
    Fixed widestLine;
    Fixed usedDepth;
};

// The page after which pages are to be added for a box that overflowed, and
// its master (set by ComposeLines, read by the chain driver); 0 when none.
extern std::int16_t AutoInsertPage;
extern std::int16_t AutoInsertMaster;
// The error that stopped the last composition (0 none).
extern std::int16_t CompositionError;
// While a shaped box is composed: the path of its shape inside the frame
// and text inset, in text frame coordinates, that its lines keep inside
// (0 when none).
extern Handle BoxShapePath;

// An anchored item's runaround in the text frame's coordinates (frame: the
// box's content rectangle), in the form the document's file version gives.
ShapeRegion AnchoredItemRunaround(TextBoxRecord* box, ItemRecord* item, const FixedRect& frame);
// The item's runaround joined to the area (add) or taken out of it, in the
// box's text frame coordinates.
void AddAnchoredItemRunaround(TextBoxRecord* box, ItemRecord* item, ShapeRegion* area, bool add);
// AddAnchoredItemRunaround for each shown item anchored in [from, to);
// false when the range holds no anchor.
bool AddAnchoredItemsToWrap(TextBoxRecord* box, std::int32_t from, std::int32_t to, ShapeRegion* area, bool add);
