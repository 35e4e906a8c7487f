// The per-line composer: sets the characters of one line of a text box
// (breaks, hyphenation, justification, leading, baseline and grid, tabs,
// drop caps, anchored items in the line) into the line buffers and updates
// the composition state. Called once per line by the box composer
// (ComposeLines); everything above one line is the box composer's.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "text/composition_records.h"

// The line-end code of the most recent line: kLineStoryEnd before each line;
// kLineSkip, kLineColumnEnd or kLineBoxEnd as the composer found it.
extern std::int32_t LineEndCode;

// The deepest anchored item of the current line; reset before each line.
extern Fixed DeepestAnchoredItem;

// Composes one line of the box from the story offset; returns the offset
// after the line (the offset itself when no line was produced). Negative
// values are errors: -108 when memory for the text buffer runs out.
//
// Vertically, a line's leading belongs to the line itself: the first line of
// a column stands an ascent below the next reference (not above the first
// baseline minimum), every other line its leading below it. The line's
// advance is 0, so the next reference after it is its baseline, to which the
// box composer adds the space after and before paragraphs. A line that does
// not fit leaves kLineColumnEnd (an empty column would take it) or
// kLineBoxEnd, with kComposeEndsColumn; one moved below runaround leaves
// kLineSkip and the skip record in buffers->end, the state moved down so
// that the next call sets it there.
//
// Rules: the paragraph's rule above comes with its first line
// (kComposeMadeRuleAbove, buffers->ruleAbove), its rule below with its last
// (kComposeMadeRuleBelow, buffers->ruleBelow; a relative one has
// kRuleAbsoluteOffset clear). While kComposeDeferredRule is set, the rule in
// buffers->deferred is placed between the paragraphs as the next line is
// composed; moving a relative rule there, and storing it after that line,
// is the box composer's.
std::int32_t ComposeLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers);

// Beside runaround a line is fitted into a band judged before its text is
// set, from the format at its start. The band of the last line (judged
// false when no runaround applied), and a hint that grows the next band to
// the ascent, descent and leading a line turned out to need, so that the box
// composer can set a line of taller text again (zeros clear it). Taking the
// band clears it.
struct RunaroundBand {
    bool judged;
    Fixed top;
    Fixed height;
};
RunaroundBand TakeRunaroundBand();
void SetRunaroundBandHint(Fixed ascent, Fixed descent, Fixed leading);

// The composer's text buffer, readable while it holds the story: the byte at
// offset, or -1 when the buffer does not hold it.
std::int32_t ComposerBufferCharAt(Handle story, std::int32_t offset);

// The word hyphenator the composer asks: by default the single-word
// hyphenator on the word in the composer's buffer; tests put in their own.
// nullptr puts back the default.
using ComposerHyphenator = void (*)(Handle story, std::int32_t firstOffset, std::int32_t lastOffset,
                                    std::uint32_t* outHyphenMask, std::uint32_t* outSpecialMask);
void SetComposerHyphenator(ComposerHyphenator hyphenator);

// The document's break classes: the spelling changes hyphenation makes at a
// break (a letter added, dropped or replaced), which a hyphenated line keeps
// by their 1-based index (its end hyphenation change) and hands on to the
// line that continues the word (its start hyphenation change). A class that
// draws its letter has it set before the hyphen; one that drops a letter
// takes away the first letter of the word part on the next line. Drawing
// and composition read the same entry, so the line is as wide as drawn.
constexpr std::uint8_t kBreakClassDrawsLetter = 0x01;
constexpr std::uint8_t kBreakClassDropsLetter = 0x02;
// False for index 0 or an index the table does not hold.
bool GetBreakClass(std::uint8_t index, std::uint8_t* flags, std::uint8_t* character);

// Frees the composer's text buffer (shut-down and tests).
void DisposeComposerBuffer();
