// The character walk of a composed line.
//
// The walk repeats the arithmetic of the line composer's second pass (the
// same advances, kerning pairs inside a run of one format, tab advances,
// spacing extras from the last tab, drop cap or indent-here character on),
// so that what is drawn fills the line the composer measured and an offset
// found by its position lies where drawing puts it.

#include "text/character_walk.h"
#include "text/anchored_items.h"

#include <algorithm>
#include <vector>

#include "model/document.h"
#include "model/item_operations.h"
#include "model/text_records.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/drop_cap_bearing.h"
#include "text/font_measure.h"
#include "text/line_composer.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"

namespace {

// The pen walks in 64 bits held to a Fixed: the largest drop caps, and a
// damaged line, measure past the range.
Fixed Held(std::int64_t value) { return static_cast<Fixed>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

void MovePen(std::int64_t by) { LineDrawing.penH = Held(std::int64_t{LineDrawing.penH} + by); }

// An advance as far as the pen can go from h: a character's h plus its
// advance is where the pen stands after it, and a run's advances summed
// from its first h stay in the range (the largest drop caps of the
// deepest leading, widest scale and most tracking measure past it).
Fixed AdvanceWithin(Fixed h, std::int64_t advance) { return Held(h + advance) - h; }

constexpr Fixed kEighthPoint = 8192;
constexpr Fixed kNoShade = static_cast<Fixed>(0x80000000u);

std::vector<WalkedChar> gWalked;

// Drawing walks its lines with this walk, so that what it draws stands
// where the caret and the hit test find it.
const WalkedChar* WalkForDrawing(const CharacterWalkParams& params, std::int32_t* outCount, std::int32_t* outDrawnEnd);
const bool gInstalled = [] {
    SetTextLineWalker(WalkForDrawing);
    return true;
}();

bool IsBreak(std::uint8_t c) { return c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox || c == kCharReturn; }

bool IsSpaceClass(std::uint8_t c) { return (c >= 0x15 && c <= 0x20) || IsWordSpaceChar(c); }

std::uint8_t CharAt(Handle story, std::int32_t offset) {
    std::uint8_t c = 0;
    ReadStoryText(story, offset, 1, &c);
    return c;
}

std::int64_t TruncateToEighth(std::int64_t position) {
    return position - ((position % kEighthPoint) + kEighthPoint) % kEighthPoint;
}

struct Walker {
    const CharacterWalkParams& p;
    TextBoxRecord* box;
    Handle story;
    LineRecord line;
    std::int32_t s = 0;
    std::int32_t lineEnd = 0;   // the offset after the line's last character
    std::int32_t t = -1;        // the last character drawn when invisibles are hidden
    std::int32_t u = -1;        // the last character that is neither a space nor a break
    std::int32_t drawnEnd = -1;
    Fixed e = 0;                // the line's right end
    Fixed columnLeft = 0;       // the column's left edge in the walk's coordinates
    Fixed baseline = 0;
    Fixed dropOffset = 0;
    std::int16_t dropScale = 0;
    std::int32_t dropEnd = -1;  // the offset after the drop cap characters
    bool inDropCap = false;
    std::int32_t dropFirst = -1;  // the drop cap's first character, after any markers
    bool skipSpace = false;       // the drop cap just ended: a plain space after it is not drawn
    bool justifying = false;
    std::int32_t runIndex = -1;
    std::int32_t tabsLeft = 0;
    bool hasIndentHere = false;
    bool skipFirst = false;     // a hyphenation's spelling change took the first letter away

    explicit Walker(const CharacterWalkParams& params) : p(params), box(params.box) {}

    Fixed Justification[2] = {0, 0};

    void ApplyJustification() {
        justifying = true;
        SetJustificationSpacing(Justification);
    }

    // Makes the format of offset current (once per run) and prepares its font.
    void LoadFormat(std::int32_t at) {
        std::int32_t index = 0, start = 0;
        FindCharRunAt(story, at, &index, &start, false);
        const bool drop = inDropCap && at < dropEnd;
        if (index == runIndex && CurrentTextFormats.story == story && CurrentTextFormats.charRunIndex == index) return;
        LoadCharFormatOfRun(story, index);
        runIndex = index;
        SetDropCapScale(drop ? dropScale : 0);
        PrepareFormatFont();
        if (justifying) SetJustificationSpacing(Justification);
        LineDrawing.previousChar = 0;
    }
    void ReloadFormat(std::int32_t at) {
        runIndex = -1;
        CurrentTextFormats.charRunIndex = -1;
        LoadFormat(at);
    }

    void SetVertical() {
        LineDrawing.penV = baseline + dropOffset - CurrentFont.baselineShift;
    }
    void SetColour() {
        if (!p.sink || p.blackMask) return;
        const CharAttributeSet& a = CurrentTextFormats.character.attributes;
        if (a.color != LineDrawing.colorId || a.shade != LineDrawing.shade) {
            LineDrawing.colorId = static_cast<std::int16_t>(a.color);
            LineDrawing.shade = a.shade;
            p.sink->Color(LineDrawing.colorId, LineDrawing.shade);
        }
    }
    Fixed InvisiblesHeight() const {
        const Fixed v = FixedMultiply(CurrentFont.size, kFixedOne);
        return inDropCap ? CurrentFont.ascent / 3 : (v - v / 4) / 3;
    }
    void Record(std::int32_t offset, std::int32_t end, Fixed h, Fixed advance) {
        gWalked.push_back(WalkedChar{offset, end, h, AdvanceWithin(h, advance)});
    }
    // Kerning after the character last walked widens it.
    void WidenLast(Fixed k) {
        if (!gWalked.empty()) gWalked.back().advance = AdvanceWithin(gWalked.back().h, std::int64_t{gWalked.back().advance} + k);
    }
    // Kerning with the character before, inside one run: it widens the
    // character before, so that a caret between the two stands after it.
    void KernBefore(std::uint8_t c) {
        if (!LineDrawing.previousChar) return;
        const Fixed k = KernSpaceAfter(LineDrawing.previousChar, c);
        if (k == 0) return;
        MovePen(k);
        WidenLast(k);
    }

    // What the pen gains after the drop cap's last character (its format
    // still current): documents before version 3 set an italic drop cap's
    // overhang off by half the font's ascent; later documents correct
    // nothing for the program's own fonts. The justification extra the
    // character carried is taken back.
    Fixed DropCapRightCorrection() const {
        Fixed r = 0;
        const std::int16_t version = CurrentDocument ? static_cast<std::int16_t>(CurrentDocument->settings.documentVersion) : 10;
        if (version < 3 && (CurrentTextFormats.character.attributes.style & kStyleItalic)) r = CurrentFont.ascent / 2;
        if (justifying) r -= FixedMultiply(LetterSpaceUnit(), Justification[1]);
        return r;
    }

    bool Setup();
    void Run();
    void Tab(std::int32_t i, std::int32_t* leaderStart, std::uint16_t* leaderFill, std::int32_t* leaderFrom);
    void DrawLeader(Fixed from, std::uint16_t fill, std::int32_t standsFor);
};

bool Walker::Setup() {
    story = GetBoxStory(box);
    const LineRecord* lines = GetBoxLines(box);
    if (!lines || p.line < 0 || p.line >= box->lineCount || story == kNoHandle) return false;
    line = lines[p.line];
    if (IsLineSentinel(line.kind) || line.start < 0) return false;
    const std::int32_t length = GetStoryLength(story);
    s = std::min(box->firstCharOffset + line.start, length);
    lineEnd = length;
    for (std::int32_t k = p.line + 1; k < box->lineCount; k++) {
        if (lines[k].start < 0) continue;
        const std::int32_t start = box->firstCharOffset + lines[k].start;
        if (start < s) continue;
        if (lines[k].kind == kLineRule && start == s) continue;  // a rule above the next line
        lineEnd = std::min(start, length);
        break;
    }
    const std::int32_t last = lineEnd > s ? FindGroupHead(story, lineEnd) : -1;
    t = lineEnd > 0 ? last : -1;
    u = t;
    if (s <= t) {
        // Trailing spaces are not drawn unless the line ends the story.
        bool moveT = lineEnd < length;
        for (std::int32_t at = t; at >= s;) {
            const std::uint8_t c = CharAt(story, at);
            if (line.flags & kLineHyphenMask && c == 0x1F) break;
            if (IsBreak(c)) {
                moveT = false;
            } else if (IsSpaceClass(c) && GetSpecialKindAt(story, at) == 0) {
                if (moveT) t = FindGroupHead(story, at);
            } else {
                break;
            }
            at = FindGroupHead(story, at);
            u = at;
        }
        u = std::max(u, s - 1);
    }
    drawnEnd = p.invisibles || !p.sink ? last : t;

    TextColumns columns{};
    SetupTextColumns(box, &columns);
    std::int32_t columnIndex = 0;
    for (std::int32_t k = 0; k < p.line; k++)
        if (lines[k].kind == kLineColumnEnd) columnIndex++;
    columnLeft = p.originH + columnIndex * columns.pitch;
    e = p.originH + line.right;
    baseline = p.originV + line.baseline;

    std::int32_t paraIndex = 0, paraStart = 0;
    FindParaRunAt(story, s, &paraIndex, &paraStart);
    LoadParaFormatOfRun(story, paraIndex);
    const ParaAttributeSet para = CurrentTextFormats.paragraph.attributes;
    SetTabColumn(columns.width, para.rightIndent);
    SetWordSpacing(nullptr);
    SetJustificationSpacing(nullptr);
    Justification[0] = line.wordSpace;
    Justification[1] = line.letterSpace;
    tabsLeft = line.flags & kLineTabCountMask;
    hasIndentHere = line.indentCountdown == kIndentHereInLine;

    LineDrawing.penH = p.originH + line.left;
    LineDrawing.lastExtra = 0;
    LineDrawing.previousChar = 0;
    LineDrawing.shade = kNoShade;
    LineDrawing.colorId = -1;
    runIndex = -1;
    CurrentTextFormats.charRunIndex = -1;

    if (line.dropCapChars > 0 && line.dropCapScale > 0) {
        Fixed pitch = 0;
        GetLeadingAfterDropCap(story, s, line.dropCapChars, &pitch);
        LoadParaFormatOfRun(story, paraIndex);
        dropOffset = (std::max<std::int32_t>(1, para.dropCapLines) - 1) * pitch;
        dropScale = line.dropCapScale;
        dropEnd = AdvanceSpecialGroups(story, s, line.dropCapChars);
        dropFirst = FindSpecialRunBoundary(story, s, 1, kSpecialFlagsMask);
        inDropCap = true;
    }
    std::uint8_t startFlags = 0, startLetter = 0;
    if (GetBreakClass(line.startHyphenChange, &startFlags, &startLetter) && (startFlags & kBreakClassDropsLetter) &&
        s < lineEnd && GetSpecialKindAt(story, s) == 0) {
        const std::uint8_t c = CharAt(story, s);
        skipFirst = c > 0x20 && !IsWordSpaceChar(c);
    }
    if (s <= drawnEnd) {
        LoadFormat(s);
        if (tabsLeft == 0 && !inDropCap && !hasIndentHere) ApplyJustification();
    }
    return true;
}

void Walker::DrawLeader(Fixed from, std::uint16_t fill, std::int32_t standsFor) {
    if (fill < 0x21 || !p.sink) return;
    const Fixed to = std::min(LineDrawing.penH, e);
    const Fixed span = Held(std::int64_t{to} - from);
    if (span <= 0) return;
    const bool two = fill > 0xFF;
    const std::uint8_t high = static_cast<std::uint8_t>(fill >> 8), low = static_cast<std::uint8_t>(fill & 0xFF);
    Fixed w = two ? Held(std::int64_t{GetCharAdvance(high)} + GetCharAdvance(low)) : GetCharAdvance(low);
    // The tracking extra widens the fill's characters for this leader only.
    const Fixed tracking = CurrentFont.trackingExtra;
    struct RestoreTracking {
        Fixed value;
        ~RestoreTracking() { CurrentFont.trackingExtra = value; }
    } restore{tracking};
    // A fill narrower than a point is spaced a point apart: the characters
    // are drawn that far apart, not only counted so.
    if (w < kFixedOne) {
        const std::int64_t gap = std::int64_t{kFixedOne} - w;
        CurrentFont.trackingExtra = Held(CurrentFont.trackingExtra + (two ? gap / 2 : gap));
        w = kFixedOne;
    }
    std::int32_t n = static_cast<std::int32_t>(span / w);
    Fixed rest = span - n * w;
    if (!two && low == 0xA0 && !IsWordSpaceChar(low) && n > 0) {
        // Fixed spaces share the rest, so the leader fills its span.
        CurrentFont.trackingExtra += rest / n;
        w += rest / n;
        rest = 0;
    }
    if (two) n *= 2;
    if (n <= 0) return;
    // Right-aligned to the tab stop: the rest stays blank at the leader's start.
    Fixed h = Held(std::int64_t{from} + rest);
    const Fixed step = two ? w / 2 : w;
    std::vector<std::uint8_t> text(static_cast<std::size_t>(std::min<std::int32_t>(n, 256)));
    for (std::int32_t done = 0; done < n;) {
        const std::int32_t piece = std::min<std::int32_t>(256, n - done);
        for (std::int32_t k = 0; k < piece; k++) text[static_cast<std::size_t>(k)] = two ? ((done + k) % 2 ? low : high) : low;
        p.sink->String(text.data(), piece, h, LineDrawing.penV, true, standsFor, done + piece >= n);
        h = Held(h + std::int64_t{piece} * step);
        done += piece;
    }
}

void Walker::Tab(std::int32_t i, std::int32_t* leaderStart, std::uint16_t* leaderFill, std::int32_t* leaderFrom) {
    const Fixed pos = Held(std::int64_t{LineDrawing.penH} - columnLeft - LineDrawing.lastExtra);
    std::uint8_t alignment = 0, alignChar = 0;
    std::int16_t cursor = 0;
    const Fixed d = FindNextTabStop(pos, &alignment, &alignChar, &cursor);
    const std::uint16_t fill = TabFillCharacter;
    if (tabsLeft == 1 && alignment != 2 && (!hasIndentHere || pos >= line.indent * kEighthPoint)) ApplyJustification();
    // The letter spacing the character before carries is part of the
    // distance to the stop; a stop nearer than that spacing takes the pen back.
    if (d < LineDrawing.lastExtra) {
        MovePen(std::int64_t{d} - LineDrawing.lastExtra);
        LineDrawing.lastExtra = d;
    }
    const Fixed a =
        MeasureTabAdvance(box, nullptr, i + 1, lineEnd, pos, LineDrawing.lastExtra, cursor, d, alignment, alignChar);
    if (*leaderFrom < 0 || fill != *leaderFill) {
        if (*leaderFrom >= 0) DrawLeader(*leaderStart, *leaderFill, *leaderFrom);
        *leaderStart = LineDrawing.penH;
        *leaderFill = fill;
        *leaderFrom = i;
    }
    if (tabsLeft > 0) tabsLeft--;
    // The arrow starts where the tab does: before the letter spacing the
    // character before it carried, and back at the stop a tab that moves
    // the pen back reaches.
    if (p.sink && p.invisibles)
        p.sink->Mark(InvisibleMark::Tab, Held(std::int64_t{LineDrawing.penH} - LineDrawing.lastExtra + std::min<Fixed>(a, 0)),
                     LineDrawing.penV, InvisiblesHeight());
    Record(i, i + 1, LineDrawing.penH, a);
    MovePen(a);
    LineDrawing.lastExtra = 0;
    LineDrawing.previousChar = 0;
}

void Walker::Run() {
    std::int32_t leaderFrom = -1;  // the first tab of the leader sequence, -1 none
    Fixed leaderStart = 0;
    std::uint16_t leaderFill = 0;
    auto endLeader = [&]() {
        if (leaderFrom >= 0) DrawLeader(leaderStart, leaderFill, leaderFrom);
        leaderFrom = -1;
    };
    std::vector<std::uint8_t> runText;
    std::vector<Fixed> runAdvances;
    for (std::int32_t i = s; i <= drawnEnd;) {
        if (skipFirst && i == s) {
            // Not drawn and no width: the line before shows what stands for it.
            Record(i, i + 1, LineDrawing.penH, 0);
            LineDrawing.previousChar = 0;
            ++i;
            continue;
        }
        LoadFormat(i);
        const std::uint8_t c = CharAt(story, i);
        const CharAttributeSet& a = CurrentTextFormats.character.attributes;
        const std::uint32_t kind = a.specialKind;
        if (skipSpace) {
            skipSpace = false;
            if (c == 0x20 && !(kind & (kSpecialClosing | kSpecialOpening)) && !KeepSpaceAfterDropCap) {
                // Neither drawn nor advanced: the text beside the drop cap starts where it ends.
                Record(i, i + 1, LineDrawing.penH, 0);
                ++i;
                continue;
            }
        }
        if (inDropCap && i == dropFirst && kind == 0) {
            // The enlarged letter's grown side bearing is taken back, as the
            // composer took it off the drop cap's width.
            MovePen(-std::int64_t{GetDropCapSideBearing(CurrentFont.fontId, c, CurrentFont.size, CurrentFont.formatSize,
                                                        CurrentFont.hScale)});
        }
        SetVertical();
        SetColour();
        if (c != kCharTab) endLeader();
        std::int32_t next = i + 1;

        const bool lined = (a.style & (kStyleUnderline | kStyleStrikeThrough)) && !(a.style & kStyleWordUnderline);
        auto printable = [&](std::uint8_t ch, std::int32_t at) {
            if (ch > 0x20 && !(ch == 0xA0 && IsWordSpaceChar(ch))) return true;
            // Underlined spaces inside the drawn text are drawn so the line goes on under them.
            return lined && at < t && IsWordSpaceChar(ch) && LineDrawing.penH <= e;
        };
        if (kind == 0 && printable(c, i)) {
            // A run of one format up to the drop cap's end or the drawn end.
            const std::int32_t limit = std::min({drawnEnd + 1, CurrentTextFormats.charRunEnd,
                                                 inDropCap ? dropEnd : drawnEnd + 1});
            runText.clear();
            runAdvances.clear();
            std::int32_t at = i;
            for (; at < limit; at++) {
                const std::uint8_t ch = at == i ? c : CharAt(story, at);
                if (!printable(ch, at)) break;
                if (at > i) {
                    const Fixed k = KernSpaceAfter(LineDrawing.previousChar, ch);
                    if (k) {
                        WidenLast(k);
                        runAdvances.back() = gWalked.back().advance;
                        MovePen(k);
                    }
                } else {
                    KernBefore(ch);
                }
                const Fixed w = GetCharAdvance(ch);
                runText.push_back(ch);
                Record(at, at + 1, LineDrawing.penH, w);
                runAdvances.push_back(gWalked.back().advance);
                MovePen(w);
                LineDrawing.previousChar = ch;
                LineDrawing.lastExtra = CurrentFont.trackingExtra;
            }
            if (p.sink) {
                const Fixed first = gWalked[gWalked.size() - runText.size()].h;
                p.sink->Glyphs(i, at, runText.data(), runAdvances.data(), first, LineDrawing.penV);
            }
            next = at;
        } else if ((kind & kSpecialOpening) && !(kind & kSpecialContinuation) &&
                   FindSpecialRunBoundary(story, i, 1, kGroupOpening) > i &&
                   FindSpecialRunBoundary(story, i, 1, kGroupOpening) <= drawnEnd) {
            // Markers that belong to the character after them take no width
            // and draw nothing; that character is walked and drawn as itself.
            const std::int32_t after = FindSpecialRunBoundary(story, i, 1, kGroupOpening);
            Record(i, after, LineDrawing.penH, 0);
            LineDrawing.previousChar = 0;
            next = after;
        } else if (kind != 0) {
            // A special character with its markers and data is one unit.
            std::int32_t end = GetSpecialGroupEnd(story, i);
            if (end <= i) end = i + 1;
            Fixed w = 0;
            if (IsOwnSpecialKind(kind) && (kind & kSpecialKindMask) == kSpecialAnchor && !(kind & kSpecialFlagsMask)) {
                if (ItemRecord* item = FindAnchoredItemAt(story, i, box)) {
                    w = std::max<Fixed>(0, GetAnchoredItemMetric(item, 0, i)) + CurrentFont.trackingExtra;
                    if (justifying) w += FixedMultiply(LetterSpaceUnit(), Justification[1]);
                    if (p.sink) p.sink->AnchoredItem(item, i, LineDrawing.penH, LineDrawing.penV);
                }
            } else if (!IsOwnSpecialKind(kind)) {
                // A module's own character: its module draws it and says
                // where the pen goes on (locate mode asks it too, so that
                // positions found are those drawn).
                TextLineDrawnRecord record{};
                record.line = static_cast<std::uint16_t>(p.line);
                record.box = box;
                record.offset = i;
                record.kind = kind;
                record.penH = LineDrawing.penH;
                record.penV = LineDrawing.penV;
                if (DispatchSpecialKindCallback(kind, kCallbackTextLineDrawn, &record)) {
                    w = Held(std::int64_t{record.penH} - LineDrawing.penH);
                    if (w != 0 && !(kind & (kSpecialOpening | kSpecialClosing))) {
                        const std::int16_t version =
                            CurrentDocument ? static_cast<std::int16_t>(CurrentDocument->settings.documentVersion) : 10;
                        if (justifying) w = Held(std::int64_t{w} + FixedMultiply(LetterSpaceUnit(), Justification[1]));
                        if (version >= 6) w = Held(std::int64_t{w} + CurrentFont.trackingExtra);
                    }
                    // The module drew: the next character sets its colour again.
                    LineDrawing.shade = static_cast<Fixed>(0x80000000u);
                }
            } else if (IsPageNumberWord(kind)) {
                w = FormatBoxPageNumber(box, kind & kSpecialKindMask);
                if (p.sink) {
                    const auto* text = reinterpret_cast<const std::uint8_t*>(PageNumberText);
                    std::int32_t n = 0;
                    while (PageNumberText[n]) n++;
                    p.sink->String(text, n, LineDrawing.penH, LineDrawing.penV, false, i, true);
                }
            }
            Record(i, end, LineDrawing.penH, w);
            MovePen(w);
            LineDrawing.previousChar = 0;
            next = end;
        } else if (c == kCharTab) {
            Tab(i, &leaderStart, &leaderFill, &leaderFrom);
        } else if (IsWordSpaceChar(c) || c == 0x20 || c == 0xA0 || c == 0x0F || c == 0x10) {
            if (LineDrawing.penH <= e) {
                KernBefore(c);
                const Fixed w = GetCharAdvance(c);
                const Fixed plain = GetCharWidth(c);
                if (std::int64_t{LineDrawing.penH} + plain / 2 <= e && p.sink && p.invisibles)
                    p.sink->SpaceMark(c, std::min(w, Held(std::int64_t{e} - LineDrawing.penH)), LineDrawing.penH, LineDrawing.penV,
                                      InvisiblesHeight());
                Record(i, i + 1, LineDrawing.penH, w);
                MovePen(w);
                LineDrawing.previousChar = c;
                LineDrawing.lastExtra = CurrentFont.trackingExtra;
            } else {
                Record(i, i + 1, LineDrawing.penH, 0);
            }
        } else {
            const Fixed markH = Held(std::int64_t{LineDrawing.penH} - LineDrawing.lastExtra);
            // A mark that would fall on the line's last pixel is pulled inside
            // it by one pixel of the view.
            const Fixed pixel = FixedDivide(kFixedOne, p.viewScale > 0 ? p.viewScale : kFixedOne);
            const Fixed inside = std::min(markH, e - pixel);
            Fixed w = 0;
            const bool lastDrawn = i >= drawnEnd;
            if (c == kCharReturn && p.sink && p.invisibles && p.returnBar && !lastDrawn) {
                // The return bar stands where an indent-here line would, in black.
                p.sink->Mark(InvisibleMark::ReturnBar, inside, LineDrawing.penV,
                             std::min<Fixed>(line.kind, line.baseline - line.top));
            } else if (c == kCharReturn && p.sink && p.invisibles) {
                static const std::uint8_t pilcrow = 0xB6;
                w = GetCharWidth(pilcrow);
                // The mark is never underlined or struck through.
                std::uint16_t& style = CurrentTextFormats.character.attributes.style;
                const std::uint16_t kept = style;
                style = static_cast<std::uint16_t>(style & ~(kStyleUnderline | kStyleWordUnderline | kStyleStrikeThrough));
                p.sink->String(&pilcrow, 1, markH, LineDrawing.penV, false, i, true);
                style = kept;
                // The pilcrow stands where the return does, before the letter
                // spacing of the character before it: the pen goes on from its end.
                LineDrawing.penH = markH;
            } else if (p.sink && p.invisibles) {
                const Fixed height = InvisiblesHeight();
                if (c == kCharNewLine) p.sink->Mark(InvisibleMark::NewLine, markH, LineDrawing.penV, height);
                if (c == kCharNewColumn) p.sink->Mark(InvisibleMark::NewColumn, markH, LineDrawing.penV, height);
                if (c == kCharNewBox) p.sink->Mark(InvisibleMark::NewBox, markH, LineDrawing.penV, height);
                // The indent-here line rises by the line's ascent, or to the line's top when nearer.
                if (c == 0x1E)
                    p.sink->Mark(InvisibleMark::IndentHere, inside, LineDrawing.penV,
                                 std::min<Fixed>(line.kind, line.baseline - line.top));
            }
            Record(i, i + 1, LineDrawing.penH, w);
            if (c == 0x1E) {
                // The pen snaps to an eighth of a point at or beyond the line's indent.
                const std::int64_t pos = std::int64_t{LineDrawing.penH} - columnLeft;
                if (pos >= line.indent * kEighthPoint) LineDrawing.penH = Held(columnLeft + TruncateToEighth(pos));
                if (tabsLeft == 0) ApplyJustification();
            }
            MovePen(w);
            if (c < 0x15 || c == 0x1E) LineDrawing.previousChar = 0;
            if (c != 0x1D && c != 0x1F) LineDrawing.lastExtra = 0;
        }
        i = std::max(next, i + 1);
        if (inDropCap && i >= dropEnd) {
            // The drop cap ends: the text beside it starts an eighth of a point in.
            MovePen(DropCapRightCorrection());
            const std::int64_t pos = std::int64_t{LineDrawing.penH} - columnLeft;
            LineDrawing.penH = Held(columnLeft + TruncateToEighth(pos));
            inDropCap = false;
            dropOffset = 0;
            SetDropCapScale(0);
            if (i <= drawnEnd) ReloadFormat(i);
            if (tabsLeft == 0 && line.indentCountdown != kIndentHereInLine) ApplyJustification();
            LineDrawing.previousChar = 0;
            skipSpace = true;
            if (!gWalked.empty()) gWalked.back().advance = Held(std::int64_t{LineDrawing.penH} - gWalked.back().h);
        }
    }
    endLeader();
    if ((line.flags & kLineHyphenMask) && drawnEnd >= s) {
        LoadFormat(drawnEnd);
        // A spelling change at the break may set a letter before the hyphen.
        std::uint8_t flags = 0, letter = 0;
        if (GetBreakClass(line.endHyphenChange, &flags, &letter) && (flags & kBreakClassDrawsLetter)) {
            if (p.sink) p.sink->String(&letter, 1, LineDrawing.penH, LineDrawing.penV, false, drawnEnd, true);
            MovePen(std::int64_t{GetCharWidth(letter)} + CurrentFont.trackingExtra);
        }
        static const std::uint8_t hyphen = '-';
        if (p.sink) p.sink->String(&hyphen, 1, LineDrawing.penH, LineDrawing.penV, false, drawnEnd, true);
        MovePen(std::int64_t{GetCharWidth('-')} + CurrentFont.trackingExtra);
    }
    SetDropCapScale(0);
    SetJustificationSpacing(nullptr);
    CurrentTextFormats.charRunIndex = -1;
}

}  // namespace

namespace {
const WalkedChar* WalkForDrawing(const CharacterWalkParams& params, std::int32_t* outCount, std::int32_t* outDrawnEnd) {
    return WalkTextLine(params, outCount, outDrawnEnd);
}
}  // namespace

const WalkedChar* WalkTextLine(const CharacterWalkParams& params, std::int32_t* outCount, std::int32_t* outDrawnEnd) {
    gWalked.clear();
    Walker w(params);
    if (params.box && w.Setup()) w.Run();
    if (outCount) *outCount = static_cast<std::int32_t>(gWalked.size());
    if (outDrawnEnd) *outDrawnEnd = w.drawnEnd;
    return gWalked.data();
}

LocatedModuleRun LastLocatedModuleRun;
bool KeepSpaceAfterDropCap = false;

std::int32_t LocateTextRunOffset(TextBoxRecord* box, std::int32_t line, Fixed h) {
    LastLocatedModuleRun = LocatedModuleRun{};
    const LineRecord* lines = box ? GetBoxLines(box) : nullptr;
    if (!lines || line < 0 || line >= box->lineCount || IsLineSentinel(lines[line].kind)) return -1;
    CharacterWalkParams params;
    params.box = box;
    params.line = line;
    std::int32_t count = 0;
    const WalkedChar* walked = WalkTextLine(params, &count);
    const std::int32_t start = box->firstCharOffset + lines[line].start;
    if (count == 0) return start;
    const Handle story = GetBoxStory(box);
    // A module's run is hit when the point lies on it or, when it takes no
    // width, when the offset found is one of its ends.
    auto hit = [&](std::int32_t k, std::int32_t found) {
        if (k < 0 || k >= count) return;
        const WalkedChar& c = walked[k];
        const std::uint32_t word = GetSpecialKindAt(story, c.offset);
        if (word == 0 || IsOwnSpecialKind(word)) return;
        const bool on = c.advance > 0 ? h >= c.h && h < c.h + c.advance : found == c.offset || found == c.end;
        if (on) LastLocatedModuleRun = LocatedModuleRun{story, c.offset, word};
    };
    // The line's own end: after a break the caret stays before it.
    const bool endsWithBreak = (lines[line].flags & kLineEndsWithBreak) != 0;
    for (std::int32_t k = 0; k < count; k++) {
        const WalkedChar& c = walked[k];
        if (h < c.h + c.advance / 2) {
            hit(k, c.offset);
            if (LastLocatedModuleRun.story == kNoHandle) hit(k - 1, c.offset);
            // Before a letter that opening markers belong to, the caret
            // stands before the markers.
            std::int32_t first = k;
            while (first > 0 && walked[first - 1].advance == 0 && walked[first - 1].h == c.h &&
                   (GetSpecialKindAt(story, walked[first - 1].offset) & kSpecialOpening))
                first--;
            return walked[first].offset;
        }
        if (k + 1 == count) {
            const std::uint8_t last = CharAt(story, c.offset);
            if (endsWithBreak && (IsBreak(last) || last == 0x1D) && GetSpecialKindAt(story, c.offset) == 0)
                return c.offset;
            hit(k, c.end);
            return c.end;
        }
    }
    return start;
}

Fixed LocateTextRunPosition(TextBoxRecord* box, std::int32_t line, std::int32_t offset) {
    const LineRecord* lines = box ? GetBoxLines(box) : nullptr;
    if (!lines || line < 0 || line >= box->lineCount || IsLineSentinel(lines[line].kind)) return -1;
    CharacterWalkParams params;
    params.box = box;
    params.line = line;
    std::int32_t count = 0;
    const WalkedChar* walked = WalkTextLine(params, &count);
    if (count == 0) return lines[line].left;
    for (std::int32_t k = 0; k < count; k++) {
        if (offset <= walked[k].offset) return walked[k].h;
        if (offset < walked[k].end) return walked[k].h;  // inside a group: its start
    }
    return walked[count - 1].h + walked[count - 1].advance;
}
