// The lines of a text box on a PostScript page: the box's composed lines
// walked character by character as the screen walks them, each run of one
// format handed to the PostScript text runs in its colour, bracketed by the
// box's text state.
#pragma once

#include "model/item.h"

// Writes the text of the box (composing it first when its lines are stale).
// Nothing is written while the resource survey draws; the colours the text
// uses are still noted for the page's plates.
void DrawTextBoxForPs(TextBoxRecord* box);
