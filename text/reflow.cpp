#include "text/reflow.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/spread.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "text/anchored_items.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_backdrop.h"
#include "text/text_chain.h"
#include "ui/pending_error.h"

namespace {

// The head of a story's chain in the current document. A long document is
// searched spread by spread, and every keystroke asks for the same story
// twice: the head found last is remembered, and stands while it is still a
// live text box heading that story on a spread of the current document.
TextBoxRecord* FindStoryChainHead(Handle story) {
    static Handle rememberedStory = kNoHandle;
    static ItemRef rememberedHead = kNoItem;
    static const DocumentRecord* rememberedDocument = nullptr;
    if (story == kNoHandle) return nullptr;
    if (story == rememberedStory && CurrentDocument && CurrentDocument == rememberedDocument) {
        TextBoxRecord* head = TextBoxAt(rememberedHead);
        SpreadRecord* spread = head ? SpreadAt(head->spread) : nullptr;
        if (spread && head->content == story && head->previousBox == kNoItem) {
            const std::int32_t count = CountSpreadListEntries();
            const ItemRef* list = count > 0 ? DerefHandleAs<ItemRef>(CurrentDocument->spreadList) : nullptr;
            if (list && std::find(list, list + count, head->spread) != list + count)
                for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next))
                    if (cursor == head) return head;
        }
    }
    TextBoxRecord* head = FindChainStartForStory(story);
    rememberedStory = head ? story : kNoHandle;
    rememberedHead = RefOf(head);
    rememberedDocument = CurrentDocument;
    return head;
}

// The first box of the story's chain. The box being typed into leads there
// at once; any other story is searched for through the spreads.
TextBoxRecord* ChainStartOfStory(Handle story) {
    if (CurrentTextBox && CurrentTextBox->content == story)
        if (TextBoxRecord* head = GetChainHead(CurrentTextBox); head && head->content == story) return head;
    return FindStoryChainHead(story);
}

std::vector<PendingReflow>& Pending() {
    static std::vector<PendingReflow> list;
    return list;
}
std::int32_t gMarked = 0;
bool gReflowing = false;

void Record(Handle story, std::int32_t start, std::int32_t end, std::int32_t shiftFrom, std::int32_t shift) {
    // Boxes linked while a chain is composed (pages added at its end) are
    // composed by that same pass; their marks are enough.
    if (IsComposingText()) return;
    for (PendingReflow& entry : Pending()) {
        if (entry.story != story) continue;
        // What was recorded before moves with the text after the change.
        if (shift != 0) {
            if (entry.start > shiftFrom) entry.start = std::max(shiftFrom, entry.start + shift);
            if (entry.end > shiftFrom) entry.end = std::max(shiftFrom, entry.end + shift);
        }
        entry.start = std::min(entry.start, start);
        entry.end = std::max(entry.end, end);
        return;
    }
    Pending().push_back({story, start, end});
}

void Raise(TextBoxRecord* box, std::uint8_t state) {
    const std::uint8_t now = box->recomposeState;
    if (now == kStatePending || state > now) box->recomposeState = state;
    box->pulledLineCount = 0;
    box->boxFlags &= static_cast<std::uint16_t>(~kBoxPulledCountKnown);
}

void MarkOne(TextBoxRecord* box, std::int16_t mode) {
    if (mode == 3 && GetStoryLength(GetBoxStory(box)) == 0) return;
    box->recomposeState = box->previousBox != kNoItem ? kStateCompose : kStateChainStart;
    box->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
    box->lineCount = 0;
    ++gMarked;
}

void MarkWalk(ItemRecord* item, std::int16_t mode) {
    if (!item) return;
    if (TextBoxRecord* box = AsTextBox(item)) {
        MarkOne(box, mode);
        return;
    }
    if (item->kind == kItemSpread) {
        for (ItemRecord* cursor = GetNextItem(item, false); cursor && cursor->kind != kItemSpread;
             cursor = GetNextItem(cursor, false))
            if (TextBoxRecord* box = AsTextBox(cursor)) MarkOne(box, mode);
    }
}

// The boxes of the current document that head a chain with a box waiting.
std::vector<TextBoxRecord*> WaitingChains() {
    std::vector<TextBoxRecord*> heads;
    if (!CurrentDocument) return heads;
    // Mostly no box anywhere waits: then the spreads need no search.
    const auto waiting = [](const ItemRecord* item) {
        const std::uint8_t state = static_cast<const TextBoxRecord*>(item)->recomposeState;
        return state == kStateChainStart || state == kStateCompose;
    };
    if (!AnyLiveItemRecord(kItemTextBox, waiting)) return heads;
    // The spread list is read once; nothing here changes it.
    const std::int32_t count = CountSpreadListEntries();
    const ItemRef* list = count > 0 ? DerefHandleAs<ItemRef>(CurrentDocument->spreadList) : nullptr;
    for (std::int32_t i = count - 1; list && i >= 0; --i) {
        SpreadRecord* spread = SpreadAt(list[i]);
        for (ItemRecord* cursor = spread ? ItemAt(spread->next) : nullptr; cursor && cursor->kind != kItemSpread;
             cursor = ItemAt(cursor->next)) {
            TextBoxRecord* box = AsTextBox(cursor);
            if (!box || (box->recomposeState != kStateChainStart && box->recomposeState != kStateCompose)) continue;
            TextBoxRecord* head = GetChainHead(box);
            if (std::find(heads.begin(), heads.end(), head) == heads.end()) heads.push_back(head);
        }
    }
    return heads;
}

// Boxes whose lines the last chain composition changed are painted again
// in their windows, but for those whose changed lines were just drawn.
void InvalidateRecomposedBoxes(bool drawn) {
    std::vector<TextBoxRecord*> shown;
    if (drawn) {
        std::int32_t guard = 0;
        for (TextBoxRecord* b = FirstChangedLine.box; b && guard++ < 100000; b = TextBoxAt(b->nextBox)) {
            shown.push_back(b);
            if (b == LastChangedLine.box) break;
        }
    }
    for (TextBoxRecord* box : GetRecomposedBoxes())
        if (std::find(shown.begin(), shown.end(), box) == shown.end()) InvalidateItemRegion(box, 16);
}

}  // namespace

namespace {

// The chain of a box, its head first: walked back from the box to the head
// and on from the box to the end, each box once. Links that do not lead
// both ways are walked forward from the head.
std::vector<TextBoxRecord*>& CollectChain(TextBoxRecord* box) {
    static std::vector<TextBoxRecord*> chain;
    chain.clear();
    bool linked = true;
    TextBoxRecord* head =
        WalkBackToChainHead(box, &linked, [](TextBoxRecord* previous, TextBoxRecord*) { chain.push_back(previous); });
    TextBoxRecord* from = head;
    if (linked) {
        std::reverse(chain.begin(), chain.end());
        from = box;
    } else {
        chain.clear();
    }
    for (TextBoxRecord* b = from; b && chain.size() <= 100000; b = TextBoxAt(b->nextBox)) chain.push_back(b);
    return chain;
}

// The change recorded over a chain collected head first.
void NoteChainChange(std::vector<TextBoxRecord*>& chain, std::int32_t start, std::int32_t length, std::int16_t kind) {
    TextBoxRecord* head = chain.front();
    const Handle story = head->content;
    const bool edited = kind == kChangeText;
    const std::int32_t changeEnd = start + std::max(0, length);
    // The box where the change starts: the last one that begins before it.
    std::size_t firstIndex = 0;
    for (std::size_t i = 1; i < chain.size(); ++i)
        if (chain[i]->firstCharOffset < start && chain[i]->firstCharOffset >= chain[firstIndex]->firstCharOffset)
            firstIndex = i;
    TextBoxRecord* first = chain[firstIndex];
    Raise(first, kStateChainStart);
    // The old lines after the change keep naming their text, so that the
    // composer can find them again.
    if (edited && length != 0 && (first->compositionFlags & kLinesValid)) {
        if (LineRecord* lines = GetBoxLines(first)) {
            for (std::int32_t i = 0; i < first->lineCount; ++i) {
                std::int32_t& at = lines[i].start;
                const std::int32_t absolute = at + first->firstCharOffset;
                // Text at the insertion point moves on; after a removal only what followed it.
                if (at < 0 || absolute < start || (absolute == start && length < 0)) continue;
                at = (length > 0 ? absolute + length : std::max(start, absolute + length)) - first->firstCharOffset;
            }
        }
    }
    // The boxes after the first one's first place (a chain that leads back
    // into itself shows a box more than once).
    std::size_t shown = 0;
    while (chain[shown] != first) ++shown;
    const std::size_t end = std::min<std::size_t>(chain.size(), 100000);
    for (std::size_t i = shown + 1; i < end; ++i) {
        TextBoxRecord* b = chain[i];
        if (b == first) continue;
        const std::int32_t oldFirst = b->firstCharOffset;
        if (edited && length != 0 && oldFirst >= start)
            b->firstCharOffset = length > 0 ? oldFirst + length : std::max(start, oldFirst + length);
        // Inside the change: a restyled range, or text removed from the box's start.
        const bool inside = edited ? length < 0 && oldFirst >= start && oldFirst < start - length : oldFirst < changeEnd;
        Raise(b, inside ? kStateCompose : kStateMayShift);
    }
    Record(story, start, changeEnd, start, edited ? length : 0);
}

// Restyles of one story held between BeginStoryRestyles and
// EndStoryRestyles, each as the range it covers. Whatever else reads or
// changes the marks or the list (another change, of any story, a mark, a
// drop, a read of the list, a composition) first notes them, so that
// holding them changes nothing but the cost.
struct HeldRestyles {
    Handle story = kNoHandle;
    std::int32_t depth = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
};
HeldRestyles gHeld;

// Restyles of a chain collected head first, marked as NoteChainChange marks
// each one: state 4 on the box where it starts, then on every later box 3
// when the box begins inside the restyle, else 2. Marks only rise, so each
// box takes the highest of them, found in one walk of the chain.
void NoteChainRestyles(std::vector<TextBoxRecord*>& chain, const std::vector<std::pair<std::int32_t, std::int32_t>>& ranges) {
    const std::size_t count = std::min<std::size_t>(chain.size(), 100000);
    std::vector<TextBoxRecord*> sorted(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(count));
    std::sort(sorted.begin(), sorted.end());
    // A chain that leads back into itself is marked restyle by restyle.
    if (count < chain.size() || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        for (const auto& [start, end] : ranges) NoteChainChange(chain, start, end - start, kChangeRestyle);
        return;
    }
    std::vector<std::int32_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) offsets[i] = chain[i]->firstCharOffset;
    const bool ordered = std::is_sorted(offsets.begin(), offsets.end());
    // The box where a restyle starts: the last of those that begin furthest
    // on before it, else the head.
    auto firstBox = [&](std::int32_t start) {
        if (ordered) {
            const auto past = std::lower_bound(offsets.begin(), offsets.end(), start);
            return past == offsets.begin() ? std::size_t{0} : static_cast<std::size_t>(past - offsets.begin()) - 1;
        }
        std::size_t first = 0;
        for (std::size_t i = 1; i < count; ++i)
            if (offsets[i] < start && offsets[i] >= offsets[first]) first = i;
        return first;
    };
    std::vector<bool> starts(count, false);
    std::vector<std::int32_t> endAfter(count, INT_MIN);  // the furthest end of the restyles starting in a box
    std::int32_t low = INT_MAX, high = INT_MIN;
    for (const auto& [start, end] : ranges) {
        const std::size_t first = firstBox(start);
        starts[first] = true;
        endAfter[first] = std::max(endAfter[first], end);
        low = std::min(low, start);
        high = std::max(high, end);
    }
    bool after = false;
    std::int32_t furthest = INT_MIN;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t state = starts[i] ? kStateChainStart : 0;
        if (after) state = std::max(state, offsets[i] < furthest ? kStateCompose : kStateMayShift);
        if (state != 0) Raise(chain[i], state);
        if (starts[i]) {
            after = true;
            furthest = std::max(furthest, endAfter[i]);
        }
    }
    Record(chain.front()->content, low, high, low, 0);
}

// Notes the restyles held, through the chain NoteStoryTextChange would use.
void NoteHeldRestyles() {
    if (gHeld.ranges.empty()) return;
    const std::vector<std::pair<std::int32_t, std::int32_t>> ranges = std::move(gHeld.ranges);
    gHeld.ranges.clear();
    const Handle story = gHeld.story;
    std::vector<TextBoxRecord*>* chain = nullptr;
    if (CurrentTextBox && CurrentTextBox->content == story) {
        std::vector<TextBoxRecord*>& typed = CollectChain(CurrentTextBox);
        if (typed.front()->content == story) chain = &typed;
    }
    if (!chain)
        if (TextBoxRecord* head = FindStoryChainHead(story)) chain = &CollectChain(head);
    if (chain) {
        NoteChainRestyles(*chain, ranges);
        return;
    }
    std::int32_t low = INT_MAX, high = INT_MIN;
    for (const auto& [start, end] : ranges) {
        low = std::min(low, start);
        high = std::max(high, end);
    }
    Record(story, low, high, low, 0);
}

// The composer marks the lines whose records changed; text changed in
// place (a word moved within its line, a letter typed over one as wide)
// leaves them as they were, and would stay on the screen as it was. The
// marks are widened to the lines that hold the changed text.
void CoverChangedText(TextBoxRecord* head, const PendingReflow& entry) {
    const std::int32_t length = GetStoryLength(entry.story);
    const std::int32_t first = std::clamp(entry.start, 0, length);
    const std::int32_t last = std::clamp(std::max(entry.start, entry.end - 1), first, length);
    std::int32_t firstLine = 0, lastLine = 0;
    // Any box of the chain finds the same lines; the search starts from the
    // box where the composition found the change, near them, rather than
    // walking the whole chain from its head.
    TextBoxRecord* from = FirstChangedLine.box && FirstChangedLine.box->content == entry.story ? FirstChangedLine.box : head;
    TextBoxRecord* firstBox = LocateTextLine(from, first, false, &firstLine, nullptr);
    TextBoxRecord* lastBox = LocateTextLine(firstBox ? firstBox : from, last, false, &lastLine, nullptr);
    if (!firstBox || !lastBox) return;
    const bool none = LastChangedLine.offset < 0 || !FirstChangedLine.box;
    if (none || FirstChangedLine.offset > first)
        FirstChangedLine = {firstBox, static_cast<std::int16_t>(firstLine), first};
    if (none || LastChangedLine.offset < last)
        LastChangedLine = {lastBox, static_cast<std::int16_t>(lastLine), last};
}

}  // namespace

void NoteTextChange(TextBoxRecord* box, std::int32_t start, std::int32_t length, std::uint16_t, std::int16_t kind) {
    if (!box) return;
    NoteHeldRestyles();
    NoteChainChange(CollectChain(box), start, length, kind);
}

void NoteStoryTextChange(Handle story, std::int32_t start, std::int32_t length, std::int16_t kind) {
    if (story == kNoHandle) return;
    if (gHeld.depth > 0 && story == gHeld.story && kind == kChangeRestyle) {
        gHeld.ranges.emplace_back(start, start + std::max(0, length));
        return;
    }
    NoteHeldRestyles();
    // The box being typed into leads to its chain at once.
    if (CurrentTextBox && CurrentTextBox->content == story) {
        std::vector<TextBoxRecord*>& chain = CollectChain(CurrentTextBox);
        if (chain.front()->content == story) {
            NoteChainChange(chain, start, length, kind);
            return;
        }
    }
    if (TextBoxRecord* head = FindStoryChainHead(story)) {
        NoteTextChange(head, start, length, 0, kind);
        return;
    }
    Record(story, start, start + std::max(0, length), start, kind == kChangeText ? length : 0);
}

void BeginStoryRestyles(Handle story) {
    if (gHeld.depth > 0 && gHeld.story != story) NoteHeldRestyles();
    gHeld.story = story;
    ++gHeld.depth;
}

void EndStoryRestyles() {
    if (gHeld.depth == 0 || --gHeld.depth > 0) return;
    NoteHeldRestyles();
    gHeld.story = kNoHandle;
}

void MarkBoxForReflow(TextBoxRecord* box) {
    if (!box) return;
    NoteHeldRestyles();
    Raise(box, kStateChainStart);
    NoteTextChange(box, box->firstCharOffset, std::max<std::int32_t>(1, GetBoxTextLength(box)), 0, kChangeRestyle);
}

void MarkTextForRecompose(ItemRecord* itemOrSpread, std::int16_t mode) {
    NoteHeldRestyles();
    MarkWalk(itemOrSpread, mode);
}

std::int32_t TakeRecomposeMarkCount() {
    const std::int32_t marked = gMarked;
    gMarked = 0;
    return marked;
}

void DropStoryReflow(Handle story) {
    NoteHeldRestyles();
    auto& list = Pending();
    list.erase(std::remove_if(list.begin(), list.end(), [story](const PendingReflow& e) { return e.story == story; }),
               list.end());
}

void DropPendingReflow(ItemRecord* item) { DropStoryReflow(GetBoxStory(item)); }

namespace {

// Whether the lines of a box lie on the page as their records say, upright
// in the box's text frame, so that a band of the frame can be told from
// them (text paths, rotated, skewed or flipped text and boxes with anchored
// items are composed and repainted whole).
bool HasUprightLines(TextBoxRecord* box) {
    return !ShapeInMask(box->shape, kLineShapeMask) && !IsItemTransformed(box) &&
           !(box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) && box->textAngle == 0 && box->textSkew == 0 &&
           box->anchoredCount == 0 && (box->compositionFlags & kLinesValid) && box->lineCount > 0 &&
           box->recomposeState == kStateComposed;
}

// Where the composition of a box whose wrap changed within `changed` (page
// coordinates) begins and up to where its old lines may not stand in for
// the new ones: from the first line whose band meets the changed area to
// the end of the last one. A change at or below the last line composes the
// box to its end (the overflow mark is placed beside the last line); a box
// of more than one column is composed from its start to its end.
void FindWrapChangeRange(TextBoxRecord* box, const ShapeRegion& changed, std::int32_t* changeStart,
                         std::int32_t* changeEnd) {
    *changeStart = box->firstCharOffset;
    *changeEnd = kNoChangeEnd;
    ShortRect bounds;
    if (!GetShapeRegionBounds(changed, &bounds) || bounds.top >= bounds.bottom) return;
    TextColumns columns;
    SetupTextColumns(box, &columns);
    // In columns a band of the frame does not tell where composition must
    // begin: a column ending above the change may now hold more, while the
    // next column's lines beside the change come after it. Such a box is
    // composed whole.
    if (columns.count > 1) return;
    // A line's band is measured with some room: what it sets may reach a
    // little above its top and below its bottom.
    constexpr Fixed kBandRoom = 2 << 16;
    const Fixed top = IntToFixed(bounds.top) - columns.frame.top - kBandRoom;
    const Fixed bottom = IntToFixed(bounds.bottom) - columns.frame.top + kBandRoom;
    const LineRecord* lines = GetBoxLines(box);
    std::int32_t first = -1, last = -1, lastText = -1;
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        const LineRecord& line = lines[i];
        if (IsLineSentinel(line.kind) || line.start < 0) continue;
        lastText = i;
        if (line.bottom <= top || line.top >= bottom) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (lastText < 0) return;
    if (first < 0) {
        // Nothing set meets it: only lines that now reach it could change.
        bool below = true;
        for (std::int32_t i = 0; i < box->lineCount; ++i)
            if (!IsLineSentinel(lines[i].kind) && lines[i].start >= 0 && lines[i].top >= bottom) below = false;
        first = below ? lastText : 0;
        last = lastText;
    }
    *changeStart = box->firstCharOffset + lines[first].start;
    if (last < lastText) {
        std::int32_t next = last + 1;
        while (next < box->lineCount && lines[next].start < 0) ++next;
        if (next < box->lineCount) *changeEnd = box->firstCharOffset + lines[next].start;
    }
}

// The band of the records around index of a line table (the one before and
// the one after it included), relative to the text frame's top; at the
// table's first or last record it reaches the box's top or bottom.
struct LineBand {
    Fixed top = INT32_MAX, bottom = INT32_MIN;
    bool toBoxTop = false, toBoxBottom = false;
};
void ExtendBand(const std::vector<LineRecord>& lines, std::int32_t index, LineBand* band) {
    const std::int32_t count = static_cast<std::int32_t>(lines.size());
    if (index <= 0) band->toBoxTop = true;
    if (index + 1 >= count) band->toBoxBottom = true;
    for (std::int32_t k = std::max(0, index - 1); k <= std::min(count - 1, index + 1); ++k) {
        const LineRecord& r = lines[static_cast<std::size_t>(k)];
        if (IsLineSentinel(r.kind) && r.kind != kLineRule) continue;
        band->top = std::min(band->top, r.top);
        band->bottom = std::max(band->bottom, r.bottom);
    }
}

// Repaints the bands of the records that differ between the old and the new
// line table of a box; false when the whole box is to be repainted (the
// overflow mark moved, or the box's lines are not upright).
bool InvalidateChangedLines(TextBoxRecord* box, const std::vector<LineRecord>& before) {
    const std::int16_t spread = VisibleSpreadOf(box);
    if (!spread) return true;
    if (!HasUprightLines(box)) return false;
    const LineRecord* table = GetBoxLines(box);
    if (!table) return false;
    const std::vector<LineRecord> after(table, table + box->lineCount);
    TextColumns columns;
    SetupTextColumns(box, &columns);
    ShortRect whole;
    GetItemScreenRect(box, &whole, true, kBoundsWithTextOrClip);
    const std::size_t count = std::max(before.size(), after.size());
    auto differs = [&](std::size_t i) {
        return i >= before.size() || i >= after.size() || std::memcmp(&before[i], &after[i], sizeof(LineRecord)) != 0;
    };
    std::vector<ShortRect> bands;
    for (std::size_t i = 0; i < count;) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        LineBand band;
        for (; i < count && differs(i); ++i) {
            for (const std::vector<LineRecord>* lines : {&before, &after}) {
                if (i >= lines->size()) continue;
                if ((*lines)[i].kind == kLineOverflow) return false;
                ExtendBand(*lines, static_cast<std::int32_t>(i), &band);
            }
        }
        ShortRect area = whole;
        if (band.top < band.bottom) {
            // Two pixels more each way for what the characters set reach beyond their line.
            const Fixed top = columns.frame.top + band.top, bottom = columns.frame.top + band.bottom;
            if (!band.toBoxTop && top > columns.frame.top)
                area.top = static_cast<std::int16_t>(std::max<int>(whole.top, ItemCoordToView(top) - 2));
            if (!band.toBoxBottom && bottom < columns.frame.bottom)
                area.bottom = static_cast<std::int16_t>(std::min<int>(whole.bottom, ItemCoordToView(bottom) + 2));
        }
        bands.push_back(area);
    }
    for (const ShortRect& area : bands) InvalidateSpreadArea(spread, area);
    return true;
}

// A box of no chain is composed at once from its new text shape (its old
// lines kept to compare with) and repainted only where its lines changed.
// When its wrap changed only within `changed`, it is composed from the
// first line whose band meets that area until its lines meet the old ones
// again. False when it is left for the next reflow instead.
bool RecomposeUnlinkedBoxNow(TextBoxRecord* box, bool recomposeNow, const ShapeRegion* changed) {
    if (!recomposeNow || DisposingGroup || IsComposingText() || box->previousBox != kNoItem || box->nextBox != kNoItem)
        return false;
    NoteHeldRestyles();
    std::int32_t changeStart = 0, changeEnd = kNoChangeEnd;
    std::vector<LineRecord> before;
    const bool upright = changed && HasUprightLines(box);
    if (upright) {
        FindWrapChangeRange(box, *changed, &changeStart, &changeEnd);
        const LineRecord* lines = GetBoxLines(box);
        before.assign(lines, lines + box->lineCount);
    }
    box->recomposeState = kRecomposeWhole;
    ResetMovedAnchorList();
    ComposeTextChain(box, changeStart, changeEnd, false, false);
    ProcessMovedAnchorList(true);
    DisposeMovedAnchorList();
    const std::vector<TextBoxRecord*>& recomposed = GetRecomposedBoxes();
    if (std::find(recomposed.begin(), recomposed.end(), box) != recomposed.end() &&
        !(upright && InvalidateChangedLines(box, before)))
        InvalidateItemRegion(box, 16);
    return box->recomposeState == kStateComposed;
}

}  // namespace

namespace {
bool gReflowingAllSpreads = false;
}  // namespace

void ReflowChangedText(std::uint8_t flag) {
    if (gReflowing || IsComposingText()) return;
    NoteHeldRestyles();
    gReflowing = true;
    ResetMovedAnchorList();
    const std::vector<PendingReflow> entries = Pending();
    Pending().clear();
    // A chain whose composition ran out of memory keeps its boxes waiting
    // for the next reflow; the user is told once, when this one is done.
    bool outOfMemory = false;
    for (const PendingReflow& entry : entries) {
        if (TextBoxRecord* head = ChainStartOfStory(entry.story)) {
            CompositionError = 0;
            ComposeTextChain(head, entry.start, entry.end, flag != 0, false);
            outOfMemory = outOfMemory || CompositionError == kLineTableMemoryError;
            if (flag) CoverChangedText(head, entry);
            // The lines the edit changed are drawn at once in the window;
            // other changed lines wait for the window's next paint.
            const bool draw = flag && LastChangedLine.offset >= 0 && FirstChangedLine.box && CurrentDocument &&
                              CurrentPort() && CurrentPort()->window;
            if (draw) RedrawChangedTextLines(&FirstChangedLine, &LastChangedLine, nullptr);
            InvalidateRecomposedBoxes(draw);
        }
    }
    // Boxes marked without a recorded range are composed; their callers
    // repaint, but for a reflow of all spreads, which paints again the boxes
    // whose lines came out different (a renumbering changes the page
    // numbers they show).
    for (TextBoxRecord* head : WaitingChains()) {
        CompositionError = 0;
        ComposeTextChain(head, 0, kNoChangeEnd, flag != 0, false);
        outOfMemory = outOfMemory || CompositionError == kLineTableMemoryError;
        if (gReflowingAllSpreads) InvalidateRecomposedBoxes(false);
    }
    ProcessMovedAnchorList(true);
    DisposeMovedAnchorList();
    gReflowing = false;
    if (outOfMemory) AlertErrorCode(kMemoryFull);
}

void ReflowAllSpreads() {
    ResetViewOrigin();
    for (std::int16_t i = CountViewSpreads(); i >= 1; --i) MarkTextForRecompose(GetSpreadByIndex(i), 2);
    gReflowingAllSpreads = true;
    ReflowChangedText(0);
    gReflowingAllSpreads = false;
}

std::int32_t CountPendingReflows() {
    NoteHeldRestyles();
    return static_cast<std::int32_t>(Pending().size());
}
const PendingReflow* GetPendingReflow(std::int32_t index) {
    NoteHeldRestyles();
    if (index < 0 || index >= CountPendingReflows()) return nullptr;
    return &Pending()[static_cast<std::size_t>(index)];
}

void InstallTextReflowHooks() {
    TextReflowHooks hooks;
    hooks.markBoxForReflow = MarkBoxForReflow;
    hooks.reflowChangedText = ReflowChangedText;
    hooks.reflowAllSpreads = ReflowAllSpreads;
    hooks.recomposeUnlinkedBoxNow = RecomposeUnlinkedBoxNow;
    hooks.isComposingText = IsComposingText;
    SetTextReflowHooks(hooks);
}

namespace {
// Item and page changes reach the composer from the first item made: the
// table is filled as the program loads, before any start-up code runs.
[[maybe_unused]] const bool ReflowHooksInstalled = (InstallTextReflowHooks(), true);
}  // namespace
