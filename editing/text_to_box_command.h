// Style > Text to Box: the selected characters of one composed line become a
// Bezier picture box of their glyph outlines, placed on the spread below
// the text or, anchored, standing in the text in place of the selection
// (recorded for Undo, which puts the text back, and Redo).
#pragma once

#include "editing/text_to_box.h"

// The selection of the current text box as its composed line shows it:
// each character with the font, style, size and scale it is drawn in and
// its page position on the baseline. False when there is no text box or
// its selection is empty.
bool ReadTextToBoxSelection(TextToBoxSelection* out);

// The command (menu command 311; anchored when Alt is held, and Redo of
// Text to Box). Nothing happens without a text box with selected text.
void TextToBezierBox(bool anchored);
