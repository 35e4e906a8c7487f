// The Suggested Hyphenation dialog of the Utilities menu: the word at the
// text insertion point as the hyphenator breaks it under the paragraph's
// H&J and language, with red marks for the spelling changes special rules
// attach to a break.
#pragma once

#include <cstdint>

#include "system/controls/dialog.h"
#include "typography/hyphenation_suggestion.h"

constexpr std::int16_t kSuggestedHyphenationTemplate = 139;
constexpr std::int32_t kSuggestedHyphenationText = 4;
// Sent by the dialog to itself after a paint, to draw the change marks over
// the painted text.
constexpr std::uint32_t kSuggestedHyphenationRepaint = 0x400;

intptr_t SuggestedHyphenationProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                  sys::LParam lParam);
// The word at the current text box's insertion point as the dialog shows
// it; false when there is no word there.
bool TakeSuggestedHyphenation(HyphenationSuggestion* out);
// Opens the dialog for the current text box's insertion point; beeps and
// opens nothing when there is no word there. False when it did not open.
bool RunSuggestedHyphenation();
