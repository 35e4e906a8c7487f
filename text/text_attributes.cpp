#include "text/reflow.h"
#include "text/text_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "model/undo_recording.h"
#include "platform/byte_order.h"
#include "platform/measurement.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection_display.h"

bool SomeRunHasNoStyle = false;

namespace {

constexpr std::uint16_t kTypeStyleAttribute = 2;
ParaIndentExtremes gIndentExtremes;

std::int32_t CharValue(const CharFormatRecord& r, std::int16_t n) {
    const CharAttributeSet& a = r.attributes;
    const bool vertical = (a.flags & kCharScaleVertical) != 0;
    switch (n) {
        case 1: return a.font;
        case 2: return a.style;
        case 3: return a.size;
        case 4: return vertical ? kFixedOne : a.scale;
        case 5: return a.color;
        case 6: return (a.flags & kCharTrapCodeMask) >> kCharTrapCodeShift;
        case 7: return a.shade;
        case 8: return a.kern;
        case 9: return a.track;
        case 10: return a.baselineShift;
        case 11: return static_cast<std::int32_t>(a.specialKind);
        case 12: return a.trapValue;
        case 13: return vertical ? a.scale : kFixedOne;
        case 19: return a.script;
        case 20: return static_cast<std::int16_t>(r.styleSheet);
        default: return 0;
    }
}

std::int32_t CharMixed(std::int16_t n) {
    switch (n) {
        case 1: case 20: return -1;
        case 5: return kMixedColor;
        case 6: case 19: return kMixedByte;
        default: return kMixedValue;
    }
}

void SetCharValue(CharFormatRecord& r, std::int16_t n, std::int32_t value) {
    CharAttributeSet& a = r.attributes;
    switch (n) {
        case 1:
            a.font = static_cast<std::int16_t>(value);
            a.script = ScriptOfFont(value);
            break;
        case 2: a.style = static_cast<std::uint16_t>(value); break;
        case 3: a.size = value; break;
        case 4: a.scale = value; a.flags &= static_cast<std::uint16_t>(~kCharScaleVertical); break;
        case 13: a.scale = value; a.flags |= kCharScaleVertical; break;
        case 5: a.color = static_cast<std::uint16_t>(value); break;
        case 6:
            a.flags = static_cast<std::uint16_t>((a.flags & ~kCharTrapCodeMask) |
                                                 ((value << kCharTrapCodeShift) & kCharTrapCodeMask));
            break;
        case 7: a.shade = value; break;
        case 8: a.kern = value; break;
        case 9: a.track = value; break;
        case 10: a.baselineShift = value; break;
        case 11: a.specialKind = static_cast<std::uint32_t>(value); break;
        case 12: a.trapValue = value; break;
        case 19: a.script = static_cast<std::uint8_t>(value); break;
        case 20: r.styleSheet = static_cast<std::uint16_t>(value); break;
        default: break;
    }
}

struct Segment {
    std::int32_t start, end, format;
};

// The character runs over [start, end), clipped.
std::vector<Segment> CharSegments(Handle story, std::int32_t start, std::int32_t end) {
    std::vector<Segment> segments;
    const StoryRecord* s = DerefStory(story);
    const TextRunEntry* runs = GetCharRuns(story);
    std::int32_t at = 0;
    for (std::int32_t i = 0; s && runs && i < s->charRunCount; i++) {
        const std::int32_t runEnd = at + runs[i].length;
        if (runEnd > start && at < end) segments.push_back({std::max(at, start), std::min(runEnd, end), runs[i].format});
        at = runEnd;
    }
    return segments;
}

CharFormatRecord InsertionRecord(const StoryRecord* s) { return {0, s->insertionCharStyle, 0, s->insertionChar}; }

// The formats of the selection's runs a getter looks at.
std::vector<CharFormatRecord> SelectionFormats(Handle story, bool skipSpecial, std::uint32_t skipKind) {
    std::vector<CharFormatRecord> formats;
    const StoryRecord* s = DerefStory(story);
    const std::int16_t slot = GetStoryDocument(story);
    std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (start == end) {
        start = std::max(0, start - 1);
        end = start + 1;
    }
    for (const Segment& segment : CharSegments(story, start, end)) {
        CharFormatRecord record;
        if (!GetCharFormatRecord(slot, segment.format, &record)) continue;
        if (skipSpecial && record.attributes.specialKind >= skipKind) continue;
        formats.push_back(record);
    }
    return formats;
}

void MarkFormatChanged(Handle story, std::int32_t start, std::int32_t end) {
    if (StoryRecord* s = DerefStory(story)) s->flagByte |= kStoryFormatChanged;
    NoteStoryTextChange(story, start, end - start, kChangeRestyle);
}

// Gives every run of [start, end) the format that change makes of its own.
template <typename Change>
void RestyleRuns(Handle story, std::int32_t start, std::int32_t end, bool includeSpecial, Change change) {
    const std::int16_t slot = GetStoryDocument(story);
    for (const Segment& segment : CharSegments(story, start, end)) {
        CharFormatRecord record;
        if (!GetCharFormatRecord(slot, segment.format, &record)) continue;
        if (!includeSpecial && IsSpecialKind(record.attributes.specialKind)) continue;
        if (!change(record)) continue;
        const std::int32_t format = FindOrAddCharFormatIn(slot, record, nullptr);
        if (format < 0) return;
        SetCharRunFormat(story, segment.start, segment.end, format);
        ReleaseCharFormatIn(slot, format, false);
    }
    CompactFormatPoolsIfDue(slot);
    MarkFormatChanged(story, start, end);
}

// --- Paragraphs ----------------------------------------------------------------

std::int32_t ParaValue(const ParaFormatRecord& r, std::int16_t n) {
    const ParaAttributeSet& a = r.attributes;
    if (n >= 1 && n <= 11) return (a.flags >> (n - 1)) & 1;
    const ParaRule& rule = n >= 39 ? a.ruleBelow : a.ruleAbove;
    switch (n) {
        case 18: return a.alignment;
        case 19: return a.dropCapLines;
        case 20: return a.dropCapChars;
        case 21: return a.keepStartLines;
        case 22: return a.keepEndLines;
        case 24: return a.hjIndex;
        case 25: return a.language;
        case 26: return a.leftIndent;
        case 27: return a.firstIndent;
        case 28: return a.rightIndent;
        case 29: return a.leading;
        case 30: return a.spaceBefore;
        case 31: return a.spaceAfter;
        case 32: case 39: return rule.width;
        case 33: case 40: return rule.style;
        case 34: case 41: return rule.color;
        case 35: case 42: return rule.shade;
        case 36: case 43: return rule.fromLeft;
        case 37: case 44: return rule.fromRight;
        case 38: case 45: return rule.offset;
        case 54: return a.tabList;
        case 55: return static_cast<std::int16_t>(r.styleSheet);
        default: return 0;
    }
}

std::int32_t ParaMixed(std::int16_t n) {
    if (n >= 1 && n <= 11) return -1;
    switch (n) {
        case 18: case 19: case 20: case 21: case 22: case 24: case 25: case 33: case 40: return kMixedByte;
        case 34: case 41: return kMixedColor;
        case 55: return -1;
        default: return kMixedValue;
    }
}

void SetParaValue(ParaFormatRecord& r, std::int16_t n, std::int32_t value) {
    ParaAttributeSet& a = r.attributes;
    if (n >= 1 && n <= 11) {
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << (n - 1));
        a.flags = static_cast<std::uint16_t>(value ? (a.flags | bit) : (a.flags & ~bit));
        return;
    }
    ParaRule& rule = n >= 39 ? a.ruleBelow : a.ruleAbove;
    switch (n) {
        case 18: a.alignment = static_cast<std::uint8_t>(value); break;
        case 19: a.dropCapLines = static_cast<std::uint8_t>(value); break;
        case 20: a.dropCapChars = static_cast<std::uint8_t>(value); break;
        case 21: a.keepStartLines = static_cast<std::uint8_t>(value); break;
        case 22: a.keepEndLines = static_cast<std::uint8_t>(value); break;
        case 24: a.hjIndex = static_cast<std::int16_t>(value); break;
        case 25: a.language = static_cast<std::int8_t>(value); break;
        case 26: a.leftIndent = value; break;
        case 27: a.firstIndent = value; break;
        case 28: a.rightIndent = value; break;
        case 29: a.leading = value; break;
        case 30: a.spaceBefore = value; break;
        case 31: a.spaceAfter = value; break;
        case 32: case 39: rule.width = value; break;
        case 33: case 40: rule.style = static_cast<std::uint16_t>(value); break;
        case 34: case 41: rule.color = static_cast<std::uint16_t>(value); break;
        case 35: case 42: rule.shade = value; break;
        case 36: case 43: rule.fromLeft = value; break;
        case 37: case 44: rule.fromRight = value; break;
        case 38: case 45: rule.offset = value; break;
        case 55: r.styleSheet = static_cast<std::uint16_t>(value); break;
        default: break;
    }
}

// The paragraph runs of the selection: first and last index.
void SelectedParagraphs(Handle story, std::int32_t* first, std::int32_t* last) {
    const StoryRecord* s = DerefStory(story);
    FindParaRunAt(story, s->selectionStart, first, nullptr);
    FindParaRunAt(story, std::max(s->selectionStart, s->selectionEnd - 1), last, nullptr);
}

const std::int8_t kCharSetTemplate[] = {2, 2, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 2, 1, 1, 2, 2, 4, 2, 2};
const std::int8_t kRuleTemplate[] = {4, 2, 2, 4, 4, 4, 4};
const std::int8_t kParaHeadTemplate[] = {2, 1, 1, 1, 1, 1, 1, 2, 1, 1, 4, 4, 4, 4, 4, 4, 4};
const std::int8_t kFormatHeadTemplate[] = {4, 2, 2};

void Swap(void* record, const std::int8_t* codes, std::int32_t count, std::int32_t size, std::int16_t direction) {
    SwapRecordWithTemplate(record, codes, count, size, direction);
}

}  // namespace

std::uint8_t ScriptOfFont(std::int32_t font) {
    if (font < 0x4000) return 0;
    return static_cast<std::uint8_t>(((font - 0x4000) >> 9) + 1);
}

// --- Characters ------------------------------------------------------------------

std::int32_t GetCharAttribute(Handle story, std::int16_t attribute, CharAttributeSet* out, bool unionFlag) {
    StoryRecord* s = DerefStory(story);
    if (!s) return 0;
    const CharFormatRecord insertion = InsertionRecord(s);
    std::vector<CharFormatRecord> formats;
    const bool caret = s->selectionStart == s->selectionEnd;
    if (!(caret && (s->length == 0 || unionFlag)) || attribute == 6 || attribute == 12)
        formats = SelectionFormats(story, true, 32);
    if (formats.empty()) formats.push_back(insertion);
    SomeRunHasNoStyle = false;
    auto combine = [&](std::int16_t n) {
        std::int32_t value = CharValue(formats[0], n);
        if (n == kTypeStyleAttribute) {
            std::uint16_t shared = static_cast<std::uint16_t>(value), either = shared;
            bool differ = false;
            for (const CharFormatRecord& f : formats) {
                const std::uint16_t style = f.attributes.style;
                SomeRunHasNoStyle |= style == 0;
                differ |= style != shared;
                shared &= style;
                either |= style;
            }
            if (unionFlag) return static_cast<std::int32_t>(either);
            if (differ && shared == 0) return -1;
            return static_cast<std::int32_t>(shared);
        }
        for (const CharFormatRecord& f : formats)
            if (CharValue(f, n) != value) return CharMixed(n);
        return value;
    };
    if (attribute != 0) return combine(attribute);
    CharFormatRecord whole = formats[0];
    static const std::int16_t kAll[] = {1, 3, 4, 13, 5, 6, 7, 8, 9, 10, 11, 12, 19};
    for (std::int16_t n : kAll) {
        const std::int32_t value = combine(n);
        if (value == CharMixed(n)) SetCharValue(whole, n, value);
    }
    const std::int32_t style = combine(kTypeStyleAttribute);
    whole.attributes.style = static_cast<std::uint16_t>(style < 0 ? 0xFFFF : style);
    if (out) *out = whole.attributes;
    return combine(20);
}

void SetCharAttribute(Handle story, std::int16_t attribute, std::int32_t value, const CharAttributeSet* whole,
                      bool includeSpecial) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (start == end) {
        CharFormatRecord insertion = InsertionRecord(s);
        if (attribute == 0 && whole) insertion.attributes = *whole;
        else if (attribute == kTypeStyleAttribute) insertion.attributes.style = static_cast<std::uint16_t>(value);
        else SetCharValue(insertion, attribute, value);
        s->insertionChar = insertion.attributes;
        s->insertionCharStyle = insertion.styleSheet;
        return;
    }
    const std::uint16_t insertionStyle = s->insertionChar.style;
    RestyleRuns(story, start, end, includeSpecial, [&](CharFormatRecord& record) {
        if (attribute == 0) {
            if (!whole) return false;
            const std::uint32_t kind = record.attributes.specialKind;
            record.attributes = *whole;
            record.attributes.specialKind = kind;
        } else if (attribute == kTypeStyleAttribute) {
            record.attributes.style =
                static_cast<std::uint16_t>(((static_cast<std::uint32_t>(value) | kStyleInternal) & record.attributes.style) |
                                           insertionStyle);
        } else {
            SetCharValue(record, attribute, value);
        }
        return true;
    });
}

namespace {

void ApplySelectionCharAttribute(Handle story, std::int16_t code, bool keepMask, std::int32_t value) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    if (code != kTypeStyleAttribute) {
        SetCharAttribute(story, code, value, nullptr, code == 11);
        return;
    }
    std::uint16_t keep = static_cast<std::uint16_t>(value);
    if (!keepMask) {
        std::uint16_t style = s->insertionChar.style;
        std::uint16_t changed = static_cast<std::uint16_t>(value);
        if (value == 0) {
            style = 0;
            changed = 0xFFFF;
        } else {
            style ^= changed;
            for (std::uint16_t pair : {kStylePairScript, kStylePairCaps, kStylePairUnderline}) {
                const std::uint16_t turnedOn = static_cast<std::uint16_t>(changed & pair & style);
                if (turnedOn) style = static_cast<std::uint16_t>(style & ~(pair & ~turnedOn));
                if (changed & pair) changed |= pair;
            }
        }
        s->insertionChar.style = style;
        keep = static_cast<std::uint16_t>(~changed);
    }
    if (s->selectionStart == s->selectionEnd) return;
    SetCharAttribute(story, kTypeStyleAttribute, keep, nullptr, false);
}

}  // namespace

// Without the 100 the text is set again and drawn here, the highlight
// hidden around it unless the command is negative; with it the caller does
// both.
void SetSelectionCharAttribute(std::int16_t command, std::int32_t value) {
    TextBoxRecord* box = CurrentTextBox;
    const Handle story = GetBoxStory(box);
    if (!DerefStory(story)) return;
    const std::int16_t code = command < 0 ? static_cast<std::int16_t>(-command) : command;
    const bool callerReflows = code % 300 >= 100;
    const bool highlight = command > 0 && !callerReflows && DerefStory(story)->selectionDisplayCount != 0;
    if (highlight) HideTextSelection(box);
    ApplySelectionCharAttribute(story, static_cast<std::int16_t>(code % 100), code >= 300, value);
    if (!callerReflows) ReflowAndRedrawText(story);
    if (highlight) ShowTextSelection(box);
}

void SetBaselineShift(Handle story, Fixed points) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    auto ratio = [points](Fixed size) -> Fixed {
        if (size == 0) return 0;
        return static_cast<Fixed>(std::llround(-static_cast<double>(points) * 65536.0 / size));
    };
    if (s->selectionStart == s->selectionEnd) {
        s->insertionChar.baselineShift = ratio(s->insertionChar.size);
        return;
    }
    // The old shifts are kept for undo first; without room nothing changes.
    if (story == GetBoxStory(CurrentTextBox) && !PrepareTextUndo(kUndoStyleChange)) return;
    s = DerefStory(story);
    RestyleRuns(story, s->selectionStart, s->selectionEnd, true, [&](CharFormatRecord& record) {
        if (record.attributes.specialKind == kSpecialContinuation) return false;
        const Fixed shift = ratio(record.attributes.size);
        if (record.attributes.baselineShift == shift) return false;
        record.attributes.baselineShift = shift;
        return true;
    });
}

Fixed GetSelectionBaselineShift(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s) return 0;
    auto points = [](const CharAttributeSet& a) {
        return static_cast<Fixed>(std::llround(-static_cast<double>(a.baselineShift) * a.size / 65536.0));
    };
    std::vector<CharFormatRecord> formats;
    if (s->selectionStart != s->selectionEnd) {
        for (const CharFormatRecord& f : SelectionFormats(story, false, 0))
            if (f.attributes.specialKind != kSpecialContinuation) formats.push_back(f);
    }
    if (formats.empty()) return points(s->insertionChar);
    // Shifts are the same when the Baseline Shift field would show them alike.
    constexpr std::int16_t kShiftFieldUnit = kUnitFieldLast + DecimalsModifier(2);
    char first[kMeasurementTextSize], other[kMeasurementTextSize];
    MeasurementToText(kShiftFieldUnit, points(formats[0].attributes), first);
    for (const CharFormatRecord& f : formats) {
        MeasurementToText(kShiftFieldUnit, points(f.attributes), other);
        if (std::strcmp(first, other) != 0) return kMixedValue;
    }
    return points(formats[0].attributes);
}

void UpdateInsertionCharFormat(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s || s->length == 0) return;
    const std::int32_t at = s->selectionStart == s->selectionEnd ? std::max(0, s->selectionStart - 1) : s->selectionStart;
    CharFormatRecord record;
    if (!GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, at, nullptr, nullptr, false), &record)) return;
    s = DerefStory(story);
    s->insertionChar = record.attributes;
    s->insertionChar.specialKind = 0;
    s->insertionCharStyle = record.styleSheet;
}

void UpdateInsertionParaFormat(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    ParaFormatRecord record;
    if (!GetParaFormatRecord(GetStoryDocument(story), FindParaRunAt(story, s->selectionStart, nullptr, nullptr), &record))
        return;
    s = DerefStory(story);
    s->insertionPara = record.attributes;
    s->insertionParaStyle = record.styleSheet;
}

void UpdateInsertionCharFormat() { UpdateInsertionCharFormat(GetBoxStory(CurrentTextBox)); }
void UpdateInsertionParaFormat() { UpdateInsertionParaFormat(GetBoxStory(CurrentTextBox)); }

void SyncEmptyStoryRuns(Handle story) {
    StoryRecord* s = DerefStory(story);
    if (!s || s->length != 0 || s->charRunCount != 1) return;
    const std::int16_t slot = GetStoryDocument(story);
    CharFormatRecord record = InsertionRecord(s);
    record.attributes.specialKind = 0;
    const std::int32_t format = FindOrAddCharFormatIn(slot, record, nullptr);
    if (format < 0) return;
    s = DerefStory(story);
    TextRunEntry* run = DerefHandleAs<TextRunEntry>(s->charRuns);
    if (run->format != format) {
        ReleaseCharFormatIn(slot, run->format, false);
        run->format = format;
    } else {
        ReleaseCharFormatIn(slot, format, false);
    }
    CompactFormatPoolsIfDue(slot);
}

// --- Paragraphs ----------------------------------------------------------------

const ParaIndentExtremes& GetParaIndentExtremes() { return gIndentExtremes; }

std::int32_t GetParaAttribute(Handle story, std::int16_t attribute, ParaAttributeSet* out) {
    StoryRecord* s = DerefStory(story);
    if (!s) return 0;
    const std::int16_t slot = GetStoryDocument(story);
    std::vector<ParaFormatRecord> formats;
    std::int32_t first = 0, last = 0;
    SelectedParagraphs(story, &first, &last);
    for (std::int32_t i = first; i <= last && GetParaRuns(story); i++) {
        ParaFormatRecord record;
        if (GetParaFormatRecord(slot, GetParaRuns(story)[i].format, &record)) formats.push_back(record);
    }
    if (formats.empty()) formats.push_back({0, s->insertionParaStyle, 0, s->insertionPara});
    auto combine = [&](std::int16_t n) {
        const std::int32_t value = ParaValue(formats[0], n);
        for (const ParaFormatRecord& f : formats) {
            if (ParaValue(f, n) == value) continue;
            return n == 54 ? -2 - value : ParaMixed(n);
        }
        return value;
    };
    if (attribute == 0 || (attribute >= 26 && attribute <= 28)) {
        ParaIndentExtremes& e = gIndentExtremes;
        const ParaAttributeSet& a0 = formats[0].attributes;
        e = {a0.leftIndent, a0.leftIndent, a0.firstIndent, a0.firstIndent, a0.rightIndent, a0.rightIndent};
        for (const ParaFormatRecord& f : formats) {
            const ParaAttributeSet& a = f.attributes;
            e.smallestLeft = std::min(e.smallestLeft, a.leftIndent);
            e.largestLeft = std::max(e.largestLeft, a.leftIndent);
            e.smallestFirst = std::min(e.smallestFirst, a.firstIndent);
            e.largestFirst = std::max(e.largestFirst, a.firstIndent);
            e.smallestRight = std::min(e.smallestRight, a.rightIndent);
            e.largestRight = std::max(e.largestRight, a.rightIndent);
        }
    }
    if (attribute != 0) return combine(attribute);
    ParaFormatRecord whole = formats[0];
    for (std::int16_t n = 12; n <= 45; n++) {
        if (n >= 12 && n <= 17) continue;
        if (n == 23) continue;
        const std::int32_t value = combine(n);
        if (value == ParaMixed(n)) SetParaValue(whole, n, value);
    }
    std::uint16_t differing = 0;
    for (const ParaFormatRecord& f : formats) differing |= f.attributes.flags ^ formats[0].attributes.flags;
    whole.attributes.flags = static_cast<std::uint16_t>(whole.attributes.flags & ~differing);
    whole.attributes.tabList = static_cast<std::int16_t>(combine(54));
    if (out) *out = whole.attributes;
    return combine(55);
}

void SetParaAttribute(Handle story, std::int16_t attribute, std::int32_t value, const ParaFormatRecord* whole) {
    StoryRecord* s = DerefStory(story);
    if (!s) return;
    const std::int16_t slot = GetStoryDocument(story);
    // A tab list is shared through the document's table while it is applied.
    std::int16_t tabList = -1;
    if (attribute == 54 && value != 0) {
        tabList = AddSharedTabList(static_cast<Handle>(value));
        if (tabList < 0 && GetHandleSize(static_cast<Handle>(value)) > 0) return;
    }
    auto change = [&](ParaFormatRecord& record) {
        if (whole) {
            record.attributes = whole->attributes;
            record.styleSheet = whole->styleSheet;
        } else if (attribute == 54) {
            record.attributes.tabList = tabList;
        } else {
            SetParaValue(record, attribute, value);
        }
    };
    ParaFormatRecord insertion = {0, s->insertionParaStyle, 0, s->insertionPara};
    change(insertion);
    s->insertionPara = insertion.attributes;
    s->insertionParaStyle = insertion.styleSheet;
    std::int32_t first = 0, last = 0;
    SelectedParagraphs(story, &first, &last);
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < first; i++) start += GetParaRuns(story)[i].length;
    std::int32_t rangeStart = start, rangeEnd = start;
    for (std::int32_t i = first; i <= last; i++) {
        const TextRunEntry run = GetParaRuns(story)[i];
        ParaFormatRecord record;
        if (GetParaFormatRecord(slot, run.format, &record)) {
            change(record);
            const std::int32_t format = FindOrAddParaFormatIn(slot, record, nullptr);
            if (format >= 0) {
                SetParaRunFormat(story, start, start, format);
                ReleaseParaFormatIn(slot, format, false);
            }
        }
        start += run.length;
        rangeEnd = start;
    }
    if (tabList >= 0) ReleaseSharedTabListIn(slot, tabList);
    CompactFormatPoolsIfDue(slot);
    MarkFormatChanged(story, rangeStart, rangeEnd);
}

// --- Byte order ------------------------------------------------------------------

void SwapCharAttributeSet(CharAttributeSet* set, std::int16_t direction) {
    Swap(set, kCharSetTemplate, sizeof kCharSetTemplate, sizeof *set, direction);
}

void SwapParaAttributeSet(ParaAttributeSet* set, std::int16_t direction) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(set);
    Swap(bytes, kParaHeadTemplate, sizeof kParaHeadTemplate, 40, direction);
    Swap(bytes + 40, kRuleTemplate, sizeof kRuleTemplate, 24, direction);
    Swap(bytes + 64, kRuleTemplate, sizeof kRuleTemplate, 24, direction);
    Swap(bytes + 88, kFormatHeadTemplate + 1, 2, 4, direction);
}

void SwapCharFormatRecord(CharFormatRecord* record, std::int16_t direction) {
    Swap(record, kFormatHeadTemplate, sizeof kFormatHeadTemplate, 8, direction);
    SwapCharAttributeSet(&record->attributes, direction);
}

void SwapParaFormatRecord(ParaFormatRecord* record, std::int16_t direction) {
    Swap(record, kFormatHeadTemplate, sizeof kFormatHeadTemplate, 8, direction);
    SwapParaAttributeSet(&record->attributes, direction);
}
