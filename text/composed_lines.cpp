#include "text/composed_lines.h"

#include <algorithm>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_outline.h"
#include "model/runaround.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "model/item_operations.h"
#include "model/item_regions.h"
#include "model/spread.h"
#include "text/anchored_items.h"
#include "text/current_format.h"
#include "text/first_line.h"
#include "text/font_measure.h"
#include "text/keep_rules.h"
#include "text/line_composer.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/vertical_alignment.h"

RedrawMark FirstChangedLine{nullptr, 0, -1};
RedrawMark LastChangedLine{nullptr, 0, -1};
Handle EditedStory = kNoHandle;
std::int16_t AutoInsertPage = 0;
std::int16_t AutoInsertMaster = 0;
std::int16_t CompositionError = 0;
Handle BoxShapePath = kNoHandle;

namespace {

LineComposer gComposer = nullptr;


bool AutoInsertionToolAllows() { return CurrentTool != 30 && CurrentTool != 31; }

constexpr std::int16_t kLastInsertablePage = 2000;

Fixed BaselineGridIncrement() { return CurrentDocument->settings.baselineGridIncrement; }

// The first baseline grid line in spread coordinates: the grid starts its
// distance below the top of the page, which stands centred in the spread's
// height, as the view shows the grid and snaps to it.
Fixed BaselineGridOrigin() {
    if (!CurrentDocument) return 0;
    const DocumentSettings& s = CurrentDocument->settings;
    return ((s.spreadHeight - s.pageSize[1] + kFixedHalf) >> 1) - kFixedHalf + s.baselineGridStart;
}

// The master of the page pages are added after takes automatic text when
// it is a user master (the two blank masters never do) whose automatic text
// box link is set for that page's side: the right page of a facing master
// for a page in a right-hand column, else its (left or only) page.
bool MasterLinksAutomaticText(std::uint16_t master, const PageLocation& page) {
    if (!CurrentDocument || master <= kMasterBlankFacing || master > CurrentDocument->settings.masterSpreadCount ||
        CurrentDocument->masterTextBoxes == kNoHandle)
        return false;
    SpreadRecord* spread = GetSpreadListEntry(static_cast<std::int16_t>(master - 1));
    if (!spread) return false;
    const std::int32_t side =
        CountSpreadPages(spread) > 1 && page.column >= CurrentDocument->settings.facing ? 1 : 0;
    const std::int32_t slot = spread->firstPageNumber + side - 1;
    const std::int32_t slots = GetHandleSize(CurrentDocument->masterTextBoxes) / 4;
    const ItemRef* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    return slot >= 0 && slot < slots && boxes[slot] != kNoItem;
}

std::int16_t FileVersion() { return CurrentDocument ? static_cast<std::int16_t>(CurrentDocument->settings.documentVersion) : 10; }

bool IsLineBox(const TextBoxRecord* box) { return ShapeInMask(box->shape, kLineShapeMask); }

// The path of the area inside a shaped box that its text keeps to, in the
// text frame's coordinates (top-left corner at the origin), for documents
// that lay text out in the box's shape (file version 10 and later, or the
// compatibility bit); 0 for rectangles, lines and older documents.
Handle BuildBoxShapePath(TextBoxRecord* box, const FixedRect& frame) {
    if (!CurrentDocument || box->shape == kShapeRectangle || IsLineBox(box)) return kNoHandle;
    if (CurrentDocument->settings.documentVersion < 10 &&
        !(CurrentDocument->settings.compatibilityFlags & kCompatibilityNewerWrapEdges))
        return kNoHandle;
    const bool pathBox = box->shape == kShapePathBox || box->shape == kShapePathBoxHidden;
    ShapeRegion inside = MakeItemShape(box, pathBox ? box->frameWidth : box->frameWidth + box->textInsets[0], kWantPath);
    if (ShapeRegionKind(inside) != kShapeRegionPath) {
        DisposeShapeRegion(&inside);
        return kNoHandle;
    }
    if (pathBox) ShapeRegionInsetFixed(inside, box->textInsets[0], 0);
    const bool transformed = IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
                             box->textAngle != 0 || box->textSkew != 0;
    if (transformed) TransformPath(inside.handle, GetTextContentInverseTransform(box));
    PathTranslate(inside.handle, -frame.left, -frame.top);
    return inside.handle;
}

std::int32_t Capacity(Handle table) {
    const std::int32_t size = table != kNoHandle ? GetHandleSize(table) : 0;
    return size > 0 ? size / static_cast<std::int32_t>(sizeof(LineRecord)) : 0;
}

LineRecord* Records(Handle table) { return table != kNoHandle ? DerefHandleAs<LineRecord>(table) : nullptr; }

LineRecord EndRecord(std::int32_t start, std::int32_t code, const CompositionState& state, bool keepOpen) {
    LineRecord record{};
    record.start = start;
    record.kind = code;
    record.descent = code;
    record.advance = code;
    record.baseline = state.nextReference;
    record.top = state.columnTop;
    record.bottom = state.columnBottom;
    record.indentCountdown = keepOpen ? 1 : 0;
    record.alignmentShift = (state.flags & kComposePlainColumn) ? 1 : 0;
    return record;
}

}  // namespace

void SetLineComposer(LineComposer composer) { gComposer = composer; }
LineComposer GetLineComposer() { return gComposer ? gComposer : ComposeLine; }

void ResetRedrawMarks() {
    FirstChangedLine = {nullptr, 0, -1};
    LastChangedLine = {nullptr, 0, -1};
    ClearLineSummary();
}

Handle LineSummaryTable = kNoHandle;
std::int32_t LineSummaryCount = 0;

void ClearLineSummary() {
    DisposeHandleAndClear(&LineSummaryTable);
    LineSummaryCount = 0;
}

std::int32_t FindLineSummary(const TextBoxRecord* box) {
    if (!box || LineSummaryTable == kNoHandle) return -1;
    const auto* entries = DerefHandleAs<const LineSummaryEntry>(LineSummaryTable);
    const std::int32_t held = GetHandleSize(LineSummaryTable) / static_cast<std::int32_t>(sizeof(LineSummaryEntry));
    const std::int32_t count = std::min(LineSummaryCount, held);
    for (std::int32_t i = 0; i < count; i += 1 + std::max<std::int32_t>(entries[i].lineCount, 0)) {
        if (entries[i].kind == kSummaryHeader && entries[i].box == box) return i;
    }
    return -1;
}

void SaveLineSummary(TextBoxRecord* box) {
    if (!box || !(box->compositionFlags & kLinesValid) || FindLineSummary(box) >= 0) return;
    const LineRecord* lines = GetBoxLines(box);
    const std::int32_t n = lines ? box->lineCount : 0;
    const std::int32_t before = LineSummaryCount;
    const std::int32_t bytes = (before + 1 + n) * static_cast<std::int32_t>(sizeof(LineSummaryEntry));
    if (LineSummaryTable == kNoHandle) LineSummaryTable = AllocateHandle(bytes);
    else if (!ResizeHandle(LineSummaryTable, bytes)) {
        LineSummaryCount = before;  // nothing recorded for this box
        return;
    }
    if (LineSummaryTable == kNoHandle || GetHandleSize(LineSummaryTable) < bytes) {
        LineSummaryCount = before;
        return;
    }
    auto* entries = DerefHandleAs<LineSummaryEntry>(LineSummaryTable) + before;
    entries[0] = LineSummaryEntry{kSummaryHeader, static_cast<std::int16_t>(n), box, 0, 0};
    lines = GetBoxLines(box);
    for (std::int32_t k = 0; k < n; ++k) {
        const LineRecord& r = lines[k];
        LineSummaryEntry& e = entries[1 + k];
        if (r.kind < kLineSkip) e = LineSummaryEntry{kSummaryLine, 0, nullptr, r.top, r.bottom};
        else if (r.kind == kLineSkip) e = LineSummaryEntry{kSummarySkip, 0, nullptr, 0, 0};
        else e = LineSummaryEntry{kSummaryEnd, 0, nullptr, 0, 0};
    }
    LineSummaryCount = before + 1 + n;
}

LineRecord* GetBoxLines(TextBoxRecord* box) {
    if (!box || box->lineTable == kNoHandle || box->lineCount <= 0) return nullptr;
    // A count beyond the table (a damaged record) names no lines.
    if (box->lineCount > Capacity(box->lineTable)) return nullptr;
    return Records(box->lineTable);
}

std::int16_t StoreLineRecord(Handle table, std::int32_t index, std::int32_t* inOutCapacity, const LineRecord& record) {
    if (table == kNoHandle || index < 0) return kLineTableMemoryError;
    if (index >= *inOutCapacity) {
        const std::int32_t grown = *inOutCapacity + kLineTableGrowth;
        if (index >= grown || !ResizeHandle(table, grown * static_cast<std::int32_t>(sizeof(LineRecord))))
            return kLineTableMemoryError;
        *inOutCapacity = grown;
    }
    Records(table)[index] = record;
    return 0;
}

std::int32_t SameLineRecord(const LineRecord& a, const LineRecord& b, Fixed* shift) {
    if (std::memcmp(&a, &b, kLineRecordCompareBytes) != 0) return 1;
    if (shift) *shift = a.baseline - b.baseline;
    return 0;
}

std::int32_t CountRuleRecordsBefore(const LineRecord* table, std::int32_t index, std::int32_t limit) {
    if (!table || index >= limit || index <= 0) return 0;
    std::int32_t count = 0;
    const std::int32_t start = table[index].start;
    for (std::int32_t i = index - 1; i >= 0; --i) {
        const LineRecord& r = table[i];
        if (r.kind != kLineRule || r.start != start) break;
        if ((r.flags & kRuleBelow) && (r.flags & kRuleAbsoluteOffset)) break;
        ++count;
    }
    return count;
}

std::int32_t GetLastTextLineBefore(TextBoxRecord* box, std::int32_t index) {
    LineRecord* lines = GetBoxLines(box);
    if (!lines) return -1;
    if (index > 65534 || index > box->lineCount) index = box->lineCount;
    for (std::int32_t i = index - 1; i >= 0; --i)
        if (!IsLineSentinel(lines[i].kind)) return i;
    return -1;
}

bool GetPendingKeepCounts(TextBoxRecord* box, std::uint8_t* first, std::uint8_t* second) {
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    while (previous && previous->firstCharOffset == box->firstCharOffset && previous->recomposeState == kStatePending &&
           TextBoxAt(previous->previousBox))
        previous = TextBoxAt(previous->previousBox);
    if (!previous || previous->recomposeState != kStatePending) return false;
    if (first) *first = previous->pendingKeep[0];
    if (second) *second = previous->pendingKeep[1];
    return true;
}

void PullLinesFromPreviousBox(TextBoxRecord* box, std::int32_t n, std::int16_t* carriedIndent) {
    TextBoxRecord* source = TextBoxAt(box->previousBox);
    while (source && source->firstCharOffset == box->firstCharOffset) source = TextBoxAt(source->previousBox);
    if (!source || source->recomposeState != kStatePending || n <= 0) return;
    LineRecord* lines = GetBoxLines(source);
    if (!lines || source->lineCount < 2) return;
    std::int32_t last = source->lineCount - 2;
    while (last >= 0 && lines[last].kind >= kLineSkip) --last;
    if (last < 0 || last - n + 1 < 0) return;
    const std::int32_t m = n + CountRuleRecordsBefore(lines, last - n + 1, source->lineCount);
    const std::int32_t first = last - m + 1;
    if (first < 0) return;
    const std::int32_t movedStart = lines[first].start + source->firstCharOffset;
    if (FileVersion() >= 8 && carriedIndent) {
        const std::int32_t before = GetLastTextLineBefore(source, first);
        *carriedIndent = 0;
        if (before >= 0 && !(lines[before].flags & kLineEndsParagraph) &&
            (FileVersion() >= 10 ? lines[before].indentCountdown >= kIndentHereInLine : lines[before].indent >= 254))
            *carriedIndent = lines[before].indent;
    }
    const std::int32_t tail = source->lineCount - (last + 1);
    std::memmove(&lines[first], &lines[last + 1], static_cast<std::size_t>(tail) * sizeof(LineRecord));
    source->lineCount = static_cast<std::int16_t>(source->lineCount - m);
    lines[first].dropCapChars = static_cast<std::uint8_t>(lines[first].dropCapChars + m);
    for (std::int32_t i = first; i < source->lineCount; ++i) lines[i].start = movedStart - source->firstCharOffset;
    for (int k = 0; k < 2; ++k)
        if (source->pendingKeep[k]) source->pendingKeep[k] = static_cast<std::uint8_t>(std::max(0, source->pendingKeep[k] - n));
    if (GetBoxStory(source) == EditedStory) {
        for (RedrawMark* mark : {&FirstChangedLine, &LastChangedLine}) {
            if (mark->box == source && mark->line >= source->lineCount) {
                mark->line = static_cast<std::int16_t>(source->lineCount - 1);
                mark->offset = lines[source->lineCount - 1].start + source->firstCharOffset;
            }
        }
    }
    for (TextBoxRecord* cursor = TextBoxAt(source->nextBox); cursor; cursor = TextBoxAt(cursor->nextBox)) {
        cursor->firstCharOffset = movedStart;
        if (cursor == box) break;
    }
}

// Whether taking the last n lines of the previous composed box (with their
// rule records) leaves it a text line of its own: a keep group that starts
// the box stays there, as one that starts a column does.
static bool PreviousBoxKeepsALine(TextBoxRecord* box, std::int32_t n) {
    TextBoxRecord* source = TextBoxAt(box->previousBox);
    while (source && source->firstCharOffset == box->firstCharOffset) source = TextBoxAt(source->previousBox);
    const LineRecord* lines = source ? GetBoxLines(source) : nullptr;
    if (!lines || source->lineCount < 2 || n <= 0) return false;
    std::int32_t last = source->lineCount - 2;
    while (last >= 0 && lines[last].kind >= kLineSkip) --last;
    if (last < 0 || last - n + 1 < 0) return false;
    const std::int32_t first = last - (n + CountRuleRecordsBefore(lines, last - n + 1, source->lineCount)) + 1;
    return first > 0 && GetLastTextLineBefore(source, first) >= 0;
}

void FinishComposedBoxes(TextBoxRecord* box) {
    while (box && box->recomposeState == kStatePending) {
        box->recomposeState = kStateComposed;
        if (box->compositionFlags & kLinesStale) {
            box->lineCount = 0;
            box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        } else if (box->compositionFlags & kLinesValid) {
            AlignBoxVertically(box);
            if (box->savedLines != kNoHandle) MarkFirstChangedLine(box);
        }
        box = TextBoxAt(box->previousBox);
    }
}

void MarkFirstChangedLine(TextBoxRecord* box) {
    if (!box || box->savedLines == kNoHandle) return;
    const bool fits = (box->compositionFlags & kLinesValid) &&
                      box->savedFirstIndex + box->savedLineCount <= box->lineCount;
    std::int32_t e = 0, s = 0;
    if (fits) {
        const LineRecord* saved = DerefHandleAs<LineRecord>(box->savedLines);
        const LineRecord* lines = Records(box->lineTable);
        std::int32_t k = 0;
        for (; k < box->savedLineCount; ++k) {
            Fixed shift = 0;
            const LineRecord& now = lines[box->savedFirstIndex + k];
            if (SameLineRecord(saved[k], now, &shift) != 0 || shift != 0) break;
            ++e;
            if (now.kind >= kLineSkip) ++s;
        }
        const bool allEqual = k == box->savedLineCount;
        if (allEqual && box->savedFirstIndex + k < box->lineCount && lines[box->savedFirstIndex + k].kind >= kLineSkip) ++s;
        if (s < e) {
            if (allEqual && box->savedFirstIndex + k >= box->lineCount) {
                if (LastChangedLine.box == box) {
                    LastChangedLine.offset = -1;
                } else if (TextBoxRecord* next = TextBoxAt(box->nextBox)) {
                    FirstChangedLine = {next, 0, next->firstCharOffset};
                }
            } else {
                const std::int32_t at = box->savedFirstIndex + e;
                FirstChangedLine = {box, static_cast<std::int16_t>(at),
                                    at < box->lineCount ? lines[at].start + box->firstCharOffset : box->firstCharOffset};
            }
        }
    }
    DisposeHandleAndClear(&box->savedLines);
    box->savedLineCount = 0;
    // The change was found in this box: what earlier boxes saved would only
    // move the first mark back before it.
    if (s < e) {
        std::int32_t guard = 0;
        for (TextBoxRecord* previous = TextBoxAt(box->previousBox); previous && previous->savedLines != kNoHandle && guard++ < 100000;
             previous = TextBoxAt(previous->previousBox)) {
            DisposeHandleAndClear(&previous->savedLines);
            previous->savedLineCount = 0;
        }
    }
}

void ReconcileNextBox(TextBoxRecord* box, std::int32_t* inOutEnd, std::int16_t* carriedIndent) {
    ReassignAnchoredItems(box, *inOutEnd);
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    if (!next) {
        if (box->recomposeState == kStatePending) FinishComposedBoxes(box);
        return;
    }
    if (next->recomposeState != kStateComposed) return;
    TextBoxRecord* last = next;
    while (TextBoxRecord* after = TextBoxAt(last->nextBox)) {
        if (after->recomposeState != kStateComposed || after->firstCharOffset != next->firstCharOffset) break;
        last = after;
    }
    if (box->recomposeState == kStatePending && last->pulledLineCount != 0) {
        *inOutEnd = last->firstCharOffset;
        PullLinesFromPreviousBox(last, last->pulledLineCount, carriedIndent);
    }
    if (last->firstCharOffset == *inOutEnd) {
        if (box->recomposeState == kStatePending) FinishComposedBoxes(box);
    } else if (CurrentDocument) {
        CurrentDocument->settings.layoutFlags |= kReflowNoticeBit;
    }
}

void AdvanceLineState(CompositionState* state, bool endedWithHyphen) {
    std::uint16_t& countdown = state->indentCountdown;
    if (countdown == kIndentHereInLine) {
        countdown = kIndentHereContinues;
    } else if (countdown != 0 && countdown != kIndentHereContinues && !(state->flags & kComposeContinueSpan)) {
        if (--countdown == 0) state->hangingIndent = 0;
    }
    const std::int16_t limit = static_cast<std::int16_t>(CurrentTextFormats.hj[7]);
    if (endedWithHyphen) {
        if (state->hyphenAllowance > 0) --state->hyphenAllowance;
    } else {
        state->hyphenAllowance = limit;
    }
}

bool OldLinesRespectHyphenLimit(TextBoxRecord* box, std::int32_t line, std::int32_t allowance) {
    const LineRecord* lines = GetBoxLines(box);
    if (!lines) return true;
    std::int32_t i = line + 1;
    for (; i < box->lineCount - 1; ++i) {
        if (IsLineSentinel(lines[i].kind) || !(lines[i].flags & kLineHyphenMask)) break;
        if (--allowance < 0) return false;
    }
    if (allowance == 0) return true;
    if (i >= box->lineCount - 1) return false;
    return IsLineSentinel(lines[i].kind) || (lines[i].flags & kLineEndsWithBreak);
}

void GetColumnFreeArea(const ShapeRegion& runaround, bool* plain, Fixed* top, Fixed* bottom, Fixed* left, Fixed* right) {
    *plain = true;
    if (ShapeRegionKind(runaround) != kShapeRegionPath || IsShapeRegionEmpty(runaround)) return;
    ShapeRegion area = runaround;
    ShapeRegion column = NewFixedRectShapeRegion({*top, *left, *bottom, *right}, kWantPath);
    if (ShapeRegionKind(column) != kShapeRegionPath || !ShapeRegionSubtract(&column, &area, &column)) {
        // Without room to work it out the column is taken line by line.
        DisposeShapeRegion(&column);
        *plain = false;
        return;
    }
    if (IsShapeRegionEmpty(column)) {
        *top = *bottom = *left = *right = 0;
    } else if (IsShapeRegionRectangular(column)) {
        FixedRect rest{};
        GetPathBounds(column.handle, &rest);
        *top = rest.top;
        *left = rest.left;
        *bottom = rest.bottom;
        *right = rest.right;
    } else {
        *plain = false;
    }
    DisposeShapeRegion(&column);
}

// --- Composing one box ---------------------------------------------------------------

namespace {

struct BoxRun {
    TextBoxRecord* box;
    Handle story;
    CompositionState state;
    LineBuffers buffers;
    Handle table;
    std::int32_t capacity;
    TextColumns columns;
    KeepBook keep;
    KeepParagraph para;
    std::int32_t paraRun;
    std::int32_t offset;
    bool full;
    bool tracking;
    std::int32_t firstStored, lastStored;
    bool reused;
    bool lineBox;
    std::int16_t version;
    std::int32_t changeEnd;
    std::int32_t startLine;
    bool extraLineDone;
    LineRecord overwritten;  // the old record the last stored text line replaced
    bool overwrittenValid;
    std::int32_t overwrittenAt;  // its index
    bool liftRight, liftBottom;  // limits a layout module lifted
    // A layout module took part (lifted a limit or asked to hear the
    // result): it may lay the box out anew, so no old line stands in.
    bool layoutModule;
    // A keep the previous column of this box left open, with its counts,
    // for widow control at the first paragraph end of the next column.
    bool columnPending;
    std::int32_t columnA, columnB;
    // Lines were taken back in this box: the records after them are no
    // longer the old lines, so none is matched against them.
    bool movedBack;
    // The box's own runaround area (items in front of it), and the offset
    // before which the anchored items' runarounds are in the state's area.
    ShapeRegion wrapBase;
    std::int32_t anchoredThrough;
    std::int32_t nestingAt;  // the offset the state's nesting level is the level at
};

// The nesting level of bracketed special runs at the offset of the next
// line: counted again after a line that held markers, and wherever
// composition resumes or goes back.
void UpdateNestingLevel(BoxRun& run) {
    CompositionState& s = run.state;
    if (s.nestingLevel != kNestingNotComputed && run.offset == run.nestingAt) return;
    const std::int32_t depth = GetMarkerNestingDepth(run.story, run.offset);
    s.nestingLevel = static_cast<std::uint16_t>(std::clamp<std::int32_t>(depth, 0, kLine2NestingMask >> kLine2NestingShift));
    run.nestingAt = run.offset;
}

// Trial justification is on while either bit of the document's two-bit
// typographic mode (the preference word's bits 14 and 15) is set.
constexpr std::uint16_t kPreferenceTrialJustification = 0xC000;
constexpr std::uint8_t kAlignJustified = 3;

bool TrialJustification() {
    return CurrentDocument && (CurrentDocument->settings.preferenceFlags & kPreferenceTrialJustification) != 0;
}

std::uint8_t ParagraphAlignmentAt(BoxRun& run) {
    std::int32_t index = 0, start = 0;
    FindParaRunAt(run.story, run.offset, &index, &start);
    LoadParaFormatOfRun(run.story, index);
    return CurrentTextFormats.paragraph.attributes.alignment;
}

// One call of the per-line composer for the line at run.offset. A line
// whose text came out taller than the band it was fitted into beside
// runaround is set again in the band it needs.
std::int32_t ComposeOneLine(BoxRun& run) {
    CompositionState& s = run.state;
    LineEndCode = kLineStoryEnd;
    DeepestAnchoredItem = 0;
    const CompositionState before = s;
    const LineBuffers beforeBuffers = run.buffers;
    TakeRunaroundBand();
    std::int32_t after = GetLineComposer()(run.box, run.offset, &s, &run.buffers);
    const RunaroundBand band = TakeRunaroundBand();
    const LineRecord& set = run.buffers.text;
    if (after >= 0 && band.judged && (s.flags & kComposeMadeText) &&
        (set.top < band.top || set.bottom > band.top + band.height)) {
        const Fixed leading = (before.flags & kComposeFirstLineOfColumn) ? 0 : set.baseline - before.nextReference;
        SetRunaroundBandHint(set.baseline - set.top, set.bottom - set.baseline, leading);
        s = before;
        run.buffers = beforeBuffers;
        LineEndCode = kLineStoryEnd;
        DeepestAnchoredItem = 0;
        after = GetLineComposer()(run.box, run.offset, &s, &run.buffers);
        SetRunaroundBandHint(0, 0, 0);
    }
    return after;
}

}  // namespace

// An anchored item's runaround in the text frame's coordinates, in the form
// of the document's version: from version 10 its bounds with their outsets;
// versions 5 to 9 its screen rectangle inset by half a point less its
// outset, in screen units; before 5 its runaround shape, brought back
// through the box's own turn.
ShapeRegion AnchoredItemRunaround(TextBoxRecord* box, ItemRecord* item, const FixedRect& frame) {
    const std::uint16_t version = CurrentDocument ? CurrentDocument->settings.documentVersion : 10;
    // The item's bounds and screen rectangle are turned with the box: in a
    // turned box they are placed from the turned frame's bounds.
    FixedRect placed = frame;
    if (IsItemTransformed(box)) {
        const TransformRecord* t = GetItemTransform(box);
        const FixedPoint corners[4] = {TransformPoint(frame.top, frame.left, t), TransformPoint(frame.top, frame.right, t),
                                       TransformPoint(frame.bottom, frame.left, t),
                                       TransformPoint(frame.bottom, frame.right, t)};
        placed = {corners[0].v, corners[0].h, corners[0].v, corners[0].h};
        for (const FixedPoint& p : corners) {
            placed.top = std::min(placed.top, p.v), placed.bottom = std::max(placed.bottom, p.v);
            placed.left = std::min(placed.left, p.h), placed.right = std::max(placed.right, p.h);
        }
    }
    if (version >= 10) {
        FixedRect b;
        GetAnchoredItemBounds(item, &b, kAnchoredWithOutsets);
        const FixedRect area{b.top - placed.top, b.left - placed.left, b.bottom - placed.top, b.right - placed.left};
        if (area.bottom <= area.top || area.right <= area.left) return ShapeRegion{};
        return NewFixedRectShapeRegion(area, kWantPath);
    }
    if (version >= 5) {
        ShortRect screen, content;
        GetItemScreenRect(item, &screen, false, 0);
        ItemRectToView(placed, &content);
        FixedRect r, origin;
        ConvertShortRectToFixed(screen, r);
        ConvertShortRectToFixed(content, origin);
        const Fixed by = kFixedHalf - item->runaroundOutsets[0];
        InsetFixedRect(r, by, by);
        OffsetFixedRect(r, -origin.left, -origin.top);
        if (r.bottom <= r.top || r.right <= r.left) return ShapeRegion{};
        return NewFixedRectShapeRegion(r, kWantPath);
    }
    ShapeRegion shape = MakeRunaroundShape(item, false, 0, kWantPath);
    if (ShapeRegionKind(shape) != kShapeRegionPath) return shape;
    TransformRecord back;
    SetIdentityTransform(&back);
    if (IsItemTransformed(box) && !InvertTransform(GetItemTransform(box), &back)) SetIdentityTransform(&back);
    TransformRecord toFrame;
    MakeTranslateTransform(-frame.left, -frame.top, &toFrame);
    ConcatTransforms(&back, &toFrame, &back);
    ShapeRegion inFrame = TransformShapeRegion(shape, back);
    DisposeShapeRegion(&shape);
    return inFrame;
}

namespace {

// Joins a part to the area, or takes it out; the part is used up.
void CombineIntoArea(ShapeRegion* area, ShapeRegion* part, bool add) {
    if (ShapeRegionKind(*part) != kShapeRegionPath) {
        DisposeShapeRegion(part);
        return;
    }
    if (ShapeRegionKind(*area) != kShapeRegionPath) {
        if (add) {
            DisposeShapeRegion(area);
            *area = *part;
        } else {
            DisposeShapeRegion(part);
        }
        return;
    }
    if (add) ShapeRegionUnion(area, part, area);
    else ShapeRegionSubtract(area, part, area);
    DisposeShapeRegion(part);
}

void AddRunaroundInFrame(TextBoxRecord* box, ItemRecord* item, const FixedRect& frame, ShapeRegion* area, bool add) {
    ShapeRegion part = AnchoredItemRunaround(box, item, frame);
    CombineIntoArea(area, &part, add);
}

// With each anchored item of the range that is shown: false when the range
// holds no anchor.
template <typename Visit>
bool ForEachAnchorInRange(TextBoxRecord* box, Handle story, std::int32_t from, std::int32_t to, Visit visit) {
    bool any = false;
    for (std::int32_t at = from; at < to;) {
        std::int32_t found = at;
        if (!FindSpecialRun(story, &found, 1, 1, nullptr, to) || found < at || found >= to) break;
        at = found + 3;
        any = true;
        ItemRecord* item = FindAnchoredItemAt(story, found, box);
        if (item && !(item->itemFlags & kAnchorHidden)) visit(item);
    }
    return any;
}

}  // namespace

void AddAnchoredItemRunaround(TextBoxRecord* box, ItemRecord* item, ShapeRegion* area, bool add) {
    if (!box || !item || !area) return;
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    AddRunaroundInFrame(box, item, columns.frame, area, add);
}

bool AddAnchoredItemsToWrap(TextBoxRecord* box, std::int32_t from, std::int32_t to, ShapeRegion* area, bool add) {
    if (!box || !area) return false;
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    return ForEachAnchorInRange(box, GetBoxStory(box), from, to,
                                [&](ItemRecord* item) { AddRunaroundInFrame(box, item, columns.frame, area, add); });
}

namespace {

// The runaround of the anchored items in the text already composed joins
// the area the next lines keep out of, in the text frame's coordinates:
// an item's bounds widened by its runaround outsets. When composition goes
// back (a restart, lines taken back), the area is made again from the
// box's own, so that no line keeps out of its own item.
void SyncAnchoredRunaround(BoxRun& run, const FixedRect& frame) {
    TextBoxRecord* box = run.box;
    if (box->anchoredCount == 0) return;
    CompositionState& s = run.state;
    bool changed = false;
    if (run.offset < run.anchoredThrough) {
        DisposeShapeRegion(&s.runaround);
        s.runaround = ShapeRegionKind(run.wrapBase) == kShapeRegionPath ? DuplicateShapeRegion(run.wrapBase) : ShapeRegion{};
        run.anchoredThrough = s.boxStart;
        changed = true;
    }
    ForEachAnchorInRange(box, run.story, std::max(run.anchoredThrough, s.boxStart), run.offset, [&](ItemRecord* item) {
        AddRunaroundInFrame(box, item, frame, &s.runaround, true);
        changed = true;
    });
    run.anchoredThrough = std::max(run.anchoredThrough, run.offset);
    if (!changed) return;
    if (ShapeRegionKind(s.runaround) == kShapeRegionPath && !IsShapeRegionEmpty(s.runaround)) {
        GetShapeRegionBounds(s.runaround, &s.runaroundBounds);
        s.flags = static_cast<std::uint16_t>(s.flags & ~(kComposeNoRunaround | kComposePlainColumn));
    } else {
        s.flags |= kComposeNoRunaround;
    }
    s.wrapEdgeColumn = -1;  // the wrap edges are built again for the new area
}

void LoadParagraphAt(BoxRun& run, std::int32_t offset) {
    std::int32_t index = 0, start = 0;
    FindParaRunAt(run.story, offset, &index, &start);
    LoadParaFormatOfRun(run.story, index);
    run.paraRun = index;
    run.state.paragraphStart = start;
    const TextRunEntry* runs = GetParaRuns(run.story);
    run.state.paragraphEnd = runs ? start + runs[index].length : run.state.storyLength;
    run.para = KeepSettingsOf(CurrentTextFormats.paragraph.attributes);
    run.state.hyphenAllowance = static_cast<std::int16_t>(CurrentTextFormats.hj[7]);
}

void StartColumn(BoxRun& run) {
    CompositionState& s = run.state;
    s.columnTop = 0;
    s.columnBottom = s.frameDepth;
    s.previousDepth = 0;
    s.previousBaseline = 0;
    s.flags = static_cast<std::uint16_t>(s.flags | kComposeFirstLineOfColumn | kComposePlainColumn);
    // The per-line composer reads box flag bits 3 and 4 from the state.
    s.flags = static_cast<std::uint16_t>((s.flags & ~(kComposeBoxFlag3 | kComposeBoxFlag4)) |
                                         ((run.box->boxFlags & 0x0018) << 3));
    s.columnLeft = s.columnIndex * run.columns.pitch;
    s.columnRight = s.columnLeft + run.columns.width;
    s.columnWidth = run.columns.width;
    s.columnOrigin = s.columnLeft;
    s.firstBaselineMinimum = run.box->firstBaselineOffset != 0 ? run.box->firstBaselineOffset - run.box->textInsets[0] : 0;
    if (!(s.flags & kComposeNoRunaround) && !run.liftRight && !run.liftBottom) {
        bool plain = true;
        GetColumnFreeArea(s.runaround, &plain, &s.columnTop, &s.columnBottom, &s.columnLeft, &s.columnRight);
        if (!plain) s.flags = static_cast<std::uint16_t>(s.flags & ~kComposePlainColumn);
    }
    s.nextReference = s.columnTop;
    s.hyphenAllowance = static_cast<std::int16_t>(CurrentTextFormats.hj[7]);
    s.nextGridLine = BaselineGridOrigin();
    if (run.liftRight) s.columnRight = kNoLimit;
    if (run.liftBottom) s.columnBottom = kNoLimit;
    run.keep.column = run.keep.next;
    run.keep.paragraph = run.keep.next;
    run.keep.group = -1;
}

// The spelling change a hyphenation left for the word part the next line
// begins: the break class of the last text line before the current index
// (past column ends and skips, which do not end a word), or of the previous
// box's last text line for the first line of a box.
std::uint8_t CarriedLetterChange(const BoxRun& run) {
    const LineRecord* lines = Records(run.table);
    for (std::int32_t i = std::min(run.keep.next, run.capacity) - 1; i >= 0; --i) {
        const LineRecord& r = lines[i];
        if (r.kind == kLineSkip || r.kind == kLineColumnEnd) continue;
        if (IsLineSentinel(r.kind)) return 0;
        return (r.flags & kLineHyphenA) ? r.endHyphenChange : 0;
    }
    if (run.offset != run.box->firstCharOffset) return 0;
    TextBoxRecord* previous = TextBoxAt(run.box->previousBox);
    const std::int32_t at = previous ? GetLastTextLineBefore(previous, previous->lineCount) : -1;
    if (at < 0) return 0;
    const LineRecord& r = GetBoxLines(previous)[at];
    return (r.flags & kLineHyphenA) ? r.endHyphenChange : 0;
}

bool Store(BoxRun& run, const LineRecord& record) {
    const std::int16_t error = StoreLineRecord(run.table, run.keep.next, &run.capacity, record);
    if (error != 0) {
        CompositionError = error;
        return false;
    }
    if (run.firstStored < 0) run.firstStored = run.keep.next;
    run.lastStored = run.keep.next;
    ++run.keep.next;
    return true;
}

// Automatic page insertion for a box end in the last box of a chain: the
// code stays 0x7CCCCCCC unless pages may be added after a recorded page.
std::int32_t TryPageInsertion(BoxRun& run) {
    AutoInsertPage = 0;
    AutoInsertMaster = 0;
    DocumentRecord* document = CurrentDocument;
    if (!document) return kLineOverflow;
    const std::uint8_t setting = document->settings.autoPageInsertion;
    if (setting == 0 || setting > 3) return kLineOverflow;
    if (CurrentDocumentSlot == kClipboardDocumentSlot || document->masterView) return kLineOverflow;
    if (!AutoInsertionToolAllows()) return kLineOverflow;
    if (run.offset <= run.state.boxStart) return kLineOverflow;
    if (run.box->previousBox == kNoItem && !(run.box->boxFlags & kBoxAutomatic)) return kLineOverflow;
    PageLocation location{};
    if (!LocateItemPage(&location, run.box, true)) return kLineOverflow;
    const std::int16_t page = location.pageNumber;
    if (page <= 0 || page > kLastInsertablePage) return kLineOverflow;
    SpreadRecord* spread = GetSpreadByIndex(location.spreadIndex);
    const std::int32_t pages = CountSpreadPages(spread);
    if (pages > 1 && location.pageIndex != pages - 1) return kLineOverflow;
    const std::int16_t lastPage = static_cast<std::int16_t>(GetViewLastPageNumber());
    std::int16_t after = page;
    if (setting == 2) {
        // End of Section: after the last page before the next section
        // starts; a section that runs to the end takes pages after the box's.
        for (std::int16_t p = static_cast<std::int16_t>(page + 1); p <= lastPage; ++p) {
            const PageEntry* later = FindPageEntry(p, false);
            if (later && later->numberFormat > 0) {
                after = static_cast<std::int16_t>(p - 1);
                break;
            }
        }
    } else if (setting == 3) {
        after = lastPage;
    }
    PageLocation at = location;
    if (after != page) {
        LocatePage(&at, after, false);
        if (at.pageNumber != static_cast<std::uint16_t>(after)) return kLineOverflow;
    }
    const PageEntry* entry = FindPageEntry(after, false);
    if (!entry || !MasterLinksAutomaticText(entry->master, at)) return kLineOverflow;
    // Pages go in only at a spread's end, where they do not push a facing
    // partner apart (or at the end of the document).
    if (after != page && setting != 3 && CountSpreadPages(GetSpreadByIndex(at.spreadIndex)) - 1 != at.pageIndex)
        return kLineOverflow;
    AutoInsertPage = after;
    AutoInsertMaster = static_cast<std::int16_t>(entry->master);
    return kLineBoxEnd;
}

void SaveOldLines(BoxRun& run, TextBoxRecord* redrawBox, std::int32_t redrawLine) {
    TextBoxRecord* box = run.box;
    DisposeHandleAndClear(&box->savedLines);
    box->savedLineCount = 0;
    if (!(box->compositionFlags & kLinesValid) || box->lineCount <= 0) return;
    SaveLineSummary(box);
    std::int32_t first = 0;
    if (redrawBox == box) first = std::clamp(redrawLine, 0, static_cast<std::int32_t>(box->lineCount));
    else if (redrawLine != 0) return;
    const std::int32_t count = box->lineCount - first;
    if (count <= 0) return;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(Records(box->lineTable) + first, &copy, count * static_cast<std::int32_t>(sizeof(LineRecord))) != 0)
        return;
    box->savedLines = copy;
    box->savedLineCount = static_cast<std::uint16_t>(count);
    box->savedFirstIndex = static_cast<std::uint16_t>(first);
}

void UndoAlignment(BoxRun& run) {
    TextBoxRecord* box = run.box;
    if (!(box->compositionFlags & kLinesValid) || run.lineBox || box->verticalAlignment == 0) return;
    LineRecord* lines = GetBoxLines(box);
    if (!lines) return;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        LineRecord& r = lines[i];
        if (r.kind > kLineSkip || r.alignmentShift == kAlignmentShiftNone || r.alignmentShift == 0) continue;
        r.baseline -= r.alignmentShift;
        r.top -= r.alignmentShift;
        r.bottom -= r.alignmentShift;
        if (r.kind != kLineRule && r.kind != kLineSkip) {
            const std::int32_t to = i + 1 < box->lineCount ? lines[i + 1].start : r.start;
            MoveAnchoredItemsBy(box, r.start + box->firstCharOffset, to + box->firstCharOffset, -r.alignmentShift);
        }
        r.alignmentShift = 0;
    }
}

// The overflow mark, an 8 pt square, beside the last line before the
// overflow record: after the line's text where the column (and the items in
// front) leave room, else against the free span's right end; an earlier line
// when the last one has no room beside it; 0x7FFFFFFF when none has.
void PlaceOverflowMark(BoxRun& run) {
    LineRecord* lines = Records(run.table);
    const std::int32_t at = run.keep.next - 1;
    constexpr Fixed kMark = 8 * 65536;
    const CompositionState& s = run.state;
    const bool wraps = !(s.flags & kComposeNoRunaround) && ShapeRegionKind(s.runaround) == kShapeRegionPath;
    auto place = [&](std::int32_t beside, Fixed left, Fixed top) {
        LineRecord& overflow = lines[at];
        overflow.left = left;
        overflow.baseline = top;
        overflow.indent = static_cast<std::int16_t>(beside);
        LineRecord& line = lines[beside];
        line.top = std::min(line.top, top);
        line.bottom = std::max(line.bottom, top + kMark);
    };
    bool candidate = false;
    std::int32_t candidateLine = -1;
    Fixed candidateLeft = 0, candidateTop = 0;
    std::int32_t edgeColumn = -1;
    for (std::int32_t beside = at - 1; beside >= 0; --beside) {
        const LineRecord& line = lines[beside];
        if (line.kind == kLineBoxEnd || line.kind == kLineOverflow || line.kind == kLineStoryEnd) break;
        if (IsLineSentinel(line.kind) && line.kind != kLineRule) continue;
        // The line's column: the column ends before it.
        std::int32_t column = 0;
        for (std::int32_t k = 0; k < beside; ++k)
            if (lines[k].kind == kLineColumnEnd) ++column;
        const Fixed columnLeft = column * run.columns.pitch;
        const Fixed columnRight = run.liftRight ? s.columnRight : columnLeft + run.columns.width;
        if (columnRight - columnLeft < kMark) continue;
        const Fixed end = line.right;
        // On a line's band: from its bottom; on a text path from the
        // baseline, unless the line reaches less than the mark below it.
        Fixed start = line.bottom - kMark;
        if (run.lineBox && line.bottom - line.baseline >= kMark) start = line.baseline;
        if (start < 65536) start = 0;
        if (run.lineBox) {
            place(beside, end + kMark <= columnRight ? end : columnRight - kMark, start);
            return;
        }
        if (edgeColumn != column) {
            // Without runaround the column is one free span from top to foot.
            BuildWrapEdges(wraps ? kShapeRegionPath : 0, wraps ? s.runaround.handle : kNoHandle, columnLeft, columnRight,
                           s.frameDepth, kNoHandle, 0, 0, false);
            edgeColumn = column;
        }
        bool retried = false;
        for (int tries = 0; tries < 64; ++tries) {
            Fixed top = kMark, left = kMark;
            const Fixed width = FindFreeSpan(start, &top, &left, 0, 0, false);
            // Only room within the line's own band stands beside it.
            if (width < kMark || top > line.bottom) {
                if (!retried && !candidate && line.top < start) {
                    retried = true;
                    start = std::max<Fixed>(line.top, 0);
                    continue;
                }
                break;
            }
            if (left >= end) {
                place(beside, left, top);
                return;
            }
            if (left + width >= end + kMark || candidate) {
                place(beside, std::min(end, left + width - kMark), top);
                return;
            }
            // Room that would cover text: kept in case nothing better turns up.
            candidate = true;
            candidateLine = beside;
            candidateLeft = left + width - kMark;
            candidateTop = top;
            start = top + kMark;
        }
        if (candidate) {
            place(candidateLine, candidateLeft, candidateTop);
            return;
        }
    }
    LineRecord& overflow = lines[at];
    overflow.left = kOverflowMarkNoRoom;
    overflow.baseline = s.nextReference;
    overflow.indent = 0;
}

// A drop cap or indent-here indent ends with its paragraph, and a paragraph
// of fewer lines than its drop cap pushes what follows below the drop cap.
void EndParagraphIndent(BoxRun& run, std::int32_t lineIndex) {
    CompositionState& s = run.state;
    const LineRecord* lines = Records(run.table);
    const LineRecord& line = lines[lineIndex];
    if (line.indentCountdown == 0) return;
    const std::int32_t dropLines = run.para.dropCapLines;
    std::int32_t first = std::clamp(run.keep.paragraph, 0, lineIndex);
    while (first < lineIndex && IsLineSentinel(lines[first].kind)) ++first;
    // An indent-here indent carried in from the previous box is not a drop cap.
    const bool carried = run.version >= 8 && run.box->carriedIndent != 0 && s.indentCountdown >= kIndentHereInLine &&
                         s.hangingIndent == static_cast<Fixed>(run.box->carriedIndent) * 8192;
    if (dropLines > 0 && lineIndex - first + 1 < dropLines && !carried) {
        Fixed lead = 0;
        GetLeadingAfterDropCap(run.story, s.paragraphStart, CurrentTextFormats.paragraph.attributes.dropCapChars, &lead);
        LoadParaFormatOfRun(run.story, run.paraRun);
        const LineRecord& top = lines[first];
        const Fixed pushed = top.baseline + (dropLines - 1) * lead;
        if (pushed > line.baseline) {
            s.previousBaseline = pushed;
            s.nextReference = pushed + top.advance;
            s.previousDepth = pushed + top.descent;
        }
    }
    s.hangingIndent = 0;
    s.indentCountdown = 0;
}

// --- Replaying and reusing old lines ------------------------------------------------

// Takes the old records before startLine as they are and sets the state as
// after the last text line before it; false when there is nothing to keep.
bool ResumeAt(BoxRun& run, std::int32_t startLine) {
    TextBoxRecord* box = run.box;
    LineRecord* lines = GetBoxLines(box);
    if (!lines || startLine <= 0 || !(box->compositionFlags & kLinesValid) || run.keep.pendingFromPrevious) return false;
    startLine = std::min<std::int32_t>(startLine, box->lineCount - 1);
    std::int32_t last = startLine - 1;
    while (last >= 0 && IsLineSentinel(lines[last].kind)) --last;
    // Composition resumes after a whole row: not between the pieces of a
    // line set in several spans of its band.
    while (last >= 0 && last + 1 < box->lineCount && !IsLineSentinel(lines[last + 1].kind) &&
           (lines[last + 1].flags & kLineContinuation)) {
        --last;
        while (last >= 0 && IsLineSentinel(lines[last].kind)) --last;
    }
    if (last < 0) return false;
    // The records before the last kept line, column by column, with the keep
    // state composing them left: the open keep group and what a column end
    // left pending for the next column.
    std::int32_t column = 0, columnFirst = 0, paragraphFirst = 0, group = -1, endingFirst = 0;
    bool columnPending = false;
    std::int32_t columnA = 0, columnB = 0;
    for (std::int32_t i = 0; i <= last; ++i) {
        const LineRecord& r = lines[i];
        if (r.kind == kLineColumnEnd || r.kind == kLineSkip) {
            if (r.kind == kLineColumnEnd) {
                // Lines the keep rules moved on left nothing pending.
                columnPending = false;
                if (paragraphFirst < i && group <= i) {
                    LoadParagraphAt(run, box->firstCharOffset + r.start);
                    KeepBook at{i, paragraphFirst, columnFirst, group};
                    NoteKeepAtColumnEnd(&at, run.para);
                    columnPending = at.pending;
                    columnA = at.a;
                    columnB = at.b;
                }
                ++column;
            }
            columnFirst = paragraphFirst = i + 1;
            group = -1;
        } else if (!IsLineSentinel(r.kind) && (r.flags & kLineEndsParagraph)) {
            // Where the keep group stood after this paragraph: the records
            // were not yet stored before rules that go with the line.
            LoadParagraphAt(run, box->firstCharOffset + r.start);
            const std::int32_t stored = i - CountRuleRecordsBefore(lines, i, box->lineCount);
            const std::int32_t nextStart = i + 1 < box->lineCount ? lines[i + 1].start : r.start;
            std::uint8_t ending = 0;
            if (nextStart > 0) ReadStoryText(run.story, box->firstCharOffset + nextStart - 1, 1, &ending);
            group = NextKeepGroup(KeepBook{stored, paragraphFirst, columnFirst, group}, run.para, ending == kCharNewColumn,
                                  run.version);
            columnPending = false;
            endingFirst = paragraphFirst;
            paragraphFirst = i + 1;
            while (paragraphFirst <= last && lines[paragraphFirst].kind == kLineRule && (lines[paragraphFirst].flags & kRuleBelow))
                ++paragraphFirst;
        }
    }
    const LineRecord& r = lines[last];
    CompositionState& s = run.state;
    s.columnIndex = static_cast<std::uint16_t>(column);
    run.keep.next = columnFirst;
    StartColumn(run);
    s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeFirstLineOfColumn);
    s.previousBaseline = r.baseline;
    s.nextReference = r.baseline + r.advance;
    s.previousDepth = r.baseline + r.descent;
    s.firstBaselineMinimum = 0;
    s.indentCountdown = r.indentCountdown;
    s.hangingIndent = static_cast<Fixed>(r.indent) * 8192;
    run.keep.next = last + 1;
    run.keep.column = columnFirst;
    run.keep.paragraph = (r.flags & kLineEndsParagraph) ? last + 1 : paragraphFirst;
    run.keep.group = group;
    run.columnPending = columnPending;
    run.columnA = columnA;
    run.columnB = columnB;
    // The story's last paragraph ends no paragraph for what follows it (the
    // empty line after a closing return): it adds no space after and stays
    // the current paragraph for the keep rules, as when composed in one go.
    const std::int32_t resumeAt =
        box->firstCharOffset + (last + 1 < box->lineCount ? lines[last + 1].start : r.start);
    const bool endsStory = resumeAt >= run.state.storyLength;
    if ((r.flags & kLineEndsParagraph) && endsStory) {
        LoadParagraphAt(run, box->firstCharOffset + r.start);
        run.keep.paragraph = endingFirst;
        EndParagraphIndent(run, last);
    } else if (r.flags & kLineEndsParagraph) {
        // What the paragraph's end did after its last line: its indent ends,
        // a paragraph shorter than its drop cap pushes on, its space after.
        LoadParagraphAt(run, box->firstCharOffset + r.start);
        run.keep.paragraph = endingFirst;
        EndParagraphIndent(run, last);
        run.keep.paragraph = last + 1;
        s.previousBaseline += CurrentTextFormats.paragraph.attributes.spaceAfter;
        s.nextReference += CurrentTextFormats.paragraph.attributes.spaceAfter;
    }
    // The rule below the paragraph the replay ends with stays: one at an
    // absolute offset as it stands, a relative one waits again for the next
    // line, which places it between the paragraphs.
    if ((r.flags & kLineEndsParagraph) && last + 1 < box->lineCount && lines[last + 1].kind == kLineRule &&
        (lines[last + 1].flags & kRuleBelow)) {
        if ((lines[last + 1].flags & kRuleAbsoluteOffset) || endsStory) {
            run.keep.next = last + 2;
            if (!endsStory) run.keep.paragraph = last + 2;
        } else {
            run.buffers.deferred = lines[last + 1];
            s.flags |= kComposeDeferredRule;
        }
    }
    run.offset = box->firstCharOffset + (last + 1 < box->lineCount ? lines[last + 1].start : r.start);
    if (run.offset < box->firstCharOffset || run.offset > run.state.storyLength) {
        run.offset = box->firstCharOffset;
        s.columnIndex = 0;
        run.keep = KeepBook{0, 0, 0, -1, false, 0, 0, run.keep.pendingFromPrevious, run.keep.previousA, run.keep.previousB};
        run.columnPending = false;
        StartColumn(run);
        return false;
    }
    // A new-column character ended the last kept line: the column end after
    // it is kept too, and composition goes on at the top of the next column.
    std::int32_t columnEnd = last + 1;
    while (columnEnd < startLine && lines[columnEnd].kind == kLineRule) ++columnEnd;
    if (columnEnd <= startLine && columnEnd < box->lineCount && lines[columnEnd].kind == kLineColumnEnd &&
        s.columnIndex + 1 < run.columns.count) {
        std::uint8_t before = 0;
        const std::int32_t at = box->firstCharOffset + lines[columnEnd].start;
        if (at > 0 && at <= run.state.storyLength) ReadStoryText(run.story, at - 1, 1, &before);
        if (before == kCharNewColumn) {
            s.hangingIndent = 0;
            s.indentCountdown = 0;
            run.keep.pending = false;
            run.columnPending = false;
            s.columnIndex = static_cast<std::uint16_t>(s.columnIndex + 1);
            run.keep.next = columnEnd + 1;
            StartColumn(run);
            run.offset = at;
            LoadParagraphAt(run, run.offset);
            return true;
        }
    }
    // At the story's end the last line's paragraph stays the current one (a
    // paragraph run looked up there would be the empty one after a closing
    // return), as when composed in one go.
    LoadParagraphAt(run, endsStory ? box->firstCharOffset + r.start : run.offset);
    if (!(r.flags & kLineEndsParagraph)) {
        // The hyphens in a row the kept lines leave: each hyphenated line
        // at their end, back to the paragraph's or the column's start, used
        // one of those the H&J allows.
        std::int32_t inRow = 0;
        for (std::int32_t i = last; i >= columnFirst; --i) {
            if (lines[i].kind == kLineRule || lines[i].kind == kLineSkip) continue;
            if (IsLineSentinel(lines[i].kind) || !(lines[i].flags & kLineHyphenMask)) break;
            ++inRow;
        }
        s.hyphenAllowance = static_cast<std::int16_t>(std::max<std::int32_t>(0, s.hyphenAllowance - inRow));
    }
    if ((r.flags & kLineEndsParagraph) && !endsStory) {
        s.previousBaseline += CurrentTextFormats.paragraph.attributes.spaceBefore;
        s.nextReference += CurrentTextFormats.paragraph.attributes.spaceBefore;
    }
    return true;
}

enum class Reuse { None, Done, Restart };

// After a new text line at index L: when an old record from L on is the same
// line, the old records stay (moved by the vertical difference).
// When old lines end the box, the indent its last text line leaves is the
// one the box hands on: an indent-here indent that runs on past it.
void TakeIndentOfLastLine(BoxRun& run, const LineRecord* lines, std::int32_t count) {
    if (run.version < 8) return;
    CompositionState& s = run.state;
    std::int32_t last = count - 1;
    while (last >= 0 && IsLineSentinel(lines[last].kind)) --last;
    if (last >= 0 && lines[last].indentCountdown >= kIndentHereInLine && !(lines[last].flags & kLineEndsParagraph)) {
        s.hangingIndent = static_cast<Fixed>(lines[last].indent) * 8192;
        if (s.indentCountdown == 0) s.indentCountdown = kIndentHereContinues;
    } else if (s.indentCountdown >= kIndentHereInLine) {
        s.hangingIndent = 0;
    }
}

Reuse ReuseOldLines(BoxRun& run, const LineRecord& line, std::int32_t lineEnd, std::int32_t* oldCount,
                    std::int32_t* restartLine) {
    TextBoxRecord* box = run.box;
    const std::int32_t L = run.keep.next;
    // A keep the previous column left open is still to be settled at this
    // paragraph's end, which may take lines back: no old line stands in.
    if (!run.full || run.movedBack || run.keep.pending || run.keep.pendingFromPrevious || run.columnPending ||
        run.layoutModule || *oldCount <= 0)
        return Reuse::None;
    // A line that brings rule records to go ahead of it (its rule above, the
    // previous paragraph's relative rule below) would be matched against
    // the old records those take: the line after it is matched instead.
    if (run.state.flags & (kComposeMadeRuleAbove | kComposeDeferredRule)) return Reuse::None;
    // A row of pieces across the spans of a band is matched only as a whole.
    if (L + 1 >= *oldCount || line.flags & kLineContinuation || run.state.flags & kComposeContinueSpan) return Reuse::None;
    if (lineEnd <= run.changeEnd || lineEnd - (line.start + box->firstCharOffset) < 2) return Reuse::None;
    if (DeepestAnchoredItem != 0 && line.baseline + line.advance < DeepestAnchoredItem) return Reuse::None;
    LineRecord* lines = Records(run.table);
    // The old end of this column, and whether a keep rule was open there.
    bool endKeepOpen = false;
    for (std::int32_t k = L; k < *oldCount; ++k) {
        if (lines[k].kind >= kLineColumnEnd) {
            endKeepOpen = lines[k].indentCountdown != 0 && lines[k].kind != kLineStoryEnd;
            break;
        }
    }
    // Where a keep rule of this paragraph (or one tied to it by Keep With
    // Next) was open, the keep decision there depends on where the paragraph
    // now starts: the column is composed to its end.
    const bool keepsHere = run.para.keepTogether || run.para.keepWithNext ||
                           (run.keep.group >= 0 && run.keep.group < run.keep.paragraph);
    if (endKeepOpen && keepsHere) return Reuse::None;
    // Lines that only moved stand in for new ones where nothing around them
    // depends on where they stand: no alignment, runaround or anchored
    // items, no keep open at the old column end, no drop cap still beside them.
    const bool dropCapPast = run.para.dropCapLines == 0 || L - run.keep.paragraph >= run.para.dropCapLines;
    const bool simple = (box->verticalAlignment == 0 || run.lineBox) && (run.state.flags & kComposePlainColumn) &&
                        !endKeepOpen && box->anchoredCount == 0 && dropCapPast;
    auto followsAt = [&](std::int32_t index) {
        return index < *oldCount && lines[index].start >= 0 && lines[index].start + box->firstCharOffset == lineEnd;
    };
    // The candidates: the old line overwritten at the previous index (a line
    // was inserted before), the one after the current index (a line was
    // removed), and the one at the current index.
    int matches = 0, which = 0;
    Fixed shift = 0, candidateShift = 0;
    if (simple && L > run.keep.column && run.overwrittenValid && run.overwrittenAt == L - 1 && followsAt(L) &&
        SameLineRecord(line, run.overwritten, &candidateShift) == 0) {
        ++matches;
        which = 1;
        shift = candidateShift;  // new baseline - old baseline
    }
    if (simple && L + 2 < *oldCount && followsAt(L + 2) && SameLineRecord(line, lines[L + 1], &candidateShift) == 0) {
        ++matches;
        which = 2;
        shift = candidateShift;  // new baseline - old baseline
    }
    if (followsAt(L + 1) && SameLineRecord(line, lines[L], &candidateShift) == 0 && (candidateShift == 0 || simple)) {
        ++matches;
        which = 3;
        shift = candidateShift;  // new baseline - old baseline
    }
    if (matches != 1) return Reuse::None;
    if (line.flags & kLineHyphenMask) {
        const std::int16_t limit = static_cast<std::int16_t>(CurrentTextFormats.hj[7]);
        if (limit != 0 && !OldLinesRespectHyphenLimit(box, L, run.state.hyphenAllowance)) return Reuse::None;
    }
    if (which == 1) {
        // The table grows by one: the old lines move down and the saved one goes back in place.
        if (*oldCount + 1 > run.capacity) {
            if (!ResizeHandle(run.table, (*oldCount + 1) * static_cast<std::int32_t>(sizeof(LineRecord)))) return Reuse::None;
            run.capacity = *oldCount + 1;
            lines = Records(run.table);
        }
        std::memmove(&lines[L + 1], &lines[L], static_cast<std::size_t>(*oldCount - L) * sizeof(LineRecord));
        lines[L] = run.overwritten;
        ++*oldCount;
    } else if (which == 2) {
        std::memmove(&lines[L], &lines[L + 1], static_cast<std::size_t>(*oldCount - L - 1) * sizeof(LineRecord));
        --*oldCount;
    }
    // The overflow mark keeps standing beside its line where the lines moved.
    if (which != 3) {
        LineRecord& last = lines[*oldCount - 1];
        if (last.kind == kLineOverflow && last.left != kOverflowMarkNoRoom && last.indent >= L)
            last.indent = static_cast<std::int16_t>(std::max<std::int32_t>(L, last.indent + (which == 1 ? 1 : -1)));
    }
    box->lineCount = static_cast<std::int16_t>(*oldCount);
    if (run.firstStored < 0 || run.firstStored > L) run.firstStored = L;
    if (shift == 0) {
        run.reused = true;
        run.keep.next = *oldCount;
        TakeIndentOfLastLine(run, lines, *oldCount);
        return Reuse::Done;
    }
    // Move the old records one by one while nothing stops them.
    const Fixed grid = run.state.gridIncrement;
    const bool wholeSteps = grid <= 0 || shift % grid == 0;
    std::int32_t i = L;
    for (; i < *oldCount; ++i) {
        LineRecord& r = lines[i];
        if (r.kind >= kLineSkip) break;
        if ((r.flags & kLineGridLocked) && !wholeSteps && r.kind != kLineRule) break;
        if (r.baseline + shift + r.inkDepth > run.state.columnBottom) break;
        r.baseline += shift;
        r.top += shift;
        r.bottom += shift;
    }
    const std::int32_t stop = i;
    bool relativeRuleBelow = false;
    while (i > L && lines[i - 1].kind == kLineRule) {
        --i;
        lines[i].baseline -= shift;
        lines[i].top -= shift;
        lines[i].bottom -= shift;
        if ((lines[i].flags & kRuleBelow) && !(lines[i].flags & kRuleAbsoluteOffset)) relativeRuleBelow = true;
    }
    // A relative rule below is placed from its paragraph's last line: before
    // a column, box or story end that line is composed again with it.
    if (relativeRuleBelow && stop < *oldCount && lines[stop].kind >= kLineColumnEnd && i > L &&
        !IsLineSentinel(lines[i - 1].kind) && (lines[i - 1].flags & kLineEndsParagraph)) {
        std::uint8_t before = 0;
        const std::int32_t at = box->firstCharOffset + lines[i].start;
        if (at > 0) ReadStoryText(run.story, at - 1, 1, &before);
        if (before != kCharNewColumn && before != kCharNewBox) {
            --i;
            lines[i].baseline -= shift;
            lines[i].top -= shift;
            lines[i].bottom -= shift;
        }
    }
    if (i == L) {
        for (std::int32_t k = L; k < *oldCount && lines[k].kind < kLineSkip; ++k) lines[k].start = -1;
        return Reuse::None;
    }
    // A box or column end stays where whole grid steps took the lines down;
    // lines moved up leave room for more text, which is composed.
    if (i == *oldCount - 1 && (lines[i].kind == kLineStoryEnd || (grid > 0 && wholeSteps && shift > 0))) {
        lines[i].baseline += shift;
        // The moved lines stand elsewhere now: the redraw of the changed
        // lines reaches down to the end record, which clears below them.
        run.lastStored = std::max(run.lastStored, i);
        run.reused = true;
        run.keep.next = *oldCount;
        TakeIndentOfLastLine(run, lines, *oldCount);
        return Reuse::Done;
    }
    run.lastStored = std::max(run.lastStored, i - 1);
    *restartLine = i;
    return Reuse::Restart;
}

// Widow control inside a box: the last n text lines of the previous column
// (with their rule records) move after its column end record, and the
// column starts again from the first of them. False when the previous
// column has no such lines to give.
bool TakeBackFromPreviousColumn(BoxRun& run, std::int32_t n) {
    LineRecord* lines = Records(run.table);
    const std::int32_t end = run.keep.column - 1;
    if (!lines || n <= 0 || end <= 0 || lines[end].kind != kLineColumnEnd) return false;
    std::int32_t last = end - 1;
    while (last >= 0 && lines[last].kind >= kLineSkip) --last;
    if (last < 0 || last - n + 1 <= 0) return false;
    const std::int32_t m = n + CountRuleRecordsBefore(lines, last - n + 1, end);
    const std::int32_t first = last - m + 1;
    // The previous column keeps at least one record of its own.
    if (first <= 0 || (IsLineSentinel(lines[first - 1].kind) && lines[first - 1].kind != kLineRule)) return false;
    const std::int32_t movedStart = lines[first].start;
    LineRecord columnEnd = lines[end];
    columnEnd.start = movedStart;
    columnEnd.dropCapChars = static_cast<std::uint8_t>(std::min(255, columnEnd.dropCapChars + n));
    lines[first] = columnEnd;
    CompositionState& s = run.state;
    const std::int32_t before = first - 1;
    s.indentCountdown = 0;
    s.hangingIndent = 0;
    if (!IsLineSentinel(lines[before].kind) && !(lines[before].flags & kLineEndsParagraph)) {
        s.indentCountdown = lines[before].indentCountdown;
        s.hangingIndent = static_cast<Fixed>(lines[before].indent) * 8192;
    }
    run.keep.next = first + 1;
    StartColumn(run);
    run.offset = movedStart + s.boxStart;
    s.wrapEdgeColumn = -1;
    s.nestingLevel = kNestingNotComputed;
    s.flags |= kComposeLoadParagraph;
    if (run.tracking && FirstChangedLine.box == run.box && FirstChangedLine.line > first)
        FirstChangedLine.line = static_cast<std::int16_t>(first);
    return true;
}

// The area the box's text keeps out of, in the text frame's coordinates;
// none at all marks the composition as free of runaround.
void LoadBoxRunaround(BoxRun& run) {
    CompositionState& s = run.state;
    s.runaround = GetTextBoxWrapRegion(run.box);
    if (ShapeRegionKind(s.runaround) == kShapeRegionPath && !IsShapeRegionEmpty(s.runaround)) {
        PathTranslate(s.runaround.handle, -run.columns.frame.left, -run.columns.frame.top);
        GetShapeRegionBounds(s.runaround, &s.runaroundBounds);
    } else {
        DisposeShapeRegion(&s.runaround);
        s.runaround = ShapeRegion{};
        s.flags |= kComposeNoRunaround;
    }
}

void StoreStoryEnd(BoxRun& run) {
    LineRecord end = EndRecord(run.state.storyLength - run.state.boxStart, kLineStoryEnd, run.state, false);
    if (run.lineBox) end.top = kLineShapeStoryEndTop;
    Store(run, end);
}

}  // namespace

void PlaceOverflowMarkOfBox(TextBoxRecord* box) {
    LineRecord* lines = GetBoxLines(box);
    if (!lines || lines[box->lineCount - 1].kind != kLineOverflow) return;
    BoxRun run{};
    run.box = box;
    run.story = GetBoxStory(box);
    run.table = box->lineTable;
    run.capacity = Capacity(run.table);
    run.keep.next = box->lineCount;
    run.lineBox = IsLineBox(box);
    SetupTextColumns(box, &run.columns);
    CompositionState& s = run.state;
    s.frameDepth = run.columns.frame.bottom - run.columns.frame.top;
    s.nextReference = lines[box->lineCount - 1].baseline;
    LoadBoxRunaround(run);
    PlaceOverflowMark(run);
    DisposeWrapEdges();
    DisposeWrapSpanList();
    DisposeShapeRegion(&s.runaround);
}

std::int32_t ComposeLines(TextBoxRecord* box, bool full, std::int32_t startLine, TextBoxRecord* redrawBox,
                          std::int32_t redrawLine, std::int32_t changeEnd, std::int16_t* carriedIndent) {
    CompositionError = 0;
    if (carriedIndent) *carriedIndent = 0;
    if (!box) return 0;
    BoxRun run{};
    run.box = box;
    run.story = GetBoxStory(box);
    run.full = full;
    run.lineBox = IsLineBox(box);
    run.version = FileVersion();
    run.changeEnd = changeEnd;
    run.firstStored = run.lastStored = -1;
    LocateTextLine(nullptr, 0, false, nullptr, nullptr);
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    if (!previous || previous->recomposeState == kStatePending) {
        box->pulledLineCount = 0;
        box->boxFlags |= kBoxPulledCountKnown;
    }
    if ((box->compositionFlags & (kLinesValid | kLinesStale)) == (kLinesValid | kLinesStale))
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
    if (box->lineTable == kNoHandle) box->lineTable = AllocateHandleClear(2 * static_cast<std::int32_t>(sizeof(LineRecord)));
    if (box->lineTable == kNoHandle) {
        CompositionError = kLineTableMemoryError;
        return box->firstCharOffset;
    }
    run.table = box->lineTable;
    run.capacity = Capacity(run.table);
    const std::int32_t storyLength = GetStoryLength(run.story);
    // Stored lines or a start that do not fit the story are composed anew,
    // and the user is told that the document was reflowed.
    if (box->lineCount < 0 || box->lineCount > run.capacity) {
        box->lineCount = 0;
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
    }
    if (box->firstCharOffset < 0 || box->firstCharOffset > storyLength) {
        box->firstCharOffset = std::clamp(box->firstCharOffset, 0, storyLength);
        box->lineCount = 0;
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        if (CurrentDocument) CurrentDocument->settings.layoutFlags |= kReflowNoticeBit;
    }
    SetupTextColumns(box, &run.columns);
    // A box composed on the way (an anchored one) gives the shape back after.
    const Handle outerShape = BoxShapePath;
    BoxShapePath = BuildBoxShapePath(box, run.columns.frame);
    CompositionState& s = run.state;
    s.story = run.story;
    s.storyLength = storyLength;
    s.wrapEdgeColumn = -1;
    s.nestingLevel = kNestingNotComputed;
    s.frameDepth = run.columns.frame.bottom - run.columns.frame.top;
    s.gridIncrement = CurrentDocument ? BaselineGridIncrement() : 0;
    s.flags = full ? kComposeFull : 0;
    if (!box->previousBox && !box->nextBox && storyLength > 0 && box->shape == kShapeRectangle &&
        GetSpecialGroupEnd(run.story, 0) >= storyLength)
        s.flags |= kComposeNoDepthLimit;
    std::uint8_t pendingA = 0, pendingB = 0;
    run.keep.pendingFromPrevious = GetPendingKeepCounts(box, &pendingA, &pendingB);
    run.keep.previousA = pendingA;
    run.keep.previousB = pendingB;
    run.tracking = full && run.story == EditedStory && redrawBox != nullptr;
    if (run.tracking) SaveOldLines(run, redrawBox, redrawLine);
    UndoAlignment(run);
    LoadBoxRunaround(run);
    if (box->anchoredCount > 0 && ShapeRegionKind(s.runaround) == kShapeRegionPath)
        run.wrapBase = DuplicateShapeRegion(s.runaround);
    run.anchoredThrough = box->firstCharOffset;
    EnterTextBoxContext(box);
    // A layout module may lift the column's right edge or its depth limit.
    bool liftRight = false, liftBottom = false, callAfter = false;
    if ((box->itemFlags & kItemLayoutModule) && run.columns.count == 1) {
        LayoutModuleCallbackRecord layout{{}, box, 1, 0, 0, {0, 0}, 0, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackLayoutModule, &layout);
        if (layout.answer >= 0 && layout.answer <= 3) {  // other answers mean nothing
            liftRight = (layout.answer & 1) != 0;
            liftBottom = (layout.answer & 2) != 0;
        }
        callAfter = layout.callAfter[0] == 3 || layout.callAfter[1] == 3;
    }
    run.layoutModule = liftRight || liftBottom || callAfter;
    // A module that asks for layout after layout is given a few rounds, not
    // the whole run of the program.
    constexpr int kMostRelayouts = 8;
    int relayouts = 0;

    std::int32_t oldCount = (box->compositionFlags & kLinesValid) ? box->lineCount : 0;
    std::int32_t restartLine = startLine;
    bool restart = true;
    std::int32_t code = kLineStoryEnd;
    std::int32_t guard = 0;
    while (restart && guard++ < 10000) {
        restart = false;
        run.reused = false;
        run.extraLineDone = false;
        run.columnPending = false;
        s.boxStart = box->firstCharOffset;
        s.columnIndex = 0;
        run.keep = KeepBook{0, 0, 0, -1, false, 0, 0, run.keep.pendingFromPrevious, run.keep.previousA, run.keep.previousB};
        run.offset = box->firstCharOffset;
        s.indentCountdown = 0;
        s.hangingIndent = 0;
        // A rule below left waiting by the pass before is not this pass's.
        s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeDeferredRule);
        if (box->previousBox && run.version >= 8 && box->carriedIndent != 0) {
            s.indentCountdown = kIndentHereContinues;
            s.hangingIndent = static_cast<Fixed>(box->carriedIndent) * 8192;
        }
        LoadParagraphAt(run, run.offset);
        StartColumn(run);
        run.liftRight = liftRight;
        run.liftBottom = liftBottom;
        if (liftRight) s.columnRight = kNoLimit;
        if (liftBottom) s.columnBottom = kNoLimit;
        // A story that ends with a break gets its empty last line also when
        // the replay ends with the line of that break, and in a box that
        // starts at the story's end when the break ended the previous box's
        // last line: the empty line that did not fit there is this box's.
        bool lastEndedWithBreak = false;
        const bool resumed = restartLine > 0 && ResumeAt(run, restartLine);
        if (run.offset > 0 && run.offset >= storyLength) {
            const LineRecord* kept = nullptr;
            std::int32_t at = -1;
            if (resumed) {
                kept = Records(run.table);
                at = run.keep.next - 1;
            } else if (previous && previous != box && previous->lineCount > 0) {
                // Only lines that end where this box starts are the previous box's last.
                kept = GetBoxLines(previous);
                at = kept && previous->firstCharOffset + kept[previous->lineCount - 1].start == run.offset
                         ? previous->lineCount - 1
                         : -1;
            }
            while (at >= 0 && IsLineSentinel(kept[at].kind)) --at;
            if (at >= 0 && (kept[at].flags & kLineEndsWithBreak)) {
                std::uint8_t last = 0;
                ReadStoryText(run.story, run.offset - 1, 1, &last);
                lastEndedWithBreak = last != kCharNewColumn && last != kCharNewBox;
            }
        }
        restartLine = 0;
        code = kLineStoryEnd;
        while (true) {
            const bool textLeft = run.offset < storyLength;
            const bool extraLine = !textLeft && lastEndedWithBreak && !run.extraLineDone;
            if (!textLeft && !extraLine) break;
            if (extraLine) run.extraLineDone = true;
            LineEndCode = kLineStoryEnd;
            DeepestAnchoredItem = 0;
            if (s.flags & kComposeLoadParagraph) {
                LoadParagraphAt(run, run.offset);
                s.flags = static_cast<std::uint16_t>(s.flags & ~(kComposeLoadParagraph | kComposeContinueSpan));
            }
            s.flags = static_cast<std::uint16_t>(s.flags & ~(kComposeMadeText | kComposeMadeRuleAbove | kComposeMadeRuleBelow |
                                                             kComposeEndsColumn));
            std::int32_t after = run.offset;
            if (run.lineBox && run.keep.next > 0) {
                s.flags |= kComposeEndsColumn;
                LineEndCode = kLineBoxEnd;
            } else {
                run.buffers.text = LineRecord{};
                s.carriedLetterChange = CarriedLetterChange(run);
                SyncAnchoredRunaround(run, run.columns.frame);
                UpdateNestingLevel(run);
                // A justified paragraph of a document with trial justification
                // is set once on trial; the trial stands when the composer says
                // it kept within the limit, else the line is set again plainly.
                if (TrialJustification() && ParagraphAlignmentAt(run) == kAlignJustified)
                    s.flags |= kComposeTrialJustify;
                else
                    s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeTrialJustify);
                const CompositionState trialBefore = s;
                const LineBuffers trialBuffers = run.buffers;
                after = ComposeOneLine(run);
                if (after >= 0 && (trialBefore.flags & kComposeTrialJustify) && !(s.flags & kComposeTrialKept)) {
                    s = trialBefore;
                    run.buffers = trialBuffers;
                    s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeTrialJustify);
                    after = ComposeOneLine(run);
                }
                if (after < 0) {
                    CompositionError = static_cast<std::int16_t>(after);
                    after = run.offset;
                    break;
                }
                run.nestingAt = after;
                // A line continues in a further span of its band only in boxes
                // whose text runs through every span, and not past a column end.
                const bool spans = (box->boxFlags & kBoxTextInEverySpan) != 0 && !(s.flags & kComposeEndsColumn) &&
                                   (LineEndCode == kLineStoryEnd || LineEndCode == kLineSkip);
                if (!spans) s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeContinueSpan);
            }
            code = LineEndCode;
            if (s.flags & kComposeEndsColumn) {
                // Keep rules first: they may send lines on to the next column or box.
                if (run.keep.paragraph == run.keep.column && run.keep.next > run.keep.paragraph &&
                    run.keep.pendingFromPrevious && s.columnIndex == 0) {
                    FinishComposedBoxes(previous);
                    run.keep.pendingFromPrevious = false;
                }
                const LineRecord* table = Records(run.table);
                const std::int32_t rules = run.keep.group > 0 ? CountRuleRecordsBefore(table, run.keep.group, run.keep.next) : 0;
                const std::int32_t from =
                    RestartIndexAtColumnEnd(run.keep, run.para, rules, s.indentCountdown != 0, run.lineBox, run.version);
                if (from >= 0) {
                    run.offset = table[from].start + box->firstCharOffset;
                    if (run.version >= 5) {
                        // The lines set again start from the indent the line
                        // before them left; a new paragraph from none.
                        std::int32_t before = from - 1;
                        while (before >= 0 && IsLineSentinel(table[before].kind)) --before;
                        if (before >= 0 && !(table[before].flags & kLineEndsParagraph)) {
                            s.indentCountdown = table[before].indentCountdown;
                            s.hangingIndent = static_cast<Fixed>(table[before].indent) * 8192;
                        } else if (before < 0 && box->previousBox && run.version >= 8 && box->carriedIndent != 0) {
                            // From the box's start: the indent carried into it.
                            s.indentCountdown = kIndentHereContinues;
                            s.hangingIndent = static_cast<Fixed>(box->carriedIndent) * 8192;
                        } else {
                            s.hangingIndent = 0;
                            s.hyphenAllowance = static_cast<std::int16_t>(CurrentTextFormats.hj[7]);
                        }
                    }
                    run.keep.next = from;
                    run.keep.pending = false;
                    run.keep.a = run.keep.b = 0;
                    s.flags |= kComposeLoadParagraph;
                    if (run.tracking && FirstChangedLine.box == box && FirstChangedLine.line > from)
                        FirstChangedLine.line = static_cast<std::int16_t>(from);
                } else {
                    NoteKeepAtColumnEnd(&run.keep, run.para);
                }
                if (code == kLineSkip) {
                    if (run.keep.next != run.keep.column && !Store(run, run.buffers.end)) break;
                    code = kLineStoryEnd;
                    run.keep.group = -1;
                    run.keep.column = run.keep.paragraph = run.keep.next;
                    continue;
                }
            }
            if (s.flags & kComposeMadeText) {
                const LineRecord line = run.buffers.text;
                const bool hyphen = (line.flags & kLineHyphenMask) != 0;
                AdvanceLineState(&s, hyphen);
                lastEndedWithBreak = (line.flags & kLineEndsWithBreak) != 0;
                // A line that matches an old one ends the work on this box.
                std::int32_t reuseFrom = 0;
                const Reuse reuse = ReuseOldLines(run, line, after, &oldCount, &reuseFrom);
                if (reuse == Reuse::Done) {
                    const LineRecord* table = Records(run.table);
                    code = table[oldCount - 1].kind;
                    run.offset = table[oldCount - 1].start + box->firstCharOffset;
                    break;
                }
                if (reuse == Reuse::Restart) {
                    restart = true;
                    restartLine = reuseFrom;
                    break;
                }
                const bool endsParagraph = (line.flags & kLineEndsParagraph) || after >= storyLength;
                bool pulled = false;
                if (endsParagraph) {
                    const std::int32_t rules = CountRuleRecordsBefore(Records(run.table), run.keep.paragraph, run.keep.next);
                    if (run.keep.paragraph - rules == run.keep.column) {
                        std::int32_t a = run.keep.previousA, b = run.keep.previousB;
                        const std::int32_t n = LinesToTakeBack(run.keep, run.para, &a, &b);
                        if (s.columnIndex > 0) {
                            // Continued from the previous column of this box.
                            KeepBook column = run.keep;
                            column.pendingFromPrevious = run.columnPending;
                            std::int32_t ca = run.columnA, cb = run.columnB;
                            const std::int32_t taken = LinesToTakeBack(column, run.para, &ca, &cb);
                            run.columnPending = false;
                            run.keep.pendingFromPrevious = false;
                            if (taken > 0 && TakeBackFromPreviousColumn(run, taken)) {
                                run.movedBack = true;
                                run.columnPending = ca != 0 || cb != 0;
                                run.columnA = ca;
                                run.columnB = cb;
                                continue;
                            }
                        } else if (n > 0 && previous && PreviousBoxKeepsALine(box, n)) {
                            std::int16_t carried = 0;
                            PullLinesFromPreviousBox(box, n, &carried);
                            run.movedBack = true;
                            box->pulledLineCount = static_cast<std::uint8_t>(box->pulledLineCount + n);
                            box->carriedIndent = carried;
                            run.keep.pendingFromPrevious = GetPendingKeepCounts(box, &run.keep.previousA, &run.keep.previousB);
                            pulled = true;
                        } else if (run.keep.pendingFromPrevious) {
                            // A paragraph that asks for lines back when none
                            // are left to take leaves the pulled count unknown.
                            const bool wanted = run.para.keepTogether && !run.para.allLines &&
                                                run.keep.next - run.keep.paragraph + 1 < run.para.endLines;
                            if (wanted && n == 0 && s.columnIndex == 0)
                                box->boxFlags &= static_cast<std::uint16_t>(~kBoxPulledCountKnown);
                            if (s.columnIndex == 0) FinishComposedBoxes(previous);
                            run.keep.pendingFromPrevious = false;
                        }
                    }
                    if (pulled) {
                        // Composition starts again from the box's new first line.
                        code = kLineRestart;
                        restart = true;
                        break;
                    }
                    run.columnPending = false;
                    run.keep.group = NextKeepGroup(run.keep, run.para, s.lastCharCode == kLastCharNewColumn, run.version);
                }
                // A relative rule below the previous paragraph, placed while this
                // line was set, goes ahead of this line's records.
                if (s.flags & kComposeDeferredRule) {
                    s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeDeferredRule);
                    if (!Store(run, run.buffers.deferred)) break;
                    if (run.keep.paragraph == run.keep.next - 1) run.keep.paragraph = run.keep.next;
                }
                if (s.flags & kComposeMadeRuleAbove) {
                    if (!Store(run, run.buffers.ruleAbove)) break;
                }
                run.overwrittenValid = run.keep.next < oldCount;
                if (run.overwrittenValid) run.overwritten = Records(run.table)[run.keep.next];
                run.overwrittenAt = run.keep.next;
                const std::int32_t lineIndex = run.keep.next;
                if (!Store(run, line)) break;
                if (s.flags & kComposeMadeRuleBelow) {
                    const bool newBreak = s.lastCharCode == kLastCharNewBox || s.lastCharCode == kLastCharNewColumn;
                    const bool absolute = (run.buffers.ruleBelow.flags & kRuleAbsoluteOffset) != 0;
                    if (absolute || after >= storyLength) {
                        if (!Store(run, run.buffers.ruleBelow)) break;
                    } else if (!newBreak) {
                        run.buffers.deferred = run.buffers.ruleBelow;
                        s.flags |= kComposeDeferredRule;
                    }
                }
                if (run.tracking && LastChangedLine.offset < 0) LastChangedLine = {box, static_cast<std::int16_t>(run.lastStored), after};
                run.offset = after;
                if (endsParagraph) EndParagraphIndent(run, lineIndex);
                if (endsParagraph && after < storyLength) {
                    // Space after this paragraph, space before the next.
                    s.nextReference += CurrentTextFormats.paragraph.attributes.spaceAfter;
                    s.previousBaseline += CurrentTextFormats.paragraph.attributes.spaceAfter;
                    LoadParagraphAt(run, after);
                    s.nextReference += CurrentTextFormats.paragraph.attributes.spaceBefore;
                    s.previousBaseline += CurrentTextFormats.paragraph.attributes.spaceBefore;
                    run.keep.paragraph = run.keep.next;
                }
                if (s.lastCharCode == kLastCharNewBox || s.lastCharCode == kLastCharNewColumn) {
                    s.hangingIndent = 0;
                    s.indentCountdown = 0;
                    s.flags |= kComposeEndsColumn;
                    code = s.lastCharCode == kLastCharNewBox ? kLineBoxEnd : kLineColumnEnd;
                    if (after >= storyLength) break;
                }
            }
            if (code == kLineColumnEnd || code == kLineBoxEnd) {
                const bool furtherColumn = code == kLineColumnEnd && s.columnIndex + 1 < run.columns.count;
                if (!furtherColumn) {
                    code = kLineBoxEnd;
                    if (!box->nextBox) code = TryPageInsertion(run);
                }
                if (s.flags & kComposeDeferredRule) {
                    s.flags = static_cast<std::uint16_t>(s.flags & ~kComposeDeferredRule);
                    if (!Store(run, run.buffers.deferred)) break;
                }
                const bool keepOpen = run.para.keepTogether || run.para.keepWithNext || run.keep.group != -1;
                const LineRecord end = EndRecord(run.offset - s.boxStart, code, s, keepOpen);
                if (!Store(run, end)) break;
                if (furtherColumn) {
                    run.columnPending = run.keep.pending;
                    run.columnA = run.keep.a;
                    run.columnB = run.keep.b;
                    run.keep.pending = false;
                    s.columnIndex = static_cast<std::uint16_t>(s.columnIndex + 1);
                    StartColumn(run);
                    code = kLineStoryEnd;
                    if (run.offset >= storyLength) s.lastCharCode = -1;
                    // An empty last line that did not fit the column heads the next.
                    if (run.offset >= storyLength && lastEndedWithBreak) run.extraLineDone = false;
                    continue;
                }
                if (code == kLineOverflow) PlaceOverflowMark(run);
                break;
            }
        }
        if (!restart && callAfter && CompositionError == 0) {
            // The layout module hears how deep and wide the lines came out.
            LayoutModuleCallbackRecord layout{{}, box, 2, 0, 0, {0, 0}, 0, 0};
            const LineRecord* lines = Records(run.table);
            for (std::int32_t i = 0; i < run.keep.next; ++i) {
                if (IsLineSentinel(lines[i].kind)) continue;
                layout.usedDepth = lines[i].baseline + lines[i].descent;
                if (liftRight) layout.widestLine = std::max(layout.widestLine, lines[i].right - s.columnLeft);
            }
            DispatchModuleCallback(kTargetEveryone, kCallbackLayoutModule, &layout);
            if (layout.relayout != 0 && relayouts++ < kMostRelayouts) {
                SetupTextColumns(box, &run.columns);
                s.frameDepth = run.columns.frame.bottom - run.columns.frame.top;
                oldCount = 0;
                restartLine = 0;
                restart = true;
                code = kLineStoryEnd;
            }
        }
    }
    if (CompositionError == 0 && !run.reused && code == kLineStoryEnd && run.offset >= storyLength) StoreStoryEnd(run);
    LeaveTextBoxContext();
    DisposeWrapEdges();
    DisposeWrapSpanList();
    DisposeShapeRegion(&s.runaround);
    DisposeShapeRegion(&run.wrapBase);
    // The table keeps the records used.
    const std::int32_t used = run.keep.next;
    box->lineCount = static_cast<std::int16_t>(used);
    if (!run.reused && used > 0) {
        ResizeHandle(run.table, used * static_cast<std::int32_t>(sizeof(LineRecord)));
    }
    if (CompositionError != 0) {
        // Out of memory part way: the lines stored end nowhere, so the box
        // shows none and waits to be composed again.
        box->lineCount = 0;
        box->compositionFlags &= static_cast<std::uint16_t>(~(kLinesValid | kLinesStale));
        box->recomposeState = previous ? kStateCompose : kStateChainStart;
        DisposeHandleAndClear(&BoxShapePath);
        BoxShapePath = outerShape;
        LineEndCode = code;
        return run.offset;
    }
    if (run.tracking && run.firstStored >= 0) {
        if (FirstChangedLine.offset < 0 || FirstChangedLine.offset > s.boxStart)
            FirstChangedLine = {box, static_cast<std::int16_t>(run.firstStored), s.boxStart};
        if (LastChangedLine.offset <= run.offset) LastChangedLine = {box, static_cast<std::int16_t>(run.lastStored), run.offset};
    }
    if (!run.keep.pending) {
        box->recomposeState = kStateComposed;
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesStale);
        if (full) box->compositionFlags |= kLinesValid;
        else box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        if (box->compositionFlags & kLinesValid) {
            AlignBoxVertically(box);
            if (box->savedLines != kNoHandle) MarkFirstChangedLine(box);
        } else {
            box->lineCount = 0;
        }
        // This box settled what a pending box before it left open.
        if (previous && previous->recomposeState == kStatePending) FinishComposedBoxes(previous);
    } else {
        box->recomposeState = kStatePending;
        box->pendingKeep[0] = static_cast<std::uint8_t>(std::clamp(run.keep.a, 0, 255));
        box->pendingKeep[1] = static_cast<std::uint8_t>(std::clamp(run.keep.b, 0, 255));
        if (full) box->compositionFlags |= kLinesValid;
        else box->compositionFlags |= kLinesStale;
    }
    if (carriedIndent) *carriedIndent = s.indentCountdown >= kIndentHereInLine ? static_cast<std::int16_t>(s.hangingIndent / 8192) : 0;
    DisposeHandleAndClear(&BoxShapePath);
    BoxShapePath = outerShape;
    LineEndCode = code;
    return run.offset;
}

namespace {
// Item geometry measures text paths by their first lines from the first
// item made: its first-line entries are filled as the program loads.
[[maybe_unused]] const bool FirstLineHooksInstalled = (InstallFirstLineHooks(), true);
}  // namespace
