#include "typography/find_change.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/master_page_view.h"
#include "model/spread.h"
#include "model/scratch_file.h"
#include "model/undo_recording.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "text/character_classes.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"
#include "typography/apply_style_sheet.h"
#include "typography/font_info.h"
#include "ui/pending_error.h"
#include "ui/quote_style.h"

FindChangeSettings FindSettings;
FindSearchState FindState;

namespace {

// The escape character, the two wildcard letters, the escape letters and the
// code each stands for, as the program's own tables have them. The tables of
// the interface language in force take their place when they are there.
constexpr std::uint8_t kOwnEscapeChar = '\\';
constexpr std::uint8_t kOwnEscapeLetters[13] = {'t', 'p', 'n', 'c', 'b', '?', '/', '2', '3', '4', '\\', '.', 'f'};
constexpr std::uint8_t kOwnEscapeCodes[13] = {9, 13, 7, 11, 12, kFindWildcard, kFindWildcard, 1, 2, 3, 92, 16, 15};
constexpr std::uint8_t kOwnWildcardLetters[2] = {'?', '/'};
constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");
constexpr std::int16_t kNumberFormat = 5;  // byte 9 and 10 the wildcard letters, 11 the escape character
constexpr std::int16_t kEscapeLetterTable = 8;
constexpr std::int16_t kEscapeCodeTable = 9;

using EscapeTables = FindEscapeTables;

EscapeTables CurrentEscapeTables() {
    EscapeTables t{kOwnEscapeChar, {kOwnWildcardLetters[0], kOwnWildcardLetters[1]}, {}, {}};
    std::memcpy(t.letters, kOwnEscapeLetters, 13);
    std::memcpy(t.codes, kOwnEscapeCodes, 13);
    const auto bytes = [](std::int16_t id, std::int32_t size) -> const std::uint8_t* {
        const Handle h = LoadResourceByType(kUtilityType, id);
        return h != kNoHandle && GetHandleSize(h) >= size ? DerefHandleAs<const std::uint8_t>(h) : nullptr;
    };
    if (const std::uint8_t* format = bytes(kNumberFormat, 12)) {
        t.wildcards[0] = format[9];
        t.wildcards[1] = format[10];
        t.escape = format[11];
    }
    // The letters and the codes go together: one without the other would
    // pair letters with the wrong codes.
    const std::uint8_t* letters = bytes(kEscapeLetterTable, 13);
    const std::uint8_t* codes = bytes(kEscapeCodeTable, 13);
    if (letters && codes) {
        std::memcpy(t.letters, letters, 13);
        std::memcpy(t.codes, codes, 13);
    }
    return t;
}

constexpr std::uint8_t kStraightQuotes[4] = {'\'', '\'', '"', '"'};
constexpr std::uint8_t kProgramQuotes[4] = {0x91, 0x92, 0x93, 0x94};

struct FoldingTables {
    std::uint8_t table[4][256];  // exact, case folding, exact with quotes, case folding with quotes
    std::uint8_t quotes[4];
    bool built = false;
};
FoldingTables Folding;

// The quote style whose characters the tables last took.
QuoteCharacters gFollowedStyle{0, 0, 0, 0};

// Builds the tables once, and folds the quotes of the style in force: a
// style chosen since the last search gives its own characters, and the
// previous style's come back.
void EnsureFoldingTables() {
    if (!Folding.built) BuildFoldingTables();
    if (GetQuoteStyle() < 0) return;
    const QuoteCharacters q = GetQuoteCharacters();
    if (q.openDouble == gFollowedStyle.openDouble && q.closeDouble == gFollowedStyle.closeDouble &&
        q.openSingle == gFollowedStyle.openSingle && q.closeSingle == gFollowedStyle.closeSingle)
        return;
    gFollowedStyle = q;
    const std::uint8_t quotes[4] = {q.openSingle, q.closeSingle, q.openDouble, q.closeDouble};
    SetFoldedQuotes(quotes);
}

std::uint8_t Fold(std::uint8_t c) { return CurrentFoldingTable()[c]; }

// The escape code of a letter (folded first), or -1.
int EscapeCode(const EscapeTables& tables, std::uint8_t letter) {
    const std::uint8_t folded = Fold(letter);
    for (int i = 0; i < 13; i++)
        if (Fold(tables.letters[i]) == folded) return tables.codes[i];
    return -1;
}

// The story's text and the special-kind word of every character, read once
// per search.
struct StoryView {
    Handle story = kNoHandle;
    std::string text;
    std::vector<std::uint32_t> kinds;

    bool Load(Handle s) {
        story = s;
        const StoryRecord* record = DerefStory(s);
        if (!record) return false;
        text.assign(static_cast<std::size_t>(record->length), '\0');
        const std::int32_t n = ReadStoryText(s, 0, record->length, text.data());
        text.resize(static_cast<std::size_t>(std::max(n, 0)));
        kinds.assign(text.size(), 0);
        const TextRunEntry* runs = GetCharRuns(s);
        const std::int16_t slot = GetStoryDocument(s);
        std::size_t at = 0;
        for (std::int32_t i = 0; runs && i < DerefStory(s)->charRunCount && at < text.size(); i++) {
            CharFormatRecord format;
            std::uint32_t word = 0;
            if (GetCharFormatRecord(slot, runs[i].format, &format)) word = format.attributes.specialKind;
            const std::size_t stop = std::min(text.size(), at + static_cast<std::size_t>(std::max(runs[i].length, 0)));
            std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(at), kinds.begin() + static_cast<std::ptrdiff_t>(stop), word);
            at = stop;
        }
        return true;
    }
    std::int32_t Length() const { return static_cast<std::int32_t>(text.size()); }
    std::uint8_t At(std::int32_t i) const { return static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]); }
};

// Whether the text character at i matches one pattern character.
bool CharMatches(const StoryView& view, std::int32_t i, std::uint8_t pattern) {
    if (pattern == kFindWildcard) return true;
    const std::uint8_t c = view.At(i);
    if (Fold(c) == pattern) return true;
    // The page number characters stand in the text as the special character
    // of their kind.
    if (c == kCharSpecial && pattern >= 1 && pattern <= 3) return view.kinds[static_cast<std::size_t>(i)] == 4u + pattern;
    return false;
}

bool WordClass(std::uint8_t c) { return (GetCharacterClassTable()[c] & kClassWordChar) != 0; }

// A neighbour of a whole-word candidate that continues the word.
bool ContinuesWord(std::uint8_t neighbour, std::uint8_t patternChar) {
    return neighbour > 0x20 && WordClass(neighbour) == WordClass(patternChar);
}

// The end of a match of pattern (folded, expanded) at position i, or -1.
std::int32_t MatchAt(const StoryView& view, std::int32_t i, const std::uint8_t* pattern) {
    const std::int32_t length = view.Length();
    const std::int32_t count = pattern[0];
    if (count == 0 || i >= length) return -1;
    if (!CharMatches(view, i, pattern[1])) return -1;
    if (FindSettings.wholeWord && i > 0 && ContinuesWord(view.At(i - 1), pattern[1])) return -1;
    std::int32_t at = i + 1;
    for (std::int32_t p = 2; p <= count; p++) {
        while (at < length && view.At(at) == kFindSoftChar) at++;
        if (at >= length || !CharMatches(view, at, pattern[p])) return -1;
        at++;
    }
    if (FindSettings.wholeWord && at < length && ContinuesWord(view.At(at), pattern[count])) return -1;
    return at;
}

// The Find What text expanded and folded.
void MakePattern(std::uint8_t* pattern) {
    ExpandEscapes(pattern, FindSettings.findWhat);
    for (int i = 1; i <= pattern[0]; i++)
        if (pattern[i] != kFindWildcard) pattern[i] = Fold(pattern[i]);
}

// The first match at or after from: its range extended to whole special
// groups, or false.
bool SearchText(const StoryView& view, const std::uint8_t* pattern, std::int32_t from, std::int32_t* start,
                std::int32_t* end) {
    for (std::int32_t i = std::clamp(from, 0, view.Length()); i < view.Length(); i++) {
        // Special text of kind 32 and above (markers, item data) is not
        // searched.
        if (view.kinds[static_cast<std::size_t>(i)] >= 32) continue;
        const std::int32_t matchEnd = MatchAt(view, i, pattern);
        if (matchEnd < 0) continue;
        std::int32_t s = i, e = matchEnd;
        if (s < view.Length()) s = std::min(s, GetSpecialGroupStart(view.story, s + 1));
        if (e > 0) e = std::max(e, GetSpecialGroupEnd(view.story, e - 1));
        *start = s;
        *end = e;
        return true;
    }
    return false;
}

// The stretches of a story the attribute matcher compares: character runs,
// cut at paragraph boundaries when a paragraph style sheet is asked for, or
// the paragraph runs alone when that is the only criterion.
struct Stretch {
    std::int32_t start, end;
    const CharFormatRecord* chars;  // null for paragraph runs alone
    std::uint16_t paraStyleSheet;
};

std::vector<Stretch> StretchesOf(Handle story, const FindAttributeCriteria& criteria,
                                 std::vector<CharFormatRecord>& formats) {
    std::vector<Stretch> stretches;
    const StoryRecord* record = DerefStory(story);
    if (!record) return stretches;
    const std::int16_t slot = GetStoryDocument(story);
    const bool paragraphs = (criteria.mask & kCriterionStyleSheet) && criteria.paragraphStyleSheet;
    const bool paragraphsOnly = paragraphs && (criteria.mask & ~kCriterionStyleSheet) == 0;
    std::vector<std::pair<std::int32_t, std::uint16_t>> paraEnds;  // end, style sheet
    if (paragraphs) {
        const TextRunEntry* runs = GetParaRuns(story);
        std::int32_t at = 0;
        for (std::int32_t i = 0; runs && i < record->paraRunCount; i++) {
            ParaFormatRecord format{};
            const std::uint16_t sheet = GetParaFormatRecord(slot, runs[i].format, &format) ? format.styleSheet : 0;
            at += runs[i].length;
            paraEnds.emplace_back(at, sheet);
        }
    }
    if (paragraphsOnly) {
        std::int32_t at = 0;
        for (const auto& [end, sheet] : paraEnds) {
            if (end > at) stretches.push_back({at, end, nullptr, sheet});
            at = end;
        }
        return stretches;
    }
    const TextRunEntry* runs = GetCharRuns(story);
    formats.assign(static_cast<std::size_t>(std::max(record->charRunCount, 0)), CharFormatRecord{});
    std::int32_t at = 0;
    std::size_t para = 0;
    for (std::int32_t i = 0; runs && i < record->charRunCount; i++) {
        GetCharFormatRecord(slot, runs[i].format, &formats[static_cast<std::size_t>(i)]);
        const std::int32_t runEnd = at + runs[i].length;
        while (at < runEnd) {
            std::int32_t end = runEnd;
            std::uint16_t sheet = 0;
            if (paragraphs) {
                while (para < paraEnds.size() && paraEnds[para].first <= at) para++;
                if (para < paraEnds.size()) {
                    end = std::min(end, paraEnds[para].first);
                    sheet = paraEnds[para].second;
                }
            }
            stretches.push_back({at, end, &formats[static_cast<std::size_t>(i)], sheet});
            at = end;
        }
    }
    return stretches;
}

bool StretchMatches(const Stretch& stretch, const FindAttributeCriteria& c) {
    if (!stretch.chars) return stretch.paraStyleSheet == static_cast<std::uint16_t>(c.styleSheet);
    const CharAttributeSet& a = stretch.chars->attributes;
    if ((c.mask & kCriterionFont) && a.font != c.font) return false;
    if ((c.mask & kCriterionStyle) && ((a.style ^ c.style) & c.styleCare)) return false;
    if ((c.mask & kCriterionSize) && a.size != c.size) return false;
    if (c.mask & kCriterionStyleSheet) {
        const std::uint16_t sheet = c.paragraphStyleSheet ? stretch.paraStyleSheet : stretch.chars->styleSheet;
        if (sheet != static_cast<std::uint16_t>(c.styleSheet)) return false;
    }
    return true;
}

TextBoxRecord* BoxOrCurrent(TextBoxRecord* box) { return box ? box : CurrentTextBox; }

// Typing in progress ends before a search or a change: its undo state is
// dropped, so that the search or change is not taken back with it. A
// change recorded before stays undoable through a search: its ranges stand
// at fixed offsets.
void EndTextEditingState() {
    if (!(UndoState.recorded == kUndoTyping && UndoState.replacement)) PrepareUndo(kUndoNothing);
}

// A change, or every change of Change All, taken back as one step.
class ReplacementStep {
public:
    ReplacementStep() { BeginTextReplacement(); }
    ~ReplacementStep() { EndTextReplacement(); }
    ReplacementStep(const ReplacementStep&) = delete;
    ReplacementStep& operator=(const ReplacementStep&) = delete;
};

}  // namespace

void SetFindText(std::uint8_t* field, const char* text) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), kFindTextCapacity);
    field[0] = static_cast<std::uint8_t>(n);
    std::memcpy(field + 1, text, n);
}

void BuildFoldingTables() {
    const std::uint8_t* lower = GetLowerCaseTable();
    for (int c = 0; c < 256; c++) {
        Folding.table[0][c] = Folding.table[2][c] = static_cast<std::uint8_t>(c);
        Folding.table[1][c] = Folding.table[3][c] = lower[c];
    }
    Folding.built = true;
    std::memcpy(Folding.quotes, kProgramQuotes, 4);
    for (int i = 0; i < 4; i++) Folding.table[2][kProgramQuotes[i]] = Folding.table[3][kProgramQuotes[i]] = kStraightQuotes[i];
}

void SetFoldedQuotes(const std::uint8_t quotes[4]) {
    if (!Folding.built) BuildFoldingTables();
    const std::uint8_t* lower = GetLowerCaseTable();
    for (int i = 0; i < 4; i++) {
        const std::uint8_t old = Folding.quotes[i];
        Folding.table[2][old] = old;
        Folding.table[3][old] = lower[old];
    }
    std::memcpy(Folding.quotes, quotes, 4);
    for (int i = 0; i < 4; i++) Folding.table[2][quotes[i]] = Folding.table[3][quotes[i]] = kStraightQuotes[i];
}

const std::uint8_t* CurrentFoldingTable() {
    EnsureFoldingTables();
    return Folding.table[(FindSettings.typographerQuotes ? 2 : 0) + (FindSettings.ignoreCase ? 1 : 0)];
}

FindEscapeTables GetFindEscapeTables() { return CurrentEscapeTables(); }

void ExpandEscapes(std::uint8_t* out, const std::uint8_t* in) {
    const EscapeTables tables = CurrentEscapeTables();
    const int n = in[0];
    int o = 0;
    for (int i = 1; i <= n; i++) {
        std::uint8_t c = in[i];
        if (c == tables.escape && i < n) {
            const int code = EscapeCode(tables, in[++i]);
            c = code >= 0 ? static_cast<std::uint8_t>(code) : in[i];
        }
        out[++o] = c;
    }
    out[0] = static_cast<std::uint8_t>(o);
}

bool HasWildcardEscape(const std::uint8_t* text) {
    const EscapeTables tables = CurrentEscapeTables();
    for (int i = 1; i < text[0]; i++) {
        if (text[i] != tables.escape) continue;
        const std::uint8_t next = Fold(text[i + 1]);
        for (std::uint8_t w : tables.wildcards)
            if (Fold(w) == next) return true;
        i++;  // an escaped character is not the start of another escape
    }
    return false;
}

bool FindTextInStory(std::int16_t mode, TextBoxRecord* box, bool* found, std::int32_t* start, std::int32_t* end) {
    box = BoxOrCurrent(box);
    Handle story = GetBoxStory(box);
    StoryView view;
    if (!story || !view.Load(story)) {
        *found = false;
        return false;
    }
    std::uint8_t pattern[256];
    MakePattern(pattern);
    if (mode == 0) {
        *found = *start >= 0 && MatchAt(view, *start, pattern) >= 0;
        return *found;
    }
    if (!FindState.changeAll) EndTextEditingState();
    if (!SearchText(view, pattern, *found ? *end : *start, start, end)) return false;
    *found = true;
    return true;
}

void StyleBitsFromTriStates(const std::uint8_t triStates[13], std::uint16_t* on, std::uint16_t* either) {
    // Plain has no bit of its own.
    static constexpr std::uint16_t kBits[13] = {0, kStyleBold, kStyleItalic, kStyleUnderline, kStyleWordUnderline,
                                                kStyleStrikeThrough, kStyleOutline, kStyleShadow, kStyleAllCaps,
                                                kStyleSmallCaps, kStyleSuperscript, kStyleSubscript, kStyleSuperior};
    std::uint16_t set = 0, keep = 0;
    for (int i = 1; i < 13; i++) {
        if (triStates[i] == 1) set |= kBits[i];
        else if (triStates[i] == kTriStateEither) keep |= kBits[i];
    }
    // Bits no button decides stay as each run has them.
    keep |= static_cast<std::uint16_t>(~(kStyleBold | kStyleItalic | kStyleUnderline | kStyleWordUnderline |
                                         kStyleStrikeThrough | kStyleOutline | kStyleShadow | kStyleAllCaps |
                                         kStyleSmallCaps | kStyleSuperscript | kStyleSubscript | kStyleSuperior));
    *on = set;
    *either = keep;
}

bool MatchStoryAttributes(Handle story, const FindAttributeCriteria& criteria, std::int32_t from,
                          std::int32_t previousStart, std::int32_t* outStart, std::int32_t* outEnd) {
    std::vector<CharFormatRecord> formats;
    const std::vector<Stretch> stretches = StretchesOf(story, criteria, formats);
    std::size_t i = 0;
    while (i < stretches.size() && stretches[i].end <= from) i++;
    const bool passedOver = i > 0;
    for (; i < stretches.size(); i++) {
        if (!StretchMatches(stretches[i], criteria)) continue;
        std::size_t last = i;
        while (last + 1 < stretches.size() && StretchMatches(stretches[last + 1], criteria)) last++;
        std::size_t first = i;
        if (passedOver && stretches[first].start > previousStart) {
            while (first > 0 && stretches[first - 1].start >= previousStart && StretchMatches(stretches[first - 1], criteria))
                first--;
        }
        *outStart = stretches[first].start;
        *outEnd = stretches[last].end;
        return true;
    }
    return false;
}

namespace {

// Searches the story of one box from `from` (the previous match's start is
// previousStart, fromMatch when there was one in this box) for the text,
// the attributes or both, as the settings ask.
bool SearchBox(TextBoxRecord* box, std::int32_t from, std::int32_t previousStart, bool fromMatch, std::int32_t* outStart,
               std::int32_t* outEnd) {
    Handle story = GetBoxStory(box);
    StoryView view;
    if (!story || !view.Load(story)) return false;
    const bool withAttributes = !FindSettings.ignoreAttributes && FindSettings.findAttributes.mask != 0;
    const bool withText = FindSettings.ignoreAttributes || FindSettings.findText;
    std::uint8_t pattern[256];
    MakePattern(pattern);
    if (!withAttributes) return withText && pattern[0] > 0 && SearchText(view, pattern, from, outStart, outEnd);
    // The attribute ranges and the text matches take turns until a text
    // match lies wholly within a range.
    std::int32_t attributeFrom = from;
    std::int32_t attributeStart = 0, attributeEnd = 0;
    while (MatchStoryAttributes(story, FindSettings.findAttributes, attributeFrom, previousStart, &attributeStart,
                                &attributeEnd)) {
        if (!withText) {
            // Within the box of the previous match the start never moves back.
            *outStart = fromMatch ? std::max(attributeStart, previousStart) : attributeStart;
            *outEnd = attributeEnd;
            return true;
        }
        std::int32_t textStart = 0, textEnd = 0;
        if (!SearchText(view, pattern, std::max(from, attributeStart), &textStart, &textEnd)) return false;
        if (textEnd <= attributeEnd && textStart >= attributeStart) {
            *outStart = textStart;
            *outEnd = textEnd;
            return true;
        }
        attributeFrom = std::max(attributeEnd, attributeFrom + 1);
    }
    return false;
}

// The text boxes a document search visits, spread by spread in the order of
// each spread's items: those that begin a chain (a chain's story is searched
// once).
std::vector<TextBoxRecord*> ScopeBoxes() {
    std::vector<TextBoxRecord*> boxes;
    const std::int16_t spreads = CountViewSpreads();
    for (std::int16_t i = 1; i <= spreads; i++) {
        SpreadRecord* spread = GetSpreadByIndex(i);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (ItemAt(item->spread) != spread) break;
            TextBoxRecord* box = item->kind == kItemTextBox ? AsTextBox(item) : nullptr;
            if (box && !ItemAt(box->previousBox) && GetBoxStory(box)) boxes.push_back(box);
        }
    }
    return boxes;
}

}  // namespace

bool FindNextInStory(bool fromStart) {
    TextBoxRecord* current = CurrentTextBox;
    const StoryRecord* record = DerefStory(GetBoxStory(current));
    if (fromStart && FindSettings.documentScope) FindState.restart = true;
    // A match found in another box says nothing about this one: its search
    // goes on from its selection.
    const bool fromMatch = FindState.found && FindState.currentBox == current && !fromStart;
    const std::int32_t from = fromStart || !record ? 0 : (fromMatch ? FindState.foundEnd : record->selectionEnd);
    const std::int32_t previousStart =
        fromStart || !record ? 0 : (fromMatch ? FindState.foundStart : record->selectionStart);
    if (!FindState.changeAll) EndTextEditingState();

    bool hit = false;
    std::int32_t start = 0, end = 0;
    TextBoxRecord* box = current;
    if (!FindSettings.documentScope) {
        hit = record && SearchBox(box, from, previousStart, fromMatch, &start, &end);
    } else {
        const std::vector<TextBoxRecord*> boxes = ScopeBoxes();
        // The search starts at the current box (its chain's first box), or
        // at the first spread when restarting or without one.
        TextBoxRecord* head = current;
        while (head && ItemAt(head->previousBox)) head = TextBoxAt(head->previousBox);
        std::size_t first = 0;
        if (!FindState.restart) {
            const auto at = std::find(boxes.begin(), boxes.end(), head);
            if (at != boxes.end()) first = static_cast<std::size_t>(at - boxes.begin());
        }
        for (std::size_t i = first; i < boxes.size() && !hit; i++) {
            box = boxes[i];
            const bool here = box == head && !FindState.restart;
            hit = here ? SearchBox(box, from, previousStart, fromMatch, &start, &end)
                       : SearchBox(box, 0, 0, false, &start, &end);
        }
    }
    FindState.restart = false;
    if (!hit) {
        // The selection stays a match a change may replace.
        FindState.found = true;
        if (!FindState.changeAll) SystemBeep();
        return false;
    }
    // The match's box becomes the current one; the selection shown goes
    // with the match: hidden where it was and shown again at the match, in
    // the same box too (so no stale highlight stays on the screen). During
    // Change All only another box's display moves.
    bool shown = false;
    if (current && (box != current || !FindState.changeAll)) {
        const StoryRecord* left = DerefStory(GetBoxStory(current));
        shown = left && left->selectionDisplayCount > 0;
        if (shown) HideTextSelection(current);
    }
    // In master view the window shows the master page that holds the box.
    if (box != current && CurrentDocument && CurrentDocument->masterView) {
        const SpreadRecord* spread = SpreadAt(box->spread);
        for (std::int16_t i = 1; i <= CountViewSpreads(); i++) {
            if (GetSpreadByIndex(i) != spread) continue;
            if (CurrentDocument->shownMasterPage != static_cast<std::uint16_t>(i)) RequestMasterPageView(i, true);
            break;
        }
    }
    // The box becomes the current item; the frames of both are drawn again
    // so the handles follow it.
    if (CurrentItem != box) {
        if (CurrentItem) InvalidateItemFrame(CurrentItem);
        SetCurrentItem(box);
        InvalidateItemFrame(box);
    }
    CurrentTextBox = box;
    FindState.found = true;
    FindState.foundStart = start;
    FindState.foundEnd = end;
    FindState.currentBox = box;
    SetStorySelection(GetBoxStory(box), start, end);
    if (shown) ShowTextSelection(box);
    if (!FindState.changeAll) ScrollTextRangeIntoView(box, start, end);
    return true;
}

TextBoxRecord* MatchTextAttributes(ItemRecord* item, const FindAttributeCriteria& criteria, bool walkItems,
                                   std::int32_t* start, std::int32_t* end, bool* restart, ItemRecord** currentItem,
                                   bool withText, bool* found, std::int32_t* outStart, std::int32_t* outEnd) {
    *found = false;
    if (!item) return nullptr;
    const ItemRecord* spread = walkItems ? ItemAt(item->spread) : nullptr;
    // Until the current item is reached the items are passed over, unless
    // the search restarts.
    bool passing = !*restart && *currentItem != nullptr;
    *restart = false;
    for (ItemRecord* it = item; it; it = walkItems ? ItemAt(it->next) : nullptr) {
        if (walkItems && (it->kind == kItemSpread || ItemAt(it->spread) != spread)) break;
        if (passing) {
            if (it != *currentItem) continue;
            passing = false;
        }
        TextBoxRecord* box = it->kind == kItemTextBox ? AsTextBox(it) : nullptr;
        Handle story = box ? GetBoxStory(box) : kNoHandle;
        if (!box || ItemAt(box->previousBox) || !story) continue;
        const bool inCurrent = it == *currentItem;
        std::int32_t s = 0, e = 0;
        bool hit = false;
        if (withText) {
            bool textFound = false;
            s = inCurrent ? *start : 0;
            e = s;
            hit = FindTextInStory(1, box, &textFound, &s, &e) && textFound;
        } else {
            hit = MatchStoryAttributes(story, criteria, inCurrent ? *end : 0, inCurrent ? *start : 0, &s, &e);
            // Within the current box the start never moves back.
            if (hit && inCurrent && s < *start) s = *start;
        }
        if (!hit) continue;
        *found = true;
        *outStart = s;
        *outEnd = e;
        *currentItem = box;
        if (!inCurrent) *start = *end = 0;
        return box;
    }
    return nullptr;
}

void PrepareFindStart(std::int32_t* foundStart, std::int32_t* foundEnd, TextBoxRecord** currentBox) {
    TextBoxRecord* box = CurrentTextBox;
    const StoryRecord* record = DerefStory(GetBoxStory(box));
    *currentBox = record ? box : nullptr;
    *foundStart = record ? record->selectionStart : 0;
    *foundEnd = record ? record->selectionEnd : 0;
    FindState.currentBox = *currentBox;
    FindState.foundStart = *foundStart;
    FindState.foundEnd = *foundEnd;
}

std::int16_t ReplaceFoundText(std::int32_t* start, std::int32_t* end) {
    Handle story = GetBoxStory(CurrentTextBox);
    const StoryRecord* record = DerefStory(story);
    if (!record || *start < 0 || *end < *start || *end > record->length) return kTextErrorBadArgument;
    EndTextEditingState();
    std::uint8_t foundText[256];
    ReadStoryTextString(story, *start, *end - *start, foundText);
    if (*end > *start && DeleteTextAndPlaceCaret(story, *start, *end, false, true)) return kTextErrorBadArgument;

    std::uint8_t replacement[kFindTextCapacity + 1];
    std::memcpy(replacement, FindSettings.changeTo, sizeof replacement);
    if (FindSettings.ignoreCase) MatchCasePattern(replacement, foundText);
    std::uint8_t text[256];
    ExpandEscapes(text, replacement);

    // Markers kept by the deletion sit before the caret.
    std::int32_t at = std::max(*start, DerefStory(story)->selectionStart);
    // A symbol font's quote codes are its own characters: they stay straight.
    const FontInfoRecord* info = GetFontInfoRecord(DerefStory(story)->insertionChar.font);
    if (FindSettings.typographerQuotes && !(info && (info->flags & kFontInfoSymbol))) {
        std::uint8_t before = ' ';
        if (at > 0) ReadStoryText(story, at - 1, 1, &before);
        for (int i = 1; i <= text[0]; i++) {
            std::uint8_t& c = text[i];
            c = ApplySmartQuote(before, c);
            if (c < 21 || c > 31) before = c;
        }
    }

    const std::int32_t insertedStart = at;
    int i = 1;
    while (i <= text[0]) {
        if (text[i] >= 1 && text[i] <= 3) {
            const std::int16_t error = InsertSpecialRun(story, at, 4u + text[i], 0, nullptr, nullptr);
            if (error) return error;
            at++;
            i++;
            continue;
        }
        int j = i;
        while (j <= text[0] && !(text[j] >= 1 && text[j] <= 3)) j++;
        const std::int16_t error = InsertStoryBytes(story, at, text + i, j - i);
        if (error) return error;
        DerefStory(story)->insertionChar.specialKind = 0;
        at += j - i;
        i = j;
    }
    *start = insertedStart;
    *end = at;
    return 0;
}

std::int16_t ChangeFoundText() {
    Handle story = GetBoxStory(CurrentTextBox);
    if (!story) return kTextErrorBadArgument;
    std::int32_t start = FindState.foundStart, end = FindState.foundEnd;
    const ReplacementStep step;
    // A paragraph style sheet changes the whole paragraphs of the match.
    const FindAttributeCriteria& changed = FindSettings.changeAttributes;
    const bool paragraphs = !FindSettings.ignoreAttributes && (changed.mask & kCriterionStyleSheet) &&
                            changed.paragraphStyleSheet;
    if (NoteTextReplacement(start, end, paragraphs)) return kErrorScratchSpace;
    if (FindSettings.ignoreAttributes || FindSettings.changeText) {
        const std::int16_t error = ReplaceFoundText(&start, &end);
        if (error) return error;
        FindState.foundStart = start;
        FindState.foundEnd = end;
    }
    if (!FindSettings.ignoreAttributes) {
        const FindAttributeCriteria& to = FindSettings.changeAttributes;
        SetStorySelection(story, start, end);
        if (to.mask & kCriterionStyleSheet)
            ApplyParaStyleSheet(static_cast<std::uint16_t>(to.styleSheet), false, to.paragraphStyleSheet);
        if (to.mask & kCriterionSize) SetSelectionCharAttribute(-103, to.size);
        if (to.mask & kCriterionFont) {
            SetSelectionCharAttribute(-101, to.font);
            // Finding the font that was just given would find every change.
            FindAttributeCriteria& from = FindSettings.findAttributes;
            if ((from.mask & kCriterionFont) && from.font == to.font) from.mask &= ~kCriterionFont;
        }
        if (to.mask & kCriterionStyle) {
            // Every run keeps the bits left to "either" and takes the ones set.
            DerefStory(story)->insertionChar.style = to.style;
            SetSelectionCharAttribute(-402, static_cast<std::uint16_t>(~to.styleCare));
        }
        if (DerefStory(story)->length == 0) SyncEmptyStoryRuns(story);
    }
    NoteStoryTextChange(story, start, end - start, kChangeRestyle);
    if (!FindState.changeAll) SetStorySelection(story, start, end);
    return 0;
}

std::int32_t ChangeAllFound() {
    std::int32_t count = 0;
    const ReplacementStep step;
    FindState.changeAll = true;
    do {
        Handle story = GetBoxStory(CurrentTextBox);
        const StoryRecord* record = DerefStory(story);
        if (!record) break;
        if (!(record->flagsWord & kStoryHiddenBySuppression)) {
            const std::int16_t error = ChangeFoundText();
            // Without room to keep the next change for undo, the changes
            // made so far stand (error 15 has been reported).
            if (error == kErrorScratchSpace) break;
            if (error) {
                FindState.changeAll = false;
                return error;
            }
            count++;
        }
    } while (FindNextInStory(false));
    FindState.changeAll = false;
    if (Handle story = GetBoxStory(CurrentTextBox)) SetStorySelection(story, FindState.foundStart, FindState.foundEnd);
    return count;
}

void CountChangedMessage(std::int32_t count, char* buffer, std::int32_t size) {
    std::string text = GetIndexedString(507, count == 1 ? 14 : 15);
    const std::size_t caret = text.find('^');
    if (caret != std::string::npos) text.replace(caret, 1, std::to_string(count));
    CopyStringBounded(text.c_str(), size, buffer);
}
