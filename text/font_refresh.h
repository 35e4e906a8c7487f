// What text composition and display do when fonts change: the composer's
// current font set-up is dropped, stories refresh the font fields they
// cache, and text boxes are marked for recomposition. Lines are not composed
// yet, so each box holds no more than the mark (MarkTextBoxForRecompose);
// the reflow entry point (ReflowChangedText) picks the marks up. Called by the font-change handling.
#pragma once

#include <cstdint>

#include "model/item.h"

void ResetTextFontCache();
// Every chain-starting text box of the spread refreshes its story's fonts;
// with force set (or a missing font in the story) it is marked.
void InvalidateStoriesForFonts(SpreadRecord* spread, bool force);
// Mode 1: every text box of the spread (groups walked) is marked for the
// recomposition of all its lines.
void MarkTextForRecompose(SpreadRecord* spread, std::int16_t mode);
// The number of boxes marked since the count was last taken (tests).
std::int32_t TakeRecomposeMarkCount();
