// Attribute steps by key command.

#include "text/attribute_steps.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "text/current_format.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/text_keys.h"
#include "text/text_selection.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr std::int16_t kAttrSize = 3, kAttrHScale = 4, kAttrKern = 8, kAttrTrack = 9, kAttrShift = 10,
                       kAttrVScale = 13;
constexpr std::int16_t kParaLeading = 29, kParaRelativeLeading = 3;
constexpr std::int32_t kTrackLimit = 500;
constexpr Fixed kSizeMin = 2 << 16, kSizeMax = 720 << 16;
constexpr std::int32_t kScaleMin = 25, kScaleMax = 400;
constexpr Fixed kLeadingLimit = 1080 << 16;

struct Piece {
    std::int32_t start, end;
    CharAttributeSet attributes;
};

// The character runs of the selection, or the one empty piece of a caret
// (the insertion format's values, the scale from the run at the caret).
std::vector<Piece> CharPieces(Handle story) {
    std::vector<Piece> pieces;
    const StoryRecord* s = DerefStory(story);
    const std::int16_t slot = GetStoryDocument(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    auto runAt = [&](std::int32_t at, std::int32_t* runStart, std::int32_t* runEnd, CharAttributeSet* out) {
        std::int32_t index = 0;
        const std::int32_t format = FindCharRunAt(story, at, &index, runStart, true);
        const TextRunEntry* runs = GetCharRuns(story);
        *runEnd = runs ? *runStart + runs[index].length : *runStart;
        CharFormatRecord record{};
        if (format >= 0 && GetCharFormatRecord(slot, format, &record)) *out = record.attributes;
        else *out = s->insertionChar;
    };
    if (start == end) {
        Piece p{start, start, s->insertionChar};
        if (s->length > 0) {
            std::int32_t rs = 0, re = 0;
            CharAttributeSet run{};
            runAt(std::max(0, std::min(start, s->length - 1)), &rs, &re, &run);
            p.attributes.scale = run.scale;
            p.attributes.flags = static_cast<std::uint16_t>((p.attributes.flags & ~1u) | (run.flags & 1u));
        }
        pieces.push_back(p);
        return pieces;
    }
    for (std::int32_t at = start; at < end;) {
        std::int32_t rs = 0, re = 0;
        CharAttributeSet a{};
        runAt(at, &rs, &re, &a);
        re = std::min(std::max(re, at + 1), end);
        pieces.push_back({at, re, a});
        at = re;
    }
    return pieces;
}

std::int32_t IntegerPart(Fixed value) { return value / 65536; }  // toward zero

Fixed WholePoints(std::int32_t points) { return static_cast<Fixed>(points * 65536); }

// The new tracking or kerning value, or false when the step does not apply.
bool StepTrack(std::int16_t command, Fixed value, Fixed* out) {
    const std::int32_t v = IntegerPart(value);
    std::int32_t next = v;
    if (command == 1 || command == 2) {
        const std::int32_t base = ((v + 100) / 10 - 10) * 10;
        if (command == 1) next = std::max(-kTrackLimit, v % 10 == 0 ? base - 10 : base);
        else next = std::min(kTrackLimit, base + 10);
    } else if (command == 3) {
        if (v <= -kTrackLimit) return false;
        next = v - 1;
    } else {
        if (v >= kTrackLimit) return false;
        next = v + 1;
    }
    *out = WholePoints(next);
    return *out != value;
}

bool StepSize(std::int16_t command, Fixed size, Fixed* out) {
    if (command == 5 || command == 6) {
        bool found = false;
        for (std::int16_t preset : kStandardFontSizes) {
            const Fixed p = WholePoints(preset);
            if (command == 5 && p < size) {
                *out = p;
                found = true;
            }
            if (command == 6 && p > size) {
                *out = p;
                return true;
            }
        }
        return found;
    }
    if (command == 7) {
        const std::int32_t whole = (size + 0xFFFF) >> 16;  // a fraction goes up to the next point
        *out = WholePoints(whole - 1);
        return *out >= kSizeMin;
    }
    *out = WholePoints((size >> 16) + 1);
    return *out <= kSizeMax;
}

bool StepScale(std::int16_t command, Fixed scale, Fixed* out) {
    const std::int32_t percent = static_cast<std::int32_t>(std::lround(scale * 100.0 / 65536.0));
    std::int32_t next = percent;
    if (command == 9) next = std::max(kScaleMin, percent % 5 == 0 ? percent - 5 : percent - percent % 5);
    else if (command == 10) next = std::min(kScaleMax, percent - percent % 5 + 5);
    else if (command == 13) next = std::max(kScaleMin, percent - 1);
    else next = std::min(kScaleMax, percent + 1);
    *out = static_cast<Fixed>(static_cast<std::int64_t>(next) * 65536 / 100);
    return next != percent;
}

// Brings a shift in points to whole points: a fraction near the next point,
// or half a point in the step's direction, goes up to it; any other fraction is dropped.
std::int32_t ShiftToWholePoints(Fixed points, bool up) {
    const bool negative = points < 0;
    const std::int64_t magnitude = negative ? -static_cast<std::int64_t>(points) : points;
    std::int64_t whole = magnitude >> 16;
    const std::int64_t fraction = magnitude & 0xFFFF;
    const bool awayIsStep = negative ? !up : up;
    if (fraction >= 0xFEB8 || (fraction >= 0x80 && awayIsStep)) whole++;
    return static_cast<std::int32_t>(negative ? -whole : whole);
}

void Apply(Handle story, const Piece& piece, std::int16_t attribute, std::int32_t value, bool* first) {
    if (*first) {
        const StoryRecord* s = DerefStory(story);
        InvertTextRange(story, s->selectionStart, s->selectionEnd);
        *first = false;
    }
    SetStorySelection(story, piece.start, piece.end);
    SetSelectionCharAttribute(static_cast<std::int16_t>(-(100 + attribute)), value);
}

}  // namespace

void StepCharAttributeByKey(TextBoxRecord* box, std::int16_t command) {
    const Handle story = box ? GetBoxStory(box) : kNoHandle;
    StoryRecord* s = DerefStory(story);
    if (!s || command < 1 || command > 14) return;
    if (!PrepareTextUndo(kUndoStyleChange)) return;
    if (TextCaretShown) ToggleTextCaret(story);
    s = DerefStory(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const bool caret = start == end;
    const std::vector<Piece> pieces = CharPieces(story);
    bool first = true;
    bool applied = false;

    if (command == 11 || command == 12) {
        // Baseline shift: within three times the smallest size of the selection.
        const bool up = command == 12;
        Fixed smallest = pieces.front().attributes.size;
        for (const Piece& p : pieces) smallest = std::min(smallest, p.attributes.size);
        const std::int64_t limit = 3 * static_cast<std::int64_t>(smallest);
        std::vector<std::pair<const Piece*, Fixed>> changes;
        bool atLimit = false;
        for (const Piece& p : pieces) {
            const Fixed points = static_cast<Fixed>(-(static_cast<std::int64_t>(p.attributes.baselineShift) * p.attributes.size) >> 16);
            const std::int64_t next = static_cast<std::int64_t>(ShiftToWholePoints(points, up) + (up ? 1 : -1)) << 16;
            if ((up && points >= limit) || (!up && points <= -limit)) atLimit = true;
            if (next > limit || next < -limit || p.attributes.size == 0) continue;
            const Fixed stored = static_cast<Fixed>(-(next << 16) / p.attributes.size);
            changes.emplace_back(&p, stored);
        }
        if (!atLimit) {
            for (const auto& [p, stored] : changes) {
                Apply(story, *p, kAttrShift, stored, &first);
                applied = true;
            }
        }
    } else {
        for (const Piece& p : pieces) {
            const CharAttributeSet& a = p.attributes;
            Fixed next = 0;
            std::int16_t attribute = 0;
            bool ok = false;
            if (command <= 4) {
                attribute = caret ? kAttrKern : kAttrTrack;
                ok = StepTrack(command, caret ? a.kern : a.track, &next);
                if (ok && caret) {
                    // Kerning needs a character before the caret.
                    if (start == 0) ok = false;
                    else {
                        const std::uint8_t before = GetCharBeforeSpecialGroup(story, start);
                        ok = before >= 0x20 || (before == kCharSpecial &&
                                                (CurrentTextFormats.character.attributes.specialKind & 0xFF) == kSpecialAnchor);
                    }
                }
            } else if (command <= 8) {
                attribute = kAttrSize;
                ok = StepSize(command, a.size, &next);
            } else {
                attribute = (a.flags & 1) ? kAttrVScale : kAttrHScale;
                ok = StepScale(command, a.scale, &next);
            }
            if (!ok) continue;
            Apply(story, p, attribute, next, &first);
            applied = true;
        }
    }
    SetStorySelection(story, start, end);
    ReflowAndRedrawText(story);
    if (!applied) {
        SystemBeep();
        return;
    }
    if (!caret) {
        InvertTextRange(story, start, end);
        UpdateInsertionCharFormat(story);
    }
}

void StepLeadingByKey(Handle story, std::int16_t command) {
    StoryRecord* s = DerefStory(story);
    if (!s || command < 1 || command > 4) return;
    if (!PrepareTextUndo(kUndoFormatChange)) return;
    s = DerefStory(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    const bool caret = start == end;
    const DocumentRecord* document = GetDocumentRecord(GetStoryDocument(story));
    const bool autoPercent = document && (document->settings.preferenceFlags & kAutoLeadingPercent);
    const Fixed autoValue = document ? document->settings.autoLeading : 0;
    bool first = true, applied = false;
    struct Change {
        std::int32_t start, end;
        Fixed value;
        bool relative, relativeChanged;
    };
    std::vector<Change> changes;
    for (std::int32_t at = start; at <= end;) {
        std::int32_t index = 0, runStart = 0;
        FindParaRunAt(story, std::min(at, s->length), &index, &runStart);
        LoadParaFormatOfRun(story, index);
        const ParaAttributeSet para = CurrentTextFormats.paragraph.attributes;
        const std::int32_t runEnd = CurrentTextFormats.paraRunEnd;
        Fixed value = para.leading;
        bool relative = (para.flags & kParaIncrementalLeading) != 0;
        const bool wasRelative = relative;
        if (value == 0 && !relative) {
            // Auto leading is stepped from the number it stands for.
            if (!autoPercent) {
                value = autoValue;
                relative = true;
            } else {
                Fixed largest = 0;
                for (std::int32_t c = runStart; c < std::max(runEnd, runStart + 1);) {
                    std::int32_t ci = 0, cs = 0;
                    const std::int32_t format = FindCharRunAt(story, c, &ci, &cs, true);
                    CharFormatRecord record{};
                    if (format >= 0 && GetCharFormatRecord(GetStoryDocument(story), format, &record))
                        largest = std::max(largest, record.attributes.size);
                    const TextRunEntry* runs = GetCharRuns(story);
                    c = runs ? std::max(c + 1, cs + runs[ci].length) : runEnd;
                }
                value = largest + FixedMultiply(largest, autoValue);
            }
        }
        Fixed next = value;
        if (command == 1) next = ((value - 1) >> 16) << 16;
        else if (command == 2) next = ((value + 0x10000) >> 16) << 16;
        else {
            // A value within a ten-thousandth of a point of a tenth counts as on it.
            constexpr std::int64_t kSlack = 64;
            const std::int64_t ten = static_cast<std::int64_t>(value) * 10;
            const std::int64_t tenths = command == 3 ? (ten - 1 - kSlack) >> 16 : (ten + 0x10000 + kSlack) >> 16;
            next = static_cast<Fixed>(tenths * 65536 / 10);
        }
        const bool inRange = relative ? (next >= -kLeadingLimit && next <= kLeadingLimit)
                                      : (next >= (1 << 16) && next <= kLeadingLimit);
        if (inRange && (next != para.leading || relative != wasRelative))
            changes.push_back({runStart, std::max(runStart, runEnd - 1), next, relative, relative != wasRelative});
        if (caret || runEnd > end || runEnd <= at) break;
        at = runEnd;
        if (at >= end) break;
    }
    for (const Change& c : changes) {
        if (first) {
            InvertTextRange(story, start, end);
            first = false;
        }
        SetStorySelection(story, c.start, c.end);
        SetParaAttribute(story, kParaLeading, c.value, nullptr);
        if (c.relativeChanged) SetParaAttribute(story, kParaRelativeLeading, c.relative ? 1 : 0, nullptr);
        applied = true;
    }
    SetStorySelection(story, start, end);
    ReflowAndRedrawText(story);
    if (!applied) {
        SystemBeep();
        return;
    }
    if (!caret) {
        InvertTextRange(story, start, end);
        UpdateInsertionParaFormat(story);
    }
}
