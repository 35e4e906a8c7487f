#include "text/special_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_list.h"
#include "model/item_invalidation.h"
#include "model/item_operations.h"
#include "model/scratch_file.h"
#include "text/anchored_items.h"
#include "text/character_classes.h"
#include "text/current_format.h"
#include "text/line_composer.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/undo_record.h"

SpecialCharacterSettings SpecialCharacters = {'#', 0};

namespace {

struct Run {
    std::int32_t start, end;
    std::uint32_t word;
};

// The runs of a story with their special-kind words.
std::vector<Run> RunsOf(Handle story) {
    std::vector<Run> runs;
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* entries = GetCharRuns(story);
    if (!s || !entries) return runs;
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < s->charRunCount; i++) {
        CharFormatRecord record;
        const std::uint32_t word = GetCharFormatRecord(slot, entries[i].format, &record) ? record.attributes.specialKind : 0;
        runs.push_back({at, at + entries[i].length, word});
        at += entries[i].length;
    }
    return runs;
}

// The index of the run holding offset.
std::size_t RunIndex(const std::vector<Run>& runs, std::int32_t offset) {
    for (std::size_t i = 0; i < runs.size(); i++)
        if (offset < runs[i].end) return i;
    return runs.empty() ? 0 : runs.size() - 1;
}

bool Grouped(std::uint32_t word, std::uint32_t mask) {
    if ((word & mask & kSpecialFlagsMask) == 0) return false;
    return !(mask == kGroupClosing && (word & kSpecialFlagsMask) == (kSpecialOpening | kSpecialClosing));
}

std::int32_t Length(Handle story) {
    const StoryRecord* s = DerefStory(story);
    return s ? s->length : 0;
}

std::uint8_t CharAt(Handle story, std::int32_t offset) {
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

bool OwnKind(std::uint32_t word) { return IsOwnSpecialKind(word); }

// The special-kind word at offset through the cached run lookup, which a
// walk along the text keeps cheap.
std::uint32_t KindAt(Handle story, std::int32_t offset) {
    CharFormatRecord record;
    if (!GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, offset, nullptr, nullptr, false), &record))
        return 0;
    return record.attributes.specialKind;
}

// How a story position takes part in a word: markers (and their data) are
// passed over, other special characters end it; ordinary characters go by
// the character tables.
enum class WordPart { Word, Joiner, Passed, Delimiter };

bool IsMarker(std::uint32_t word) { return (word & (kSpecialOpening | kSpecialClosing)) != 0; }

WordPart WordPartAt(Handle story, std::int32_t at) {
    if (at < 0 || at >= Length(story)) return WordPart::Delimiter;
    if (const std::uint32_t word = KindAt(story, at); word != 0) {
        if (IsMarker(word)) return WordPart::Passed;
        if ((word & kSpecialFlagsMask) == kSpecialContinuation) {
            const std::int32_t head = FindSpecialRunBoundary(story, at + 1, 0, kGroupData) - 1;
            return head >= 0 && IsMarker(KindAt(story, head)) ? WordPart::Passed : WordPart::Delimiter;
        }
        return WordPart::Delimiter;
    }
    const std::uint8_t c = CharAt(story, at);
    if (GetCharacterClassTable()[c] & kClassWordChar) return WordPart::Word;
    return GetWordDelimiterTable()[c] == 0 ? WordPart::Joiner : WordPart::Delimiter;
}

// The word character next to at in the direction (1 forward, -1 back)
// beyond passed positions, or -1.
std::int32_t NextWordChar(Handle story, std::int32_t at, int step) {
    for (;; at += step) {
        const WordPart part = WordPartAt(story, at);
        if (part == WordPart::Word) return at;
        if (part != WordPart::Passed) return -1;
    }
}

// One edge of the word holding the word character at: its first (step -1)
// or last (step 1) word character.
std::int32_t WordEdge(Handle story, std::int32_t at, int step) {
    for (std::int32_t p = at + step;; p += step) {
        const WordPart part = WordPartAt(story, p);
        if (part == WordPart::Word) {
            at = p;
        } else if (part == WordPart::Joiner) {
            const std::int32_t beyond = NextWordChar(story, p + step, step);
            if (beyond < 0) return at;
            at = p = beyond;
        } else if (part != WordPart::Passed) {
            return at;
        }
    }
}

// The word that holds offset or ends at it (with following, else the next
// word after it): [*start, *end) from its first to after its last word
// character. False when there is none.
bool WordRange(Handle story, std::int32_t offset, bool following, std::int32_t* start, std::int32_t* end) {
    const std::int32_t length = Length(story);
    if (offset < 0 || offset > length || length == 0) return false;
    std::int32_t q = WordPartAt(story, offset) == WordPart::Word ? offset : NextWordChar(story, offset - 1, -1);
    if (q < 0 && WordPartAt(story, offset) == WordPart::Passed) q = NextWordChar(story, offset, 1);
    if (q < 0 && following) {
        for (std::int32_t p = offset; p < length && q < 0; p++)
            if (WordPartAt(story, p) == WordPart::Word) q = p;
    }
    if (q < 0) return false;
    *start = WordEdge(story, q, -1);
    *end = WordEdge(story, q, 1) + 1;
    return true;
}

}  // namespace

std::uint32_t GetSpecialKindAt(Handle story, std::int32_t offset) {
    const std::vector<Run> runs = RunsOf(story);
    if (runs.empty() || offset < 0 || offset >= Length(story)) return 0;
    return runs[RunIndex(runs, offset)].word;
}

std::int32_t FindSpecialRunBoundary(Handle story, std::int32_t offset, std::int16_t direction, std::uint32_t mask) {
    const std::int32_t length = Length(story);
    const std::vector<Run> runs = RunsOf(story);
    if (direction) {
        if (offset < 0 || offset >= length) return offset;
        std::size_t i = RunIndex(runs, offset);
        if (!Grouped(runs[i].word, mask)) return offset;
        while (i + 1 < runs.size() && Grouped(runs[i + 1].word, mask)) i++;
        return runs[i].end;
    }
    if (offset <= 0 || offset > length) return offset;
    std::size_t i = RunIndex(runs, offset - 1);
    if (!Grouped(runs[i].word, mask)) return offset;
    // Continuation data waits until the special character it belongs to is found.
    std::int32_t result = offset, waiting = -1;
    for (std::size_t j = i + 1; j-- > 0 && Grouped(runs[j].word, mask);) {
        if (runs[j].word & kSpecialContinuation) {
            waiting = runs[j].start;
        } else {
            result = runs[j].start;
            waiting = -1;
        }
    }
    if (mask == kGroupData && waiting >= 0) result = std::min(result, waiting);
    return result;
}

std::int32_t FindGroupHead(Handle story, std::int32_t offset) {
    return FindSpecialRunBoundary(story, offset, 0, kGroupData) - 1;
}

std::int32_t FindGroupEnd(Handle story, std::int32_t head) {
    return FindSpecialRunBoundary(story, head + 1, 1, kGroupData);
}

std::int32_t GetSpecialGroupStart(Handle story, std::int32_t offset) {
    std::int32_t at = FindSpecialRunBoundary(story, offset, 0, kGroupClosing);
    at = FindSpecialRunBoundary(story, at, 0, kGroupData);
    if (at > 0) at--;
    return FindSpecialRunBoundary(story, at, 0, kGroupOpening);
}

std::int32_t GetSpecialGroupEnd(Handle story, std::int32_t offset) {
    std::int32_t at = FindSpecialRunBoundary(story, offset, 1, kGroupOpening);
    if (at >= Length(story)) return at;
    return FindSpecialRunBoundary(story, at + 1, 1, kGroupClosing);
}

std::int32_t AdvanceSpecialGroups(Handle story, std::int32_t offset, std::int32_t n) {
    const std::int32_t length = Length(story);
    for (std::int32_t i = 0; i < n && offset < length; i++) offset = std::max(offset + 1, GetSpecialGroupEnd(story, offset));
    return std::min(offset, length);
}

std::uint8_t GetCharAfterSpecialGroup(Handle story, std::int32_t offset) {
    const std::int32_t at = FindSpecialRunBoundary(story, offset, 1, kGroupOpening);
    return at < Length(story) ? GetStyledCharAt(story, at) : 0;
}

std::uint8_t GetCharBeforeSpecialGroup(Handle story, std::int32_t offset) {
    std::int32_t at = FindSpecialRunBoundary(story, offset, 0, kGroupClosing);
    at = FindSpecialRunBoundary(story, at, 0, kGroupData);
    return at > 0 ? GetStyledCharAt(story, at - 1) : 0;
}

std::uint8_t GetRawCharBeforeGroup(Handle story, std::int32_t offset) {
    std::int32_t at = FindSpecialRunBoundary(story, offset, 0, kGroupClosing);
    at = FindSpecialRunBoundary(story, at, 0, kGroupData);
    if (at <= 0) return 0;
    // While a line is being set, its text is already in the composer's buffer.
    const std::int32_t buffered = ComposerBufferCharAt(story, at - 1);
    return buffered >= 0 ? static_cast<std::uint8_t>(buffered) : CharAt(story, at - 1);
}

bool SelectionIsOnlyAnchors(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s) return false;
    // Ordinary characters do not count: only the groups must all be anchors.
    const std::int32_t end = s->selectionEnd;
    for (std::int32_t at = s->selectionStart; at < end;) {
        std::uint32_t word = 0;
        if (!FindSpecialRun(story, &at, 1, 0, &word, end) && at < 0) break;
        if (!OwnKind(word) || (word & 0xFF) != kSpecialAnchor) return false;
        at = std::max(at + 1, FindGroupEnd(story, at));
    }
    return true;
}

std::int32_t OffsetAfterCharacters(Handle story, std::int32_t start, std::int32_t count) {
    return AdvanceSpecialGroups(story, start, count);
}

bool IsSelectionOnlyAnchoredItems(Handle story) {
    const StoryRecord* s = DerefStory(story);
    if (!s || s->selectionStart >= s->selectionEnd) return false;
    for (const Run& run : RunsOf(story)) {
        if (run.end <= s->selectionStart || run.start >= s->selectionEnd) continue;
        const bool anchor = OwnKind(run.word) && (run.word & kSpecialKindMask) == kSpecialAnchor;
        const bool data = (run.word & kSpecialFlagsMask) == kSpecialContinuation;
        if (!anchor && !data) return false;
    }
    return true;
}

bool FindSpecialRun(Handle story, std::int32_t* offset, std::int16_t direction, std::uint32_t kind,
                    std::uint32_t* outWord, std::int32_t limit) {
    const std::vector<Run> runs = RunsOf(story);
    const std::int32_t length = Length(story);
    auto matches = [kind](std::uint32_t word) {
        if (kind == 0) return word != 0;
        return (word & ~kSpecialFlagsMask) == (kind & ~kSpecialFlagsMask) &&
               ((word & 0x60) != 0) == ((kind & 0x60) != 0);
    };
    auto found = [&](std::int32_t at, std::uint32_t word) {
        *offset = at;
        if (outWord) *outWord = word;
        return kind == 0 || (word & kSpecialFlagsMask) == (kind & kSpecialFlagsMask);
    };
    if (!runs.empty() && length > 0) {
        if (direction) {
            limit = std::min(limit, length);
            if (*offset >= 0 && *offset < limit) {
                for (std::size_t i = RunIndex(runs, *offset); i < runs.size(); i++) {
                    const std::int32_t at = std::max(runs[i].start, *offset);
                    if (at >= limit) break;
                    if (matches(runs[i].word)) return found(at, runs[i].word);
                }
            }
        } else {
            limit = std::max(limit, 0);
            if (*offset > limit && *offset <= length) {
                for (std::size_t i = RunIndex(runs, *offset - 1) + 1; i-- > 0;) {
                    if (runs[i].start < limit) break;
                    if (matches(runs[i].word)) return found(runs[i].start, runs[i].word);
                }
            }
        }
    }
    *offset = -1;
    return false;
}

bool FindMatchingMarker(Handle story, std::int32_t* offset, std::int16_t direction, std::uint32_t kind,
                        std::uint32_t* outWord, std::int32_t limit) {
    std::int32_t depth = 0, at = *offset;
    for (;;) {
        std::uint32_t word = 0;
        const bool exact = FindSpecialRun(story, &at, direction, kind, &word, limit);
        if (at < 0) break;
        if (exact && depth == 0) {
            *offset = at;
            if (outWord) *outWord = word;
            return true;
        }
        const std::uint32_t flags = word & (kSpecialOpening | kSpecialClosing);
        if (flags == kSpecialOpening) depth++;
        else if (flags == kSpecialClosing) depth--;
        if (direction) at++;
    }
    *offset = -1;
    return false;
}

std::int16_t GetMarkerNestingDepth(Handle story, std::int32_t offset) {
    const std::vector<Run> runs = RunsOf(story);
    if (runs.empty() || Length(story) == 0) return 0;
    const std::size_t index = RunIndex(runs, offset);
    auto sign = [](std::uint32_t word) {
        const std::uint32_t flags = word & kSpecialFlagsMask;
        return flags == kSpecialOpening ? 1 : flags == kSpecialClosing ? -1 : 0;
    };
    std::int32_t depth = 0;
    if (index < runs.size() / 2) {
        // Count back to the first run: what opened before the offset.
        std::size_t i = runs[index].start == offset ? index : index + 1;
        while (i-- > 0) depth += sign(runs[i].word);
    } else {
        for (std::size_t i = runs[index].start < offset ? index + 1 : index; i < runs.size(); i++) depth -= sign(runs[i].word);
    }
    return static_cast<std::int16_t>(depth);
}

namespace {

template <typename Skip>
void StretchOf(Handle story, std::int32_t* run, std::int32_t* start, std::int32_t* end, std::int32_t limit, Skip skip) {
    const std::vector<Run> runs = RunsOf(story);
    std::size_t i = static_cast<std::size_t>(std::max(0, *run));
    while (i < runs.size() && skip(runs[i].word)) *start = runs[i++].end;
    std::int32_t stop = *start;
    while (i < runs.size() && !skip(runs[i].word) && (limit == 0 || stop < limit)) stop = runs[i++].end;
    if (limit != 0) stop = std::min(stop, std::max(limit, *start));
    *end = stop;
    *run = static_cast<std::int32_t>(i);
}

}  // namespace

void NextPlainRunStretch(Handle story, std::int32_t* run, std::int32_t* start, std::int32_t* end, std::int32_t limit) {
    StretchOf(story, run, start, end, limit, [](std::uint32_t word) { return (word & kSpecialFlagsMask) != 0; });
}

void FindOrdinaryTextStretch(Handle story, std::int32_t* run, std::int32_t* start, std::int32_t* end,
                             std::int32_t limit) {
    StretchOf(story, run, start, end, limit, [](std::uint32_t word) { return word >= 32; });
}

std::int16_t InsertSpecialRun(Handle story, std::int32_t offset, std::uint32_t word, std::int32_t dataLength,
                              const void* data, const CharAttributeSet* dataAttributes) {
    StoryRecord* s = DerefStory(story);
    if (!s || offset < 0 || offset > s->length || dataLength < 0 || (dataLength > 0 && !data)) return kTextErrorBadArgument;
    const std::uint32_t flags = word & (kSpecialOpening | kSpecialClosing);
    const bool opening = (flags & kSpecialOpening) != 0;
    const bool closing = flags == kSpecialClosing;
    const CharAttributeSet savedInsertion = s->insertionChar;
    const std::uint16_t savedStyle = s->insertionCharStyle;
    std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const std::int32_t inserted = dataLength + 1;
    if (opening || closing) {
        // A marker looks like the character it belongs to.
        std::int32_t from = 0;
        if (opening) {
            from = FindSpecialRunBoundary(story, offset, 1, kGroupOpening);
            if (from >= s->length) from = GetSpecialGroupStart(story, s->length);
        } else if (offset > 0) {
            from = GetSpecialGroupStart(story, offset);
        }
        CharFormatRecord record;
        if (GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, from, nullptr, nullptr, true), &record)) {
            s = DerefStory(story);
            s->insertionChar = record.attributes;
            s->insertionCharStyle = record.styleSheet;
        }
        if (closing ? start >= offset : start > offset) start += inserted;
        if (closing ? end >= offset : end > offset) end += inserted;
    }
    s = DerefStory(story);
    s->insertionChar.specialKind = word;
    std::int16_t error = InsertStoryChar(story, offset, kCharSpecial);
    if (!error && dataLength > 0) {
        s = DerefStory(story);
        if (dataAttributes) s->insertionChar = *dataAttributes;
        s->insertionChar.specialKind = kSpecialContinuation;
        error = InsertStoryBytes(story, offset + 1, data, dataLength);
        if (error) DeleteStoryRange(story, offset, offset + 1);
    }
    s = DerefStory(story);
    s->insertionChar = savedInsertion;
    s->insertionCharStyle = savedStyle;
    if (error) return error;
    // The selection comes back (moved past a marker placed before it) and
    // gives the insertion format again.
    SetStorySelection(story, start, end);
    UpdateInsertionCharFormat(story);
    return error;
}

std::int32_t ExtractStoryText(Handle story, std::int32_t start, std::int32_t length, void* buffer,
                              bool keepOffsets) {
    const std::int32_t storyLength = Length(story);
    start = std::clamp(start, 0, storyLength);
    const std::int32_t end = std::min(storyLength, start + std::max(0, length));
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (!out) return keepOffsets ? start : 0;
    std::int32_t written = 0, at = start;
    while (at < end) {
        std::int32_t special = at;
        std::uint32_t word = 0;
        const bool any = FindSpecialRun(story, &special, 1, 0, &word, end);
        const std::int32_t plainEnd = any && special >= 0 ? special : end;
        written += ReadStoryText(story, at, plainEnd - at, out + written);
        at = plainEnd;
        if (at >= end) break;
        std::int32_t groupEnd = std::max(at + 1, FindGroupEnd(story, at));
        const bool marker = (word & (kSpecialOpening | kSpecialClosing)) != 0;
        const std::uint32_t kind = word & kSpecialKindMask;
        std::uint8_t replacement = kCharSpecial;
        if (OwnKind(word) && IsPageNumberKind(kind) && (word & kSpecialFlagsMask) == 0) {
            replacement = static_cast<std::uint8_t>(kind - 4);
        } else {
            SpecialKindCallbackRecord record = {{0, 0}, 0, kCharSpecial, story, static_cast<std::uint32_t>(at), word};
            DispatchSpecialKindCallback(word, kCallbackSpecialExtract, &record);
            replacement = static_cast<std::uint8_t>(record.output);
        }
        if (keepOffsets) {
            if (groupEnd > end) return at;  // a group cut by the range's end ends the extraction
            std::int32_t wordStart = 0, wordEnd = 0;
            const bool closing = (word & kSpecialFlagsMask) == kSpecialClosing;
            if (marker && WordRange(story, closing ? groupEnd : at, false, &wordStart, &wordEnd) &&
                wordStart >= start && wordEnd <= end && wordEnd > at) {
                // A word with a marker in it is given whole, without the marker, so that spelling
                // and hyphenation see it; spaces after it keep the positions it covers.
                const std::int32_t from = std::min(at, wordStart);
                written -= at - from;
                const std::int32_t n = ExtractStoryText(story, from, wordEnd - from, out + written, false);
                for (std::int32_t i = n; i < wordEnd - from; i++) out[written + i] = ' ';
                written += wordEnd - from;
                at = wordEnd;
                continue;
            }
            for (std::int32_t i = at; i < groupEnd; i++) out[written++] = (i == at && !marker) ? replacement : ' ';
        } else if (!marker) {
            out[written++] = replacement;
        }
        at = groupEnd;
    }
    if (!keepOffsets) return written;
    // A word running across the end is left for the next piece.
    std::int32_t wordStart = 0, wordEnd = 0;
    if (end < storyLength && WordRange(story, end, false, &wordStart, &wordEnd) && wordStart > start &&
        wordStart < end && wordEnd > end)
        return wordStart;
    return end;
}

void ConvertTextForExport(std::uint8_t* buffer, std::int32_t* inOutCount) {
    if (!buffer || !inOutCount) return;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < *inOutCount; i++) {
        const std::uint8_t c = buffer[i];
        if (c == kCharTab || c >= 0x20) {
            buffer[kept++] = c;
        } else if (c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox || c == kCharReturn) {
            buffer[kept++] = kCharReturn;
        } else if (c >= 1 && c <= 3) {
            buffer[kept++] = SpecialCharacters.replacement;
        } else if (c == 0x0F && !(SpecialCharacters.dropFlags & 0x08)) {
            buffer[kept++] = ' ';
        } else if (c == 0x10 && !(SpecialCharacters.dropFlags & 0x04)) {
            buffer[kept++] = ' ';
        }
    }
    *inOutCount = kept;
}

void GetWordAt(Handle story, std::int32_t* offset, std::int32_t* inOutLength, std::uint8_t* out) {
    const std::int32_t room = inOutLength ? std::clamp(*inOutLength, 0, 255) : 255;
    if (out) out[0] = 0;
    std::int32_t start = 0, end = 0;
    if (!offset || !WordRange(story, *offset, true, &start, &end)) {
        if (offset) *offset = std::clamp(*offset, 0, Length(story));
        if (inOutLength) *inOutLength = 0;
        return;
    }
    *offset = start;
    if (inOutLength) *inOutLength = end - start;
    if (!out) return;
    std::vector<std::uint8_t> text(static_cast<std::size_t>(end - start));
    const std::int32_t n = ExtractStoryText(story, start, end - start, text.data(), false);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < n && kept < room; i++) {
        std::uint8_t c = text[static_cast<std::size_t>(i)];
        if (c == kCharNewLine || EndsParagraph(c)) c = kCharReturn;
        else if (c == 0x0F || c == 0x10) c = ' ';
        else if (c < 0x20) continue;
        out[1 + kept++] = c;
    }
    out[0] = static_cast<std::uint8_t>(kept);
}

namespace {

void AppendRoman(std::string& out, std::uint32_t n, bool lower) {
    static const struct {
        std::uint32_t value;
        const char* text;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                     {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    for (const auto& numeral : kNumerals) {
        for (; n >= numeral.value; n -= numeral.value)
            for (const char* c = numeral.text; *c; c++) out += lower ? static_cast<char>(*c - 'A' + 'a') : *c;
    }
}

void AppendLetters(std::string& out, std::uint32_t n, bool lower) {
    std::string letters;
    for (; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>((lower ? 'a' : 'A') + (n - 1) % 26));
    out += letters;
}

}  // namespace

const char* FormatPageNumber(const char* prefix, std::uint32_t number, std::int16_t style) {
    static char buffer[64];
    std::string text;
    for (int i = 0; prefix && i < 4 && prefix[i] != 0; i++) text += prefix[i];
    switch (style < 0 ? -style : style) {
        case 1: text += std::to_string(number); break;
        case 2: AppendRoman(text, number, false); break;
        case 3: AppendRoman(text, number, true); break;
        case 4: AppendLetters(text, number, false); break;
        case 5: AppendLetters(text, number, true); break;
        default: break;
    }
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    return buffer;
}

// --- Anchored items ----------------------------------------------------------------

std::int16_t InsertAnchorGroup(Handle story, std::int32_t offset, std::uint16_t* outId) {
    StoryRecord* s = DerefStory(story);
    if (!s) return kTextErrorBadArgument;
    std::uint16_t id = static_cast<std::uint16_t>(s->anchorCounter + 1);
    if (id == 0) id = 1;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    const std::int16_t error = InsertSpecialRun(story, offset, kSpecialAnchor, 2, bytes, nullptr);
    if (error) return error;
    DerefStory(story)->anchorCounter = id;
    if (outId) *outId = id;
    return 0;
}

std::uint16_t GetAnchorIdAt(Handle story, std::int32_t offset) {
    if (offset < 0 || offset + 3 > Length(story)) return 0;
    const std::uint32_t word = GetSpecialKindAt(story, offset);
    if (!OwnKind(word) || (word & 0xFF) != kSpecialAnchor || CharAt(story, offset) != kCharSpecial) return 0;
    if ((GetSpecialKindAt(story, offset + 1) & kSpecialContinuation) == 0) return 0;
    std::uint8_t bytes[2] = {};
    ReadStoryText(story, offset + 1, 2, bytes);
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::int16_t SetAnchorIdAt(Handle story, std::int32_t offset, std::uint16_t id) {
    if (GetAnchorIdAt(story, offset) == 0) return kTextErrorBadArgument;
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id)};
    return WriteStoryText(story, offset + 1, bytes, 2);
}

ItemRecord* GetFirstAnchoredItem(ItemRecord* box) {
    TextBoxRecord* text = AsTextBox(box);
    if (!text || text->anchoredCount == 0) return nullptr;
    ItemRecord* before = GetPreviousItem(box, false);
    return before && before->anchorId != 0 ? before : nullptr;
}

namespace {

// The item of the box's anchored run with the id: from the item just before
// the box backwards while items are anchored. The run is read in one walk
// of the stacking list.
ItemRecord* FindInAnchoredRun(TextBoxRecord* box, std::uint16_t id) {
    if (!GetFirstAnchoredItem(box)) return nullptr;
    std::vector<ItemRecord*> before;
    ItemRecord* spread = ItemAt(box->spread);
    for (ItemRecord* item = spread ? ItemAt(spread->next) : nullptr; item && item != box; item = ItemAt(item->next))
        before.push_back(item);
    for (std::size_t n = 0; n < box->anchoredCount && n < before.size(); n++) {
        ItemRecord* item = before[before.size() - 1 - n];
        if (item->anchorId == 0) break;
        if (item->anchorId == id) return item;
    }
    return nullptr;
}

}  // namespace

ItemRecord* FindAnchoredItemAt(Handle story, std::int32_t offset, TextBoxRecord* box) {
    const std::uint16_t id = story ? GetAnchorIdAt(story, offset) : static_cast<std::uint16_t>(offset);
    if (id == 0 || !box) return nullptr;
    if (ItemRecord* found = FindInAnchoredRun(box, id)) return found;
    // An anchor the text moved to another box of the chain may still have
    // its item there: the boxes after and before, one step each way in turn.
    std::vector<TextBoxRecord*> seen{box};
    TextBoxRecord* next = TextBoxAt(box->nextBox);
    TextBoxRecord* previous = TextBoxAt(box->previousBox);
    auto visit = [&seen, id](TextBoxRecord*& b, bool forward) -> ItemRecord* {
        if (!b) return nullptr;
        if (std::find(seen.begin(), seen.end(), b) != seen.end()) {
            b = nullptr;  // a damaged chain that loops is walked once
            return nullptr;
        }
        seen.push_back(b);
        ItemRecord* found = FindInAnchoredRun(b, id);
        b = TextBoxAt(forward ? b->nextBox : b->previousBox);
        return found;
    };
    while (next || previous) {
        if (ItemRecord* found = visit(next, true)) return found;
        if (ItemRecord* found = visit(previous, false)) return found;
    }
    return nullptr;
}

std::int32_t FindAnchorOffset(Handle story, const ItemRecord* item) {
    if (!item || item->anchorId == 0) return -1;
    const std::int32_t length = Length(story);
    for (std::int32_t at = 0; at < length;) {
        std::uint32_t word = 0;
        if (!FindSpecialRun(story, &at, 1, kSpecialAnchor, &word, length) || at < 0) {
            if (at < 0) return -1;
            at++;
            continue;
        }
        if (GetAnchorIdAt(story, at) == item->anchorId) return at;
        at = std::max(at + 1, FindGroupEnd(story, at));
    }
    return -1;
}

ItemRecord* FindStoryAnchoredItem(Handle story, std::int32_t offset) {
    DocumentRecord* document = GetDocumentRecord(GetStoryDocument(story));
    if (!document || GetAnchorIdAt(story, offset) == 0) return nullptr;
    const std::int32_t spreads = GetHandleSize(document->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef));
    for (std::int32_t i = 0; i < spreads; i++) {
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(document->spreadList)[i]);
        for (ItemRecord* item = spread ? ItemAt(spread->next) : nullptr; item; item = ItemAt(item->next)) {
            TextBoxRecord* box = AsTextBox(item);
            if (!box || box->anchoredCount == 0 || GetBoxStory(box) != story) continue;
            if (ItemRecord* found = FindAnchoredItemAt(story, offset, box)) return found;
        }
    }
    return nullptr;
}

void DetachAnchoredItem(ItemRecord* item) {
    if (!item) return;
    if (TextBoxRecord* owner = AsTextBox(FindAnchorOwnerBox(item)); owner && owner != item && owner->anchoredCount > 0)
        owner->anchoredCount--;
    // What draws beyond its rectangle is repainted where it stood.
    if (ShowsBeyondItsRectangle(item)) InvalidateItemRegion(item, 0);
    item->anchorId = 0;
    DisposeItem(item, false);
}

// --- Module kinds ---------------------------------------------------------------------

bool DispatchSpecialKindCallback(std::uint32_t word, std::int16_t callback, void* record) {
    if (OwnKind(word)) return false;
    return CallSpecialKindModules(word, callback, record);
}

bool IsSpecialCharacterHandled(std::uint32_t word, std::int16_t callback, SpecialKindCallbackRecord* record) {
    SpecialKindCallbackRecord own = {{0, 0}, 0, kCharSpecial, kNoHandle, 0, word};
    return DispatchSpecialKindCallback(word, callback, record ? record : &own);
}

// --- Deleting special characters ---------------------------------------------------------

namespace {

// Further pieces of a saved group carry this in their upper 24 bits.
constexpr std::uint32_t kSavedPieceMark = 0x87654300;

struct SavedMarker {
    std::int32_t offset;            // where its group stood
    std::uint32_t word;             // the special-kind word, or the mark with the group's flags
    CharAttributeSet attributes;    // of the piece's data
    std::uint16_t style;
    std::int32_t dataLength;
    Handle data;
};

// Newest first, as the markers were removed.
std::vector<SavedMarker> gSavedMarkers;

bool IsFurtherPiece(const SavedMarker& m) { return (m.word & 0xFFFFFF00u) == kSavedPieceMark; }
std::uint32_t MarkerFlags(std::uint32_t word) { return word & (kSpecialOpening | kSpecialClosing); }

}  // namespace

void FreeSavedMarkers() {
    for (SavedMarker& m : gSavedMarkers) DisposeHandleAndClear(&m.data);
    gSavedMarkers.clear();
}

std::int32_t CountSavedMarkers() { return static_cast<std::int32_t>(gSavedMarkers.size()); }

namespace {

// Copies the group [start, end) piece by piece, as it is to come back at
// offset; false (nothing kept) when memory runs out.
bool SaveMarkerGroup(Handle story, std::int32_t start, std::int32_t end, std::uint32_t word, std::int32_t offset,
                     std::vector<SavedMarker>* out) {
    std::vector<SavedMarker> pieces;
    const std::int16_t slot = GetStoryDocument(story);
    for (const Run& run : RunsOf(story)) {
        const std::int32_t from = std::max(start, run.start), to = std::min(end, run.end);
        if (to <= from) continue;
        CharFormatRecord format = {};
        GetCharFormatRecord(slot, FindCharRunAt(story, from, nullptr, nullptr, true), &format);
        const bool head = from == start;
        // The head character is rebuilt from the word; a run that holds it and data keeps the data.
        const std::int32_t dataFrom = head ? from + 1 : from;
        SavedMarker m = {offset, head ? word : kSavedPieceMark | (word & 0xFF), format.attributes, format.styleSheet,
                         to - dataFrom, kNoHandle};
        if (m.dataLength > 0) {
            // Read first: reading pages may move handles.
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(m.dataLength));
            ReadStoryText(story, dataFrom, m.dataLength, bytes.data());
            if (CopyBytesToNewHandle(bytes.data(), &m.data, m.dataLength) != 0 || !m.data) {
                for (SavedMarker& saved : pieces) DisposeHandleAndClear(&saved.data);
                return false;
            }
        }
        if (head || m.dataLength > 0) pieces.push_back(m);
    }
    // Newest first: the group's last piece leads.
    out->insert(out->begin(), pieces.rbegin(), pieces.rend());
    return true;
}

// Whether the marker group at `at` has no partner in [start, end).
bool IsUnpairedMarker(Handle story, std::int32_t at, std::int32_t groupEnd, std::uint32_t word, std::int32_t start,
                      std::int32_t end) {
    const std::uint32_t flags = word & kSpecialFlagsMask;
    if (flags == kSpecialOpening) {
        std::int32_t partner = groupEnd;
        return !FindMatchingMarker(story, &partner, 1, (word & ~kSpecialOpening) | kSpecialClosing, nullptr, end);
    }
    if (flags == kSpecialClosing) {
        std::int32_t partner = at;
        return !FindMatchingMarker(story, &partner, 0, (word & ~kSpecialClosing) | kSpecialOpening, nullptr, start);
    }
    return false;
}

}  // namespace

bool RemoveMarkerGroup(Handle story, std::int32_t start, std::int32_t end, bool save, std::uint32_t word) {
    if (!DerefStory(story) || start >= end) return false;
    if (save) {
        std::vector<SavedMarker> pieces;
        if (!SaveMarkerGroup(story, start, end, word, start, &pieces)) {
            ReportTextStorageError(kMemoryFull);
            return true;
        }
        gSavedMarkers.insert(gSavedMarkers.begin(), pieces.begin(), pieces.end());
    }
    return DeleteStoryRange(story, start, end) != 0;
}

std::int32_t ReinsertSavedMarkers(Handle story, std::int32_t offset, bool atSavedOffsets) {
    StoryRecord* s = DerefStory(story);
    if (!s) return 0;
    const CharAttributeSet insertion = s->insertionChar;
    const std::uint16_t insertionStyle = s->insertionCharStyle;
    std::int32_t inserted = 0;
    auto put = [&](const SavedMarker& m, std::int32_t at) {
        at = std::clamp(at, 0, DerefStory(story)->length);
        if (m.dataLength > 0 && m.data) {
            StoryRecord* r = DerefStory(story);
            r->insertionChar = m.attributes;
            r->insertionCharStyle = m.style;
            const std::vector<std::uint8_t> bytes(DerefHandleAs<std::uint8_t>(m.data),
                                                  DerefHandleAs<std::uint8_t>(m.data) + m.dataLength);
            if (InsertStoryBytes(story, at, bytes.data(), m.dataLength) == 0) inserted += m.dataLength;
        }
        if (!IsFurtherPiece(m)) {
            StoryRecord* r = DerefStory(story);
            r->insertionChar = insertion;
            r->insertionCharStyle = insertionStyle;
            r->insertionChar.specialKind = m.word;
            if (InsertStoryChar(story, at, kCharSpecial) == 0) inserted++;
        }
    };
    if (atSavedOffsets) {
        for (const SavedMarker& m : gSavedMarkers) put(m, m.offset);
    } else {
        for (const SavedMarker& m : gSavedMarkers)
            if (MarkerFlags(m.word) != kSpecialOpening) put(m, offset);
        const std::int32_t after = offset + inserted;
        for (const SavedMarker& m : gSavedMarkers)
            if (MarkerFlags(m.word) != kSpecialClosing) put(m, after);
    }
    s = DerefStory(story);
    s->insertionChar = insertion;
    s->insertionCharStyle = insertionStyle;
    return inserted;
}

bool RemoveSpecialRunsInRange(Handle story, std::int32_t start, std::int32_t* end, bool save, bool notify) {
    if (!DerefStory(story) || !end) return true;
    if (save) {
        // Every unpaired marker is kept before anything goes: a save that
        // fails part way then leaves the markers and anchored items as they were.
        FreeSavedMarkers();
        std::vector<SavedMarker> pieces;
        std::int32_t removed = 0;
        for (std::int32_t at = start; at < *end;) {
            std::uint32_t word = 0;
            if (!FindSpecialRun(story, &at, 1, 0, &word, *end) && at < 0) break;
            const std::int32_t groupEnd = std::max(at + 1, FindGroupEnd(story, at));
            if (IsUnpairedMarker(story, at, groupEnd, word, start, *end)) {
                if (!SaveMarkerGroup(story, at, groupEnd, word, at - removed, &pieces)) {
                    for (SavedMarker& m : pieces) DisposeHandleAndClear(&m.data);
                    ReportTextStorageError(kMemoryFull);
                    return true;
                }
                removed += groupEnd - at;
            }
            at = groupEnd;
        }
        gSavedMarkers.insert(gSavedMarkers.begin(), pieces.begin(), pieces.end());
    }
    for (std::int32_t at = start; at < *end;) {
        std::uint32_t word = 0;
        if (!FindSpecialRun(story, &at, 1, 0, &word, *end) && at < 0) break;
        const std::int32_t groupEnd = std::max(at + 1, FindGroupEnd(story, at));
        if (notify && OwnKind(word) && (word & 0xFF) == kSpecialAnchor) {
            if (ItemRecord* item = FindStoryAnchoredItem(story, at)) DetachAnchoredItem(item);
        }
        if (IsUnpairedMarker(story, at, groupEnd, word, start, *end)) {
            if (RemoveMarkerGroup(story, at, groupEnd, false, word)) return true;
            *end -= groupEnd - at;
            continue;
        }
        at = groupEnd;
    }
    return false;
}

bool DeleteTextAndPlaceCaret(Handle story, std::int32_t start, std::int32_t end, bool withUndo, bool keepMarkers) {
    StoryRecord* s = DerefStory(story);
    if (!s) return true;
    start = std::clamp(start, 0, s->length);
    end = std::clamp(end, start, s->length);
    if (withUndo && NoteTypingDeletion(story, start, end)) return true;
    if (end <= start) return false;
    if (RemoveSpecialRunsInRange(story, start, &end, keepMarkers, true)) return true;
    s = DerefStory(story);
    if (s->length > start) {
        // What is typed next looks like what was deleted.
        SetStorySelection(story, start, start + 1);
        UpdateInsertionCharFormat(story);
        DerefStory(story)->insertionChar.specialKind = 0;
        if (DeleteStoryRange(story, start, end) != 0) return true;
    }
    std::int32_t caret = start;
    if (keepMarkers && ReinsertSavedMarkers(story, start, false) > 0) {
        caret = FindSpecialRunBoundary(story, start, 1, kGroupClosing);
        // The markers the caret passes count as typed, so that undoing the typing takes them along.
        TypedBefore += caret - start;
    }
    if (keepMarkers) FreeSavedMarkers();
    SetStorySelection(story, caret, caret);
    UpdateInsertionParaFormat(story);
    return false;
}

void RemoveMarkerPairs(Handle story, std::int32_t* start, std::int32_t* end, std::uint32_t word) {
    if (!DerefStory(story) || !start || !end) return;
    const std::uint32_t opening = (word & ~kSpecialFlagsMask) | kSpecialOpening;
    const std::uint32_t closing = (word & ~kSpecialFlagsMask) | kSpecialClosing;
    auto removeGroup = [&](std::int32_t at) {
        const std::int32_t groupEnd = std::max(at + 1, FindGroupEnd(story, at));
        DeleteStoryRange(story, at, groupEnd);
        return groupEnd - at;
    };
    bool inside = false;
    std::int32_t before = *start;
    if (FindMatchingMarker(story, &before, 0, opening, nullptr, 0)) {
        const std::int32_t removed = removeGroup(before);
        *start -= removed;
        *end -= removed;
        inside = true;
    }
    for (std::int32_t at = *start;;) {
        if (!inside && at >= *end) break;
        const std::int32_t length = DerefStory(story)->length;
        if (!FindMatchingMarker(story, &at, 1, inside ? closing : opening, nullptr, inside ? length : *end)) break;
        const std::int32_t removed = removeGroup(at);
        if (at < *end) *end -= std::min(removed, *end - at);
        inside = !inside;
    }
}
