// What text composition and display do when fonts change: the composer's
// current font set-up is dropped, stories refresh the font fields they
// cache, and text boxes are marked for recomposition (MarkTextForRecompose,
// text/reflow), which the reflow (ReflowChangedText) picks up. Called by the
// font-change handling.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "text/reflow.h"

void ResetTextFontCache();
// Every chain-starting text box of the spread refreshes its story's fonts;
// with force set (or a missing font in the story) it is marked.
void InvalidateStoriesForFonts(SpreadRecord* spread, bool force);
