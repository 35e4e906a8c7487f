#include "text/story.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "model/document.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "text/current_format.h"
#include "text/reflow.h"
#include "text/text_formats.h"

TextBoxRecord* CurrentTextBox = nullptr;

namespace {

// --- Registry ------------------------------------------------------------------

// Every story the store manages, with its document. A story record freed
// elsewhere leaves a stale entry whose handle may come back as other data:
// an entry counts only while the handle still holds that story (its run
// table handle, made once with the story, identifies it). The entries are
// found by handle (every character walk asks for its story's document), and
// walked in the order the stories were adopted.
struct StoryEntry {
    Handle story;
    std::int16_t slot;
    Handle charRuns;
    std::uint64_t adopted;
};

std::unordered_map<Handle, StoryEntry>& Registry() {
    static std::unordered_map<Handle, StoryEntry> stories;
    return stories;
}
std::uint64_t gAdoptions = 0;

bool StillThere(const StoryEntry& entry) {
    const StoryRecord* s = DerefStory(entry.story);
    return s && s->charRuns == entry.charRuns;
}

void PruneRegistry() {
    auto& stories = Registry();
    for (auto it = stories.begin(); it != stories.end();) it = StillThere(it->second) ? std::next(it) : stories.erase(it);
}

void Unregister(Handle story) { Registry().erase(story); }

StoryEntry* FindEntry(Handle story) {
    auto& stories = Registry();
    const auto it = stories.find(story);
    if (it == stories.end()) return nullptr;
    if (StillThere(it->second)) return &it->second;
    stories.erase(it);
    return nullptr;
}

// The live entries in the order of adoption.
std::vector<StoryEntry> OrderedEntries() {
    PruneRegistry();
    std::vector<StoryEntry> entries;
    entries.reserve(Registry().size());
    for (const auto& [story, entry] : Registry()) entries.push_back(entry);
    std::sort(entries.begin(), entries.end(), [](const StoryEntry& a, const StoryEntry& b) { return a.adopted < b.adopted; });
    return entries;
}

// Bumped by every edit so that remembered run lookups go stale.
std::uint32_t gEditGeneration = 1;
struct RunLookup {
    Handle story = kNoHandle;
    std::uint32_t generation = 0;
    std::int32_t index = 0;
    std::int32_t start = 0;
} gCharLookup, gParaLookup;

// Where a run starts, walked from the run asked for last (either way) while
// nothing was edited: composition asks for the runs of a story in order.
// A story made anew in a freed one's place has tables of its own: the
// table's handle is part of the key.
struct RunStartLookup {
    Handle story = kNoHandle;
    Handle table = kNoHandle;
    std::uint32_t generation = 0;
    std::int32_t index = 0;
    std::int32_t start = 0;
} gCharStart, gParaStart;

// The page a reader used last: character walks read one byte at a time, so
// the page holding the next offset is usually the same one. Its place in
// the page table (the index and the page's start) outlives an edit that
// leaves the pages before it alone, so that searches of a long story
// start there after each keystroke too.
struct PageWindow {
    Handle story = kNoHandle;
    std::uint32_t editGeneration = 0;  // the page's bytes and count
    std::uint32_t placeGeneration = 0;  // index and start
    std::uint32_t cacheGeneration = 0;
    std::int32_t index = 0;
    std::int32_t start = 0;
    std::int32_t count = 0;
    Handle page = kNoHandle;
} gWindow;

// Remembered lookups and loaded formats of an edited story go stale; those
// of other stories stay (a flow that adds pages disposes of each new box's
// empty story, and the long story's lookups must outlive that). An edit
// that changed no page ending before unchangedBefore (and no entry ahead of
// such pages) keeps what the page window knows of those pages; an
// insertion there keeps the run lookups that start before it too (the runs
// ahead of them are left as they were).
void Edited(Handle story, std::int32_t unchangedBefore = -1, bool runsKept = false) {
    const std::uint32_t before = gEditGeneration++;
    auto keep = [before](std::uint32_t& generation, bool kept) {
        if (kept && generation == before) generation = gEditGeneration;
    };
    PageWindow& w = gWindow;
    const bool other = w.story != story;
    keep(w.editGeneration, other || (unchangedBefore >= 0 && w.start + w.count < unchangedBefore));
    keep(w.placeGeneration, other || (unchangedBefore >= 0 && w.start < unchangedBefore));
    for (RunLookup* lookup : {&gCharLookup, &gParaLookup})
        keep(lookup->generation, lookup->story != story || (runsKept && lookup->start < unchangedBefore));
    for (RunStartLookup* lookup : {&gCharStart, &gParaStart}) keep(lookup->generation, lookup->story != story);
    if (CurrentTextFormats.story == story) ResetCurrentFormats();
}

constexpr std::int32_t kEntrySize = 8;

TextPageEntry* Pages(StoryRecord* s) { return DerefHandleAs<TextPageEntry>(s->pageTable); }
TextRunEntry* CharRuns(StoryRecord* s) { return DerefHandleAs<TextRunEntry>(s->charRuns); }
TextRunEntry* ParaRuns(StoryRecord* s) { return DerefHandleAs<TextRunEntry>(s->paraRuns); }

// Sets a table's handle to exactly count entries (creating or freeing it).
bool SizeTable(Handle* table, std::int32_t count) {
    if (count <= 0) {
        if (*table != kNoHandle) ResizeHandle(*table, 0);
        return true;
    }
    if (*table == kNoHandle) {
        *table = AllocateHandle(count * kEntrySize);
        return *table != kNoHandle;
    }
    return ResizeHandle(*table, count * kEntrySize);
}

// Makes room for at least count entries without changing the count fields.
bool ReserveTable(Handle* table, std::int32_t count) {
    if (GetHandleSize(*table) >= count * kEntrySize) return true;
    return SizeTable(table, count);
}

template <typename Entry>
void InsertEntries(Handle table, std::int32_t* count, std::int32_t at, std::int32_t n) {
    Entry* e = DerefHandleAs<Entry>(table);
    std::memmove(e + at + n, e + at, static_cast<std::size_t>(*count - at) * sizeof(Entry));
    *count += n;
}

template <typename Entry>
void RemoveEntries(Handle table, std::int32_t* count, std::int32_t at, std::int32_t n) {
    Entry* e = DerefHandleAs<Entry>(table);
    std::memmove(e + at, e + at + n, static_cast<std::size_t>(*count - at - n) * sizeof(Entry));
    *count -= n;
}

std::uint32_t SpecialKindOf(std::int16_t slot, std::int32_t format) {
    CharFormatRecord record;
    if (!GetCharFormatRecord(slot, format, &record)) return 0;
    return record.attributes.specialKind;
}

// --- Pages -----------------------------------------------------------------------

// The page holding offset and its start; at a boundary the earlier page.
std::int32_t FindPage(Handle story, StoryRecord* s, std::int32_t offset, std::int32_t* pageStart) {
    const TextPageEntry* pages = Pages(s);
    std::int32_t first = 0;
    std::int32_t start = 0;
    // From the window's page, back to one that starts before the offset:
    // no page ahead of it ends at or after the offset.
    const PageWindow& w = gWindow;
    if (w.story == story && w.placeGeneration == gEditGeneration && w.index < s->pageCount &&
        w.index < GetHandleSize(s->pageTable) / kEntrySize) {
        first = w.index;
        start = w.start;
        while (first > 0 && start >= offset) start -= pages[--first].count;
        if (start >= offset) first = start = 0;
    }
    for (std::int32_t i = first; i < s->pageCount; i++) {
        if (offset <= start + pages[i].count && (offset < start + pages[i].count || i == s->pageCount - 1 ||
                                                 pages[i].count > 0)) {
            *pageStart = start;
            return i;
        }
        start += pages[i].count;
    }
    *pageStart = start;
    return -1;
}

std::uint8_t* PageData(Handle cachePage) { return DerefHandleAs<TextPageRecord>(cachePage)->data; }

// The page's cache record, read when needed.
std::int16_t LoadPage(std::int16_t slot, const TextPageEntry& entry, Handle* out) {
    return LoadDocumentTextPage(slot, entry.page, out);
}

// The page's cache record ready to change: a page of the document file is
// copied to a scratch block of its own first.
std::int16_t WritablePage(std::int16_t slot, TextPageEntry& entry, Handle* out) {
    std::int16_t error = LoadPage(slot, entry, out);
    if (error) return error;
    if (entry.page > 0) {
        std::int32_t block = 0, count = 1;
        error = AllocateScratchBlocks(&block, false, &count);
        if (error) return error;
        RenameCachedTextPage(*out, block);
        entry.page = block;
    }
    SetTextPageDirty(*out, true);
    return 0;
}

std::int16_t NewPage(std::int32_t* outPage, Handle* outCachePage) {
    std::int32_t block = 0, count = 1;
    std::int16_t error = AllocateScratchBlocks(&block, false, &count);
    if (error) return error;
    error = NewCachedTextPage(block, outCachePage);
    if (error) {
        FreeScratchBlocks(block, 1);
        return error;
    }
    *outPage = block;
    return 0;
}

void FreePage(std::int16_t slot, const TextPageEntry& entry) {
    DropCachedTextPage(slot, entry.page);
    if (entry.page < 0) FreeScratchBlocks(entry.page, 1);
}

// Inserts bytes into the pages; nothing changes when it fails.
std::int16_t InsertIntoPages(std::int16_t slot, StoryRecord* s, Handle storyHandle, std::int32_t offset,
                             const std::uint8_t* bytes, std::int32_t n) {
    std::int32_t pageStart = 0;
    std::int32_t p = s->pageCount > 0 ? FindPage(storyHandle, s, offset, &pageStart) : -1;
    if (p >= 0) {
        const TextPageEntry* pages = Pages(s);
        // At a boundary, take the following page when the earlier one is full.
        if (offset == pageStart + pages[p].count && p + 1 < s->pageCount &&
            pages[p].count + n > kTextPageSize && pages[p + 1].count + n <= kTextPageSize) {
            pageStart += pages[p].count;
            p++;
        }
    }
    const std::int32_t oldCount = p >= 0 ? Pages(s)[p].count : 0;
    const std::int32_t rel = offset - pageStart;
    const std::int64_t total = static_cast<std::int64_t>(oldCount) + n;
    if (p >= 0 && total <= kTextPageSize) {
        Handle page = kNoHandle;
        std::int16_t error = WritablePage(slot, Pages(s)[p], &page);
        if (error) return error;
        std::uint8_t* data = PageData(page);
        std::memmove(data + rel + n, data + rel, static_cast<std::size_t>(oldCount - rel));
        std::memcpy(data + rel, bytes, static_cast<std::size_t>(n));
        Pages(s)[p].count = static_cast<std::int32_t>(total);
        return 0;
    }
    // Spread the page's bytes and the new ones evenly over as many pages as they need.
    const std::int32_t k = static_cast<std::int32_t>((total + kTextPageSize - 1) / kTextPageSize);
    const std::int32_t newPages = p >= 0 ? k - 1 : k;
    std::vector<std::int32_t> refs(static_cast<std::size_t>(newPages));
    std::vector<Handle> cached(static_cast<std::size_t>(newPages));
    if (!ReserveTable(&s->pageTable, s->pageCount + newPages)) return GetMemoryError();
    s = DerefStory(storyHandle);
    Handle first = kNoHandle;
    std::int16_t error = 0;
    if (p >= 0) error = WritablePage(slot, Pages(s)[p], &first);
    for (std::int32_t i = 0; i < newPages && !error; i++) {
        error = NewPage(&refs[static_cast<std::size_t>(i)], &cached[static_cast<std::size_t>(i)]);
        if (error) {
            for (std::int32_t j = 0; j < i; j++) FreePage(-1, {refs[static_cast<std::size_t>(j)], 0});
        }
    }
    if (error) return error;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(total));
    if (p >= 0) std::memcpy(buffer.data(), PageData(first), static_cast<std::size_t>(oldCount));
    std::memmove(buffer.data() + rel + n, buffer.data() + rel, static_cast<std::size_t>(oldCount - rel));
    std::memcpy(buffer.data() + rel, bytes, static_cast<std::size_t>(n));
    const std::int32_t at = p >= 0 ? p + 1 : 0;
    InsertEntries<TextPageEntry>(s->pageTable, &s->pageCount, at, newPages);
    std::int64_t done = 0;
    for (std::int32_t i = 0; i < k; i++) {
        const std::int64_t share = total * (i + 1) / k - total * i / k;
        Handle page = (p >= 0 && i == 0) ? first : cached[static_cast<std::size_t>(p >= 0 ? i - 1 : i)];
        std::memcpy(PageData(page), buffer.data() + done, static_cast<std::size_t>(share));
        TextPageEntry& entry = Pages(s)[(p >= 0 ? p : 0) + i];
        if (!(p >= 0 && i == 0)) entry.page = refs[static_cast<std::size_t>(p >= 0 ? i - 1 : i)];
        entry.count = static_cast<std::int32_t>(share);
        done += share;
    }
    return 0;
}

// Removes [start, end) from the pages. Pages are made writable before any
// byte moves, so a failure leaves the text as it was.
std::int16_t DeleteFromPages(std::int16_t slot, StoryRecord* s, std::int32_t start, std::int32_t end) {
    struct Cut {
        std::int32_t index, from, to;
        Handle page;
    };
    std::vector<Cut> cuts;
    std::int32_t pageStart = 0;
    for (std::int32_t i = 0; i < s->pageCount && pageStart < end; i++) {
        TextPageEntry& entry = Pages(s)[i];
        const std::int32_t pageEnd = pageStart + entry.count;
        if (pageEnd > start) {
            const std::int32_t from = std::max(start, pageStart) - pageStart;
            const std::int32_t to = std::min(end, pageEnd) - pageStart;
            Handle page = kNoHandle;
            if (!(from == 0 && to == entry.count)) {
                std::int16_t error = WritablePage(slot, entry, &page);
                if (error) return error;
            }
            cuts.push_back({i, from, to, page});
        }
        pageStart = pageEnd;
    }
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        TextPageEntry& entry = Pages(s)[it->index];
        if (it->page == kNoHandle) {
            FreePage(slot, entry);
            RemoveEntries<TextPageEntry>(s->pageTable, &s->pageCount, it->index, 1);
            continue;
        }
        std::uint8_t* data = PageData(it->page);
        std::memmove(data + it->from, data + it->to, static_cast<std::size_t>(entry.count - it->to));
        entry.count -= it->to - it->from;
    }
    SizeTable(&s->pageTable, s->pageCount);
    return 0;
}

// --- Runs ----------------------------------------------------------------------

// Inserts n characters of format f (one use already taken) at offset.
void InsertIntoCharRuns(std::int16_t slot, StoryRecord* s, std::int32_t offset, std::int32_t n, std::int32_t f) {
    TextRunEntry* runs = CharRuns(s);
    const bool ordinary = SpecialKindOf(slot, f) == 0;
    if (s->length == 0 && s->charRunCount == 1 && runs[0].length == 0) {
        ReleaseCharFormatIn(slot, runs[0].format, false);
        runs[0] = {f, n};
        return;
    }
    std::int32_t start = 0, i = 0;
    for (; i < s->charRunCount; i++) {
        if (offset < start + runs[i].length) break;
        start += runs[i].length;
    }
    // offset lies in run i (i == count: at the end), start its start.
    if (i < s->charRunCount && offset > start) {
        if (runs[i].format == f && ordinary) {
            runs[i].length += n;
            ReleaseCharFormatIn(slot, f, false);
            return;
        }
        const TextRunEntry split = runs[i];
        InsertEntries<TextRunEntry>(s->charRuns, &s->charRunCount, i + 1, 2);
        runs = CharRuns(s);
        runs[i].length = offset - start;
        runs[i + 1] = {f, n};
        runs[i + 2] = {split.format, split.length - (offset - start)};
        RetainCharFormatIn(slot, split.format);
        return;
    }
    if (ordinary && i > 0 && runs[i - 1].format == f) {
        runs[i - 1].length += n;
        ReleaseCharFormatIn(slot, f, false);
        return;
    }
    if (ordinary && i < s->charRunCount && runs[i].format == f) {
        runs[i].length += n;
        ReleaseCharFormatIn(slot, f, false);
        return;
    }
    InsertEntries<TextRunEntry>(s->charRuns, &s->charRunCount, i, 1);
    CharRuns(s)[i] = {f, n};
}

// The paragraph holding offset takes the text; it splits after each break.
void InsertIntoParaRuns(std::int16_t slot, StoryRecord* s, std::int32_t offset, const std::uint8_t* bytes,
                        std::int32_t n) {
    TextRunEntry* runs = ParaRuns(s);
    std::int32_t start = 0, i = 0;
    for (; i < s->paraRunCount - 1; i++) {
        if (offset < start + runs[i].length) break;
        start += runs[i].length;
    }
    const std::int32_t format = runs[i].format;
    runs[i].length += n;
    std::int32_t runStart = start;
    for (std::int32_t j = 0; j < n; j++) {
        if (!EndsParagraph(bytes[j])) continue;
        const std::int32_t cut = offset + j + 1;
        runs = ParaRuns(s);
        const std::int32_t rest = runs[i].length - (cut - runStart);
        runs[i].length = cut - runStart;
        InsertEntries<TextRunEntry>(s->paraRuns, &s->paraRunCount, i + 1, 1);
        ParaRuns(s)[i + 1] = {format, rest};
        RetainParaFormatIn(slot, format);
        i++;
        runStart = cut;
    }
}

std::int32_t CountBreaks(const std::uint8_t* bytes, std::int32_t n) {
    std::int32_t count = 0;
    for (std::int32_t j = 0; j < n; j++) count += EndsParagraph(bytes[j]) ? 1 : 0;
    return count;
}

// Shortens runs over [start, end); runs left empty go (their formats released).
template <bool kParagraphs>
void CutRuns(std::int16_t slot, StoryRecord* s, std::int32_t start, std::int32_t end, std::int32_t* pageNumberChars) {
    Handle table = kParagraphs ? s->paraRuns : s->charRuns;
    std::int32_t* count = kParagraphs ? &s->paraRunCount : &s->charRunCount;
    std::int32_t runStart = 0;
    for (std::int32_t i = 0; i < *count;) {
        TextRunEntry* runs = DerefHandleAs<TextRunEntry>(table);
        const std::int32_t runEnd = runStart + runs[i].length;
        const std::int32_t from = std::max(start, runStart), to = std::min(end, runEnd);
        if (to > from) {
            if (!kParagraphs && pageNumberChars && IsPageNumberWord(SpecialKindOf(slot, runs[i].format)))
                *pageNumberChars += to - from;
            runs[i].length -= to - from;
        }
        runStart = runEnd;
        // The last paragraph stays, empty, after a story's final break.
        if (runs[i].length == 0 && to > from && *count > 1 && !(kParagraphs && i == *count - 1)) {
            if (kParagraphs) ReleaseParaFormatIn(slot, runs[i].format, false);
            else ReleaseCharFormatIn(slot, runs[i].format, false);
            RemoveEntries<TextRunEntry>(table, count, i, 1);
            continue;
        }
        i++;
    }
}

// Joins equal ordinary character runs around index i.
void JoinCharRunsNear(std::int16_t slot, StoryRecord* s, std::int32_t offset) {
    std::int32_t start = 0, i = 0;
    TextRunEntry* runs = CharRuns(s);
    for (; i < s->charRunCount - 1; i++) {
        if (offset <= start + runs[i].length) break;
        start += runs[i].length;
    }
    for (std::int32_t j = std::max(0, i - 1); j + 1 < s->charRunCount && j <= i + 1;) {
        runs = CharRuns(s);
        if (runs[j].format == runs[j + 1].format && SpecialKindOf(slot, runs[j].format) == 0) {
            runs[j].length += runs[j + 1].length;
            ReleaseCharFormatIn(slot, runs[j + 1].format, false);
            RemoveEntries<TextRunEntry>(s->charRuns, &s->charRunCount, j + 1, 1);
            continue;
        }
        j++;
    }
}

// The paragraph run whose break [start, end) removes while text of it stays
// before start: it joins the paragraph after it. -1 when there is none.
std::int32_t ParagraphLosingItsBreak(StoryRecord* s, std::int32_t start, std::int32_t end) {
    std::int32_t runStart = 0;
    for (std::int32_t i = 0; i < s->paraRunCount - 1; i++) {
        const std::int32_t runEnd = runStart + ParaRuns(s)[i].length;
        if (runStart < start && start < runEnd) return runEnd <= end ? i : -1;
        runStart = runEnd;
    }
    return -1;
}

void JoinNextParagraph(std::int16_t slot, StoryRecord* s, std::int32_t i) {
    if (i < 0 || i + 1 >= s->paraRunCount) return;
    TextRunEntry* runs = ParaRuns(s);
    runs[i].length += runs[i + 1].length;
    ReleaseParaFormatIn(slot, runs[i + 1].format, false);
    RemoveEntries<TextRunEntry>(s->paraRuns, &s->paraRunCount, i + 1, 1);
}

void MoveSelectionForInsert(StoryRecord* s, std::int32_t offset, std::int32_t n) {
    const bool caret = s->selectionStart == s->selectionEnd;
    if (s->selectionStart > offset || (caret && s->selectionStart == offset)) s->selectionStart += n;
    if (s->selectionEnd > offset || (caret && s->selectionEnd == offset)) s->selectionEnd += n;
}

std::int32_t MoveForDelete(std::int32_t position, std::int32_t start, std::int32_t end) {
    if (position >= end) return position - (end - start);
    return position > start ? start : position;
}

bool InsertionSetIsBlank(const StoryRecord* s) { return s->insertionChar.size == 0 && s->insertionChar.font == 0; }

// Gives a story without runs its empty character and paragraph runs.
std::int16_t MakeEmptyRuns(std::int16_t slot, Handle story) {
    StoryRecord* s = DerefStory(story);
    if (InsertionSetIsBlank(s)) {
        GetDefaultInsertionFormats(slot, &s->insertionChar, &s->insertionCharStyle, &s->insertionPara,
                                   &s->insertionParaStyle);
        s->rememberedH = -1;
    }
    CharFormatRecord c = {0, s->insertionCharStyle, 0, s->insertionChar};
    ParaFormatRecord p = {0, s->insertionParaStyle, 0, s->insertionPara};
    const std::int32_t cf = FindOrAddCharFormatIn(slot, c, nullptr);
    if (cf < 0) return kMemoryFull;
    const std::int32_t pf = FindOrAddParaFormatIn(slot, p, nullptr);
    if (pf < 0) {
        ReleaseCharFormatIn(slot, cf, false);
        return kMemoryFull;
    }
    s = DerefStory(story);
    const bool hadCharRuns = s->charRuns != kNoHandle, hadParaRuns = s->paraRuns != kNoHandle;
    if (!SizeTable(&s->charRuns, 1) || !SizeTable(&s->paraRuns, 1)) {
        ReleaseCharFormatIn(slot, cf, false);
        ReleaseParaFormatIn(slot, pf, false);
        // Tables made here go again, so a failed new story leaves nothing behind.
        s = DerefStory(story);
        if (!hadCharRuns) DisposeHandleAndClear(&s->charRuns);
        if (!hadParaRuns) DisposeHandleAndClear(&s->paraRuns);
        return kMemoryFull;
    }
    s = DerefStory(story);
    CharRuns(s)[0] = {cf, 0};
    ParaRuns(s)[0] = {pf, 0};
    s->charRunCount = 1;
    s->paraRunCount = 1;
    return 0;
}

void ReleaseRuns(std::int16_t slot, StoryRecord* s) {
    for (std::int32_t i = 0; i < s->charRunCount; i++) ReleaseCharFormatIn(slot, CharRuns(s)[i].format, false);
    for (std::int32_t i = 0; i < s->paraRunCount; i++) ReleaseParaFormatIn(slot, ParaRuns(s)[i].format, false);
    s->charRunCount = 0;
    s->paraRunCount = 0;
}

void FreePages(std::int16_t slot, StoryRecord* s) {
    for (std::int32_t i = 0; i < s->pageCount; i++) FreePage(slot, Pages(s)[i]);
    s->pageCount = 0;
}

// Whether a story's tables fit together, before anything relies on them.
bool StructureFits(std::int16_t slot, const StoryRecord* s) {
    if (s->length < 0 || s->pageCount < 0 || s->charRunCount < 1 || s->paraRunCount < 1) return false;
    if (GetHandleSize(s->pageTable) < static_cast<std::int64_t>(s->pageCount) * kEntrySize) return false;
    if (GetHandleSize(s->charRuns) < static_cast<std::int64_t>(s->charRunCount) * kEntrySize) return false;
    if (GetHandleSize(s->paraRuns) < static_cast<std::int64_t>(s->paraRunCount) * kEntrySize) return false;
    std::int64_t total = 0;
    const TextPageEntry* pages = DerefHandleAs<TextPageEntry>(s->pageTable);
    std::vector<std::int32_t> references;
    for (std::int32_t i = 0; i < s->pageCount; i++) {
        const TextPageEntry& page = pages[i];
        if (page.count < 0 || page.count > kTextPageSize || page.page == 0 || page.page < -kLastFileBlock ||
            page.page > kLastFileBlock)
            return false;
        // A scratch page must be one this session's scratch file holds.
        if (page.page < 0 && !IsScratchBlockInUse(page.page)) return false;
        references.push_back(page.page);
        total += page.count;
    }
    if (total != s->length) return false;
    // Two entries of one block would change each other's text.
    std::sort(references.begin(), references.end());
    if (std::adjacent_find(references.begin(), references.end()) != references.end()) return false;
    for (const bool paragraphs : {false, true}) {
        const TextRunEntry* runs = DerefHandleAs<TextRunEntry>(paragraphs ? s->paraRuns : s->charRuns);
        const std::int32_t count = paragraphs ? s->paraRunCount : s->charRunCount;
        total = 0;
        for (std::int32_t i = 0; i < count; i++) {
            if (runs[i].length < 0) return false;
            const bool pooled = paragraphs ? GetParaFormatRecord(slot, runs[i].format, nullptr)
                                           : GetCharFormatRecord(slot, runs[i].format, nullptr);
            if (!pooled) return false;
            total += runs[i].length;
        }
        if (total != s->length) return false;
    }
    return true;
}

// A registered story with its runs; nullptr when the handle holds none.
StoryRecord* Ready(Handle story, std::int16_t* slot) {
    StoryRecord* s = DerefStory(story);
    if (!s) return nullptr;
    if (!FindEntry(story)) AdoptStory(story, -1);
    *slot = GetStoryDocument(story);
    s = DerefStory(story);
    if (s->charRunCount == 0 || s->paraRunCount == 0) return nullptr;
    return s;
}

}  // namespace

// --- Stories -------------------------------------------------------------------

std::int16_t GetStoryDocument(Handle story) {
    const StoryEntry* entry = FindEntry(story);
    return entry ? entry->slot : CurrentDocumentSlot;
}

void SetStoryDocument(Handle story, std::int16_t documentSlot) {
    if (StoryEntry* entry = FindEntry(story)) entry->slot = documentSlot;
}

void ForEachStoryOfDocument(std::int16_t documentSlot, void (*visit)(Handle, void*), void* context) {
    const std::vector<StoryEntry> stories = OrderedEntries();
    for (const StoryEntry& entry : stories)
        if (entry.slot == documentSlot) visit(entry.story, context);
}

std::int32_t CountLiveStories() {
    PruneRegistry();
    return static_cast<std::int32_t>(Registry().size());
}

Handle NewStory(std::int16_t documentSlot) {
    Handle story = AllocateHandleClear(static_cast<std::int32_t>(sizeof(StoryRecord)));
    if (story == kNoHandle) return kNoHandle;
    if (AdoptStory(story, documentSlot) != 0) {
        FreeHandle(story);
        return kNoHandle;
    }
    return story;
}

std::int16_t AdoptStory(Handle story, std::int16_t documentSlot) {
    StoryRecord* s = DerefStory(story);
    if (!s) return kTextErrorBadArgument;
    const std::int16_t slot = documentSlot < 0 ? CurrentDocumentSlot : documentSlot;
    if (FindEntry(story)) return 0;
    const bool bare = s->charRunCount == 0 && s->paraRunCount == 0 && s->length == 0 && s->pageCount == 0;
    if (!bare && !StructureFits(slot, s)) return kTextErrorDamagedStory;
    if (bare) {
        const std::int16_t error = MakeEmptyRuns(slot, story);
        if (error) return error;
    }
    Registry()[story] = {story, slot, DerefStory(story)->charRuns, ++gAdoptions};
    // The handle may have held a story freed elsewhere: nothing remembered of that one holds.
    Edited(story);
    return 0;
}

void DisposeStory(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    const std::int16_t slot = GetStoryDocument(story);
    FreePages(slot, s);
    ReleaseRuns(slot, s);
    DisposeHandleAndClear(&s->pageTable);
    DisposeHandleAndClear(&s->charRuns);
    DisposeHandleAndClear(&s->paraRuns);
    DisposeHandleAndClear(&s->extraData);
    DisposeHandleAndClear(&s->taggedData);
    DropStoryReflow(story);
    Unregister(story);
    Edited(story);
    if (gCharLookup.story == story) gCharLookup.story = kNoHandle;
    if (CurrentTextFormats.story == story) ResetCurrentFormats();
    FreeHandle(story);
    CompactFormatPoolsIfDue(slot);
}

std::int16_t ClearStory(Handle story) {
    std::int16_t slot = 0;
    StoryRecord* s = Ready(story, &slot);
    if (!s) return kTextErrorBadArgument;
    FreePages(slot, s);
    ReleaseRuns(slot, s);
    const std::int32_t oldLength = s->length;
    s->length = 0;
    s->selectionStart = s->selectionEnd = 0;
    s->pageNumberCharCount = 0;
    SizeTable(&s->pageTable, 0);
    Edited(story);
    const std::int16_t error = MakeEmptyRuns(slot, story);
    NoteStoryTextChange(story, 0, -oldLength, kChangeText);
    CompactFormatPoolsIfDue(slot);
    return error;
}

// --- Text ----------------------------------------------------------------------


std::int32_t ReadStoryText(Handle story, std::int32_t offset, std::int32_t count, void* buffer) {
    StoryRecord* s = DerefStory(story);
    if (!s || !buffer || offset < 0 || count <= 0 || offset >= s->length) return 0;
    count = std::min(count, s->length - offset);
    auto* out = static_cast<std::uint8_t*>(buffer);
    PageWindow& w = gWindow;
    if (w.story == story && w.editGeneration == gEditGeneration && w.cacheGeneration == GetTextCacheGeneration() &&
        offset >= w.start && offset + count <= w.start + w.count) {
        std::memcpy(out, PageData(w.page) + (offset - w.start), static_cast<std::size_t>(count));
        return count;
    }
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t done = 0, pageStart = 0, first = 0;
    // Never beyond the table, whatever the count says.
    const std::int32_t pageCount = std::min(s->pageCount, GetHandleSize(s->pageTable) / kEntrySize);
    const TextPageEntry* pages = Pages(s);
    // The page table is searched from the last page read, backwards for an
    // offset before it: a long story is not walked from its start each time.
    if (w.story == story && w.placeGeneration == gEditGeneration && w.index < pageCount) {
        first = w.index;
        pageStart = w.start;
        while (first > 0 && pageStart > offset) pageStart -= pages[--first].count;
        if (pageStart > offset) first = pageStart = 0;
    }
    for (std::int32_t i = first; i < pageCount && done < count; i++) {
        const TextPageEntry entry = pages[i];
        const std::int32_t pageEnd = pageStart + entry.count;
        if (pageEnd > offset + done) {
            Handle page = kNoHandle;
            if (LoadPage(slot, entry, &page) != 0) break;
            const std::int32_t from = offset + done - pageStart;
            const std::int32_t n = std::min(entry.count - from, count - done);
            std::memcpy(out + done, PageData(page) + from, static_cast<std::size_t>(n));
            done += n;
            s = DerefStory(story);
            pages = Pages(s);
            w = {story, gEditGeneration, gEditGeneration, GetTextCacheGeneration(), i, pageStart, entry.count, page};
        }
        pageStart = pageEnd;
    }
    return done;
}

std::int16_t InsertStoryBytes(Handle story, std::int32_t offset, const void* bytes, std::int32_t count) {
    std::int16_t slot = 0;
    StoryRecord* s = Ready(story, &slot);
    if (!s || offset < 0 || offset > s->length || count < 0 || (count > 0 && !bytes)) return kTextErrorBadArgument;
    if (count == 0) return 0;
    if (s->length > 0x7FFFFFFF - count) return kTextErrorBadArgument;
    const auto* text = static_cast<const std::uint8_t*>(bytes);
    // Everything that can fail comes before the first change.
    CharFormatRecord c = {0, s->insertionCharStyle, 0, s->insertionChar};
    const std::int32_t f = FindOrAddCharFormatIn(slot, c, nullptr);
    if (f < 0) return kMemoryFull;
    s = DerefStory(story);
    const std::int32_t breaks = CountBreaks(text, count);
    if (!ReserveTable(&s->charRuns, s->charRunCount + 2) ||
        !ReserveTable(&DerefStory(story)->paraRuns, DerefStory(story)->paraRunCount + breaks)) {
        SizeTable(&DerefStory(story)->charRuns, DerefStory(story)->charRunCount);
        ReleaseCharFormatIn(slot, f, false);
        return kMemoryFull;
    }
    s = DerefStory(story);
    const std::int16_t error = InsertIntoPages(slot, s, story, offset, text, count);
    if (error) {
        s = DerefStory(story);
        SizeTable(&s->pageTable, s->pageCount);
        SizeTable(&DerefStory(story)->charRuns, DerefStory(story)->charRunCount);
        SizeTable(&DerefStory(story)->paraRuns, DerefStory(story)->paraRunCount);
        ReleaseCharFormatIn(slot, f, false);
        return error;
    }
    s = DerefStory(story);
    InsertIntoCharRuns(slot, s, offset, count, f);
    InsertIntoParaRuns(slot, s, offset, text, count);
    s->length += count;
    if (s->insertionChar.specialKind != 0) CountInsertedPageNumberChars(story, offset, count, text);
    s = DerefStory(story);
    MoveSelectionForInsert(s, offset, count);
    SizeTable(&s->charRuns, s->charRunCount);
    SizeTable(&DerefStory(story)->paraRuns, DerefStory(story)->paraRunCount);
    Edited(story, offset, true);
    NoteStoryTextChange(story, offset, count, kChangeText);
    return 0;
}

bool CountInsertedPageNumberChars(Handle story, std::int32_t, std::int32_t count, const void* text) {
    StoryRecord* s = DerefStory(story);
    if (!s || !text || !IsPageNumberWord(s->insertionChar.specialKind)) return true;
    const auto* bytes = static_cast<const std::uint8_t*>(text);
    std::int32_t found = 0;
    for (std::int32_t j = 0; j < count; j++) found += bytes[j] == kCharSpecial ? 1 : 0;
    s->pageNumberCharCount = static_cast<std::uint16_t>(std::min(0xFFFF, s->pageNumberCharCount + found));
    return true;
}

std::int16_t AddInsertionCharFormat(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return -1;
    const CharFormatRecord format = {0, s->insertionCharStyle, 0, s->insertionChar};
    return static_cast<std::int16_t>(FindOrAddCharFormatIn(GetStoryDocument(story), format, nullptr));
}

std::int32_t ReadStoryTextString(Handle story, std::int32_t offset, std::int32_t count, std::uint8_t* out) {
    if (!out) return 0;
    out[0] = static_cast<std::uint8_t>(ReadStoryText(story, offset, std::clamp(count, 0, 255), out + 1));
    return out[0];
}

std::int16_t InsertStoryChar(Handle story, std::int32_t offset, std::uint8_t character) {
    return InsertStoryBytes(story, offset, &character, 1);
}

std::int16_t DeleteStoryRange(Handle story, std::int32_t start, std::int32_t end) {
    std::int16_t slot = 0;
    StoryRecord* s = Ready(story, &slot);
    if (!s) return kTextErrorBadArgument;
    start = std::max(start, 0);
    end = std::min(end, s->length);
    if (start >= end) return 0;
    const std::int16_t error = DeleteFromPages(slot, s, start, end);
    if (error) return error;
    s = DerefStory(story);
    std::int32_t pageNumberChars = 0;
    const std::int32_t joining = ParagraphLosingItsBreak(s, start, end);
    CutRuns<false>(slot, s, start, end, &pageNumberChars);
    CutRuns<true>(slot, s, start, end, nullptr);
    JoinNextParagraph(slot, s, joining);
    s->length -= end - start;
    s->pageNumberCharCount = static_cast<std::uint16_t>(std::max(0, s->pageNumberCharCount - pageNumberChars));
    s->selectionStart = MoveForDelete(s->selectionStart, start, end);
    s->selectionEnd = MoveForDelete(s->selectionEnd, start, end);
    JoinCharRunsNear(slot, s, start);
    SizeTable(&s->charRuns, s->charRunCount);
    SizeTable(&DerefStory(story)->paraRuns, DerefStory(story)->paraRunCount);
    Edited(story, start + 1);
    NoteStoryTextChange(story, start, start - end, kChangeText);
    CompactFormatPoolsIfDue(slot);
    return 0;
}

namespace {

// Changes the bytes of [start, end) in place, page by page.
template <typename Change>
std::int16_t ChangeStoryBytes(Handle story, std::int32_t start, std::int32_t end, Change change) {
    StoryRecord* s = DerefStory(story);
    const std::int16_t slot = GetStoryDocument(story);
    end = std::min(s->length, end);
    std::int32_t pageStart = 0;
    for (std::int32_t i = 0; i < s->pageCount && pageStart < end; i++) {
        TextPageEntry& entry = Pages(s)[i];
        const std::int32_t pageEnd = pageStart + entry.count;
        if (pageEnd > start) {
            Handle page = kNoHandle;
            const std::int16_t error = WritablePage(slot, entry, &page);
            if (error) return error;
            std::uint8_t* data = PageData(page);
            for (std::int32_t j = std::max(start, pageStart); j < std::min(end, pageEnd); j++)
                data[j - pageStart] = change(j, data[j - pageStart]);
            s = DerefStory(story);
        }
        pageStart = pageEnd;
    }
    NoteStoryTextChange(story, start, end - start, kChangeRestyle);
    return 0;
}

}  // namespace

std::int16_t WriteStoryText(Handle story, std::int32_t offset, const void* bytes, std::int32_t count) {
    StoryRecord* s = DerefStory(story);
    if (!s || !bytes || offset < 0 || count < 0 || offset > s->length - count) return kTextErrorBadArgument;
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    return ChangeStoryBytes(story, offset, offset + count,
                            [source, offset](std::int32_t at, std::uint8_t) { return source[at - offset]; });
}

std::int16_t ConvertTextRange(Handle story, std::int32_t start, std::int32_t length, const Handle* table) {
    StoryRecord* s = DerefStory(story);
    if (!s || !table || GetHandleSize(*table) < 256) return kTextErrorBadArgument;
    const std::uint8_t* map = DerefHandleAs<std::uint8_t>(*table);
    return ChangeStoryBytes(story, start, start + length, [map](std::int32_t, std::uint8_t c) { return map[c]; });
}

Handle FindCachedTextPage(Handle story, std::int32_t offset, std::int32_t* outStart, std::int32_t* outCount) {
    StoryRecord* s = DerefStory(story);
    if (!s || offset < 0 || offset >= s->length) return kNoHandle;
    std::int32_t start = 0;
    const std::int32_t index = FindPage(story, s, offset, &start);
    if (index < 0) return kNoHandle;
    // A boundary offset belongs to the page that starts there.
    std::int32_t i = index;
    if (offset == start + Pages(s)[i].count && i + 1 < s->pageCount) start += Pages(s)[i++].count;
    Handle page = kNoHandle;
    if (LoadPage(GetStoryDocument(story), Pages(s)[i], &page) != 0) return kNoHandle;
    LockHandle(page);
    if (outStart) *outStart = start;
    if (outCount) *outCount = DerefStory(story) ? Pages(DerefStory(story))[i].count : 0;
    return page;
}

void ReleaseTextPage(Handle cachePage) {
    if (cachePage != kNoHandle) UnlockHandle(cachePage);
}

void SetInsertionFormatsFromPool(Handle story, std::int32_t charFormat, std::int32_t paraFormat) {
    const std::int16_t slot = GetStoryDocument(story);
    CharFormatRecord c;
    ParaFormatRecord p;
    const bool haveChar = GetCharFormatRecord(slot, charFormat, &c);
    const bool havePara = GetParaFormatRecord(slot, paraFormat, &p);
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    if (haveChar) {
        s->insertionChar = c.attributes;
        s->insertionCharStyle = c.styleSheet;
    }
    if (havePara) {
        s->insertionPara = p.attributes;
        s->insertionParaStyle = p.styleSheet;
    }
}

std::int16_t DetachStoryFromFile(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s) return kTextErrorBadArgument;
    const std::int16_t slot = GetStoryDocument(story);
    for (std::int32_t i = 0; i < s->pageCount; i++) {
        if (Pages(s)[i].page <= 0) continue;
        Handle page = kNoHandle;
        const std::int16_t error = WritablePage(slot, Pages(s)[i], &page);
        if (error) return error;
        s = DerefStory(story);
    }
    s->flagsWord |= kStoryConverted;
    return 0;
}

// --- Runs ----------------------------------------------------------------------

std::int32_t FindCharRunAt(Handle story, std::int32_t offset, std::int32_t* outIndex, std::int32_t* outStart,
                           bool doNotCache) {
    StoryRecord* s = DerefStory(story);
    if (!s || s->charRunCount <= 0) return -1;
    const TextRunEntry* runs = CharRuns(s);
    std::int32_t i = 0, start = 0;
    if (gCharLookup.story == story && gCharLookup.generation == gEditGeneration && offset >= gCharLookup.start) {
        i = gCharLookup.index;
        start = gCharLookup.start;
    }
    for (; i < s->charRunCount - 1 && offset >= start + runs[i].length; i++) start += runs[i].length;
    if (!doNotCache) gCharLookup = {story, gEditGeneration, i, start};
    if (outIndex) *outIndex = i;
    if (outStart) *outStart = start;
    return runs[i].format;
}

std::int32_t FindParaRunAt(Handle story, std::int32_t offset, std::int32_t* outIndex, std::int32_t* outStart) {
    StoryRecord* s = DerefStory(story);
    if (!s || s->paraRunCount <= 0) return -1;
    const TextRunEntry* runs = ParaRuns(s);
    std::int32_t i = 0, start = 0;
    // Composition asks again and again near one place of a long story: the
    // search starts from the run found last (either way) while nothing was edited.
    if (gParaLookup.story == story && gParaLookup.generation == gEditGeneration && gParaLookup.index < s->paraRunCount) {
        i = gParaLookup.index;
        start = gParaLookup.start;
        while (i > 0 && offset < start) start -= runs[--i].length;
        if (offset < start) i = start = 0;
    }
    for (; i < s->paraRunCount - 1 && offset >= start + runs[i].length; i++) start += runs[i].length;
    gParaLookup = {story, gEditGeneration, i, start};
    if (outIndex) *outIndex = i;
    if (outStart) *outStart = start;
    return runs[i].format;
}

namespace {

std::int32_t RunStart(RunStartLookup& lookup, Handle story, Handle table, std::int32_t count, std::int32_t length,
                      std::int32_t run) {
    const TextRunEntry* runs = DerefHandleAs<TextRunEntry>(table);
    if (!runs || run < 0 || run >= count) return -1;
    std::int32_t i = 0, start = 0;
    if (lookup.story == story && lookup.table == table && lookup.generation == gEditGeneration &&
        lookup.index < count && lookup.start >= 0 && lookup.start <= length) {
        i = lookup.index;
        start = lookup.start;
    }
    for (; i < run; i++) start += runs[i].length;
    for (; i > run; i--) start -= runs[i - 1].length;
    lookup = {story, table, gEditGeneration, i, start};
    return start;
}

}  // namespace

std::int32_t GetCharRunStart(Handle story, std::int32_t run) {
    StoryRecord* s = DerefStory(story);
    return s ? RunStart(gCharStart, story, s->charRuns, s->charRunCount, s->length, run) : -1;
}

std::int32_t GetParaRunStart(Handle story, std::int32_t run) {
    StoryRecord* s = DerefStory(story);
    return s ? RunStart(gParaStart, story, s->paraRuns, s->paraRunCount, s->length, run) : -1;
}

const TextRunEntry* GetCharRuns(Handle story) {
    StoryRecord* s = DerefStory(story);
    return s ? CharRuns(s) : nullptr;
}

const TextRunEntry* GetParaRuns(Handle story) {
    StoryRecord* s = DerefStory(story);
    return s ? ParaRuns(s) : nullptr;
}

std::int16_t SetCharRunFormat(Handle story, std::int32_t start, std::int32_t end, std::int32_t format) {
    std::int16_t slot = 0;
    StoryRecord* s = Ready(story, &slot);
    if (!s) return kTextErrorBadArgument;
    start = std::max(start, 0);
    end = std::min(end, s->length);
    if (start >= end) return 0;
    if (!ReserveTable(&s->charRuns, s->charRunCount + 2)) return kMemoryFull;
    s = DerefStory(story);
    // Split at start and end, then give the runs between the format.
    auto splitAt = [&](std::int32_t offset) {
        std::int32_t runStart = 0;
        for (std::int32_t i = 0; i < s->charRunCount; i++) {
            TextRunEntry* runs = CharRuns(s);
            const std::int32_t runEnd = runStart + runs[i].length;
            if (offset > runStart && offset < runEnd) {
                const TextRunEntry run = runs[i];
                InsertEntries<TextRunEntry>(s->charRuns, &s->charRunCount, i + 1, 1);
                runs = CharRuns(s);
                runs[i].length = offset - runStart;
                runs[i + 1] = {run.format, runEnd - offset};
                RetainCharFormatIn(slot, run.format);
                return;
            }
            runStart = runEnd;
        }
    };
    splitAt(start);
    splitAt(end);
    std::int32_t runStart = 0;
    for (std::int32_t i = 0; i < s->charRunCount; i++) {
        TextRunEntry& run = CharRuns(s)[i];
        if (runStart >= start && runStart + run.length <= end && run.format != format) {
            RetainCharFormatIn(slot, format);
            ReleaseCharFormatIn(slot, run.format, false);
            run.format = format;
        }
        runStart += run.length;
    }
    JoinCharRunsNear(slot, s, end);
    JoinCharRunsNear(slot, s, start);
    SizeTable(&s->charRuns, s->charRunCount);
    Edited(story);
    return 0;
}

std::int16_t SetParaRunFormat(Handle story, std::int32_t start, std::int32_t end, std::int32_t format) {
    std::int16_t slot = 0;
    StoryRecord* s = Ready(story, &slot);
    if (!s) return kTextErrorBadArgument;
    std::int32_t first = 0, last = 0;
    FindParaRunAt(story, start, &first, nullptr);
    FindParaRunAt(story, std::max(start, end - 1), &last, nullptr);
    for (std::int32_t i = first; i <= last; i++) {
        TextRunEntry& run = ParaRuns(s)[i];
        if (run.format == format) continue;
        RetainParaFormatIn(slot, format);
        ReleaseParaFormatIn(slot, run.format, false);
        run.format = format;
    }
    Edited(story);
    return 0;
}

// --- The current text box, selections -------------------------------------------

bool IsSelectionEmpty(Handle story) {
    const StoryRecord* s = DerefStory(story);
    return !s || s->selectionStart == s->selectionEnd;
}

bool GetStorySelection(ItemRecord* item, Handle* outStory, std::int32_t* outStart, std::int32_t* outEnd,
                       std::int32_t* outLength) {
    const Handle story = GetBoxStory(item ? item : CurrentTextBox);
    const StoryRecord* s = DerefStory(story);
    if (outStory) *outStory = story;
    if (!s) return false;
    if (outStart) *outStart = s->selectionStart;
    if (outEnd) *outEnd = s->selectionEnd;
    if (outLength) *outLength = s->length;
    return true;
}

void SetStorySelection(Handle story, std::int32_t start, std::int32_t end) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    start = std::clamp(start, 0, s->length);
    end = std::clamp(end, 0, s->length);
    if (end < start) std::swap(start, end);
    s->selectionStart = start;
    s->selectionEnd = end;
}

std::int16_t InsertStoryText(std::int32_t offset, std::int32_t count, const void* bytes) {
    return InsertStoryBytes(GetBoxStory(CurrentTextBox), offset, bytes, count);
}

std::int16_t DeleteStoryText(TextBoxRecord* box, std::int32_t start, std::int32_t end) {
    return DeleteStoryRange(GetBoxStory(box), start, end);
}

std::int16_t ClearStoryText(TextBoxRecord* box) { return ClearStory(GetBoxStory(box)); }
