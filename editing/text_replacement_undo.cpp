#include "editing/text_replacement_undo.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "model/item.h"
#include "model/scratch_file.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/story_copy.h"
#include "text/text_formats.h"
#include "text/text_selection.h"
#include "text/undo_record.h"

namespace {

// One changed range of a story. Its text as it was lies in the undo holder
// at keptStart; the formats of the paragraphs from the one holding its
// start to the one holding its end, as they were, are kept by value (their
// tab lists held). Undo keeps the text that it takes out in the redo holder
// at redoStart, with its paragraphs' formats, for Redo.
struct ReplacedRange {
    Handle story = kNoHandle;
    TextBoxRecord* box = nullptr;
    std::int16_t slot = -1;
    std::int32_t start = 0;
    std::int32_t length = 0;        // the range as the text stands now
    std::int32_t lengthAtNote = 0;  // the story's length when the range was last noted
    std::int32_t keptStart = 0;
    std::int32_t keptLength = 0;
    std::vector<ParaFormatRecord> paragraphs;
    std::int32_t redoStart = 0;
    std::int32_t redoLength = 0;
    std::vector<ParaFormatRecord> redoParagraphs;
};

struct ReplacementRecord {
    bool active = false;  // the state Begin recorded stands
    std::vector<ReplacedRange> ranges;
    // The selection of the recorded story after the change, for Redo.
    std::int32_t afterStart = 0;
    std::int32_t afterEnd = 0;
};

ReplacementRecord gRecord;
ReplacementRecord gRedo;
std::int32_t gDepth = 0;
bool gBeginning = false;

std::int32_t LengthOf(Handle story) {
    const StoryRecord* s = DerefStory(story);
    return s ? s->length : 0;
}

std::int32_t RunAt(Handle story, std::int32_t offset) {
    std::int32_t run = 0;
    FindParaRunAt(story, std::clamp(offset, 0, LengthOf(story)), &run, nullptr);
    return run;
}

void ReleaseParagraphs(std::int16_t slot, std::vector<ParaFormatRecord>* list) {
    for (const ParaFormatRecord& record : *list)
        if (record.attributes.tabList >= 0) ReleaseSharedTabListIn(slot, record.attributes.tabList);
    list->clear();
}

void ReleaseRecord(ReplacementRecord* record) {
    for (ReplacedRange& range : record->ranges) {
        ReleaseParagraphs(range.slot, &range.paragraphs);
        ReleaseParagraphs(range.slot, &range.redoParagraphs);
    }
    *record = ReplacementRecord{};
}

// The formats of the paragraph runs first to last (inclusive), each with
// its tab list held, at the front or the back of the list.
void KeepParagraphs(Handle story, std::int32_t first, std::int32_t last, std::vector<ParaFormatRecord>* list, bool front) {
    std::vector<ParaFormatRecord> kept;
    const std::int16_t slot = GetStoryDocument(story);
    for (std::int32_t i = std::max(0, first); i <= last && i < DerefStory(story)->paraRunCount; i++) {
        ParaFormatRecord record;
        if (!GetParaFormatRecord(slot, GetParaRuns(story)[i].format, &record)) continue;
        if (record.attributes.tabList >= 0) RetainSharedTabListIn(slot, record.attributes.tabList);
        kept.push_back(record);
    }
    list->insert(front ? list->begin() : list->end(), kept.begin(), kept.end());
}

// The kept formats given to the paragraphs from the one holding start on.
void PutParagraphs(Handle story, std::int32_t start, const std::vector<ParaFormatRecord>& list) {
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t run = 0, paraStart = 0;
    FindParaRunAt(story, start, &run, &paraStart);
    for (const ParaFormatRecord& record : list) {
        if (run >= DerefStory(story)->paraRunCount) break;
        ParaFormatRecord format = record;
        format.useCount = 0;
        const std::int32_t index = FindOrAddParaFormatIn(slot, format, nullptr);
        if (index >= 0) {
            SetParaRunFormat(story, paraStart, paraStart, index);
            ReleaseParaFormatIn(slot, index, false);
        }
        paraStart += GetParaRuns(story)[run].length;
        run++;
    }
}

// [from, to) of the story copied into a holder at offset.
bool CopyIntoHolder(std::int16_t holder, std::int32_t at, Handle story, std::int32_t from, std::int32_t to) {
    if (to <= from) return true;
    TextBoxRecord* box = GetHolderTextBox(holder);
    if (!box || !CheckScratchSpace(-(to - from))) return false;
    return InsertStoryRangeInBox(box, at, story, from, to, false) == 0;
}

// The latest range's end follows the changes made since it was noted.
void Settle() {
    if (gRecord.ranges.empty()) return;
    ReplacedRange& range = gRecord.ranges.back();
    const std::int32_t length = LengthOf(range.story);
    range.length = std::max(0, range.length + length - range.lengthAtNote);
    range.lengthAtNote = length;
}

// The latest range of the story widened to [from, to): the text it takes in
// has not changed since the range was first noted (every change since lies
// inside it), so it is kept as it stands.
bool Widen(ReplacedRange* range, std::int32_t from, std::int32_t to) {
    const Handle story = range->story;
    const std::int32_t end = range->start + range->length;
    if (from < range->start) {
        if (!CopyIntoHolder(kUndoTextHolder, range->keptStart, story, from, range->start)) return false;
        KeepParagraphs(story, RunAt(story, from), RunAt(story, range->start) - 1, &range->paragraphs, true);
        range->keptLength += range->start - from;
        range->length += range->start - from;
        range->start = from;
    }
    if (to > end) {
        if (!CopyIntoHolder(kUndoTextHolder, range->keptStart + range->keptLength, story, end, to)) return false;
        KeepParagraphs(story, RunAt(story, end) + 1, RunAt(story, to), &range->paragraphs, false);
        range->keptLength += to - end;
        range->length += to - end;
    }
    return true;
}

bool NoteRange(std::int32_t from, std::int32_t to, bool wholeParagraphs) {
    if (gDepth == 0 || !gRecord.active) return false;
    TextBoxRecord* box = CurrentTextBox;
    const Handle story = GetBoxStory(box);
    const StoryRecord* s = DerefStory(story);
    if (!s) return false;
    Settle();
    const std::int32_t length = s->length;
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    if (wholeParagraphs) {
        std::int32_t run = 0, paraStart = 0;
        FindParaRunAt(story, from, nullptr, &paraStart);
        from = paraStart;
        FindParaRunAt(story, to, &run, &paraStart);
        if (run < DerefStory(story)->paraRunCount) to = std::min(length, paraStart + GetParaRuns(story)[run].length);
    }
    // Without the undo holder nothing can be kept: the change goes ahead
    // and the step is dropped at its end.
    const Handle holder = GetHolderStory(kUndoTextHolder);
    if (!holder) {
        gRecord.active = false;
        return false;
    }
    if (gRecord.ranges.empty() || gRecord.ranges.back().story != story) {
        ReplacedRange range;
        range.story = story;
        range.box = box;
        range.slot = GetStoryDocument(story);
        range.start = from;
        range.keptStart = DerefStory(holder)->length;
        if (!CopyIntoHolder(kUndoTextHolder, range.keptStart, story, from, to)) return true;
        range.keptLength = range.length = to - from;
        KeepParagraphs(story, RunAt(story, from), RunAt(story, to), &range.paragraphs, false);
        gRecord.ranges.push_back(std::move(range));
    } else if (!Widen(&gRecord.ranges.back(), from, to)) {
        return true;
    }
    gRecord.ranges.back().lengthAtNote = LengthOf(story);
    return false;
}

void Begin() {
    if (gDepth++ > 0) return;
    gBeginning = true;
    PrepareUndo(kUndoTyping);
    gBeginning = false;
    gRecord.active = UndoState.recorded == kUndoTyping && UndoState.replacement;
}

void End() {
    if (gDepth == 0 || --gDepth > 0) return;
    if (!gRecord.active) {
        if (UndoState.recorded == kUndoTyping && UndoState.replacement) PrepareUndo(kUndoNothing);
        return;
    }
    Settle();
    if (gRecord.ranges.empty()) {
        PrepareUndo(kUndoNothing);
        return;
    }
    if (const StoryRecord* s = DerefStory(UndoState.story)) {
        gRecord.afterStart = s->selectionStart;
        gRecord.afterEnd = s->selectionEnd;
    }
}

// The range's text as it stands replaced by a piece of a holder and its
// paragraphs given their kept formats; with keep, what it takes out goes to
// the redo holder first.
bool PutBack(ReplacedRange* range, Handle source, std::int32_t pieceStart, std::int32_t pieceLength,
             const std::vector<ParaFormatRecord>& paragraphs, bool keep) {
    const Handle story = range->story;
    if (!DerefStory(story) || !range->box || !IsItemRecordInUse(reinterpret_cast<ItemRecord*>(range->box)) ||
        GetBoxStory(range->box) != story)
        return false;
    const std::int32_t start = std::min(range->start, LengthOf(story));
    const std::int32_t end = std::min(start + range->length, LengthOf(story));
    if (keep) {
        const Handle redo = GetHolderStory(kRedoTextHolder);
        if (!redo) return false;
        range->redoStart = DerefStory(redo)->length;
        if (!CopyIntoHolder(kRedoTextHolder, range->redoStart, story, start, end)) return false;
        range->redoLength = end - start;
        ReleaseParagraphs(range->slot, &range->redoParagraphs);
        KeepParagraphs(story, RunAt(story, start), RunAt(story, end), &range->redoParagraphs, false);
    }
    // The piece goes in first, so a failure leaves the text as it was.
    if (pieceLength > 0 && InsertStoryRangeInBox(range->box, end, source, pieceStart, pieceStart + pieceLength, false) != 0)
        return false;
    if (end > start && DeleteTextAndPlaceCaret(story, start, end, false, false)) return false;
    PutParagraphs(story, start, paragraphs);
    range->length = pieceLength;
    range->lengthAtNote = LengthOf(story);
    SetStorySelection(story, start, start + pieceLength);
    NoteStoryTextChange(story, start, pieceLength, kChangeRestyle);
    return true;
}

void SelectInRecordedStory(std::int32_t start, std::int32_t end) {
    if (const StoryRecord* s = DerefStory(UndoState.story)) {
        const std::int32_t length = s->length;
        SetStorySelection(UndoState.story, std::clamp(start, 0, length), std::clamp(end, 0, length));
    }
}

const bool gInstalled = [] {
    UndoRecordingHooks hooks = GetUndoRecordingHooks();
    hooks.beginTextReplacement = Begin;
    hooks.noteTextReplacement = NoteRange;
    hooks.endTextReplacement = End;
    SetUndoRecordingHooks(hooks);
    return true;
}();

}  // namespace

bool IsRecordingTextReplacement() { return gDepth > 0 && !gBeginning; }
bool IsBeginningTextReplacement() { return gBeginning; }

void StartTextReplacementRecord() {
    ReleaseRecord(&gRecord);
    if (const Handle holder = GetHolderStory(kUndoTextHolder)) ClearStoryWithItems(holder);
}

bool UndoTextReplacement() {
    const Handle undo = GetHolderStory(kUndoTextHolder);
    const Handle redo = GetHolderStory(kRedoTextHolder);
    if (!undo || !redo || ClearStoryWithItems(redo) != 0) return false;
    // The latest change first: each range then finds the text as it left it.
    for (auto it = gRecord.ranges.rbegin(); it != gRecord.ranges.rend(); ++it)
        if (!PutBack(&*it, undo, it->keptStart, it->keptLength, it->paragraphs, true)) return false;
    ReleaseRecord(&gRedo);
    gRedo = std::move(gRecord);
    gRecord = ReplacementRecord{};
    SelectInRecordedStory(UndoState.selectionStart, UndoState.selectionEnd);
    ReflowChangedText(0);
    return true;
}

bool RedoTextReplacement() {
    const Handle redo = GetHolderStory(kRedoTextHolder);
    if (!redo) return false;
    ReleaseRecord(&gRecord);
    gRecord = std::move(gRedo);
    gRedo = ReplacementRecord{};
    // Recorded again: the undo holder still keeps the text as it was.
    UndoState.recorded = kUndoTyping;
    UndoState.undone = 0;
    UndoState.replacement = true;
    for (ReplacedRange& range : gRecord.ranges)
        if (!PutBack(&range, redo, range.redoStart, range.redoLength, range.redoParagraphs, false)) return false;
    SelectInRecordedStory(gRecord.afterStart, gRecord.afterEnd);
    ReflowChangedText(0);
    return true;
}

bool HasTextReplacementRedo() { return !gRedo.ranges.empty(); }

void FreeTextReplacementData() { ReleaseRecord(&gRecord); }
void FreeTextReplacementRedoData() { ReleaseRecord(&gRedo); }
