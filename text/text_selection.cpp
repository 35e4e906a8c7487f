// Mouse text selection.

#include "text/text_selection.h"
#include "text/text_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "callbacks/callback_registry.h"
#include "geometry/tool_state.h"
#include "model/document_view_hooks.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "model/mouse_drag.h"
#include "model/mouse_hits.h"
#include "model/preference_records.h"
#include "model/table_grid.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/character_classes.h"
#include "text/character_walk.h"
#include "text/composed_lines.h"
#include "text/font_measure.h"
#include "text/reflow.h"
#include "text/special_kind_modules.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/apply_style_sheet.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"

QueueEventRecord CurrentTextMouseEvent{};
std::uint16_t WordDragDirection = 0;

namespace {

constexpr std::uint16_t kMessageLeftUp = 514;
constexpr std::int16_t kClipboardSlot = 2;

TextSelectionDisplay gDisplay{};
TextPathPointHooks gPathPoints;
TextTrackingInput gInput{};

// The tracking state kept between presses.
struct PressSeries {
    std::uint64_t lastTime = 0;  // ticks on the clock that does not wrap
    std::int16_t clicks = 0;
    std::int32_t line = -1;
    Fixed h = 0;
    std::int32_t breakOffset = -1;
    std::int32_t anchorStart = 0;
    std::int32_t anchorEnd = 0;
    TextBoxRecord* lastBox = nullptr;
};
PressSeries gSeries;
// The table cell a drag began in, watched until the pointer leaves it, and
// the procedure a module installed for the rest of the drag.
struct CellTracking {
    TextBoxRecord* cell = nullptr;
    std::int16_t pressH = 0, pressV = 0;
    TableCellTrackProcedure procedure = nullptr;
    std::uint8_t flag = 0;
};
CellTracking gCell;
// The line and position of the last hit.
std::int32_t gHitLine = 0;
Fixed gHitH = 0;

bool IsBreak(std::uint8_t c) { return c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox || c == kCharReturn; }

std::uint8_t RawChar(Handle story, std::int32_t offset) {
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

StoryRecord* Story(Handle story) { return DerefStory(story); }

void SetFlag(Handle story, std::uint16_t flag, bool on) {
    if (StoryRecord* s = Story(story)) {
        if (on) s->flagsWord |= flag;
        else s->flagsWord &= static_cast<std::uint16_t>(~flag);
    }
}
bool Flag(Handle story, std::uint16_t flag) {
    const StoryRecord* s = Story(story);
    return s && (s->flagsWord & flag);
}

Handle CurrentStory() { return CurrentTextBox ? GetBoxStory(CurrentTextBox) : kNoHandle; }

FixedPoint DefaultPagePoint(const QueueEventRecord& e) { return ScreenPointToPage(ShortPoint{e.h, e.v}); }
bool DefaultNextStep(QueueEventRecord* e) {
    if (TakeQueuedEvent(kMaskLeftUp, e)) return false;
    PollEventQueue(kMaskLeftUp, e);
    return true;
}
ShortPoint DefaultPortPoint(const QueueEventRecord& e) {
    ShortPoint p{e.h, e.v};
    if (CurrentPort()) ScreenPointToPort(&p);
    return p;
}
FixedPoint PagePoint(const QueueEventRecord& e) { return (gInput.pagePoint ? gInput.pagePoint : DefaultPagePoint)(e); }
bool NextStep(QueueEventRecord* e) { return (gInput.nextStep ? gInput.nextStep : DefaultNextStep)(e); }
ShortPoint PortPoint(const QueueEventRecord& e) { return (gInput.portPoint ? gInput.portPoint : DefaultPortPoint)(e); }

// One auto-scroll step of a drag when the pointer lies beyond the view's
// edge. The scroll gives the port back its origin from before the scroll;
// the origin of the box's spread, which the hit test reads, is set again
// for the moved view, so that the pointer finds the text now under it.
bool AutoScrollTextDrag(const QueueEventRecord& e, TextBoxRecord* box) {
    if (!CurrentDocument || !CurrentPort()) return false;
    if (!ViewAutoScroll(6, PortPoint(e), 0, 0, 0)) return false;
    if (box) SetSpreadOrigin(GetItemSpreadIndex(box));
    return true;
}

// Word classes of the story's character set.
enum class WordClass { Word, Space, Joiner, Other };
WordClass ClassAt(Handle story, std::int32_t at) {
    if (GetSpecialKindAt(story, at) != 0) return WordClass::Other;
    const std::uint8_t c = RawChar(story, at);
    if (GetCharacterClassTable()[c] & kClassWordChar) return WordClass::Word;
    if (c == 0x20 || IsWordSpaceChar(c)) return WordClass::Space;
    if (c == 0x27 || c == 0x92 || c == 0x1F) return WordClass::Joiner;
    return WordClass::Other;
}

}  // namespace

TextSelectionDisplay& GetTextSelectionDisplay() { return gDisplay; }
void SetTextPathPointHooks(const TextPathPointHooks& hooks) { gPathPoints = hooks; }
TextTrackingInput& GetTextTrackingInput() { return gInput; }

void InvertTextRange(Handle story, std::int32_t start, std::int32_t end) {
    if (start == end) return;
    if (gDisplay.invertRange) {
        gDisplay.invertRange(story, std::min(start, end), std::max(start, end));
        return;
    }
    // Only a shown selection has a highlight to change.
    const StoryRecord* s = Story(story);
    if (s && s->selectionDisplayCount > 0) InvertStoryRange(story, std::min(start, end), std::max(start, end));
}

void ToggleTextCaret(Handle story) {
    if (gDisplay.toggleCaret) {
        gDisplay.toggleCaret(story);
        return;
    }
    const StoryRecord* s = Story(story);
    if (s && s->selectionDisplayCount > 0 && CurrentTextBox && GetBoxStory(CurrentTextBox) == story)
        SetTextCaretShown(!TextCaretVisible);
    else
        TextCaretShown = !TextCaretShown;
}

void ScrollStoryRangeIntoView(Handle story, std::int32_t start, std::int32_t end) {
    if (gDisplay.scrollIntoView) {
        gDisplay.scrollIntoView(story, start, end);
        return;
    }
    if (CurrentTextBox && GetBoxStory(CurrentTextBox) == story) ScrollTextRangeIntoView(CurrentTextBox, start, end);
}

void FindWordBounds(Handle story, std::int32_t offset, std::uint16_t flags, std::int32_t* outStart,
                    std::int32_t* outEnd) {
    const std::int32_t length = GetStoryLength(story);
    offset = std::clamp(offset, 0, length);
    *outStart = *outEnd = offset;
    if (offset >= length) return;
    const bool inner = flags & kWordInnerPunctuation;
    const bool takeSpaces = flags & kWordTakeSpaces;
    const WordClass kind = ClassAt(story, offset);
    auto spacesFrom = [&](std::int32_t at) {
        while (at < length && ClassAt(story, at) == WordClass::Space) at++;
        return at;
    };
    if (kind == WordClass::Space && takeSpaces) {
        // Spaces go with the word (or mark) before them, which takes the
        // spaces after it: a space run is never a unit of its own then.
        std::int32_t first = offset;
        while (first > 0 && ClassAt(story, first - 1) == WordClass::Space) first--;
        std::int32_t start = first;
        if (first > 0) {
            std::int32_t before = first - 1, ignored = 0;
            FindWordBounds(story, first - 1, static_cast<std::uint16_t>((flags & ~kWordTakeSpaces) | kWordWhole),
                           &before, &ignored);
            start = before;
        }
        *outStart = (flags & (kWordWhole | kWordBackward)) ? start : offset;
        *outEnd = (flags & kWordBackward) ? offset + 1 : spacesFrom(offset);
        return;
    }
    if (kind == WordClass::Other || kind == WordClass::Joiner) {
        // A character that is not part of a word is a unit of its own.
        *outStart = GetSpecialGroupStart(story, offset + 1) <= offset ? GetSpecialGroupStart(story, offset + 1) : offset;
        *outEnd = std::max(offset + 1, GetSpecialGroupEnd(story, offset));
        if (flags & kWordBackward) *outEnd = std::max(offset + 1, *outEnd);
        else if (takeSpaces) *outEnd = spacesFrom(*outEnd);
        return;
    }
    auto belongs = [&](std::int32_t at, std::int32_t towards) {
        const WordClass c = ClassAt(story, at);
        if (c == kind) return true;
        // An apostrophe between two word characters is part of the word.
        if (kind == WordClass::Word && inner && c == WordClass::Joiner) {
            const std::int32_t beyond = at + towards;
            return beyond >= 0 && beyond < length && ClassAt(story, beyond) == WordClass::Word;
        }
        return false;
    };
    std::int32_t start = offset, end = offset + 1;
    while (start > 0 && belongs(start - 1, -1)) start--;
    while (end < length && belongs(end, 1)) end++;
    if (takeSpaces) end = spacesFrom(end);
    if (flags & kWordBackward) {
        *outStart = start;
        *outEnd = offset + 1;
    } else if (flags & kWordWhole) {
        *outStart = start;
        *outEnd = end;
    } else {
        *outStart = offset;
        *outEnd = end;
    }
}

std::int32_t GetTextUnitAt(std::int16_t unit, std::int32_t offset, std::int32_t* outStart) {
    const Handle story = CurrentStory();
    const std::int32_t length = GetStoryLength(story);
    std::int32_t start = 0, end = length;
    switch (unit) {
        case 1:
            start = end = offset;
            SetFlag(story, kStoryWordSelection, false);
            break;
        case 2: {
            // The keyboard's word is the word with the spaces after it, so
            // that Ctrl+Right lands on the next word's start and Ctrl+Left,
            // from there, on this word's start.
            const std::uint16_t spaces = WordDragDirection == 0xFFFF ? kWordTakeSpaces : 0;
            FindWordBounds(story, offset, kWordWhole | kWordInnerPunctuation | spaces, &start, &end);
            if (WordDragDirection != 0xFFFF) SetFlag(story, kStoryWordSelection, true);
            break;
        }
        case 3: {
            std::int32_t line = -1;
            TextBoxRecord* box = LocateTextLine(CurrentTextBox, offset, Flag(story, kStoryCaretAtLineEnd), &line, nullptr);
            start = end = offset;
            if (box) {
                const LineRecord* lines = GetBoxLines(box);
                start = box->firstCharOffset + lines[line].start;
                end = start;
                for (std::int32_t k = line + 1; k < box->lineCount; k++) {
                    if (lines[k].start < 0 || box->firstCharOffset + lines[k].start < start) continue;
                    if (lines[k].kind == kLineRule && box->firstCharOffset + lines[k].start == start) continue;
                    end = std::min(length, box->firstCharOffset + lines[k].start);
                    break;
                }
                if (end == start) end = length;
            }
            SetFlag(story, kStoryWordSelection, false);
            break;
        }
        case 4: {
            std::int32_t at = offset;
            if (Flag(story, kStoryCaretAtLineEnd) && at > 0) at--;
            std::int32_t index = 0, runStart = 0;
            FindParaRunAt(story, at, &index, &runStart);
            start = runStart;
            const TextRunEntry* runs = GetParaRuns(story);
            end = runs ? std::min(length, runStart + runs[index].length) : length;
            SetFlag(story, kStoryWordSelection, false);
            break;
        }
        default:
            SetFlag(story, kStoryWordSelection, false);
            break;
    }
    // A unit never ends inside closing markers or data.
    if (end < length) end = std::max(end, FindSpecialRunBoundary(story, end, 1, kGroupClosing));
    if (outStart) *outStart = start;
    return end;
}

std::int32_t HitTestBoxPoint(TextBoxRecord* box, FixedPoint point, std::int32_t* outLine) {
    if (outLine) *outLine = 0;
    const Handle story = GetBoxStory(box);
    ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    const LineRecord* lines = GetBoxLines(box);
    bool anyText = false;
    for (std::int32_t i = 0; lines && i < box->lineCount; i++) anyText = anyText || !IsLineSentinel(lines[i].kind);
    const std::int32_t length = GetStoryLength(story);
    if (!anyText || box->firstCharOffset >= length) return box->firstCharOffset;
    // The box's last offset: where its end marker stands.
    std::int32_t last = box->firstCharOffset;
    for (std::int32_t i = 0; i < box->lineCount; i++)
        if (lines[i].start >= 0) last = std::max(last, box->firstCharOffset + lines[i].start);
    last = std::min(last, length);
    SetFlag(story, kStoryCaretAtLineEnd, false);
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    // The text of a turned, skewed or flipped box is drawn through its
    // content transform: the point goes back through it to the lines.
    if (ShapeInMask(box->shape, kLineShapeMask)) {
        point = ProjectPointOntoTextPath(box, point);
    } else {
        if (const TransformRecord* drawn = GetTextContentTransform(box)) {
            const std::int16_t kind = ClassifyTransform(*drawn);
            if (kind != kTransformIdentity && kind != kTransformTranslate)
                point = TransformPoint(point.v, point.h, GetTextContentInverseTransform(box));
        }
    }
    Fixed h = point.h - columns.frame.left;
    const Fixed v = point.v - columns.frame.top;
    Fixed limit = columns.pitch - columns.gutter / 2, columnOffset = 0;
    for (std::int32_t c = 1; h >= limit && c < columns.count; c++) {
        limit += columns.pitch;
        columnOffset += columns.pitch;
    }
    // The line: the last whose top (or the baseline above it) lies at or above the point.
    std::int32_t found = -1;
    for (std::int32_t i = box->lineCount - 1; i >= 0 && found < 0; i--) {
        const LineRecord& r = lines[i];
        if (IsLineSentinel(r.kind) || r.left > limit) continue;
        if ((r.flags & kLineContinuation) && r.left > h) continue;
        std::int32_t previous = -1;
        for (std::int32_t k = i - 1; k >= 0; k--) {
            if (lines[k].kind == kLineColumnEnd || lines[k].kind == kLineBoxEnd) break;
            // A segment followed by another of its row is no line above.
            if (k + 1 < box->lineCount && (lines[k + 1].flags & kLineContinuation)) continue;
            if (!IsLineSentinel(lines[k].kind)) {
                previous = k;
                break;
            }
        }
        Fixed top = r.top;
        if (previous >= 0 && lines[previous].baseline > top) top = lines[previous].baseline;
        if (top <= v) {
            found = i;
        } else if (previous < 0 && r.left >= columnOffset) {
            // Above the column's first line: its start.
            found = i;
            h = columnOffset;
        }
    }
    if (found < 0) return box->firstCharOffset;
    const LineRecord& r = lines[found];
    if (r.right < columnOffset) {
        // Beyond the text of an earlier column: the box's last offset at the end of its last line.
        SetFlag(story, kStoryCaretAtLineEnd, true);
        if (outLine) *outLine = found;
        return last;
    }
    if (v > r.bottom) h = r.right;
    std::int32_t line = found;
    // Only a line set beside a drop cap (indented for it, holding none of
    // its characters) gives a press left of it to the drop cap's line; a
    // press in the left indent of any other line stays on that line.
    const bool besideDropCap = r.indent != 0 && r.dropCapChars == 0 && r.indentCountdown < kIndentHereInLine;
    if (h < r.left && besideDropCap) {
        // Beside a drop cap: the drop cap's own line.
        for (std::int32_t k = found; k >= 0; k--) {
            if (IsLineSentinel(lines[k].kind)) continue;
            if (lines[k].dropCapChars) {
                line = k;
                break;
            }
            if (lines[k].flags2 & kLine2ParagraphStart) break;
        }
    }
    gHitLine = line;
    gHitH = h;
    if (outLine) *outLine = line;
    const std::int32_t offset = LocateTextRunOffset(box, line, h);
    // At the end of a line that breaks softly the caret stands at that line's end.
    std::int32_t lineEnd = length;
    for (std::int32_t k = line + 1; k < box->lineCount; k++)
        if (lines[k].start >= 0 && box->firstCharOffset + lines[k].start > box->firstCharOffset + lines[line].start) {
            lineEnd = box->firstCharOffset + lines[k].start;
            break;
        }
    if (offset == lineEnd && offset < length) SetFlag(story, kStoryCaretAtLineEnd, true);
    return offset;
}

FixedPoint ProjectPointOntoTextPath(TextBoxRecord* box, FixedPoint point) {
    const LineRecord* lines = GetBoxLines(box);
    std::int32_t first = -1;
    for (std::int32_t i = 0; lines && i < box->lineCount && first < 0; i++)
        if (!IsLineSentinel(lines[i].kind)) first = i;
    auto place = GetItemGeometryHooks().textPathTransform;
    if (first < 0 || !place) return point;
    TextColumns columns{};
    SetupTextColumns(box, &columns);
    const LineRecord& line = lines[first];
    // The glyphs stand on the path at their distance along it (the line's
    // horizontal positions): the distance whose point on the path lies
    // nearest the press, found coarsely and then to a sixteenth of a point.
    // On the path's baseline, where the line is drawn.
    const Fixed baseline = columns.frame.top + line.baseline - TextPathBaselineDepth(box);
    auto distanceTo = [&](Fixed d) {
        TransformRecord t{};
        place(box, d, &t);
        const FixedPoint p = TransformPoint(baseline, d, &t);
        const double dh = FixedToDouble(p.h - point.h), dv = FixedToDouble(p.v - point.v);
        return dh * dh + dv * dv;
    };
    const Fixed from = columns.frame.left + std::min(line.left, line.right);
    const Fixed to = columns.frame.left + std::max(line.left, line.right) + kFixedOne;
    Fixed best = from;
    double nearest = distanceTo(from);
    auto search = [&](Fixed a, Fixed b, Fixed step) {
        for (Fixed d = a; d <= b; d += step) {
            const double e = distanceTo(d);
            if (e < nearest) {
                nearest = e;
                best = d;
            }
        }
    };
    search(from, to, kFixedOne);
    search(std::max(from, best - kFixedOne), std::min(to, best + kFixedOne), kFixedOne / 16);
    return FixedPoint{columns.frame.top + line.top, best};
}

namespace {

// The box of the current chain under the pointer, on the spread under it
// (whose origin the port then has), or null. The spread and the item search
// read the program's current event: for the search it carries the point of
// the selection's event, the step's and not the press's.
TextBoxRecord* ChainBoxUnderPointer(TextBoxRecord** under = nullptr) {
    if (under) *under = nullptr;
    if (!CurrentDocument || !CurrentPort() || !CurrentTextBox) return nullptr;
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    event.h = CurrentTextMouseEvent.h;
    event.v = CurrentTextMouseEvent.v;
    TextBoxRecord* box = nullptr;
    if (MouseLocateSpread(true)) {
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        TextBoxRecord* head = GetChainHead(CurrentTextBox);
        ItemRecord* item = MouseFindItem(nullptr, false);
        if (item && item->kind == kItemTextBox && under) *under = AsTextBox(item);
        if (item && item->kind == kItemTextBox && GetChainHead(AsTextBox(item)) == head) box = AsTextBox(item);
        // The search passes over the selected box itself (it looks for the
        // story's other boxes): back over it, the pointer is in it again.
        TextBoxRecord* selected = AsTextBox(CurrentItem);
        if (!box && selected && GetChainHead(selected) == head &&
            GetItemSpreadIndex(selected) == static_cast<std::int16_t>(MousePageLocation.spreadIndex) &&
            MouseHitsItemShape(selected, ScreenPointToPage(ShortPoint{event.h, event.v}), 0))
            box = selected;
        if (box && under && !*under) *under = box;
    }
    event = saved;
    return box;
}

TableCellTrackRecord CellTrackRecord() {
    TableCellTrackRecord record{};
    record.header = {static_cast<std::uint32_t>(kCallbackTableCellLeft), 0};
    record.cell = gCell.cell;
    ItemRecord* group = gCell.cell ? AsGroup(gCell.cell) : nullptr;
    record.group = group ? group : GetTableGroup(gCell.cell);
    record.event = &CurrentTextMouseEvent;
    record.pressH = gCell.pressH;
    record.pressV = gCell.pressV;
    return record;
}

// The pointer has left the cell the drag began in: the modules hear it, and
// one of them may take over the rest of the drag with a procedure.
void LeaveTableCell() {
    TableCellTrackRecord record = CellTrackRecord();
    DispatchModuleCallback(kTargetEveryone, kCallbackTableCellLeft, &record);
    if (record.procedure) {
        gCell.procedure = record.procedure;
        gCell.flag = record.flag;
    }
    gCell.cell = nullptr;
}

// A step of the drag goes to the procedure a module installed, if any.
void CallCellTrackProcedure() {
    if (!gCell.procedure) return;
    TextBoxRecord* cell = gCell.cell;
    TableCellTrackRecord record = CellTrackRecord();
    record.procedure = gCell.procedure;
    record.flag = gCell.flag;
    gCell.procedure(&record);
    gCell.flag = record.flag;
    gCell.cell = cell;
}

}  // namespace

std::int32_t HitTestTextPoint(SpreadRecord*) {
    TextBoxRecord* under = nullptr;
    TextBoxRecord* box = ChainBoxUnderPointer(&under);
    if (gCell.cell && under && under != gSeries.lastBox && gSeries.lastBox == gCell.cell) LeaveTableCell();
    if (!box) {
        box = gSeries.lastBox ? gSeries.lastBox : CurrentTextBox;
        if (!box || (box->flags & 0x0010)) return -1;
    }
    // The point is read on the spread of the box it is taken to.
    if (CurrentDocument && CurrentPort()) SetSpreadOrigin(GetItemSpreadIndex(box));
    gSeries.lastBox = box;
    std::int32_t line = 0;
    return HitTestBoxPoint(box, PagePoint(CurrentTextMouseEvent), &line);
}

bool IsTypingKeyWaiting() {
    QueueEventRecord e{};
    if (!PollEventQueue(kMaskKeyDown | kMaskAutoKey, &e)) return false;
    if (e.modifiers & kModifierControl) return false;
    return e.wParam >= 0x20 || e.wParam == 8;
}

namespace {

// The selection [a, b) of the story with only the difference inverted.
void MoveSelection(Handle story, std::int32_t start, std::int32_t end) {
    StoryRecord* s = Story(story);
    if (!s) return;
    const std::int32_t oldStart = s->selectionStart, oldEnd = s->selectionEnd;
    if (oldStart == start) {
        InvertTextRange(story, oldEnd, end);
    } else if (oldEnd == end) {
        InvertTextRange(story, oldStart, start);
    } else {
        InvertTextRange(story, oldStart, oldEnd);
        InvertTextRange(story, start, end);
    }
    s->selectionStart = start;
    s->selectionEnd = end;
}

// The selection for the pointer's unit [us, ue): the anchor unit always
// stays selected, and the end that moves is the one on the pointer's side.
void ApplyUnit(Handle story, std::int32_t us, std::int32_t ue) {
    std::int32_t a = gSeries.anchorStart, b = std::max(ue, gSeries.anchorEnd);
    bool activeEnd = true;
    if (us < gSeries.anchorStart) {
        a = us;
        b = gSeries.anchorEnd;
        activeEnd = false;
    }
    MoveSelection(story, a, b);
    SetFlag(story, kStoryActiveEndIsEnd, activeEnd);
    if ((a == b) != TextCaretShown) ToggleTextCaret(story);
}

// A press on a module's special run goes to the module first (callback 183);
// a module that answers it with its took-press flag ends the press there.
// Only runs of a module's own kind without markers, or with the marker bits
// alone, are offered. The run found by the hit test is forgotten either way.
bool PressTakenByModuleRun(Handle story) {
    const LocatedModuleRun run = LastLocatedModuleRun;
    LastLocatedModuleRun = LocatedModuleRun{};
    if (run.story != story || (run.word & 0xFFFFFF00u) == 0) return false;
    if ((run.word & 0x60) != 0 && (run.word & 0xE0) != 0x60) return false;
    SpecialKindCallbackRecord record{};
    record.output = kCharSpecial;
    record.story = run.story;
    record.offset = static_cast<std::uint32_t>(run.offset);
    record.word = run.word;
    return CallSpecialKindModules(run.word, kCallbackSpecialHit, &record) && (record.flags & kSpecialCallbackTookPress);
}

// Tracks the drag from the unit the press selected.
void TrackFrom(Handle story, std::int32_t us, std::int32_t ue, bool placeOnly) {
    ApplyUnit(story, us, ue);
    if (placeOnly) return;
    // The document window keeps the mouse while the selection follows it,
    // also beyond the window's edge.
    TrackCapture capture;
    QueueEventRecord event = CurrentTextMouseEvent;
    for (int guard = 0; guard < 1000000; guard++) {
        const bool down = NextStep(&event);
        CurrentTextMouseEvent.h = event.h;
        CurrentTextMouseEvent.v = event.v;
        CurrentTextMouseEvent.message = event.message;
        AutoScrollTextDrag(CurrentTextMouseEvent, gSeries.lastBox ? gSeries.lastBox : CurrentTextBox);
        const bool caretSide = Flag(story, kStoryCaretAtLineEnd);
        CallCellTrackProcedure();
        const std::int32_t r = HitTestTextPoint(nullptr);
        if (r < 0) {
            SetFlag(story, kStoryCaretAtLineEnd, caretSide);
            break;
        }
        std::int32_t p = r;
        if (p == gSeries.breakOffset && gHitLine == gSeries.line) {
            p = GetSpecialGroupStart(story, p);
            SetFlag(story, kStoryCaretAtLineEnd, false);
        }
        if (gSeries.clicks == 2) {
            if (p < gSeries.anchorStart) WordDragDirection = 0;
            else if (p >= gSeries.anchorEnd) WordDragDirection = 1;
        }
        std::int32_t start = 0;
        const std::int32_t end = GetTextUnitAt(gSeries.clicks, p, &start);
        ApplyUnit(story, start, end);
        if (!down) break;
    }
}

}  // namespace

bool CopyParagraphFormatByClick(std::int32_t offset, std::uint16_t modifiers);
bool DragTextSelection(std::int32_t offset, std::int32_t pressBreak, std::int32_t pressLine);

void TrackTextSelection(bool placeOnly) {
    TextBoxRecord* box = CurrentTextBox;
    const Handle story = CurrentStory();
    StoryRecord* s = Story(story);
    if (!box || !s || (s->flagsWord & kStoryHiddenBySuppression)) return;
    CopyModifiersToEvent(&CurrentTextMouseEvent);
    EndTextToolState();
    // Points of the box's outline selected for editing would take the next
    // keys (Delete, the arrows) away from the text.
    if (gPathPoints.setAllPathPointsSelected) gPathPoints.setAllPathPointsSelected(box, 0);
    if (TextCaretShown) ToggleTextCaret(story);
    const std::uint16_t modifiers = CurrentTextMouseEvent.modifiers;
    gSeries.lastBox = box;
    std::int32_t line = 0;
    std::int32_t p = HitTestBoxPoint(box, PagePoint(CurrentTextMouseEvent), &line);
    s = Story(story);
    if (placeOnly && p >= s->selectionStart && p <= s->selectionEnd) {
        if (s->selectionStart == s->selectionEnd && !TextCaretShown) ToggleTextCaret(story);
        return;
    }
    WordDragDirection = 0;
    const std::uint64_t now = GetCurrentEventTicks64();
    const std::uint64_t doubleTicks = MillisecondsToTicks(sys::GetDoubleClickTime());
    // The system's double-click width is in screen pixels; the hit points
    // are page points, so it is brought to points at the view's scale.
    const Fixed viewScale = ItemViewScale();
    const Fixed width = FixedDivide(IntToFixed(sys::GetSystemMetric(sys::kMetricDoubleClickWidth)),
                                    viewScale > 0 ? viewScale : kFixedOne);
    std::int32_t unitStart = p, unitEnd = p;
    if (gSeries.clicks > 0 && now - gSeries.lastTime < doubleTicks && line == gSeries.line &&
        std::abs(gHitH - gSeries.h) <= width) {
        if (p == gSeries.breakOffset) {
            p = GetSpecialGroupStart(story, p);
            SetFlag(story, kStoryCaretAtLineEnd, false);
        }
        gSeries.clicks++;
        std::int32_t start = 0;
        const std::int32_t end = GetTextUnitAt(gSeries.clicks, p, &start);
        gSeries.anchorStart = unitStart = start;
        gSeries.anchorEnd = unitEnd = end;
    } else {
        if (CopyParagraphFormatByClick(p, modifiers)) {
            gSeries.lastTime = 0;
            gSeries.clicks = 0;
            return;
        }
        // A press beyond the end of a line that ends in a break: the drop
        // found there again goes before the break, as the caret would.
        const std::int32_t pressBreak =
            Flag(story, kStoryCaretAtLineEnd) && p > 0 && IsBreak(GetRawCharBeforeGroup(story, p)) ? p : -1;
        if (DragTextSelection(p, pressBreak, line)) return;
        SetFlag(story, kStoryWordSelection, false);
        gSeries.clicks = 1;
        gSeries.line = line;
        gSeries.h = gHitH;
        gSeries.breakOffset = -1;
        if (Flag(story, kStoryCaretAtLineEnd) && p > 0 && IsBreak(GetRawCharBeforeGroup(story, p))) {
            gSeries.breakOffset = p;
            p = GetSpecialGroupStart(story, p);
            SetFlag(story, kStoryCaretAtLineEnd, false);
        }
        unitStart = unitEnd = p;
        s = Story(story);
        if (!(modifiers & kModifierShift)) {
            InvertTextRange(story, s->selectionStart, s->selectionEnd);
            s->selectionStart = s->selectionEnd = p;
            gSeries.anchorStart = gSeries.anchorEnd = p;
            SetFlag(story, kStoryActiveEndIsEnd, true);
            if (PressTakenByModuleRun(story)) {
                gSeries.lastTime = now;
                if (!TextCaretShown) ToggleTextCaret(story);
                return;
            }
        } else {
            const std::int32_t fixed = (s->flagsWord & kStoryActiveEndIsEnd) ? s->selectionStart : s->selectionEnd;
            gSeries.anchorStart = gSeries.anchorEnd = fixed;
        }
    }
    gSeries.lastTime = now;
    LastLocatedModuleRun = LocatedModuleRun{};
    // A drag from a cell of a table grid is watched for leaving the cell.
    gCell = CellTracking{};
    if (IsTableCell(box)) gCell = {box, CurrentTextMouseEvent.h, CurrentTextMouseEvent.v, nullptr, 0};
    TrackFrom(story, unitStart, unitEnd, placeOnly);
    WordDragDirection = 0;
    gCell = CellTracking{};
    UpdateInsertionCharFormat(story);
    UpdateInsertionParaFormat(story);
    if (StoryRecord* after = Story(story)) after->rememberedH = -1;
    if (CurrentTextMouseEvent.message == 0) {
        CallbackHeader header{kCallbackSelectionDone, 0};
        DispatchModuleCallback(kTargetEveryone, kCallbackSelectionDone, &header);
    }
}

bool CopyParagraphFormatByClick(std::int32_t offset, std::uint16_t modifiers) {
    if ((modifiers & (kModifierAlt | kModifierShift | kModifierControl)) != (kModifierAlt | kModifierShift)) return false;
    const Handle story = CurrentStory();
    std::int32_t index = 0, runStart = 0;
    const std::int32_t format = FindParaRunAt(story, offset, &index, &runStart);
    ParaFormatRecord record{};
    if (format < 0 || !GetParaFormatRecord(GetStoryDocument(story), format, &record)) return true;
    StoryRecord* s = Story(story);
    InvertTextRange(story, s->selectionStart, s->selectionEnd);
    // The style sheet first, so that the text of the selected paragraphs
    // follows its character attributes (keeping its own), then every
    // paragraph attribute of the clicked paragraph.
    if (record.styleSheet != 0) ApplyParaStyleSheet(record.styleSheet, false, true);
    SetParaAttribute(story, 0, 0, &record);
    UpdateInsertionParaFormat(story);
    ReflowAndRedrawText(story);
    if ((s = Story(story))) InvertTextRange(story, s->selectionStart, s->selectionEnd);
    return true;
}

namespace {

bool DefaultDragStarts() { return WaitForDragStart(ShortPoint{CurrentTextMouseEvent.h, CurrentTextMouseEvent.v}); }

// The drop caret with the story's own caret drawing, put for the moment
// at the drop offset; only a shown selection has a caret to draw.
void DefaultDropCaret(Handle story, std::int32_t offset, bool drawing) {
    StoryRecord* s = Story(story);
    if (!s || s->selectionDisplayCount == 0) return;
    const std::int32_t kept = s->selectionStart;
    s->selectionStart = offset;
    InvertStoryCaret(story, drawing);
    if ((s = Story(story))) s->selectionStart = kept;
}
void DrawDropCaret(Handle story, std::int32_t offset, bool drawing) {
    (gDisplay.dropCaret ? gDisplay.dropCaret : DefaultDropCaret)(story, offset, drawing);
}

// The word spaces after end, as the double-click word left them.
std::int32_t CountSpacesAfter(Handle story, std::int32_t end) {
    const std::int32_t length = GetStoryLength(story);
    std::int32_t n = 0;
    while (end + n < length && ClassAt(story, end + n) == WordClass::Space) n++;
    return n;
}

}  // namespace

bool DragTextSelection(std::int32_t offset, std::int32_t pressBreak, std::int32_t pressLine) {
    const Handle story = CurrentStory();
    StoryRecord* s = Story(story);
    if (!s) return false;
    const std::uint16_t modifiers = CurrentTextMouseEvent.modifiers;
    const bool ctrl = modifiers & kModifierControl, alt = modifiers & kModifierAlt;
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    const bool preference = prefs && (prefs->flags216 & 0x0020);
    if (!((preference && !ctrl && !alt) || (ctrl && !alt))) return false;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (start == end || offset < start || offset >= end) return false;
    const std::uint64_t doubleTicks = MillisecondsToTicks(sys::GetDoubleClickTime());
    if (gSeries.lastTime != 0 && GetCurrentEventTicks64() - gSeries.lastTime < doubleTicks) return false;
    if (!(gInput.dragStarts ? gInput.dragStarts : DefaultDragStarts)()) return false;

    std::int32_t drop = offset;
    // Where a drop changes the text: outside the selection, a copy also
    // at either of its ends.
    auto acts = [&](std::int32_t at, bool moving) { return moving ? (at < start || at > end) : (at <= start || at >= end); };
    std::int32_t caretAt = -1;  // the drop caret's offset while it is shown
    bool caretOn = false;
    std::uint64_t caretToggled = 0;
    auto eraseCaret = [&] {
        if (caretOn) DrawDropCaret(story, caretAt, false);
        caretOn = false;
        caretAt = -1;
    };
    {
        TrackCapture capture;
        QueueEventRecord event = CurrentTextMouseEvent;
        for (int guard = 0; guard < 1000000; guard++) {
            // The cursor tells a move from a copy, as Shift is now.
            SetCursorById((CurrentTextMouseEvent.modifiers & kModifierShift) ? kCursorTextCopy : kCursorTextMove);
            const bool down = NextStep(&event);
            CurrentTextMouseEvent.h = event.h;
            CurrentTextMouseEvent.v = event.v;
            CurrentTextMouseEvent.modifiers = event.modifiers;
            CurrentTextMouseEvent.message = event.message;
            const bool moving = !(event.modifiers & kModifierShift);
            // The caret would scroll with the view and be erased in the wrong place.
            if (CurrentDocument && CanAutoScrollAt(PortPoint(CurrentTextMouseEvent))) eraseCaret();
            AutoScrollTextDrag(CurrentTextMouseEvent, gSeries.lastBox ? gSeries.lastBox : CurrentTextBox);
            const std::int32_t r = HitTestTextPoint(nullptr);
            if (r < 0) break;
            drop = r;
            if (drop == pressBreak && gHitLine == pressLine) {
                drop = GetSpecialGroupStart(story, drop);
                SetFlag(story, kStoryCaretAtLineEnd, false);
            }
            const bool show = acts(drop, moving);
            if (!show || drop != caretAt) eraseCaret();
            if (show) {
                const std::uint64_t now = TicksNow64();
                if (caretAt != drop) {
                    caretAt = drop;
                    DrawDropCaret(story, caretAt, true);
                    caretOn = true;
                    caretToggled = now;
                } else if (now - caretToggled >= CaretBlinkTicks) {
                    DrawDropCaret(story, caretAt, !caretOn);
                    caretOn = !caretOn;
                    caretToggled = now;
                }
            }
            if (!down) break;
        }
        eraseCaret();
    }
    const bool move = !(CurrentTextMouseEvent.modifiers & kModifierShift);
    TextDropRecord record{{kCallbackTextDrop, 0}, static_cast<std::uint8_t>(move ? 1 : 0), 1, 0, story, start, end, drop};
    DispatchModuleCallback(kTargetEveryone, kCallbackTextDrop, &record);
    if (!record.allowed) return true;
    drop = std::clamp(record.drop, 0, GetStoryLength(story));
    // A drop inside the selection changes nothing.
    if (move ? (drop >= start && drop <= end) : (drop > start && drop < end)) return true;
    DropSelectedText(story, start, end, drop, move);
    return true;
}

bool InsertSmartSpaces(Handle story, std::int32_t offset, std::int32_t count) {
    count = std::min(count, UndoState.smartSpaceCount);
    if (count <= 0) return false;
    if (InsertStoryBytes(story, offset, UndoState.smartSpaces, count) != 0) return true;
    const std::int32_t entries = GetHandleSize(UndoState.smartSpaceEntries) > 0
                                     ? GetHandleSize(UndoState.smartSpaceEntries) / static_cast<std::int32_t>(sizeof(SmartSpaceEntry))
                                     : 0;
    const std::int16_t slot = GetStoryDocument(story);
    for (std::int32_t i = 0; i < entries; i++) {
        const SmartSpaceEntry entry = DerefHandleAs<SmartSpaceEntry>(UndoState.smartSpaceEntries)[i];
        if (entry.first >= count) break;
        CharFormatRecord record{};
        record.styleSheet = entry.style;
        record.attributes = entry.attributes;
        const std::int32_t index = FindOrAddCharFormatIn(slot, record, nullptr);
        if (index < 0) continue;
        SetCharRunFormat(story, offset + entry.first, offset + std::min(entry.end, count), index);
        ReleaseCharFormatIn(slot, index, false);
    }
    NoteStoryTextChange(story, offset, count, kChangeRestyle);
    return false;
}

bool PasteHolderAtWordBoundary(Handle story, std::int32_t at, std::int16_t holder, bool wordSelection,
                               std::int32_t* outStart, std::int32_t* outEnd) {
    at = std::clamp(at, 0, GetStoryLength(story));
    // Text that did not take the spaces after a word along goes in where it is put.
    const std::int16_t mode = wordSelection ? GetHolderSmartSpaces(GetHolderStory(holder)) : kSmartSpaceNone;
    const std::int32_t spaces = mode == kSmartSpaceRemoved ? UndoState.smartSpaceCount : 0;
    std::int16_t pasteMode = kSmartSpaceNone;
    if (spaces > 0) {
        // Inside a word the word's start is the boundary. At the end of a
        // word the spaces after it part it from the pasted one: the text
        // goes on to the next word's start; with no space there (the end
        // of the text) one space goes before it instead.
        if (at > 0 && ClassAt(story, at - 1) == WordClass::Word) {
            if (at < GetStoryLength(story) && ClassAt(story, at) == WordClass::Word) {
                while (at > 0 && ClassAt(story, at - 1) == WordClass::Word) at--;
                pasteMode = kSmartSpaceRemoved;
            } else if (const std::int32_t n = CountSpacesAfter(story, at); n > 0) {
                at += n;
                pasteMode = kSmartSpaceRemoved;
            } else {
                pasteMode = kSmartSpaceAdded;
            }
        } else {
            pasteMode = kSmartSpaceRemoved;
        }
    }
    SetStorySelection(story, at, at);
    if (PasteTextFromHolder(holder)) return true;
    std::int32_t start = at, end = at + PastedTextCount;
    // The undo of the paste takes what it added along with the text.
    UndoState.smartSpaceMode = pasteMode;
    if (pasteMode == kSmartSpaceRemoved && InsertSmartSpaces(story, end, spaces)) return true;
    if (pasteMode == kSmartSpaceAdded) {
        // A plain space, with the attributes of the first kept one.
        const char kept = UndoState.smartSpaces[0];
        UndoState.smartSpaces[0] = ' ';
        const bool failed = InsertSmartSpaces(story, start, 1);
        UndoState.smartSpaces[0] = kept;
        if (failed) return true;
        start++;
        end++;
    }
    SetStorySelection(story, start, end);
    if (outStart) *outStart = start;
    if (outEnd) *outEnd = end;
    return false;
}

void DropSelectedText(Handle story, std::int32_t start, std::int32_t end, std::int32_t drop, bool move) {
    InvertTextRange(story, start, end);
    const bool word = Flag(story, kStoryWordSelection);
    // Spaces kept by an earlier cut are not this drop's to put back.
    UndoState.smartSpaceMode = kSmartSpaceNone;
    if (!move) {
        if (CopyTextToHolder(kClipboardSlot)) {
            InvertTextRange(story, start, end);
            return;
        }
        PrepareUndo(kUndoDragCopy);
    } else {
        // Without room for the cut the holder would keep older text: the
        // drop is abandoned before anything changes.
        HolderDryRun = true;
        const bool noRoom = CutTextToHolder(0, kClipboardSlot);
        HolderDryRun = false;
        if (noRoom) {
            InvertTextRange(story, start, end);
            return;
        }
        const bool after = drop > end;
        // A word picked by a double click leaves the spaces after it behind
        // (kept, to go with the word), so that no double space stays there.
        std::int32_t spaces = 0;
        if (word) {
            const std::int32_t before = GetStoryLength(story);
            SaveSpacesAfterSelection(true);
            spaces = std::max(0, before - GetStoryLength(story));
            if (after) drop -= spaces;
        }
        // The spaces just taken out belong to this drag's undo.
        const std::int16_t smartSpaces = UndoState.smartSpaceMode;
        PrepareUndo(kUndoDragMove);
        UndoState.smartSpaceMode = smartSpaces;
        UndoState.dragSmartSpaceMode = smartSpaces;
        SetStorySelection(story, start, end);
        if (CutTextToHolder(0, kClipboardSlot)) {
            PrepareUndo(kUndoNothing);
            ReflowAndRedrawText(story);
            return;
        }
        // A drop in the spaces just taken out stands at the old end now.
        if (after) drop -= end - start;
    }
    std::int32_t pastedStart = drop, pastedEnd = drop;
    if (PasteHolderAtWordBoundary(story, drop, kClipboardSlot, word, &pastedStart, &pastedEnd)) {
        PrepareUndo(kUndoNothing);
        ReflowAndRedrawText(story);
        return;
    }
    ReflowAndRedrawText(story);
    InvertTextRange(story, pastedStart, pastedEnd);
    UpdateInsertionCharFormat(story);
    UpdateInsertionParaFormat(story);
}
