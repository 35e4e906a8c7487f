#include "text/text_chain.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/page_operations.h"
#include "model/page_refresh.h"
#include "model/spread.h"
#include "model/text_reflow_hooks.h"
#include "model/tool_display.h"
#include "model/view_state.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/line_composer.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "ui/event_polling.h"

namespace {

constexpr std::uint32_t kEscapeKey = 27;
constexpr std::uint32_t kInterruptInterval = 60;  // ticks: once a second

bool gComposing = false;
// Pages added at the chain's end during this pass: the view is refreshed
// once the pass is done.
bool gPagesAdded = false;
TextBoxRecord* gContextBox = nullptr;
std::int32_t gContextDepth = 0;
std::vector<TextBoxRecord*> gContextStack;

std::uint32_t ProgramTicks() { return TicksNow(); }
bool ProgramEscapePending() {
    QueueEventRecord event{};
    if (!PollEventQueue(kMaskKeyDown, &event) || event.wParam != kEscapeKey) return false;
    TakeQueuedEvent(kMaskKeyDown, &event);
    return true;
}
ChainDriverHooks gHooks{ProgramTicks, ProgramEscapePending};

struct LocatedLine {
    TextBoxRecord* box;
    std::int32_t offset;
    bool atLineEnd;
    std::int32_t line;
    Fixed position;
};
LocatedLine gLocated{nullptr, -1, false, -1, 0};

// The lines each box held before the chain driver touched it, and the
// boxes whose lines came out different, for the screen to show them again.
struct HeldLines {
    TextBoxRecord* box;
    bool valid;
    std::vector<LineRecord> lines;
};
std::vector<HeldLines> gHeld;
std::unordered_set<TextBoxRecord*> gHeldBoxes;  // those of gHeld: a long flow holds thousands
std::vector<TextBoxRecord*> gRecomposed;

void ForgetHeldLines() {
    gHeld.clear();
    gHeldBoxes.clear();
}

void HoldLinesOf(TextBoxRecord* box) {
    if (!box || !gHeldBoxes.insert(box).second) return;
    HeldLines held{box, (box->compositionFlags & kLinesValid) != 0 && box->lineCount > 0, {}};
    if (const LineRecord* lines = held.valid ? GetBoxLines(box) : nullptr) held.lines.assign(lines, lines + box->lineCount);
    else held.valid = false;
    gHeld.push_back(std::move(held));
}

void NoteRecomposedBoxes() {
    for (const HeldLines& held : gHeld) {
        TextBoxRecord* box = held.box;
        const bool valid = (box->compositionFlags & kLinesValid) != 0 && box->lineCount > 0;
        const LineRecord* lines = valid ? GetBoxLines(box) : nullptr;
        const bool same = valid == held.valid &&
                          (!valid || (lines && held.lines.size() == static_cast<std::size_t>(box->lineCount) &&
                                      std::memcmp(lines, held.lines.data(), held.lines.size() * sizeof(LineRecord)) == 0));
        if (!same) gRecomposed.push_back(box);
    }
    ForgetHeldLines();
}

bool IsEmptyBoxRecord(const LineRecord& r) {
    LineRecord empty{};
    empty.kind = empty.descent = empty.advance = kLineStoryEnd;
    return std::memcmp(&r, &empty, sizeof r) == 0;
}

// A box after the end of its story holds the empty-box record alone: it was
// never composed at its start, so nothing of it stands once text reaches it.
bool HoldsOnlyEmptyBoxRecord(TextBoxRecord* box) {
    const LineRecord* lines = GetBoxLines(box);
    return lines && box->lineCount == 1 && IsEmptyBoxRecord(lines[0]);
}

// Whether the lines of a box whose start did not move stand as they are:
// it holds text lines composed at that start, and the nesting level of
// bracketed special runs there (which its lines carry) is what it was. The
// level is checked for the first such box after a composed one only: the
// boxes after it begin where unchanged text ends.
bool LinesStandAt(TextBoxRecord* box, std::int32_t start, bool checkNesting) {
    const LineRecord* lines = (box->compositionFlags & kLinesValid) ? GetBoxLines(box) : nullptr;
    if (!lines || (box->lineCount == 1 && IsEmptyBoxRecord(lines[0]))) return false;
    if (!checkNesting) return true;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        if (IsLineSentinel(lines[i].kind)) continue;
        if (lines[i].start < 0) return false;
        const std::int32_t depth = std::clamp<std::int32_t>(GetMarkerNestingDepth(GetBoxStory(box), start + lines[i].start), 0,
                                                            kLine2NestingMask >> kLine2NestingShift);
        return ((lines[i].flags2 & kLine2NestingMask) >> kLine2NestingShift) == depth;
    }
    return true;
}

// A later box of a chain whose story ended before it: one empty-box record.
// False when it already held exactly that (the walk stops there).
bool EmptyBox(TextBoxRecord* box, std::int32_t end) {
    box->recomposeState = kStateComposed;
    box->pulledLineCount = 0;
    box->boxFlags |= kBoxPulledCountKnown;
    box->firstCharOffset = end;
    const LineRecord* lines = GetBoxLines(box);
    if (lines && box->lineCount == 1 && IsEmptyBoxRecord(lines[0])) return false;
    LineRecord empty{};
    empty.kind = empty.descent = empty.advance = kLineStoryEnd;
    if (box->lineTable == kNoHandle) box->lineTable = AllocateHandleClear(static_cast<std::int32_t>(sizeof(LineRecord)));
    else ResizeHandle(box->lineTable, static_cast<std::int32_t>(sizeof(LineRecord)));
    if (box->lineTable == kNoHandle || GetHandleSize(box->lineTable) < static_cast<std::int32_t>(sizeof(LineRecord))) {
        box->lineCount = 0;
        box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        return true;
    }
    DerefHandleAs<LineRecord>(box->lineTable)[0] = empty;
    box->lineCount = 1;
    box->compositionFlags = static_cast<std::uint16_t>((box->compositionFlags | kLinesValid) & ~kLinesStale);
    DisposeHandleAndClear(&box->savedLines);
    return true;
}

constexpr std::uint16_t kParaKeepWithNext = 0x0001;
constexpr std::uint16_t kParaKeepTogether = 0x0008;

// Whether a keep rule open where a column or box ended may have sent on the
// paragraphs that begin at `first`, so that a change at changeStart may let
// them go back: the change lies in a paragraph reached from `first` through
// Keep With Next, and one of those keeps its lines together or is tied to
// the paragraph before `first`.
bool ChangeInKeptParagraphs(Handle story, std::int32_t first, std::int32_t changeStart) {
    std::int32_t run = 0, start = 0;
    if (!GetParaRuns(story) || FindParaRunAt(story, first, &run, &start) < 0) return false;
    bool tied = false;
    if (run > 0) {
        LoadParaFormatOfRun(story, run - 1);
        tied = (CurrentTextFormats.paragraph.attributes.flags & kParaKeepWithNext) != 0;
    }
    const std::int32_t length = GetStoryLength(story);
    for (std::int32_t guard = 0; guard < 100000; ++guard) {
        LoadParaFormatOfRun(story, run);
        const std::uint16_t flags = CurrentTextFormats.paragraph.attributes.flags;
        if (flags & kParaKeepTogether) tied = true;
        const std::int32_t end = start + GetParaRuns(story)[run].length;
        if (changeStart <= end) return tied;
        if (!(flags & kParaKeepWithNext) || end >= length) return false;
        tied = true;
        if (FindParaRunAt(story, end, &run, &start) < 0 || start < end) return false;
    }
    return false;
}

// The line of box that was composed before the one holding offset (where
// recomposition may start), 0 when the box has no valid lines.
std::int32_t StartLineFor(TextBoxRecord* box, std::int32_t offset) {
    if (!(box->compositionFlags & kLinesValid) || box->lineCount <= 0 || offset < box->firstCharOffset) return 0;
    std::int32_t at = GetBoxLinesAt(box, offset);
    if (at <= 0) return 0;
    // Records a removal emptied at the change (a whole last line removed,
    // the story end) hold none of it: the line before them does. A removal
    // of several lines leaves as many records naming the change's offset;
    // the search may have found any of them, and composing from a later one
    // would leave the lines above it standing empty.
    const LineRecord* lines = GetBoxLines(box);
    while (at > 0 && lines[at - 1].start >= 0 && lines[at - 1].start + box->firstCharOffset >= offset) --at;
    while (at > 0 && lines[at].start >= 0 && lines[at].start + box->firstCharOffset >= offset) {
        const std::int32_t next = at + 1 < box->lineCount ? lines[at + 1].start : lines[at].start;
        if (!IsLineSentinel(lines[at].kind) && next != lines[at].start) break;
        --at;
    }
    // A keep rule open at the end of the column before may have sent the
    // paragraphs the column begins with on: the change may let them go
    // back, so that column's last line is composed again.
    std::int32_t columnEnd = at - 1;
    while (columnEnd >= 0 && lines[columnEnd].kind != kLineColumnEnd) --columnEnd;
    if (columnEnd > 0 && lines[columnEnd].indentCountdown != 0 && lines[columnEnd].start >= 0 &&
        ChangeInKeptParagraphs(GetBoxStory(box), box->firstCharOffset + lines[columnEnd].start, offset))
        at = columnEnd;
    const std::int32_t before = GetLastTextLineBefore(box, at);
    return before > 0 ? before : 0;
}

// A box whose text now starts elsewhere keeps its old records naming the
// text they were composed for (relative to its new first offset), so that
// recomposition matches a new line only with an old one of the same text;
// records of text before the new start are invalidated.
void RebaseLineStarts(TextBoxRecord* box, std::int32_t first) {
    const std::int32_t delta = box->firstCharOffset - first;
    LineRecord* lines = delta != 0 ? GetBoxLines(box) : nullptr;
    if (!lines) return;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        if (lines[i].start < 0) continue;
        lines[i].start += delta;
        if (lines[i].start < 0) lines[i].start = -1;
    }
}

// The composed box that shows text before box when changeStart lies in
// box's first line (or box holds no lines to tell), else null.
TextBoxRecord* PreviousBoxForFirstLineChange(TextBoxRecord* box, std::int32_t changeStart) {
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    std::int32_t guard = 0;
    while (previous && previous->firstCharOffset == box->firstCharOffset && guard++ < 100000)
        previous = TextBoxAt(previous->previousBox);
    if (!previous || previous->firstCharOffset >= box->firstCharOffset || previous->recomposeState != kStateComposed ||
        !(previous->compositionFlags & kLinesValid) || previous->nextBox == kNoItem)
        return nullptr;
    // A keep rule that was open at the previous box's end may have sent the
    // paragraphs this box begins with on: a change in them may let them go
    // back.
    const LineRecord* previousLines = GetBoxLines(previous);
    if (previousLines && previousLines[previous->lineCount - 1].kind == kLineBoxEnd &&
        previousLines[previous->lineCount - 1].indentCountdown != 0 &&
        ChangeInKeptParagraphs(GetBoxStory(box), box->firstCharOffset, changeStart))
        return previous;
    if (const LineRecord* lines = (box->compositionFlags & kLinesValid) ? GetBoxLines(box) : nullptr) {
        std::int32_t line = 0;
        while (line < box->lineCount && (IsLineSentinel(lines[line].kind) || lines[line].start < 0)) ++line;
        if (line < box->lineCount) {
            const std::int32_t end = line + 1 < box->lineCount ? lines[line + 1].start : lines[line].start;
            if (end >= 0 && changeStart > box->firstCharOffset + end) return nullptr;
        }
    }
    return previous;
}

// The box before `box` that shows text of its own (boxes that start where
// it starts hold none), when its lines are composed and valid; else null.
TextBoxRecord* ComposedBoxBefore(TextBoxRecord* box) {
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    std::int32_t guard = 0;
    while (previous && previous->firstCharOffset == box->firstCharOffset && guard++ < 100000)
        previous = TextBoxAt(previous->previousBox);
    if (!previous || previous->firstCharOffset >= box->firstCharOffset || previous->recomposeState != kStateComposed ||
        !(previous->compositionFlags & kLinesValid) || !GetBoxLines(previous))
        return nullptr;
    return previous;
}

// Keep rules decide where kept paragraphs break between boxes, and widow
// control takes lines back only from a box that is still pending. When a
// keep rule was open at the end of the box before `box`, the change lies in
// the kept paragraphs `box` begins with (continued or sent on from there, or
// tied to them by Keep With Next) and their end may now fall in `box` or the
// box after it, the box before is composed again as well: it is pending
// again when that end is reached, as in a composition from the top. Null
// when nothing needs it.
TextBoxRecord* PendingBoxForWidowControl(TextBoxRecord* box, std::int32_t changeStart) {
    TextBoxRecord* previous = ComposedBoxBefore(box);
    if (!previous) return nullptr;
    const LineRecord& last = GetBoxLines(previous)[previous->lineCount - 1];
    if (last.kind != kLineBoxEnd || last.indentCountdown == 0) return nullptr;
    const Handle story = GetBoxStory(box);
    std::int32_t run = 0, start = 0;
    if (!GetParaRuns(story) || FindParaRunAt(story, box->firstCharOffset, &run, &start) < 0) return nullptr;
    if (!ChangeInKeptParagraphs(story, box->firstCharOffset, changeStart)) return nullptr;
    // The end of the kept paragraphs the change lies in, as the story is now.
    const std::int32_t length = GetStoryLength(story);
    std::int32_t end = start + GetParaRuns(story)[run].length;
    for (std::int32_t guard = 0; end < changeStart && end < length && guard < 100000; ++guard) {
        if (FindParaRunAt(story, end, &run, &start) < 0 || start < end) break;
        end = start + GetParaRuns(story)[run].length;
    }
    // Composing box again can take the words of the next box's first line
    // back, no more: an end beyond the box after it does not fall in box.
    const TextBoxRecord* next = TextBoxAt(box->nextBox);
    const TextBoxRecord* after = next ? TextBoxAt(next->nextBox) : nullptr;
    if (after && after->firstCharOffset > next->firstCharOffset && end > after->firstCharOffset) return nullptr;
    return previous;
}

// Adds a page after the recorded page for a box whose text goes on; true
// when its chain has a next box now. The page goes in quietly: reflowing the
// document now would drop the lines this pass has composed, and the view is
// refreshed once the pass ends.
bool InsertPageForOverflow(TextBoxRecord* box) {
    if (AutoInsertPage <= 0 || !CurrentDocument) return false;
    const std::uint16_t savedMaster = CurrentDocument->settings.newPageMaster;
    if (AutoInsertMaster > 0) CurrentDocument->settings.newPageMaster = static_cast<std::uint16_t>(AutoInsertMaster);
    const bool ok = InsertPages(AutoInsertPage, -1, kInsertApplyMaster, box);
    CurrentDocument->settings.newPageMaster = savedMaster;
    AutoInsertPage = 0;
    if (ok) gPagesAdded = true;
    return ok && box->nextBox != kNoItem;
}

// The text of every document spread but the boxes of `story`, whose lines
// were just composed: as reflowing all spreads, from the view's origin.
void ReflowAllSpreadsBut(Handle story) {
    ResetViewOrigin();
    for (std::int16_t i = CountViewSpreads(); i >= 1; --i) {
        SpreadRecord* spread = GetSpreadByIndex(i);
        for (ItemRecord* cursor = spread ? GetNextItem(spread, false) : nullptr; cursor && cursor->kind != kItemSpread;
             cursor = GetNextItem(cursor, false))
            if (TextBoxRecord* box = AsTextBox(cursor); box && box->content != story) MarkTextForRecompose(box, 2);
    }
    ReflowChangedText(0);
}

void MarkOverflow(TextBoxRecord* box) {
    LineRecord* lines = GetBoxLines(box);
    if (!lines) return;
    LineRecord& last = lines[box->lineCount - 1];
    if (last.kind != kLineBoxEnd) return;
    last.kind = last.descent = last.advance = kLineOverflow;
    // The mark goes where the composer puts it, beside the last line and
    // clear of the items in front of the box.
    PlaceOverflowMarkOfBox(box);
}

// The tools ask for the box that shows a story offset through their display services.
ItemRecord* ChainBoxForTools(ItemRecord* box, std::int32_t offset) {
    TextBoxRecord* text = AsTextBox(box);
    if (!text) return box;
    TextBoxRecord* found = FindChainBoxAtOffset(text, offset, false);
    return found ? found : box;
}
const bool gToolsServed = [] {
    GetToolDisplayServices().findChainBoxAtOffset = ChainBoxForTools;
    return true;
}();

// Whether the box that ends a chain and the box that starts one are in the
// same chain (linking them would close a loop). The chain is walked back
// from its end and on from its start together, so that a flow adding one
// box at a time to a long chain stops at once at the end of the new box's.
bool OneChain(TextBoxRecord* last, TextBoxRecord* head) {
    TextBoxRecord* back = last;
    TextBoxRecord* on = head;
    for (std::int32_t guard = 0; back && on && guard < 100000; guard++) {
        if (back == head || on == last) return true;
        back = TextBoxAt(back->previousBox);
        on = TextBoxAt(on->nextBox);
    }
    return false;
}

}  // namespace

void SetupTextColumns(TextBoxRecord* box, TextColumns* out) {
    *out = TextColumns{};
    if (!box) return;
    FixedRect frame{};
    if (ShapeInMask(box->shape, kLineShapeMask)) GetTextPathContentRect(box, &frame);
    else GetBoxContentRect(box, &frame, true);
    // A damaged file can give a frame turned inside out or wider than the
    // coordinates reach: its text then has no room, and the differences the
    // composition takes of its sides stay within range.
    auto span = [](Fixed from, Fixed to) {
        const std::int64_t d = std::int64_t{to} - from;
        return d >= 0 && d <= std::numeric_limits<Fixed>::max();
    };
    if (!span(frame.left, frame.right)) frame.right = frame.left;
    if (!span(frame.top, frame.bottom)) frame.bottom = frame.top;
    out->frame = frame;
    out->count = static_cast<std::int16_t>(std::max<int>(1, box->columnCount));
    out->gutter = out->count > 1 ? box->gutter : 0;
    // In 64 bits: a damaged file can give a frame or gutter whose differences
    // and products pass 32 bits.
    const std::int64_t width = std::int64_t{frame.right} - frame.left;
    const std::int64_t column = (width - std::int64_t{out->count - 1} * out->gutter) / out->count;
    out->width = static_cast<Fixed>(std::clamp<std::int64_t>(column, 0, std::numeric_limits<Fixed>::max()));
    out->pitch = static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{out->width} + out->gutter,
                                                             std::numeric_limits<Fixed>::min(),
                                                             std::numeric_limits<Fixed>::max()));
}

bool AllowsRulerOverBox(const TextBoxRecord* box) {
    if (!box || box->shape < kShapeRectangle || box->shape > kShapeBevelledRect) return false;
    if (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) return false;
    const Fixed angle = box->angle, skew = box->skew;
    return angle == 0 && skew == 0;
}

void EnterTextBoxContext(TextBoxRecord* box, std::uint16_t drawing) {
    gContextStack.push_back(gContextBox);
    gContextBox = box;
    if (++gContextDepth == 1) {
        TextBoxWorkCallbackRecord record{{}, box, drawing, 1};
        DispatchModuleCallback(kTargetEveryone, kCallbackTextBoxWork, &record);
    }
}

void LeaveTextBoxContext() {
    if (gContextDepth <= 0) return;
    --gContextDepth;
    gContextBox = gContextStack.back();
    gContextStack.pop_back();
    if (gContextDepth == 0) {
        TextBoxWorkCallbackRecord record{{}, nullptr, 0, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackTextBoxWork, &record);
    }
}

TextBoxRecord* GetTextContextBox() { return gContextBox; }
void ClearTextContextBox() { gContextBox = nullptr; }
std::int32_t GetTextContextDepth() { return gContextDepth; }

void SetChainDriverHooks(const ChainDriverHooks* hooks) {
    gHooks = hooks ? *hooks : ChainDriverHooks{ProgramTicks, ProgramEscapePending};
}

bool IsComposingText() { return gComposing; }

TextBoxRecord* GetChainHead(TextBoxRecord* box) {
    int guard = 0;
    while (box && box->previousBox != kNoItem && guard++ < 100000) {
        TextBoxRecord* previous = TextBoxAt(box->previousBox);
        if (!previous) break;
        box = previous;
    }
    return box;
}

std::int32_t ComposeTextChain(TextBoxRecord* box, std::int32_t changeStart, std::int32_t changeEnd, bool,
                              bool interruptible) {
    if (gComposing) return 0;
    gRecomposed.clear();
    if (!box) return 0;
    // The earliest box of the chain that waits for composition.
    TextBoxRecord* start = nullptr;
    for (TextBoxRecord* cursor = GetChainHead(box); cursor; cursor = TextBoxAt(cursor->nextBox)) {
        // A box without lines waits as well, whatever its state says (a
        // box read from a file keeps the state it was written with, but
        // never its lines).
        const bool linesMissing = !(cursor->compositionFlags & kLinesValid);
        if (cursor->recomposeState == kStateChainStart || cursor->recomposeState == kStateCompose ||
            cursor->recomposeState == kStatePending || linesMissing) {
            start = cursor;
            break;
        }
        if (cursor->nextBox == kNoItem) break;
    }
    if (!start) return 0;
    // A change in a box's first line may let the word it touches go back to
    // the last line of the box before it (as the line before a change within
    // a box is composed again): that line is composed first.
    if (start->recomposeState == kStateChainStart && changeStart >= start->firstCharOffset)
        if (TextBoxRecord* previous = PreviousBoxForFirstLineChange(start, changeStart)) start = previous;
    if (changeStart >= start->firstCharOffset) {
        std::int32_t steps = 0;
        while (steps++ < 100000) {
            TextBoxRecord* previous = PendingBoxForWidowControl(start, changeStart);
            if (!previous) break;
            // The box stepped over is composed after the one before it.
            if (start->recomposeState == kStateComposed || start->recomposeState == kStateMayShift)
                start->recomposeState = kStateCompose;
            start = previous;
        }
    }
    gComposing = true;
    // The pages this pass adds are laid out together when it ends.
    BeginPageInsertionRun();
    ResetRedrawMarks();
    ForgetHeldLines();
    // Keep rules may take lines back from the box before the first one composed.
    HoldLinesOf(TextBoxAt(start->previousBox));
    std::uint32_t lastCheck = interruptible ? gHooks.ticks() : 0;
    std::int32_t result = 0;
    TextBoxRecord* current = start;
    std::int32_t guard = 0;
    while (current && guard++ < 100000) {
        NoteCompositionInProgress({current, {start, TextBoxAt(start->previousBox)}});
        const std::int32_t startLine = current == start ? StartLineFor(current, changeStart) : 0;
        std::int16_t carried = 0;
        HoldLinesOf(current);
        std::int32_t end = ComposeLines(current, true, startLine, current == start ? current : nullptr, startLine, changeEnd,
                                        &carried);
        if (CompositionError != 0) break;
        std::int32_t code = LineEndCode;
        if (const LineRecord* lines = GetBoxLines(current)) code = lines[current->lineCount - 1].kind;
        if (code == kLineBoxEnd && current->nextBox == kNoItem && !InsertPageForOverflow(current)) {
            MarkOverflow(current);
            code = kLineOverflow;
        }
        ReconcileNextBox(current, &end, &carried);
        TextBoxRecord* next = TextBoxAt(current->nextBox);
        if (!next || code == kLineOverflow) break;
        if (code == kLineStoryEnd) {
            for (TextBoxRecord* later = next; later; later = TextBoxAt(later->nextBox)) {
                HoldLinesOf(later);
                if (!EmptyBox(later, end)) break;
                if (later->nextBox == kNoItem) break;
            }
            break;
        }
        if (CurrentDocument && CurrentDocument->settings.documentVersion >= 8) next->carriedIndent = carried;
        // Boxes whose lines stand and whose start did not move need nothing;
        // but a box left pending waits for the next one to settle its keep
        // rule (which may take lines back), so that one is composed.
        bool first = true;
        while (next && next->recomposeState == kStateMayShift && next->firstCharOffset == end &&
               current->recomposeState != kStatePending && LinesStandAt(next, end, first)) {
            first = false;
            next->recomposeState = kStateComposed;
            const LineRecord* lines = GetBoxLines(next);
            if (!lines) break;
            const LineRecord& last = lines[next->lineCount - 1];
            end = last.start + next->firstCharOffset;
            if (last.kind == kLineStoryEnd || last.kind == kLineOverflow) {
                next = nullptr;
                break;
            }
            next = TextBoxAt(next->nextBox);
        }
        if (!next) break;
        // A box whose lines were dropped (a zoom drops every box's lines)
        // is composed however settled its state says it is.
        if (next->recomposeState == kStateComposed && next->firstCharOffset == end && !HoldsOnlyEmptyBoxRecord(next) &&
            (next->compositionFlags & kLinesValid))
            break;
        RebaseLineStarts(next, end);
        next->firstCharOffset = end;
        if (next->recomposeState == kStateComposed || next->recomposeState == kStateMayShift)
            next->recomposeState = kStateCompose;
        current = next;
        if (interruptible) {
            const std::uint32_t now = gHooks.ticks();
            if (now - lastCheck >= kInterruptInterval) {
                lastCheck = now;
                if (gHooks.escapePending()) {
                    result = 1;
                    break;
                }
            }
        }
    }
    NoteRecomposedBoxes();
    NoteCompositionInProgress({});
    gComposing = false;
    EndPageInsertionRun();
    if (gPagesAdded) {
        // What the insertions left to their caller, once: the rest of the
        // document's text (page numbers moved, the new pages' own boxes),
        // the anchored selection, the scroll bars and the page field. The
        // lines this pass composed stand.
        gPagesAdded = false;
        RefreshViewAfterPageChange(false);
        ReflowAllSpreadsBut(start->content);
    }
    return result;
}

const std::vector<TextBoxRecord*>& GetRecomposedBoxes() { return gRecomposed; }

bool LinkTextBoxes(TextBoxRecord* first, TextBoxRecord* second, bool) {
    if (!first || !second || first == second) return false;
    if (first->nextBox != kNoItem || second->previousBox != kNoItem) return false;
    if (OneChain(first, second)) return false;
    Handle target = first->content;
    if (target == kNoHandle) {
        if (CreateBoxStory(GetChainHead(first), 0) != 0) return false;
        target = GetChainHead(first)->content;
        for (TextBoxRecord* b = GetChainHead(first); b; b = TextBoxAt(b->nextBox)) b->content = target;
    }
    const Handle source = second->content;
    const std::int32_t joinAt = GetStoryLength(target);
    if (source != kNoHandle && source != target && DerefStory(source)) {
        const std::int32_t length = GetStoryLength(source);
        // The anchored items of the second chain, by the offsets of their anchors.
        struct Anchor {
            std::int32_t offset;
            ItemRecord* item;
        };
        std::vector<Anchor> anchors;
        for (std::int32_t at = 0; length > 0;) {
            std::int32_t found = at;
            if (!FindSpecialRun(source, &found, 1, 1, nullptr, length) || found < 0) break;
            anchors.push_back({found, FindAnchoredItemAt(source, found, second)});
            at = found + 3;
        }
        if (length > 0 && InsertStoryRange(target, joinAt, source, 0, length, true) != 0) return false;
        // Anchor ids are unique within a story: the joined ones take new ids.
        StoryRecord* story = DerefStory(target);
        for (const Anchor& anchor : anchors) {
            const std::uint16_t id = ++story->anchorCounter;
            SetAnchorIdAt(target, joinAt + anchor.offset, id);
            if (anchor.item) anchor.item->anchorId = id;
        }
        DisposeStory(source);
    }
    first->nextBox = RefOf(second);
    second->previousBox = RefOf(first);
    std::int32_t guard = 0;
    for (TextBoxRecord* b = second; b && guard++ < 100000; b = TextBoxAt(b->nextBox)) {
        b->content = target;
        b->firstCharOffset = source == target ? joinAt : joinAt + b->firstCharOffset;
        if (b != second) b->firstCharOffset = std::max(b->firstCharOffset, second->firstCharOffset);
        MarkTextForRecompose(b, 0);
    }
    second->firstCharOffset = joinAt;
    // A chain being composed goes on into the linked boxes in the same pass
    // (pages added at its end): the boxes before them keep what it composed.
    if (IsComposingText()) return true;
    MarkTextForRecompose(first, 0);
    NoteTextChange(first, first->firstCharOffset, GetStoryLength(target) - first->firstCharOffset, 0, kChangeRestyle);
    return true;
}

void UnlinkTextBox(TextBoxRecord* box, std::int16_t mode, bool newStory) {
    if (!box) return;
    auto split = [newStory](TextBoxRecord* from) {
        // The boxes from `from` on form a chain of their own; the text stays
        // with the part before them.
        Handle story = newStory ? NewStoryForBox(-1) : kNoHandle;
        std::int32_t guard = 0;
        for (TextBoxRecord* b = from; b && guard++ < 100000; b = TextBoxAt(b->nextBox)) {
            b->content = story;
            b->firstCharOffset = 0;
            DisposeHandleAndClear(&b->lineTable);
            DisposeHandleAndClear(&b->savedLines);
            b->lineCount = 0;
            b->compositionFlags = 0;
            b->recomposeState = b == from ? kStateChainStart : kStateCompose;
        }
        if (story != kNoHandle) NoteTextChange(from, 0, 0, 0, kChangeRestyle);
    };
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    if ((mode == 1 || mode == 0) && previous) {
        previous->nextBox = kNoItem;
        box->previousBox = kNoItem;
        if (mode == 0 && next) {
            box->nextBox = kNoItem;
            next->previousBox = kNoItem;
            split(next);
        }
        split(box);
        MarkTextForRecompose(previous, 0);
        NoteTextChange(previous, previous->firstCharOffset, 0, 0, kChangeRestyle);
        return;
    }
    if ((mode == 2 || mode == 0) && next) {
        box->nextBox = kNoItem;
        next->previousBox = kNoItem;
        split(next);
        MarkTextForRecompose(box, 0);
        NoteTextChange(box, box->firstCharOffset, 0, 0, kChangeRestyle);
    }
}

TextBoxRecord* FindChainBoxAtOffset(TextBoxRecord* box, std::int32_t offset, bool compose) {
    TextBoxRecord* head = GetChainHead(box);
    if (!head) return nullptr;
    if (compose) ComposeTextChain(head, 0, kNoChangeEnd, false, false);
    const std::int32_t length = GetStoryLength(head->content);
    TextBoxRecord* found = head;
    std::int32_t guard = 0;
    for (TextBoxRecord* b = TextBoxAt(head->nextBox); b && guard++ < 100000; b = TextBoxAt(b->nextBox)) {
        const bool holds = offset < length ? b->firstCharOffset <= offset : b->firstCharOffset < offset;
        if (holds && b->firstCharOffset > found->firstCharOffset) found = b;
    }
    return found;
}

std::int32_t GetBoxLinesAt(TextBoxRecord* box, std::int32_t offset) {
    const LineRecord* lines = GetBoxLines(box);
    if (!lines) return -1;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        if (lines[i].start < 0) continue;
        const std::int32_t end = i + 1 < box->lineCount ? lines[i + 1].start : lines[i].start;
        if (end + box->firstCharOffset > offset || i + 1 == box->lineCount) return i;
    }
    return -1;
}

std::int32_t GetBoxTextLength(TextBoxRecord* box) {
    if (!box) return 0;
    const TextBoxRecord* next = TextBoxAt(box->nextBox);
    const std::int32_t end = next ? next->firstCharOffset : GetStoryLength(box->content);
    return std::max(0, end - box->firstCharOffset);
}

TextBoxRecord* LocateTextLine(TextBoxRecord* box, std::int32_t offset, bool atLineEnd, std::int32_t* outLine,
                              Fixed* outPosition) {
    if (!box) {
        gLocated = {nullptr, -1, false, -1, 0};
        return nullptr;
    }
    if (gLocated.box && gLocated.offset == offset && gLocated.atLineEnd == atLineEnd &&
        (gLocated.box == box || GetChainHead(gLocated.box) == GetChainHead(box))) {
        if (outLine) *outLine = gLocated.line;
        if (outPosition) *outPosition = gLocated.position;
        return gLocated.box;
    }
    // A box whose composed successor starts before the offset cannot hold
    // it: its lines are not searched.
    auto passedOver = [offset](const TextBoxRecord* b, const TextBoxRecord* next) {
        return next && (next->compositionFlags & kLinesValid) && next->lineCount > 0 &&
               next->firstCharOffset >= b->firstCharOffset && offset > next->firstCharOffset;
    };
    // The boxes before this one are walked back to the chain's head once;
    // only those not passed over are searched, in chain order, before the
    // search goes on from this box (the head of a long chain is far away).
    std::vector<TextBoxRecord*> earlier;
    bool linked = true;
    std::int32_t walkedBack = 0;
    TextBoxRecord* head = WalkBackToChainHead(box, &linked, [&](TextBoxRecord* previous, TextBoxRecord* after) {
        walkedBack++;
        if (!passedOver(previous, after)) earlier.push_back(previous);
    });
    const std::int32_t length = GetStoryLength(head->content);
    // Whether the box's lines hold the offset: then it is located there.
    auto search = [&](TextBoxRecord* b) {
        const LineRecord* lines = GetBoxLines(b);
        if (!lines) return false;
        for (std::int32_t i = 0; i < b->lineCount; ++i) {
            const LineRecord& r = lines[i];
            if (IsLineSentinel(r.kind) || r.start < 0) continue;
            const std::int32_t start = r.start + b->firstCharOffset;
            const std::int32_t end = (i + 1 < b->lineCount ? lines[i + 1].start : r.start) + b->firstCharOffset;
            // The offset after a break belongs to the line after it, even
            // the empty last line of a story that ends with a break.
            const bool endsWithBreak = (r.flags & kLineEndsWithBreak) != 0;
            const bool inside = offset >= start &&
                                (offset < end || (offset == end && !endsWithBreak && (atLineEnd || end >= length)));
            if (!inside) continue;
            // Where the character walk puts the offset, as drawing does.
            const Fixed position = LocateTextRunPosition(b, i, offset);
            gLocated = {b, offset, atLineEnd, i, position};
            if (outLine) *outLine = i;
            if (outPosition) *outPosition = position;
            return true;
        }
        return false;
    };
    TextBoxRecord* from = box;
    std::int32_t walked = walkedBack;
    if (linked) {
        for (auto it = earlier.rbegin(); it != earlier.rend(); ++it)
            if (search(*it)) return *it;
    } else {
        from = head;
        walked = 0;
    }
    for (TextBoxRecord* b = from; b && walked++ < 100000; b = TextBoxAt(b->nextBox)) {
        if (!GetBoxLines(b)) continue;
        if (!passedOver(b, TextBoxAt(b->nextBox)) && search(b)) return b;
        if (b->nextBox == kNoItem) break;
    }
    return nullptr;
}

Handle NewStoryForBox(std::int16_t documentSlot) {
    // The record is adopted here so that run tables made before a failure
    // can be freed with it.
    Handle story = AllocateHandleClear(static_cast<std::int32_t>(sizeof(StoryRecord)));
    if (story == kNoHandle) return kNoHandle;
    if (AdoptStory(story, documentSlot) != 0) {
        if (StoryRecord* record = DerefStory(story)) {
            DisposeHandleAndClear(&record->charRuns);
            DisposeHandleAndClear(&record->paraRuns);
        }
        FreeHandle(story);
        return kNoHandle;
    }
    return story;
}

std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t) {
    if (!box) return kNilHandle;
    Handle story = NewStoryForBox(-1);
    if (story == kNoHandle) return kMemoryFull;
    box->content = story;
    return 0;
}

void ReleaseBoxStory(TextBoxRecord* box) {
    if (!box) return;
    // A box of a chain gives up only its place: its neighbours close the
    // gap, and a following box takes the story when the head goes.
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    if (previous || next) {
        if (previous) previous->nextBox = box->nextBox;
        if (next) next->previousBox = box->previousBox;
        box->previousBox = box->nextBox = kNoItem;
        box->content = kNoHandle;
        return;
    }
    if (box->previousBox != kNoItem) {
        // A continuing box whose links are held as numbers shares the story.
        box->previousBox = kNoItem;
        box->content = kNoHandle;
        return;
    }
    if (DerefStory(box->content)) DisposeStory(box->content);
    else DisposeHandleAndClear(&box->content);
    box->content = kNoHandle;
}
