// The text entries of the Style menu that set attributes of the selected
// text: Size (7 pt to 72 pt), Type Style (Plain to Superior), Alignment
// (Left to Forced) and the paragraph and character style sheets, which act
// on a text box with the Content tool; the Color and Shade of the text,
// the line or the picture; the flips of a text or picture box's content;
// Text to Box; and a line's Line Style.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

constexpr std::uint16_t kCommandFirstSize = 2202;
constexpr std::uint16_t kCommandLastSize = 2212;
constexpr std::uint16_t kCommandPlain = 1001;
constexpr std::uint16_t kCommandSuperior = 1013;
constexpr std::uint16_t kCommandAlignLeft = 1101;
constexpr std::uint16_t kCommandAlignForced = 1105;
// The style sheet menus run from 2800 (paragraphs) and 4900 (characters) by
// style sheet number, up to the Color menu's ids.
constexpr std::uint16_t kCommandLastCharacterStyleSheet = 6999;
// Color: entry k (from 7000) in the Color menu's order; Shade 0% to 100%.
constexpr std::uint16_t kCommandLastColor = 9000;
constexpr std::uint16_t kCommandFirstShade = 2102;
constexpr std::uint16_t kCommandLastShade = 2112;
constexpr std::uint16_t kCommandTextToBox = 311;
// Horizontal/Vertical Scale..., Kern/Track..., Baseline Shift... and
// Character..., and Size > Other...: the Character Attributes dialog.
constexpr std::uint16_t kCommandScale = 306;
constexpr std::uint16_t kCommandKernTrack = 307;
constexpr std::uint16_t kCommandBaselineShift = 308;
constexpr std::uint16_t kCommandCharacter = 309;
constexpr std::uint16_t kCommandSizeOther = 2201;
constexpr std::uint16_t kCommandLeading = 314;
constexpr std::uint16_t kCommandFormats = 315;
constexpr std::uint16_t kCommandTabs = 316;
constexpr std::uint16_t kCommandRules = 317;
constexpr std::uint16_t kCommandFlipTextHorizontal = 320;
constexpr std::uint16_t kCommandFlipTextVertical = 321;
constexpr std::uint16_t kCommandNegative = 403;
constexpr std::uint16_t kCommandFlipPictureHorizontal = 408;
constexpr std::uint16_t kCommandFlipPictureVertical = 409;
// Line Style: entry n (from 9100) is the document's dash or stripe record n.
constexpr std::uint16_t kCommandLastLineStyle = 11100;

// The type style bit of Type Style entry 1001 (Plain, 0) to 1013 (Superior).
std::uint16_t TypeStyleBitOf(std::uint16_t command);

void RegisterStyleCommands();

// Shade > Other... over text: the Character Attributes dialog with the
// focus in its shade field; false when no text is being edited.
bool OpenCharacterDialogOnShade();

// The size drop cap characters are shown against in the Character
// Attributes dialog: the size of the text after the drop cap, when the
// selection lies within a paragraph's drop cap characters; 0 otherwise.
Fixed GetDropCapReferenceSize(Handle story);
