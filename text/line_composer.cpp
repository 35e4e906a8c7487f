// The per-line composer.
//
// A line is set in two passes. The first walks the text at the measuring
// spacing (the H&J minimum for justified and forced paragraphs, the optimum
// otherwise) until a unit no longer fits, and chooses the break: the last
// space, hyphen, discretionary hyphen or discretionary new line, or a
// hyphenation point of the overflowing word. The second walks the chosen
// text again without spacing extras and distributes the free space as the
// drawing will apply it: from the line's start, or from its last tab, drop
// cap or indent-here character on. Everything is integer arithmetic in
// points, so the same text composes to the same record every time.

#include "text/line_composer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geometry/items/wrap_spans.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/text_records.h"
#include "platform/memory.h"
#include "text/anchored_items.h"
#include "text/character_classes.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/drop_cap_bearing.h"
#include "text/font_measure.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/style_records.h"
#include "typography/hyphenation_word.h"

std::int32_t LineEndCode = kLineStoryEnd;
Fixed DeepestAnchoredItem = 0;

namespace {

// The sum, held to the range of a Fixed: a sum that leaves it can only
// leave it on the side of b.
inline Fixed AddWithinFixedRange(Fixed a, Fixed b) {
    Fixed sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT32_MAX : INT32_MIN;
    return sum;
}

constexpr std::int32_t kMaxLineCharacters = 65536;
constexpr Fixed kNoDepthLimitDepth = IntToFixed(10000);
constexpr Fixed kMinimumSpan = IntToFixed(12);  // the narrowest span a line is set in
// What rounding of the spacing factors may leave of a justified line's free space.
constexpr Fixed kSpacingSlack = 64;

// The text of the line being set, readable by GetRawCharBeforeGroup.
struct ComposerBuffer {
    Handle story = kNoHandle;
    std::int32_t start = 0;
    std::int32_t count = 0;
    std::int32_t end = 0;
    Handle bytes = kNoHandle;
    const std::uint8_t* data = nullptr;  // the bytes' block, taken again when it grows
};
ComposerBuffer gBuffer;

ComposerHyphenator gHyphenator = nullptr;

// Small reads stay inside one cached text page, which the story store serves at once.
constexpr std::int32_t kBufferChunk = 64;

// Starts the buffer at offset for text up to end; the text is read as the
// line needs it.
void StartBuffer(Handle story, std::int32_t offset, std::int32_t end) {
    gBuffer.story = story;
    gBuffer.start = offset;
    gBuffer.count = 0;
    gBuffer.end = end;
}

// Reads the text up to and including offset into the buffer; false when
// the buffer cannot grow.
bool EnsureBuffered(std::int32_t offset) {
    if (offset < gBuffer.start + gBuffer.count) return true;
    const std::int32_t want = std::min(gBuffer.end, std::max(offset + 1, gBuffer.start + gBuffer.count + kBufferChunk));
    const std::int32_t size = want - gBuffer.start;
    if (gBuffer.bytes == kNoHandle) {
        gBuffer.bytes = AllocateHandle(std::max(size, kBufferChunk));
        if (gBuffer.bytes == kNoHandle) return false;
    } else if (GetHandleSize(gBuffer.bytes) < size && !ResizeHandle(gBuffer.bytes, std::max(size, 2 * GetHandleSize(gBuffer.bytes)))) {
        return false;
    }
    auto* bytes = DerefHandleAs<std::uint8_t>(gBuffer.bytes);
    gBuffer.data = bytes;
    const std::int32_t from = gBuffer.start + gBuffer.count;
    gBuffer.count += ReadStoryText(gBuffer.story, from, want - from, bytes + gBuffer.count);
    return offset < gBuffer.start + gBuffer.count;
}

inline std::uint8_t BufferChar(std::int32_t offset) { return gBuffer.data[offset - gBuffer.start]; }

// The hyphenator counts the bits of its special mask from the end of the
// word, or from two past the last character that fits when the word runs
// on beyond that; its hyphen mask always counts from the latter. The bit of
// a break in the special mask is its bit in the hyphen mask less this.
int SpecialMaskShift(std::int32_t first, std::int32_t last, std::int32_t limit) {
    const std::uint8_t* classes = GetCharacterClassTable();
    if (!classes) return 0;
    const int version = CurrentDocument ? CurrentDocument->settings.documentVersion : 10;
    auto byteAt = [&](std::int32_t at) -> int {
        if (at < gBuffer.start || at >= limit || !EnsureBuffered(at)) return -1;
        if (GetSpecialKindAt(gBuffer.story, at) != 0) return ' ';  // special runs read as spaces
        return BufferChar(at);
    };
    auto word = [&](std::int32_t at) {
        const int c = byteAt(at);
        return c >= 0 && (classes[c] & kClassLetter) != 0;
    };
    auto apostrophe = [&](std::int32_t at) {
        const int c = byteAt(at);
        return c == 0x27 || (version >= 6 && c == 0x92);
    };
    std::int32_t q = last;
    while (q >= first && !word(q)) --q;
    if (q < first) return 0;
    std::int32_t end = q + 1;  // after the word
    while (end < last + 2) {
        if (word(end)) {
            ++end;
            continue;
        }
        if (apostrophe(end)) {
            const std::int32_t next = byteAt(end + 1) == 0x1F ? end + 2 : end + 1;
            if (word(next) || byteAt(next) == 0x1F) {
                ++end;
                continue;
            }
        }
        break;
    }
    return static_cast<int>(last + 2 - end);
}

// The H&J the paragraph uses; "Standard" when it names none.
HJRecord ParagraphHJ() {
    HJRecord hj{};
    std::memcpy(&hj, CurrentTextFormats.hj, sizeof hj);
    bool empty = true;
    for (std::uint8_t b : CurrentTextFormats.hj) empty = empty && b == 0;
    if (empty) {
        hj.smallestWord = 6;
        hj.minBefore = 3;
        hj.minAfter = 2;
        hj.autoHyphenate = 1;
        hj.spaceMinimum = -0x2666;  // 85 %
        hj.spaceOptimum = 0x199A;   // 110 %
        hj.spaceMaximum = 0x18000;  // 250 %
        hj.charMaximum = 0x0A3D;    // 4 %
    }
    return hj;
}

bool IsBreakChar(std::uint8_t c) { return c == kCharReturn || c == kCharNewLine || c == kCharNewColumn || c == kCharNewBox; }

// One unit of the line: a character, or a special character with its markers and data.
struct Unit {
    std::int32_t offset;
    std::int32_t end;
    std::uint8_t ch;
    bool space;          // a word space
    bool breakAfter;     // a line may end after it
    bool hyphenAfter;    // ending there draws a hyphen (discretionary hyphen)
    bool tab;
    bool rightIndentTab;
    bool dropCap;
    bool anchored;       // an anchored item's character
    bool special;        // a special character with its markers and data
    bool marked;         // opening markers stand before the character
    Fixed kernBefore;    // pair kerning with the unit before
    Fixed base;          // advance without spacing extras (tabs: measured at the first pass)
    Fixed spaceWidth;    // a word space's own width
    Fixed letterUnit;    // the letter space unit of a spaced character
    Fixed hyphenWidth;   // the width of "-" in the unit's format
    Fixed size, ascent, descent;
    Fixed textAscent;    // an anchored item's: the text's own ascent there
    Fixed penBefore;     // first pass, before kernBefore
    Fixed penAt;         // second pass: where it is set, without spacing extras
    Fixed spaceBefore;   // second pass: the spacing extras' totals before it
    Fixed letterBefore;
};

// The widths every character of a format measures beside its own, and the
// widths of the line's characters and the kerning of its pairs as they are
// measured, kept while the font set up is the one they were measured in.
struct FormatWidths {
    const FaceMetrics* face = nullptr;
    std::uint16_t style = 0;
    Fixed size = 0, hScale = 0, tracking = 0;
    bool autoKern = false;
    Handle kernTable = kNoHandle;
    std::int32_t kernEntry = 0;
    bool known = false;
    Fixed hyphen = 0;      // "-" with the tracking
    Fixed space = 0;       // a word space's own width
    Fixed letterUnit = 0;  // the letter space unit
    std::uint64_t measured[4] = {};  // the characters whose widths are in `widths`
    Fixed widths[256];
    // Pairs met, by a hash of the pair: the pair (first << 8 | second) + 1,
    // 0 for none, and its kerning.
    std::uint32_t kernPairs[64] = {};
    Fixed kernValues[64];

    FormatWidths() {}  // the widths are written as they are measured

    FormatWidths& Current() {
        const FormatFont& f = CurrentFont;
        if (known && face == f.face && style == f.style && size == f.size && hScale == f.hScale &&
            tracking == f.trackingExtra && autoKern == f.autoKern && kernTable == f.kernTable && kernEntry == f.kernEntry)
            return *this;
        face = f.face;
        style = f.style;
        size = f.size;
        hScale = f.hScale;
        tracking = f.trackingExtra;
        autoKern = f.autoKern;
        kernTable = f.kernTable;
        kernEntry = f.kernEntry;
        known = true;
        hyphen = AddWithinFixedRange(GetCharWidth('-'), f.trackingExtra);
        space = GetCharWidth(0x20);
        letterUnit = LetterSpaceUnit();
        std::memset(measured, 0, sizeof measured);
        std::memset(kernPairs, 0, sizeof kernPairs);
        return *this;
    }
    // KernSpaceAfter of the pair in the font set up (Current first).
    Fixed Kern(std::uint8_t first, std::uint8_t second) {
        const std::uint32_t pair = (std::uint32_t{first} << 8 | second) + 1;
        const std::size_t slot = (first * 31u + second) & 63u;
        if (kernPairs[slot] != pair) {
            kernValues[slot] = KernSpaceAfter(first, second);
            kernPairs[slot] = pair;
        }
        return kernValues[slot];
    }
    // GetCharWidth of the character in the font set up (Current first).
    Fixed Width(std::uint8_t c) {
        std::uint64_t& word = measured[c >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (c & 63);
        if (!(word & bit)) {
            widths[c] = GetCharWidth(c);
            word |= bit;
        }
        return widths[c];
    }
};

struct Walker {
    Handle story;
    TextBoxRecord* box;
    std::int32_t runEnd = -1;
    std::int32_t dropCapEnd = -1;
    std::int16_t dropCapScale = 0;
    bool inDropCap = false;
    std::uint8_t previous = 0;
    FormatWidths widths{};

    void LoadFormatAt(std::int32_t at) {
        std::int32_t index = 0, start = 0;
        FindCharRunAt(story, at, &index, &start, false);
        LoadCharFormatOfRun(story, index);
        runEnd = CurrentTextFormats.charRunEnd;
        SetDropCapScale(inDropCap ? dropCapScale : 0);
        PrepareFormatFont();
        previous = 0;
    }
    void Prepare(std::int32_t at) {
        const bool dropNow = at < dropCapEnd;
        if (at >= runEnd || dropNow != inDropCap) {
            inDropCap = dropNow;
            LoadFormatAt(at);
        }
    }
};

// The unit at offset (the format current there), measured without spacing
// extras, written into u, which comes cleared (filled in place: a unit built
// and then copied out costs the composer more than its measuring).
void ReadUnit(Walker& w, std::int32_t at, std::int32_t limit, Unit& u) {
    w.Prepare(at);
    u.offset = at;
    u.end = at + 1;
    u.ch = BufferChar(at);
    const std::uint32_t kind = CurrentTextFormats.character.attributes.specialKind;
    const std::uint16_t style = CurrentTextFormats.character.attributes.style;
    u.size = CurrentFont.size;
    u.ascent = CurrentFont.ascent + std::max<Fixed>(0, CurrentFont.baselineShift);
    u.descent = CurrentFont.descent + std::max<Fixed>(0, -CurrentFont.baselineShift);
    u.dropCap = w.inDropCap;
    if ((kind & kSpecialOpening) && !(kind & kSpecialContinuation)) {
        // Markers that belong to the character after them take no width of
        // their own: the unit is that character, measured as itself, and it
        // starts at the first marker so that no break falls between them.
        const std::int32_t after = FindSpecialRunBoundary(w.story, at, 1, kGroupOpening);
        if (after > at && after < limit && EnsureBuffered(after)) {
            w.previous = 0;
            u = Unit{};
            ReadUnit(w, after, limit, u);
            u.offset = at;
            u.kernBefore = 0;
            u.marked = true;
            return;
        }
    }
    if (kind != 0) {
        // A special character is one unit with its markers and data.
        std::int32_t end = GetSpecialGroupEnd(w.story, at);
        if (end <= at) end = at + 1;
        u.end = std::min(end, limit);
        u.special = true;
        u.base = IsPageNumberWord(kind) ? FormatBoxPageNumber(w.box, kind & kSpecialKindMask) : 0;
        if (IsOwnSpecialKind(kind) && (kind & 0xFF) == kSpecialAnchor) {
            if (ItemRecord* item = FindAnchoredItemAt(w.story, at, w.box)) {
                // An anchored item takes the width of its bounds with its
                // runaround outsets, and stands on the baseline with its base
                // offset below it.
                u.base = std::max<Fixed>(0, GetAnchoredItemMetric(item, 0, at)) + CurrentFont.trackingExtra;
                u.letterUnit = LetterSpaceUnit();
                // One aligned with the ascent hangs from the ascent of the text
                // after it (its own format's at the story's end); the text
                // beside and below keeps out of its runaround.
                if (item->itemFlags & kAnchorAscent) {
                    const StoryRecord* record = DerefStory(w.story);
                    const std::int32_t length = record ? record->length : 0;
                    std::int32_t after = u.end;
                    while (after < length && GetSpecialKindAt(w.story, after) != 0)
                        after = std::max(after + 1, GetSpecialGroupEnd(w.story, after));
                    w.LoadFormatAt(after < length ? after : at);
                    u.textAscent = CurrentFont.ascent + std::max<Fixed>(0, CurrentFont.baselineShift);
                    u.ascent = u.textAscent;
                    w.runEnd = -1;  // the next character loads its own format again
                } else {
                    u.ascent = std::max(u.ascent, GetAnchoredItemMetric(item, 2, at));
                }
                u.anchored = true;
            }
        }
        w.previous = 0;
        return;
    }
    const std::uint8_t c = u.ch;
    const bool nonBreaking = (style & kStyleInternal) != 0;
    u.space = c == 0x20 || (c == 0xA0 || c == 0x10 || c == 0x0F ? IsWordSpaceChar(c) : false);
    if (c == kCharTab) {
        u.tab = true;
        u.rightIndentTab = nonBreaking;
        u.breakAfter = true;
        w.previous = 0;
        return;
    }
    FormatWidths& widths = w.widths.Current();
    if (c < 0x20) {
        u.breakAfter = c == 0x1D || c == 0x1F;
        u.hyphenAfter = c == 0x1F;
        u.hyphenWidth = widths.hyphen;
        w.previous = 0;
        return;
    }
    // Pairs kern only in a font set up to kern them.
    u.kernBefore = w.previous && CurrentFont.autoKern ? widths.Kern(w.previous, c) : 0;
    u.base = AddWithinFixedRange(AddWithinFixedRange(widths.Width(c), CurrentFont.trackingExtra), CurrentFont.manualKern);
    if (u.space) {
        u.spaceWidth = widths.space;
        u.breakAfter = !nonBreaking;
    } else {
        u.letterUnit = widths.letterUnit;
        u.breakAfter = !nonBreaking && (c == '-' || c == 0x96 || c == 0x97);
    }
    u.hyphenWidth = widths.hyphen;
    w.previous = c;
    return;
}

// The letter a hyphenation's spelling change may take away: a printing
// character of ordinary text.
bool IsDroppableLetter(const Unit& u) { return !u.special && !u.space && u.ch > 0x20; }

Fixed Measured(const Unit& u, Fixed wordFactor, Fixed letterFactor) {
    if (u.space) return u.base + FixedMultiply(u.spaceWidth, wordFactor);
    if (u.letterUnit) return u.base + FixedMultiply(u.letterUnit, letterFactor);
    return u.base;
}

// The tab's advance from a pen position (relative to the column's origin).
Fixed TabAdvance(TextBoxRecord* box, const Unit& u, Fixed columnPosition, std::int32_t lineEnd, std::int16_t* stop) {
    std::uint16_t savedStyle = CurrentTextFormats.character.attributes.style;
    if (u.rightIndentTab) CurrentTextFormats.character.attributes.style |= kStyleInternal;
    else CurrentTextFormats.character.attributes.style &= static_cast<std::uint16_t>(~kStyleInternal);
    std::uint8_t alignment = 0, alignChar = 0;
    const Fixed distance = FindNextTabStop(columnPosition, &alignment, &alignChar, stop);
    CurrentTextFormats.character.attributes.style = savedStyle;
    return MeasureTabAdvance(box, nullptr, u.end, lineEnd, columnPosition, 0, *stop, distance, alignment, alignChar);
}

std::int16_t EighthsOfPoint(Fixed value) { return static_cast<std::int16_t>(value / 8192); }

constexpr std::uint16_t kParaRuleAboveTextLength = 0x0080;
constexpr std::uint16_t kParaRuleBelowTextLength = 0x0100;
constexpr std::uint16_t kParaRuleAbovePercent = 0x0200;
constexpr std::uint16_t kParaRuleBelowPercent = 0x0400;

// A rule record above or below the line: a relative offset is that fraction
// of the paragraph's space before (above) or after (below).
LineRecord MakeRuleRecord(const ParaRule& rule, bool below, bool percent, bool textLength, const LineRecord& line,
                          std::int32_t start, Fixed columnLeft, Fixed columnRight, const ParaAttributeSet& para) {
    LineRecord r{};
    r.start = start;
    r.kind = kLineRule;
    r.advance = kLineRule;
    r.flags = static_cast<std::uint16_t>((below ? kRuleBelow : 0) | (percent ? 0 : kRuleAbsoluteOffset));
    const Fixed left = textLength ? line.left : columnLeft + para.leftIndent;
    const Fixed right = textLength ? line.right : columnRight - para.rightIndent;
    r.left = left + rule.fromLeft;
    r.right = std::max(r.left, right - rule.fromRight);
    r.wordSpace = rule.offset;
    r.letterSpace = rule.width;
    r.descent = rule.shade;
    const Fixed half = rule.width / 2;
    r.inkDepth = half;
    r.dropCapScale = static_cast<std::int16_t>(rule.color);
    const Fixed distance = percent ? FixedMultiply(rule.offset, below ? para.spaceAfter : para.spaceBefore) : rule.offset;
    r.baseline = below ? line.bottom + distance + half : line.top - distance - half;
    r.top = r.baseline - half - kFixedHalf;
    r.bottom = r.top + rule.width + 0x17FFF;
    r.alignmentShift = kAlignmentShiftNone;
    return r;
}

}  // namespace

void SetComposerHyphenator(ComposerHyphenator hyphenator) { gHyphenator = hyphenator; }

bool GetBreakClass(std::uint8_t index, std::uint8_t* flags, std::uint8_t* character) {
    if (flags) *flags = 0;
    if (character) *character = 0;
    const Handle table = CurrentSpecialChangeTable();
    if (index == 0 || table == kNoHandle || GetHandleSize(table) < 2 * index) return false;
    const auto* entry = DerefHandleAs<const std::uint8_t>(table) + 2 * (index - 1);
    if (flags) *flags = entry[0];
    if (character) *character = entry[1];
    return true;
}

namespace {
RunaroundBand gLastBand{false, 0, 0};
struct BandHint {
    Fixed ascent, descent, leading;
} gBandHint{0, 0, 0};
}  // namespace

RunaroundBand TakeRunaroundBand() {
    const RunaroundBand band = gLastBand;
    gLastBand = {false, 0, 0};
    return band;
}
void SetRunaroundBandHint(Fixed ascent, Fixed descent, Fixed leading) { gBandHint = {ascent, descent, leading}; }

void DisposeComposerBuffer() {
    DisposeHandleAndClear(&gBuffer.bytes);
    gBuffer = ComposerBuffer{};
}

std::int32_t ComposerBufferCharAt(Handle story, std::int32_t offset) {
    if (story == kNoHandle || story != gBuffer.story || offset < gBuffer.start || offset >= gBuffer.start + gBuffer.count)
        return -1;
    return BufferChar(offset);
}

namespace {

// A box whose text runs through every free span sets a line beside
// runaround in pieces, left to right, one per span of the band the first
// piece found. The state carries the row from piece to piece.
enum RowMetric {
    kRowBaseline,      // the baseline every piece of the row stands on
    kRowDepth,         // the lowest piece's baseline plus descent
    kRowNextSpan,      // the span list entry the next piece takes
};

// A piece whose first word does not fit the span it was given.
constexpr std::int32_t kTryNextSpan = -0x7FFF0001;

struct SpanChoice {
    std::int32_t index;  // the span list entry to set the piece in; beyond the list: the widest span
    bool continuing;     // the piece continues the row of the line before
};

std::uint16_t RecordedSpanCount() {
    const Handle list = GetWrapSpanList();
    return list != kNoHandle ? DerefHandleAs<WrapSpanListHeader>(list)->count : 0;
}

WrapSpanEntry RecordedSpan(std::int32_t index) {
    WrapSpanEntry entry{};
    const Handle list = GetWrapSpanList();
    std::memcpy(&entry, DerefHandleAs<std::uint8_t>(list) + sizeof(WrapSpanListHeader) + index * sizeof(WrapSpanEntry),
                sizeof entry);
    return entry;
}

std::int32_t ComposeLinePiece(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers,
                              const SpanChoice choice) {
    // The buffer answers for the story only while the line is set: afterwards
    // the text may change under it.
    struct ReleaseBuffer {
        ~ReleaseBuffer() { gBuffer.story = kNoHandle; }
    } release;
    LineEndCode = kLineStoryEnd;
    gLastBand = {false, 0, 0};
    state->flags &= static_cast<std::uint16_t>(
        ~(kComposeMadeText | kComposeMadeRuleAbove | kComposeMadeRuleBelow | kComposeEndsColumn | kComposeTrialKept));
    const Handle story = state->story ? state->story : box->content;
    const StoryRecord* record = DerefStory(story);
    if (!record) return kTextErrorBadArgument;
    const std::int32_t storyLength = record->length;
    offset = std::clamp(offset, 0, storyLength);

    // The paragraph of the line.
    std::int32_t paraIndex = 0, paraStart = 0;
    FindParaRunAt(story, offset, &paraIndex, &paraStart);
    LoadParaFormatOfRun(story, paraIndex);
    const ParaAttributeSet para = CurrentTextFormats.paragraph.attributes;
    const std::int32_t paraEnd = std::min(CurrentTextFormats.paraRunEnd, storyLength);
    state->paragraphStart = paraStart;
    state->paragraphEnd = paraEnd;
    const HJRecord hj = ParagraphHJ();
    const bool justifiedAlign = para.alignment == 3 || para.alignment == 4;
    const Fixed measureSpacing[2] = {justifiedAlign ? hj.spaceMinimum : hj.spaceOptimum,
                                     justifiedAlign ? hj.charMinimum : hj.charOptimum};
    SetWordSpacing(nullptr);
    SetJustificationSpacing(nullptr);

    const std::int32_t limit = std::min(paraEnd, offset + kMaxLineCharacters);
    StartBuffer(story, offset, limit);
    if (offset < limit && !EnsureBuffered(offset)) {
        gBuffer.story = kNoHandle;
        return kMemoryFull;
    }

    // Horizontal measure.
    const bool paragraphFirstLine = offset == paraStart;
    const bool multiSpan = (box->boxFlags & kBoxTextInEverySpan) != 0;
    const bool continuing = choice.continuing;
    const Fixed hanging = state->indentCountdown != 0 && !continuing ? state->hangingIndent : 0;
    const Fixed indentLeft = para.leftIndent + (paragraphFirstLine ? para.firstIndent : 0) + hanging;
    Fixed lineLeft = state->columnLeft + indentLeft;
    const Fixed columnRight = state->columnRight == kNoLimit ? IntToFixed(30000) : state->columnRight;
    Fixed lineRight = std::max(lineLeft, columnRight - para.rightIndent);
    const bool firstOfColumn = (state->flags & kComposeFirstLineOfColumn) != 0;
    const Fixed depthLimit = (state->flags & kComposeNoDepthLimit) ? kNoDepthLimitDepth : state->columnBottom;
    Walker walker{story, box};
    // The span list entry the piece was set in (-1: none), and whether a
    // first word too wide for it may try the next span instead of being cut.
    std::int32_t rowSpan = -1;
    bool mayMove = false;

    // Runaround: the line's band, estimated from the format at its start,
    // takes the free span there, or the line moves down to where one is.
    if (continuing) {
        // The next piece of the row: the next span of the same band.
        const WrapSpanEntry span = RecordedSpan(choice.index);
        lineLeft = span.left;
        lineRight = span.left + span.width;
        rowSpan = choice.index;
        mayMove = true;
    } else if (!(state->flags & (kComposeNoRunaround | kComposePlainColumn)) &&
               ShapeRegionKind(state->runaround) == kShapeRegionPath) {
        walker.LoadFormatAt(std::max(0, std::min(offset, storyLength - 1)));
        const Fixed ascent = std::max(CurrentFont.ascent, gBandHint.ascent);
        const Fixed height = ascent + std::max(CurrentFont.descent, gBandHint.descent);
        const Fixed estimate = firstOfColumn ? std::max(state->nextReference + ascent, state->firstBaselineMinimum)
                                             : state->nextReference + std::max(LeadingForSize(CurrentFont.size), gBandHint.leading);
        const Fixed top = estimate - ascent;
        gLastBand = {true, top, height};
        const ShortRect& bounds = state->runaroundBounds;
        if (top < IntToFixed(bounds.bottom) && top + height > IntToFixed(bounds.top)) {
            if (state->wrapEdgeColumn != static_cast<std::int16_t>(state->columnIndex)) {
                BuildWrapEdges(kShapeRegionPath, state->runaround.handle, state->columnLeft, columnRight, depthLimit,
                               BoxShapePath, para.leftIndent, para.rightIndent, multiSpan);
                state->wrapEdgeColumn = static_cast<std::int16_t>(state->columnIndex);
            }
            Fixed foundTop = height, foundLeft = kMinimumSpan;
            const Fixed width = FindFreeSpan(top, &foundTop, &foundLeft, indentLeft, para.rightIndent, false);
            if (width <= 0) {
                // No span down to the column's foot: an empty column elsewhere may take the line.
                LineEndCode = kLineColumnEnd;
                state->flags |= kComposeEndsColumn;
                return offset;
            }
            if (foundTop > top) {
                // Moved down past the obstacle: the skip record keeps where it continues from.
                const Fixed drop = foundTop - top;
                state->nextReference += drop;
                if (state->previousBaseline != 0 || !firstOfColumn) state->previousBaseline += drop;
                LineRecord& skip = buffers->end;
                skip = LineRecord{};
                skip.start = offset - state->boxStart;
                skip.kind = kLineSkip;
                skip.inkDepth = state->nextReference;
                skip.baseline = state->previousBaseline;
                skip.top = state->columnTop;
                skip.bottom = state->columnBottom;
                LineEndCode = kLineSkip;
                state->flags |= kComposeEndsColumn;
                return offset;
            }
            lineLeft = foundLeft;
            lineRight = foundLeft + width;
            const std::uint16_t spans = multiSpan ? RecordedSpanCount() : 0;
            if (spans >= 2 && choice.index < spans) {
                // The row starts in the leftmost span that takes its first word.
                const WrapSpanEntry span = RecordedSpan(choice.index);
                lineLeft = span.left;
                lineRight = span.left + span.width;
                rowSpan = choice.index;
                mayMove = true;
            }
        }
        walker.runEnd = -1;
    }
    const Fixed measure = lineRight - lineLeft;
    const Fixed columnOffset = lineLeft - state->columnOrigin;  // tab positions count from the column's edge
    SetTabColumn(state->columnWidth, para.rightIndent);

    // Drop cap: the scale that makes the first characters span the lines.
    std::int16_t dropScale = 0;
    std::int32_t dropChars = 0;
    const bool dropCapLine = paragraphFirstLine && para.dropCapLines > 1 && para.dropCapChars > 0 && offset < paraEnd;
    if (dropCapLine) {
        Fixed lead = 0;
        GetLeadingAfterDropCap(story, offset, para.dropCapChars, &lead);
        LoadParaFormatOfRun(story, paraIndex);
        walker.LoadFormatAt(offset);
        const Fixed ascent = std::max<Fixed>(CurrentFont.ascent, 1);
        const std::int64_t spanned = static_cast<std::int64_t>(ascent) + static_cast<std::int64_t>(para.dropCapLines - 1) * lead;
        dropScale = static_cast<std::int16_t>(std::clamp<std::int64_t>((spanned << 8) / ascent, 256, 32767));
        dropChars = std::min<std::int32_t>(para.dropCapChars, paraEnd - offset);
        walker.dropCapScale = dropScale;
        walker.dropCapEnd = offset + dropChars;
        walker.runEnd = -1;
    }

    // A word part that begins after a hyphenation which dropped or replaced
    // the letter at the break does not show that letter.
    const std::uint8_t startChange = state->carriedLetterChange;
    std::uint8_t startFlags = 0, startChar = 0;
    const bool dropFirst = GetBreakClass(startChange, &startFlags, &startChar) && (startFlags & kBreakClassDropsLetter);

    // First pass: find the break.
    static std::vector<Unit> units;  // kept from line to line to spare the allocation
    units.clear();
    Fixed pen = 0;
    std::int32_t lineEnd = offset;
    bool forcedBreak = false;
    std::uint8_t breakChar = 0;
    bool overflow = false;
    std::int16_t tabStop = 0;
    // The first units read that are anchored items' characters, and that
    // are special characters or stand after markers.
    constexpr std::size_t kNoUnit = SIZE_MAX;
    std::size_t firstAnchored = kNoUnit, firstMarked = kNoUnit;
    for (std::int32_t at = offset; at < limit;) {
        if (!EnsureBuffered(at)) {
            gBuffer.story = kNoHandle;
            return kMemoryFull;
        }
        // Every unit read stays in the line's list: it is read in place.
        const bool first = units.empty();
        Unit& u = units.emplace_back();
        ReadUnit(walker, at, limit, u);
        if (u.anchored && firstAnchored == kNoUnit) firstAnchored = units.size() - 1;
        if ((u.special || u.marked) && firstMarked == kNoUnit) firstMarked = units.size() - 1;
        if (dropFirst && at == offset && IsDroppableLetter(u)) {
            u.base = u.letterUnit = u.kernBefore = 0;
            walker.previous = 0;
        }
        if (u.dropCap && walker.dropCapEnd > 0 && u.end > walker.dropCapEnd) walker.dropCapEnd = u.end;
        if (u.dropCap && first && !u.special) {
            // The enlarged first letter's grown side bearing, which drawing takes back.
            u.base -= GetDropCapSideBearing(CurrentFont.fontId, u.ch, CurrentFont.size, CurrentFont.formatSize,
                                            CurrentFont.hScale);
        }
        u.penBefore = pen;
        if (u.tab) u.base = TabAdvance(box, u, AddWithinFixedRange(columnOffset, pen), limit, &tabStop);
        if (u.ch == 0x1E && CurrentTextFormats.character.attributes.specialKind == 0) u.breakAfter = false;
        // Negative tracking moves the pen back a character at a time: the sums
        // are held to the range however far a long line of it goes.
        const Fixed advance = AddWithinFixedRange(u.kernBefore, Measured(u, measureSpacing[0], measureSpacing[1]));
        if (IsBreakChar(u.ch) && CurrentTextFormats.character.attributes.specialKind == 0) {
            lineEnd = u.end;
            forcedBreak = true;
            breakChar = u.ch;
            break;
        }
        if (!u.space && AddWithinFixedRange(pen, advance) > measure && !first) {
            overflow = true;
            break;
        }
        pen = AddWithinFixedRange(pen, advance);
        at = u.end;
        lineEnd = at;
    }

    // Choose the break of an overflowing line.
    bool hyphenated = false, discretionary = false;
    std::uint8_t hyphenChange = 0;  // the break class of a hyphenation that changes letters
    Fixed hyphenExtra = 0;          // the width of the letter it draws before the hyphen
    std::size_t count = units.size();
    if (overflow) {
        const std::size_t over = units.size() - 1;  // the unit that did not fit
        // The last break opportunity before it.
        std::size_t candidate = 0;  // units kept when breaking there (0: none)
        for (std::size_t i = over; i > 0; i--) {
            if (units[i - 1].breakAfter) {
                candidate = i;
                break;
            }
        }
        auto contentWidth = [&](std::size_t kept) {
            std::size_t n = kept;
            while (n > 0 && units[n - 1].space) n--;
            return n == 0 ? Fixed{0}
                          : AddWithinFixedRange(AddWithinFixedRange(units[n - 1].penBefore, units[n - 1].kernBefore),
                                                Measured(units[n - 1], measureSpacing[0], measureSpacing[1]));
        };
        // Hyphenate the word that overflows, unless the last break lies within the zone.
        std::size_t wordStart = candidate;
        const bool allowance = hj.hyphensInRow == 0 || state->hyphenAllowance > 0;
        const bool inZone = candidate > 0 && hj.zone > 0 && measure - contentWidth(candidate) <= hj.zone;
        std::size_t hyphenKept = 0;
        if (hj.autoHyphenate && allowance && !inZone && over > wordStart) {
            HyphenationSettings& settings = CurrentHyphenationSettings();
            settings.smallestWord = hj.smallestWord;
            settings.minimumBefore = hj.minBefore;
            settings.minimumAfter = hj.minAfter;
            settings.breakCapitalized = hj.noCapitals == 0;
            settings.language = para.language < 0 ? 0 : para.language;  // 255: the program's language
            std::uint32_t mask = 0, special = 0;
            const std::int32_t first = units[wordStart].offset;
            const std::int32_t last = units[over - 1].offset;
            (gHyphenator ? gHyphenator : LookupHyphenationWord)(story, first, last, &mask, &special);
            const int specialShift = special ? SpecialMaskShift(first, last, limit) : 0;
            for (int k = 0; k < 32 && mask; k++) {
                if (!(mask & (1u << k))) continue;
                const std::int32_t before = last + 1 - k;  // the hyphen stands before this character
                if (before <= first) break;
                std::size_t kept = wordStart;
                while (kept < over && units[kept].offset < before) kept++;
                if (kept == wordStart || units[kept - 1].space) continue;
                const Unit& lastUnit = units[kept - 1];
                // A spelling change at this break: a letter drawn before the
                // hyphen (added, or standing for the replaced one).
                std::uint8_t changeKind = 0, changeChar = 0;
                const int bit = k - specialShift;
                if (special && bit >= 0 && bit < 32 && (special & (1u << bit)))
                    changeChar = GetSpecialHyphenChange(special << (31 - bit), &changeKind);
                if (changeKind > 3) changeKind = 0;
                if (changeKind == 2) changeChar = 0;
                Fixed extra = 0;
                if (changeKind & kBreakClassDrawsLetter) {
                    walker.inDropCap = lastUnit.offset < walker.dropCapEnd;
                    walker.LoadFormatAt(lastUnit.offset);
                    extra = GetCharWidth(changeChar) + CurrentFont.trackingExtra;
                    walker.runEnd = -1;
                }
                const Fixed width = AddWithinFixedRange(
                    AddWithinFixedRange(AddWithinFixedRange(lastUnit.penBefore, lastUnit.kernBefore),
                                        Measured(lastUnit, measureSpacing[0], measureSpacing[1])),
                    AddWithinFixedRange(extra, lastUnit.hyphenWidth));
                if (width > measure) continue;
                if (changeKind != 0) {
                    // Lines keep the change as its index in the document's table;
                    // a change that cannot be kept is not made at all.
                    const std::uint16_t index = RegisterSpecialHyphenChange(changeKind, changeChar, true);
                    if (index == 0 || index > 255) continue;
                    hyphenChange = static_cast<std::uint8_t>(index);
                    hyphenExtra = extra;
                }
                hyphenKept = kept;
                break;
            }
        }
        if (hyphenKept > 0) {
            count = hyphenKept;
            hyphenated = true;
        } else if (candidate > 0) {
            count = candidate;
            discretionary = units[candidate - 1].hyphenAfter;
        } else {
            if (mayMove) {
                SetDropCapScale(0);
                return kTryNextSpan;
            }
            count = std::max<std::size_t>(over, 1);  // a word longer than the measure is cut
        }
        // Spaces after the break stay with this line.
        while (count < units.size() - 1 && units[count].space) count++;
        lineEnd = units[count - 1].end;
        // Zero-width closing markers and data belong to the character before.
        while (lineEnd < limit) {
            walker.Prepare(lineEnd);
            const std::uint32_t kind = CurrentTextFormats.character.attributes.specialKind;
            if (!(kind & kGroupClosing) || (kind & kSpecialOpening)) break;
            lineEnd++;
        }
    }
    units.resize(count);
    if (!units.empty() && !overflow && !forcedBreak && units.back().hyphenAfter && lineEnd < paraEnd)
        discretionary = true;

    // Second pass: widths without spacing extras, from where the drawing applies them.
    std::size_t justifyFrom = 0;
    for (std::size_t i = 0; i < units.size(); i++)
        if (units[i].tab || units[i].dropCap || (units[i].ch == 0x1E)) justifyFrom = i + 1;
    std::size_t content = units.size();
    if (forcedBreak && content > 0) content--;  // the break character has no width
    while (content > 0 && units[content - 1].space) content--;
    Fixed base = 0, spaceTotal = 0, letterTotal = 0;
    Fixed maxSize = 0, ascent = 0, descent = 0;
    std::int32_t spaces = 0, tabs = 0;
    Fixed dropCapWidth = 0, indentHere = -1;
    std::int16_t stop = 0;
    for (std::size_t i = 0; i < content; i++) {
        Unit& u = units[i];
        Fixed advance = u.kernBefore + u.base;
        if (u.tab) {
            walker.Prepare(u.offset);
            advance = TabAdvance(box, u, columnOffset + base, lineEnd, &stop);
            tabs++;
        }
        if (u.ch == 0x1E) indentHere = base;
        u.penAt = AddWithinFixedRange(base, u.kernBefore);
        u.spaceBefore = spaceTotal;
        u.letterBefore = letterTotal;
        // A line as wide as the widest box (the clipboard's holders) can
        // reach the end of the 16.16 range: the sums stop there.
        base = AddWithinFixedRange(base, advance);
        if (u.dropCap) dropCapWidth = base;
        if (i >= justifyFrom) {
            if (u.space) {
                spaceTotal = AddWithinFixedRange(spaceTotal, u.spaceWidth);
                spaces++;
            } else {
                letterTotal = AddWithinFixedRange(letterTotal, u.letterUnit);
            }
        }
    }
    for (const Unit& u : units) {
        if (u.dropCap) {
            // The drop cap hangs below the line; it adds its first line's height only.
            const Fixed plainAscent = static_cast<Fixed>((static_cast<std::int64_t>(u.ascent) << 8) / std::max<std::int16_t>(dropScale, 1));
            ascent = std::max(ascent, plainAscent);
            continue;
        }
        maxSize = std::max(maxSize, u.size);
        ascent = std::max(ascent, u.ascent);
        descent = std::max(descent, u.descent);
    }
    if (units.empty() || maxSize == 0) {
        // An empty line (the story's end) takes the metrics of the format there.
        walker.runEnd = -1;
        walker.LoadFormatAt(std::max(0, std::min(offset, storyLength - 1)));
        if (storyLength == 0) {
            // An empty story has no run to load: its insertion format stands in.
            CurrentTextFormats.character.attributes = record->insertionChar;
            CurrentTextFormats.charRunIndex = -1;
            PrepareFormatFont();
        }
        maxSize = std::max(maxSize, CurrentFont.size);
        ascent = std::max(ascent, CurrentFont.ascent);
        descent = std::max(descent, CurrentFont.descent);
    }
    if (hyphenated || discretionary) base = AddWithinFixedRange(base, units.back().hyphenWidth + hyphenExtra);

    // Spacing and alignment.
    const bool lastLine = forcedBreak || lineEnd >= storyLength || lineEnd >= paraEnd;
    const bool singleWord = spaces == 0 && (hj.singleWord & 0x0080) != 0;
    Fixed wordFactor = hj.spaceOptimum, letterFactor = hj.charOptimum;
    auto widthAt = [&](Fixed wf, Fixed lf) { return base + FixedMultiply(spaceTotal, wf) + FixedMultiply(letterTotal, lf); };
    bool justify = !singleWord && ((para.alignment == 3 && !lastLine) || para.alignment == 4);
    // A last line that reaches into the flush zone is justified too.
    if (para.alignment == 3 && lastLine && hj.flushZone > 0 && !singleWord &&
        widthAt(hj.spaceOptimum, hj.charOptimum) >= measure - hj.flushZone)
        justify = true;
    bool loose = false;
    if (justify && (spaceTotal > 0 || letterTotal > 0)) {
        Fixed rest = measure - widthAt(wordFactor, letterFactor);
        auto spend = [&](Fixed& factor, Fixed total, Fixed bound) {
            if (total <= 0 || rest == 0) return;
            const Fixed wanted = FixedDivide(rest, total);
            const Fixed next = rest > 0 ? std::min<Fixed>(factor + wanted, std::max(bound, factor))
                                        : std::max<Fixed>(factor + wanted, std::min(bound, factor));
            factor = next;
            rest = measure - widthAt(wordFactor, letterFactor);
        };
        if (rest > 0) {
            spend(wordFactor, spaceTotal, hj.spaceMaximum);
            spend(letterFactor, letterTotal, hj.charMaximum);
            if (rest > kSpacingSlack) {
                // Beyond the H&J's limits the spaces take the rest (the letters without spaces).
                loose = true;
                if (spaceTotal > 0) wordFactor += FixedDivide(rest, spaceTotal);
                else letterFactor += FixedDivide(rest, letterTotal);
            }
        } else if (rest < 0) {
            spend(wordFactor, spaceTotal, hj.spaceMinimum);
            spend(letterFactor, letterTotal, hj.charMinimum);
        }
    }
    const Fixed width = widthAt(wordFactor, letterFactor);
    Fixed alignOffset = 0;
    if (!justify) {
        if (para.alignment == 2) alignOffset = std::max<Fixed>(0, measure - width);
        else if (para.alignment == 1) alignOffset = std::max<Fixed>(0, measure - width) / 2;
    }

    // Vertical placement.
    const Fixed leading = LeadingForSize(maxSize);
    Fixed baseline = firstOfColumn ? std::max(state->nextReference + ascent, state->firstBaselineMinimum)
                                   : state->nextReference + leading;
    bool gridLocked = false;
    Fixed nextGridLine = state->nextGridLine;
    if (continuing) {
        // Every piece of a row stands on the row's baseline.
        baseline = state->continuedMetrics[kRowBaseline];
        gridLocked = (para.flags & kParaLockToGrid) && state->gridIncrement > 0;
    } else if ((para.flags & kParaLockToGrid) && state->gridIncrement > 0) {
        // Baselines count from the text frame, grid lines from the spread.
        FixedRect frame{};
        GetBoxContentRect(box, &frame, true);
        const Fixed frameTop = frame.top;
        const Fixed inSpread = frameTop + baseline;
        while (nextGridLine < inSpread) nextGridLine += state->gridIncrement;
        baseline = nextGridLine - frameTop;
        gridLocked = true;
    }
    if (baseline + descent > depthLimit && continuing) {
        SetDropCapScale(0);
        return kTryNextSpan;
    }
    if (baseline + descent > depthLimit) {
        // The line is not produced: the column ends, or the whole frame is too shallow.
        const bool emptyColumnFits = std::max(ascent, state->firstBaselineMinimum) + descent <= state->frameDepth;
        LineEndCode = emptyColumnFits && !(firstOfColumn && state->columnTop == 0 && state->columnBottom >= state->frameDepth)
                          ? kLineColumnEnd
                          : kLineBoxEnd;
        state->flags |= kComposeEndsColumn;
        SetDropCapScale(0);
        return offset;
    }

    // The line record.
    LineRecord& line = buffers->text;
    line = LineRecord{};
    line.start = offset - state->boxStart;
    std::uint16_t flags = static_cast<std::uint16_t>(std::min<std::int32_t>(tabs, kLineTabCountMask));
    const DocumentSettings* settings = CurrentDocument ? &CurrentDocument->settings : nullptr;
    if (settings) {
        const Fixed scale = settings->viewScale > 0 ? settings->viewScale : kFixedOne;
        const Fixed onScreen = FixedMultiply(maxSize, scale);
        if (onScreen <= IntToFixed(2) || ((settings->displayFlags & 0x0800) && onScreen < settings->greekBelow))
            flags |= kLineGreeked;
    }
    if (hyphenated) flags |= kLineHyphenA;
    if (discretionary) flags |= kLineHyphenB;
    if (justify || width >= measure) flags |= kLineFillsMeasure;
    if (forcedBreak) {
        flags |= kLineEndsWithBreak;
        if (breakChar != kCharNewLine) flags |= kLineEndsParagraph;
    } else if (!units.empty() && units.back().ch == 0x1D) {
        flags |= kLineEndsWithBreak;
    }
    if (gridLocked) flags |= kLineGridLocked;
    if (loose) flags |= kLineLoose;
    if (continuing) flags |= kLineContinuation;
    line.flags = flags;
    std::uint16_t flags2 = 0;
    if (paragraphFirstLine) flags2 |= kLine2ParagraphStart;
    if (justify) flags2 |= kLine2Justified;
    if (state->nestingLevel != kNestingNotComputed)
        flags2 |= static_cast<std::uint16_t>((state->nestingLevel << kLine2NestingShift) & kLine2NestingMask);
    line.flags2 = flags2;
    line.left = lineLeft + alignOffset;
    line.right = std::max<Fixed>(0, std::min(line.left + width, lineRight));
    line.wordSpace = wordFactor;
    line.letterSpace = letterFactor;
    line.kind = std::clamp<Fixed>(ascent, 0, kLineSentinelBase - 1);
    line.descent = descent;
    line.inkDepth = descent;
    line.advance = 0;
    line.indent = EighthsOfPoint(hanging);
    line.dropCapScale = dropCapLine ? dropScale : 0;
    line.dropCapChars = static_cast<std::uint8_t>(dropCapLine ? dropChars : 0);
    line.startHyphenChange = startChange;
    line.endHyphenChange = hyphenChange;
    line.baseline = baseline;
    line.top = baseline - ascent;
    line.bottom = baseline + descent;
    line.alignmentShift = kAlignmentShiftNone;
    // Anchored items stand where the line sets their characters: on the
    // baseline, or hanging from the text's ascent. The deepest of them (and
    // of where a moved one was) is in the frame's coordinates, as lines are.
    FixedRect frame{};
    bool frameKnown = false;
    for (std::size_t i = firstAnchored; i < content; i++) {
        const Unit& u = units[i];
        if (!u.anchored) continue;
        DeepestAnchoredItem = std::max(DeepestAnchoredItem, baseline);
        ItemRecord* item = FindAnchoredItemAt(story, u.offset, box);
        if (!item) continue;
        if (!frameKnown) {
            GetBoxContentRect(box, &frame, true);
            frameKnown = true;
        }
        const Fixed x = AddWithinFixedRange(
            AddWithinFixedRange(line.left, u.penAt),
            AddWithinFixedRange(FixedMultiply(u.spaceBefore, wordFactor), FixedMultiply(u.letterBefore, letterFactor)));
        // The item's bounds with their outsets start at the pen, their top
        // at the ascent the item takes in the line.
        const FixedRect rect = GetAnchoredItemRect(item);
        FixedRect outset;
        GetAnchoredItemBounds(item, &outset, kAnchoredWithOutsets);
        const Fixed ascent =
            (item->itemFlags & kAnchorAscent) ? u.textAscent : GetAnchoredItemMetric(item, 2, u.offset);
        const Fixed left = AddWithinFixedRange(x, rect.left - outset.left);
        const Fixed top = AddWithinFixedRange(baseline - ascent, rect.top - outset.top);
        const Fixed moved =
            PlaceAnchoredItem(box, item, AddWithinFixedRange(frame.left, left), AddWithinFixedRange(frame.top, top));
        if (moved != 0) DeepestAnchoredItem = std::max(DeepestAnchoredItem, AddWithinFixedRange(moved, -frame.top));
    }

    // A deferred rule (the box composer moved a relative rule below there)
    // stands its fraction of the way from the last paragraph's bottom to
    // this line's top.
    if (state->flags & kComposeDeferredRule) {
        LineRecord& rule = buffers->deferred;
        const Fixed gap = std::max<Fixed>(0, line.top - state->previousDepth);
        const Fixed half = rule.inkDepth;
        rule.baseline = state->previousDepth + FixedMultiply(gap, rule.wordSpace);
        rule.top = rule.baseline - half - kFixedHalf;
        rule.bottom = rule.top + rule.letterSpace + 0x17FFF;
    }

    // Rules above the paragraph's first line and below its last.
    if ((para.flags & kParaRuleAbove) && paragraphFirstLine) {
        buffers->ruleAbove = MakeRuleRecord(para.ruleAbove, false, para.flags & kParaRuleAbovePercent,
                                            para.flags & kParaRuleAboveTextLength, line, line.start, state->columnLeft,
                                            columnRight, para);
        state->flags |= kComposeMadeRuleAbove;
    }
    if ((para.flags & kParaRuleBelow) && (flags & kLineEndsParagraph || lineEnd >= storyLength)) {
        buffers->ruleBelow = MakeRuleRecord(para.ruleBelow, true, para.flags & kParaRuleBelowPercent,
                                            para.flags & kParaRuleBelowTextLength, line, lineEnd - state->boxStart,
                                            state->columnLeft, columnRight, para);
        state->flags |= kComposeMadeRuleBelow;
    }

    // The hanging indent after this line.
    std::uint16_t countdown = state->indentCountdown;
    if (dropCapLine) {
        countdown = para.dropCapLines;
        state->hangingIndent = indentLeft - para.leftIndent + dropCapWidth;
        state->hangingIndent -= state->hangingIndent % 8192;
    }
    if (indentHere >= 0) {
        countdown = kIndentHereInLine;
        Fixed indent = indentLeft - para.leftIndent + indentHere;
        state->hangingIndent = indent - indent % 8192;
    }
    state->indentCountdown = countdown;
    line.indentCountdown = static_cast<std::uint8_t>(countdown >= 1 && countdown <= 253 ? countdown - 1 : countdown);

    // The state after the line.
    state->previousBaseline = baseline;
    state->nextReference = baseline + line.advance;
    Fixed depth = baseline + descent;
    if (continuing) {
        depth = std::max(depth, state->continuedMetrics[kRowDepth]);
    } else {
        state->continuedMetrics[kRowBaseline] = baseline;
        state->nextGridLine = gridLocked ? nextGridLine + state->gridIncrement : nextGridLine;
    }
    state->previousDepth = depth;
    state->continuedMetrics[kRowDepth] = depth;
    state->firstBaselineMinimum = 0;
    // The rest of the paragraph goes on in the next span of the band.
    if (rowSpan >= 0) {
        state->continuedMetrics[kRowNextSpan] = rowSpan + 1;
        if (rowSpan + 1 < RecordedSpanCount() && !forcedBreak && lineEnd < paraEnd && lineEnd < storyLength) {
            state->flags |= kComposeContinueSpan;
            DerefHandleAs<WrapSpanListHeader>(GetWrapSpanList())->nextSpan = static_cast<std::uint16_t>(rowSpan + 1);
        }
    }
    state->flags &= static_cast<std::uint16_t>(~kComposeFirstLineOfColumn);
    state->flags |= kComposeMadeText;
    if ((state->flags & kComposeTrialJustify) && !loose) state->flags |= kComposeTrialKept;
    state->carriedLetterChange = hyphenChange;
    // Markers in the line change the nesting level the next line starts at:
    // the box composer counts it again there.
    if (firstMarked < units.size()) state->nestingLevel = kNestingNotComputed;
    if (forcedBreak) {
        state->lastCharCode = -static_cast<std::int32_t>(breakChar);
    } else if (!units.empty()) {
        state->lastCharCode = units.back().ch;
    } else {
        state->lastCharCode = 0;
    }
    SetDropCapScale(0);
    return lineEnd;
}

}  // namespace

std::int32_t ComposeLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    if (!box || !(box->boxFlags & kBoxTextInEverySpan)) return ComposeLinePiece(box, offset, state, buffers, {-1, false});
    const bool continuing = (state->flags & kComposeContinueSpan) != 0;
    state->flags = static_cast<std::uint16_t>(state->flags & ~kComposeContinueSpan);
    if (continuing) {
        // Each further span of the band in turn, until one takes the next word.
        for (std::int32_t k = state->continuedMetrics[kRowNextSpan]; k >= 0 && k < RecordedSpanCount(); ++k) {
            const std::int32_t after = ComposeLinePiece(box, offset, state, buffers, {k, true});
            if (after != kTryNextSpan) return after;
        }
        // None does: the text goes on in the next line.
    }
    for (std::int32_t k = 0;; ++k) {
        const std::int32_t after = ComposeLinePiece(box, offset, state, buffers, {k, false});
        if (after != kTryNextSpan) return after;
    }
}
