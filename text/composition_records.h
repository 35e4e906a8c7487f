// The records of text composition: the line record a text box keeps per
// composed line (and per rule, skip and end marker), the sentinel codes of its
// kind word, the composition state handed to the per-line composer, and the
// five line buffers one composition step fills.
//
// Line records live in the box's line table and are compared word by word to
// find what changed, so their layout is fixed: sixteen 32-bit words, each
// offset stated below. Written by the line composer and the chain driver;
// read by vertical alignment, keep rules, drawing, hit testing and the caret.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// --- Sentinel codes of the kind word (any value from 0x70000000 up) -----------

constexpr std::int32_t kLineSentinelBase = 0x70000000;
constexpr std::int32_t kLineRestart = 0x71111111;      // never stored: compose the box again from the top
constexpr std::int32_t kLineRule = 0x72222222;         // rule above or below a paragraph
constexpr std::int32_t kLineSkip = 0x79999999;         // line moved down past runaround
constexpr std::int32_t kLineColumnEnd = 0x7AAAAAAA;    // a further column of the box follows
constexpr std::int32_t kLineBoxEnd = 0x7BBBBBBB;       // the box is full, the chain goes on
constexpr std::int32_t kLineOverflow = 0x7CCCCCCC;     // no room left anywhere: the overflow mark shows
constexpr std::int32_t kLineStoryEnd = 0x7DDDDDDD;     // the story ends here, or an empty box
constexpr std::int32_t kOverflowMarkNoRoom = 0x7FFFFFFF;  // left word of an overflow record without a mark

constexpr Fixed kAlignmentShiftNone = static_cast<Fixed>(0x80000000u);
constexpr Fixed kLineShapeStoryEndTop = static_cast<Fixed>(0xF0000000u);  // -4096.0
constexpr Fixed kNoLimit = 0x6FFFFFFF;  // a column edge or depth a layout module lifted

inline bool IsLineSentinel(std::int32_t kind) { return kind >= kLineSentinelBase; }

// --- Line flags (word 2a) ---------------------------------------------------

constexpr std::uint16_t kLineTabCountMask = 0x007F;      // tab stops used by the line
constexpr std::uint16_t kLineGreeked = 0x0080;
constexpr std::uint16_t kLineHyphenA = 0x0100;           // either hyphen bit: ends with a hyphen
constexpr std::uint16_t kLineHyphenB = 0x0200;
constexpr std::uint16_t kLineHyphenMask = 0x0300;
constexpr std::uint16_t kLineFillsMeasure = 0x0400;
constexpr std::uint16_t kLineEndsWithBreak = 0x0800;
constexpr std::uint16_t kLineEndsParagraph = 0x1000;
constexpr std::uint16_t kLineGridLocked = 0x2000;
constexpr std::uint16_t kLineLoose = 0x4000;             // spacing beyond the H&J maximum
constexpr std::uint16_t kLineContinuation = 0x8000;      // a further span at the same baseline
// In a rule record.
constexpr std::uint16_t kRuleBelow = 0x1000;
constexpr std::uint16_t kRuleAbsoluteOffset = 0x2000;

// --- Line flags 2 (word 2b) -------------------------------------------------

// Bit 0: the line was composed at a paragraph start; bit 15: it was measured
// with the justified spacing (composer-only, both part of the comparison).
constexpr std::uint16_t kLine2ParagraphStart = 0x0001;
constexpr std::uint16_t kLine2OverlapsRuleBefore = 0x0002;
constexpr std::uint16_t kLine2OverlapsRuleAfter = 0x0004;
constexpr std::uint16_t kLine2NestingMask = 0x7FF8;
constexpr int kLine2NestingShift = 3;
constexpr std::uint16_t kLine2Justified = 0x8000;

// Indent countdown (byte 12a) values with a meaning of their own.
constexpr std::uint8_t kIndentHereInLine = 254;
constexpr std::uint8_t kIndentHereContinues = 255;

// Sixteen 32-bit words; the kind word (the seventh) says what the record is.
struct LineRecord {
    std::int32_t start;               // 0: first character, relative to the box's first offset; -1 invalidated
    std::uint16_t flags;              // 4
    std::uint16_t flags2;             // 6
    Fixed left;                       // 8: overflow record: the mark's position or 0x7FFFFFFF
    Fixed right;                      // 12
    Fixed wordSpace;                  // 16: rule record: its offset
    Fixed letterSpace;                // 20: rule record: its thickness
    std::int32_t kind;                // 24: text line: its ascent; else a sentinel code
    Fixed descent;                    // 28: rule: shade; end records: the sentinel
    Fixed inkDepth;                   // 32: rule: half thickness; skip: reference position
    Fixed advance;                    // 36: end and rule records: the sentinel
    std::int16_t indent;              // 40: eighths of a point; overflow: index of the line beside the mark
    std::int16_t dropCapScale;        // 42: 8.8; rule record: colour id
    std::uint8_t indentCountdown;     // 44: end records: 1 when a keep rule was pending
    std::uint8_t dropCapChars;        // 45: end records: lines keep rules moved away
    std::uint8_t startHyphenChange;   // 46
    std::uint8_t endHyphenChange;     // 47: the line's break class
    Fixed baseline;                   // 48
    Fixed top;                        // 52
    Fixed bottom;                     // 56
    Fixed alignmentShift;             // 60: end records: 1 for a plain rectangular column
};
static_assert(sizeof(LineRecord) == 64);
static_assert(offsetof(LineRecord, start) == 0);
static_assert(offsetof(LineRecord, flags) == 4);
static_assert(offsetof(LineRecord, flags2) == 6);
static_assert(offsetof(LineRecord, left) == 8);
static_assert(offsetof(LineRecord, right) == 12);
static_assert(offsetof(LineRecord, wordSpace) == 16);
static_assert(offsetof(LineRecord, letterSpace) == 20);
static_assert(offsetof(LineRecord, kind) == 24);
static_assert(offsetof(LineRecord, descent) == 28);
static_assert(offsetof(LineRecord, inkDepth) == 32);
static_assert(offsetof(LineRecord, advance) == 36);
static_assert(offsetof(LineRecord, indent) == 40);
static_assert(offsetof(LineRecord, dropCapScale) == 42);
static_assert(offsetof(LineRecord, indentCountdown) == 44);
static_assert(offsetof(LineRecord, dropCapChars) == 45);
static_assert(offsetof(LineRecord, startHyphenChange) == 46);
static_assert(offsetof(LineRecord, endHyphenChange) == 47);
static_assert(offsetof(LineRecord, baseline) == 48);
static_assert(offsetof(LineRecord, top) == 52);
static_assert(offsetof(LineRecord, bottom) == 56);
static_assert(offsetof(LineRecord, alignmentShift) == 60);

// The first twelve words decide whether two records describe the same line.
constexpr std::size_t kLineRecordCompareBytes = offsetof(LineRecord, baseline);
static_assert(kLineRecordCompareBytes == 48);

// --- Composition state ------------------------------------------------------

constexpr std::uint16_t kComposeFull = 0x0001;               // visible box, or the box composition began at
constexpr std::uint16_t kComposeNoRunaround = 0x0002;
constexpr std::uint16_t kComposePlainColumn = 0x0004;        // the column's free area is a rectangle
constexpr std::uint16_t kComposeNoDepthLimit = 0x0008;
constexpr std::uint16_t kComposeLoadParagraph = 0x0010;
constexpr std::uint16_t kComposeFirstLineOfColumn = 0x0020;
constexpr std::uint16_t kComposeBoxFlag3 = 0x0040;           // copies of box flag bits 3 and 4
constexpr std::uint16_t kComposeBoxFlag4 = 0x0080;
constexpr std::uint16_t kComposeMadeText = 0x0100;
constexpr std::uint16_t kComposeMadeRuleAbove = 0x0200;
constexpr std::uint16_t kComposeMadeRuleBelow = 0x0400;
constexpr std::uint16_t kComposeEndsColumn = 0x0800;         // an end or skip record was produced
constexpr std::uint16_t kComposeDeferredRule = 0x1000;
constexpr std::uint16_t kComposeTrialJustify = 0x2000;
constexpr std::uint16_t kComposeTrialKept = 0x4000;
constexpr std::uint16_t kComposeContinueSpan = 0x8000;

// Last character codes (field 25) of break characters.
constexpr std::int32_t kLastCharParagraph = -13;
constexpr std::int32_t kLastCharNewBox = -12;
constexpr std::int32_t kLastCharNewColumn = -11;
constexpr std::int32_t kLastCharNewLine = -7;
constexpr std::int32_t kLastCharTab = 9;

constexpr std::uint16_t kNestingNotComputed = 0xFFFF;

// The working record of one box's composition, handed to ComposeLine for
// every line. Lives only in memory for the length of one call.
struct CompositionState {
    Fixed frameDepth;                 // 1
    Fixed columnTop;                  // 2
    Fixed columnBottom;               // 3
    Fixed columnLeft;                 // 4
    Fixed columnRight;                // 5
    Fixed columnWidth;                // 6
    Fixed columnOrigin;               // 7
    Fixed nextReference;              // 8
    Fixed previousBaseline;           // 9
    Fixed firstBaselineMinimum;       // 10
    Fixed previousDepth;              // 11
    std::uint16_t flags;              // 12
    std::uint8_t carriedLetterChange; // 13
    std::uint8_t spareByte;
    ShapeRegion runaround;            // 14
    ShortRect runaroundBounds;        // 15
    std::int16_t wrapEdgeColumn;      // 16: -1 none
    std::uint16_t columnIndex;        // 17
    Handle story;                     // 18
    std::int32_t boxStart;            // 19
    std::int32_t storyLength;         // 20
    std::int32_t paragraphStart;      // 21
    std::int32_t paragraphEnd;        // 22
    std::int16_t hyphenAllowance;     // 23
    std::uint16_t indentCountdown;    // 24
    std::int32_t lastCharCode;        // 25
    Fixed gridIncrement;              // 26: 0 no grid
    Fixed nextGridLine;               // 27
    Fixed hangingIndent;              // 28
    std::uint16_t nestingLevel;       // 29
    std::uint16_t nestingLevelCopy;
    Fixed continuedMetrics[8];        // 30-37
};
static_assert(offsetof(CompositionState, flags) == 44);
static_assert(offsetof(CompositionState, runaround) == 48);
static_assert(offsetof(CompositionState, runaroundBounds) == 56);
static_assert(offsetof(CompositionState, wrapEdgeColumn) == 64);
static_assert(offsetof(CompositionState, story) == 68);
static_assert(offsetof(CompositionState, hyphenAllowance) == 88);
static_assert(offsetof(CompositionState, lastCharCode) == 92);
static_assert(offsetof(CompositionState, nestingLevel) == 108);
static_assert(offsetof(CompositionState, continuedMetrics) == 112);
static_assert(sizeof(CompositionState) == 144);

// The five records of one composition step.
struct LineBuffers {
    LineRecord text;
    LineRecord ruleAbove;
    LineRecord ruleBelow;
    LineRecord end;        // column, box or story end, overflow, or a vertical skip
    LineRecord deferred;   // a rule below that follows the next stored line
};
