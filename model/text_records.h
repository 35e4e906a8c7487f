// The fixed-size records of story storage: character and paragraph attribute
// sets, the pooled format records that hold them, tab lists, run entries,
// text page entries and the story record itself, with the plain access to a
// story's record and to the story a text box shows.
//
// These bytes are read by the document reader, swapped by byte-order
// templates and published to plug-in modules, so every field keeps its width
// and offset; handles are 32-bit ids. Used by every part of text storage and
// by the typography, file and plug-in code that reads formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// --- Character attributes ------------------------------------------------------

// Type style bits (the style word at +2).
constexpr std::uint16_t kStyleBold = 0x0001;
constexpr std::uint16_t kStyleItalic = 0x0002;
constexpr std::uint16_t kStyleUnderline = 0x0004;
constexpr std::uint16_t kStyleOutline = 0x0008;
constexpr std::uint16_t kStyleShadow = 0x0010;
constexpr std::uint16_t kStyleSuperscript = 0x0020;
constexpr std::uint16_t kStyleSubscript = 0x0040;
constexpr std::uint16_t kStyleInternal = 0x0080;  // non-breaking mark, right-indent tab
constexpr std::uint16_t kStyleSuperior = 0x0100;
constexpr std::uint16_t kStyleStrikeThrough = 0x0200;
constexpr std::uint16_t kStyleAllCaps = 0x0400;
constexpr std::uint16_t kStyleSmallCaps = 0x0800;
constexpr std::uint16_t kStyleWordUnderline = 0x1000;
// Pairs that exclude each other.
constexpr std::uint16_t kStylePairScript = 0x0060;
constexpr std::uint16_t kStylePairCaps = 0x0C00;
constexpr std::uint16_t kStylePairUnderline = 0x1004;

// Flag word (+14): bit 0 the scale is vertical, bits 2-4 the trap code.
constexpr std::uint16_t kCharScaleVertical = 0x0001;
constexpr std::uint16_t kCharTrapCodeMask = 0x001C;
constexpr int kCharTrapCodeShift = 2;

// The font of a format that names none.
constexpr std::int16_t kNoFontId = -1;

struct CharAttributeSet {
    std::int16_t font;            // 0: 1-based in the sorted font list
    std::uint16_t style;          // 2
    Fixed size;                   // 4
    Fixed scale;                  // 8
    std::uint16_t color;          // 12
    std::uint16_t flags;          // 14
    Fixed shade;                  // 16
    Fixed kern;                   // 20
    Fixed track;                  // 24
    Fixed baselineShift;          // 28: -(shift / size)
    std::uint32_t specialKind;    // 32
    std::int32_t trapValue;       // 36
    std::uint16_t wordH;          // 40
    std::uint8_t script;          // 42: the font's writing system
    std::uint8_t byte43;          // 43
    std::uint16_t wordI;          // 44
    std::uint16_t wordJ;          // 46
    std::uint32_t doNotConvert;   // 48: nonzero keeps text from character conversion
    std::uint16_t wordL;          // 52
    std::uint16_t wordM;          // 54
};
static_assert(sizeof(CharAttributeSet) == 56);
static_assert(offsetof(CharAttributeSet, specialKind) == 32);
static_assert(offsetof(CharAttributeSet, script) == 42);

// --- Paragraph attributes ------------------------------------------------------

constexpr std::uint16_t kParaKeepWithNext = 0x0001;
constexpr std::uint16_t kParaLockToGrid = 0x0002;
constexpr std::uint16_t kParaIncrementalLeading = 0x0004;
constexpr std::uint16_t kParaKeepTogether = 0x0008;
constexpr std::uint16_t kParaKeepAllLines = 0x0010;
constexpr std::uint16_t kParaRuleAbove = 0x0020;
constexpr std::uint16_t kParaRuleBelow = 0x0040;

struct ParaRule {
    Fixed width;                  // +0
    std::uint16_t style;          // +4
    std::uint16_t color;          // +6
    Fixed shade;                  // +8
    Fixed fromLeft;               // +12
    Fixed fromRight;              // +16
    Fixed offset;                 // +20
};
static_assert(sizeof(ParaRule) == 24);

struct ParaAttributeSet {
    std::uint16_t flags;          // 0: bit n-1 = attribute n (1-11)
    std::uint8_t byte2;           // 2: carried
    std::uint8_t alignment;       // 3: 0 left, 1 centred, 2 right, 3 justified, 4 forced
    std::uint8_t dropCapLines;    // 4
    std::uint8_t dropCapChars;    // 5
    std::uint8_t keepStartLines;  // 6
    std::uint8_t keepEndLines;    // 7
    std::int16_t hjIndex;         // 8
    std::uint8_t reserved10;      // 10
    std::int8_t language;         // 11: negative = none (255 in the default style)
    Fixed leftIndent;             // 12
    Fixed firstIndent;            // 16
    Fixed rightIndent;            // 20
    Fixed leading;                // 24: 0 auto
    Fixed spaceBefore;            // 28
    Fixed spaceAfter;             // 32
    std::int32_t reserved36;      // 36
    ParaRule ruleAbove;           // 40
    ParaRule ruleBelow;           // 64
    std::int16_t tabList;         // 88: index into the document's tab lists; -1 none
    std::uint16_t reserved90;     // 90
};
static_assert(sizeof(ParaAttributeSet) == 92);
static_assert(offsetof(ParaAttributeSet, ruleAbove) == 40);
static_assert(offsetof(ParaAttributeSet, ruleBelow) == 64);
static_assert(offsetof(ParaAttributeSet, tabList) == 88);

// --- Pooled formats --------------------------------------------------------------

// Style numbers: 1-based style sheet, 0 none.
constexpr std::uint16_t kNoStyleSheet = 0xFFFE;       // "No Style"
constexpr std::uint16_t kConvertedStyleSheet = 0xFFFD;  // written by old-format conversion

struct CharFormatRecord {
    std::int32_t useCount;        // 0: 0 = free slot
    std::uint16_t styleSheet;     // 4
    std::uint16_t spare;          // 6
    CharAttributeSet attributes;  // 8
};
static_assert(sizeof(CharFormatRecord) == 64);
static_assert(offsetof(CharFormatRecord, attributes) + offsetof(CharAttributeSet, specialKind) == 40);

struct ParaFormatRecord {
    std::int32_t useCount;        // 0
    std::uint16_t styleSheet;     // 4
    std::uint16_t spare;          // 6
    ParaAttributeSet attributes;  // 8
};
static_assert(sizeof(ParaFormatRecord) == 100);
static_assert(offsetof(ParaFormatRecord, attributes) + offsetof(ParaAttributeSet, tabList) == 96);

// A pool is compacted once this many of its slots are free.
constexpr std::uint16_t kFormatCompactionThreshold = 32;

// --- Tabs ------------------------------------------------------------------------

struct TabStop {
    std::uint8_t kind;            // 0 left, 1 centre, 2 right, 3 align on a character
    std::uint8_t alignOn;         // 1 decimal point, 2 comma, else the character
    std::uint16_t fill;           // 0, one character, or first * 256 + second
    Fixed position;               // from the column's left edge
};
static_assert(sizeof(TabStop) == 8);

struct TabListEntry {
    std::uint16_t useCount;       // saturates at 65535; 0 = free
    std::uint16_t stopCount;
    Handle stops;                 // TabStop array
};
static_assert(sizeof(TabListEntry) == 8);

// --- Runs and pages ----------------------------------------------------------------

struct TextRunEntry {
    std::int32_t format;          // 0-based index into the document's pool
    std::int32_t length;
};
static_assert(sizeof(TextRunEntry) == 8);

constexpr std::int32_t kTextPageSize = 256;
// Scratch-space checks count characters at this many to a page.
constexpr std::int32_t kCharactersPerScratchPage = 252;

struct TextPageEntry {
    std::int32_t page;            // > 0 block of the document file, < 0 negated scratch block
    std::int32_t count;           // 0..256
};
static_assert(sizeof(TextPageEntry) == 8);

// --- The story ---------------------------------------------------------------------

// Flag byte.
constexpr std::uint8_t kStoryVertical = 0x01;  // the text runs vertically (Get Text clears it)
constexpr std::uint8_t kStoryFormatChanged = 0x04;  // recompose; also set by repairs
// Flags word.
constexpr std::uint16_t kStoryHiddenBySuppression = 0x0002;
constexpr std::uint16_t kStoryCaretAtLineEnd = 0x0004;
constexpr std::uint16_t kStoryActiveEndIsEnd = 0x0008;
constexpr std::uint16_t kStoryWordSelection = 0x0010;
constexpr std::uint16_t kStoryConverted = 0x0020;      // runs converted, or detached from the file
constexpr std::uint16_t kStoryRecomposePending = 0x0040;
constexpr std::uint16_t kStorySmartSpaceMask = 0x0300;

struct StoryRecord {
    std::int32_t length;                      // 0
    Handle pageTable;                         // 4: TextPageEntry
    std::int32_t pageCount;                   // 8
    Handle charRuns;                          // 12: TextRunEntry
    std::int32_t charRunCount;                // 16
    Handle paraRuns;                          // 20: TextRunEntry
    std::int32_t paraRunCount;                // 24
    Handle extraData;                         // 28: kept bytes of the stored structure
    std::int32_t selectionStart;              // 32
    std::int32_t selectionEnd;                // 36
    CharAttributeSet insertionChar;           // 40: its special kind is the insertion special kind
    std::uint16_t insertionCharStyle;         // 96
    std::uint16_t insertionParaStyle;         // 98
    ParaAttributeSet insertionPara;           // 100
    std::uint16_t anchorCounter;              // 192
    std::uint16_t pageNumberCharCount;        // 194
    std::uint8_t selectionDisplayCount;       // 196
    std::uint8_t flagByte;                    // 197
    std::uint16_t flagsWord;                  // 198
    Fixed rememberedH;                        // 200: -1 none
    std::uint16_t referenceWord;              // 204: the story reference record
    std::uint16_t referenceWord2;             // 206
    Handle taggedData;                        // 208
    std::uint32_t referenceTail;              // 212
};
static_assert(sizeof(StoryRecord) == 216);
static_assert(offsetof(StoryRecord, extraData) == offsetof(StoryRecord, paraRunCount) + 4);
static_assert(offsetof(StoryRecord, flagByte) == offsetof(StoryRecord, selectionDisplayCount) + 1);
static_assert(offsetof(StoryRecord, referenceWord) == 204);
static_assert(offsetof(StoryRecord, taggedData) == 208);

struct ItemRecord;

// The record of a story handle; nullptr when the handle holds none.
StoryRecord* DerefStory(Handle story);
// The story a text box shows (shared along its chain); 0 when none.
Handle GetBoxStory(const ItemRecord* box);

// --- Characters with a meaning of their own ------------------------------------------

constexpr std::uint8_t kCharSpecial = 4;
constexpr std::uint8_t kCharNewLine = 7;
constexpr std::uint8_t kCharTab = 9;
constexpr std::uint8_t kCharNewColumn = 11;
constexpr std::uint8_t kCharNewBox = 12;
constexpr std::uint8_t kCharReturn = 13;
constexpr bool EndsParagraph(std::uint8_t c) { return c == kCharReturn || c == kCharNewColumn || c == kCharNewBox; }

// Special-kind word: bits 0-4 the kind, 0x20 closing marker, 0x40 opening
// marker, 0x80 continuation, bits 8-31 the owner (0 or 0x100 for our own).
constexpr std::uint32_t kSpecialKindMask = 0x1F;
constexpr std::uint32_t kSpecialClosing = 0x20;
constexpr std::uint32_t kSpecialOpening = 0x40;
constexpr std::uint32_t kSpecialContinuation = 0x80;
constexpr std::uint32_t kSpecialFlagsMask = 0xE0;
constexpr std::uint32_t kSpecialAnchor = 1;
constexpr std::uint32_t kSpecialPrevBoxPage = 5;
constexpr std::uint32_t kSpecialPageNumber = 6;
constexpr std::uint32_t kSpecialNextBoxPage = 7;
constexpr bool IsPageNumberKind(std::uint32_t kind) { return kind >= 5 && kind <= 7; }
// The program's own kinds have owner 0 or 0x100; others belong to modules.
constexpr bool IsOwnSpecialKind(std::uint32_t word) { return (word >> 8) == 0 || (word >> 8) == 1; }
// A page-number character's own word: one of the three kinds, no flags.
constexpr bool IsPageNumberWord(std::uint32_t word) {
    return IsOwnSpecialKind(word) && IsPageNumberKind(word & kSpecialKindMask) && (word & kSpecialFlagsMask) == 0;
}
// Runs with any marker or continuation bit, or a kind, are special text.
constexpr bool IsSpecialKind(std::uint32_t kind) { return kind != 0; }
