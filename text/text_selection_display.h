// The selection display of the text being edited: the highlight of a
// selected range (inverted, line by line from the start offset to the end
// offset), the caret of an empty selection and its blinking, showing and
// hiding them when the Content tool comes or goes, and scrolling a range
// into view. Drawing the same highlight or caret twice leaves the pixels as
// they were. Called by the tool change and the selection (through the tool
// display services), the keystroke and mouse handlers and the document
// window's timer.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// Raises the story's display count; the first display draws the highlight
// (or the caret) and prepares the text backdrop.
void ShowTextSelection(TextBoxRecord* box);
// Lowers the count; at 0 the highlight or caret is taken off and the backdrop released.
void HideTextSelection(TextBoxRecord* box);

// Inverts the highlight of [start, end) of the story, in every composed
// line of its chain that the range reaches.
void InvertStoryRange(Handle story, std::int32_t start, std::int32_t end);
// After a box of the story being edited is painted afresh in the document
// window: the highlight of the shown selection goes on its new lines, where
// the paint drew over the old one.
void DrawTextSelectionAfterPaint(TextBoxRecord* box);
// Draws the caret at the story's selection start, on the line its caret side
// picks; erasing inverts it where it was drawn.
void InvertStoryCaret(Handle story, bool drawing);
// The caret of the current text box shows.
extern bool TextCaretVisible;
// Shows or hides the current box's caret.
void SetTextCaretShown(bool shown);
// Toggles the caret of the current text box when the blink time passed
// since the last toggle (the blink time in ticks; the system's default
// 530 ms gives 31).
void BlinkCaretIfDue();
extern std::uint32_t CaretBlinkTicks;
// The clock of the blink (tests replace it); null puts back the program's.
void SetCaretClock(std::uint32_t (*ticks)());

// The view rectangle of the caret at a story offset: the line's height
// where the offset stands (on a text path, where the path puts it); false
// when no composed line holds the offset.
bool GetTextOffsetViewRect(TextBoxRecord* box, std::int32_t offset, ShortRect* out);

// The page-coordinate bounds of the text of [start, end) in the box of the
// chain that holds start (a caret's line for an empty range): the composed
// lines the range reaches in that box, each from where the range enters it
// to where it leaves it, from the line's top to its bottom, with the box's
// rotation and skew or its text path applied. The box comes back through
// outBox when given. False, nothing written, for a range that does not
// begin on a composed line or ends before it begins.
bool GetTextRangeBounds(TextBoxRecord* box, std::int32_t start, std::int32_t end, FixedRect* out,
                        TextBoxRecord** outBox);

// Scrolls the view so that the range's start shows.
void ScrollTextRangeIntoView(TextBoxRecord* box, std::int32_t start, std::int32_t end);

// The position of a story offset in its box: the line, the horizontal
// position from the frame's left and the line's top and bottom (frame
// coordinates); false when no composed line holds it.
bool LocateTextOffset(TextBoxRecord* box, std::int32_t offset, bool atLineEnd, TextBoxRecord** outBox,
                      std::int32_t* outLine, Fixed* outH);
