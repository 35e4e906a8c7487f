// The Linking and Unlinking tools in a document window: a press outlines
// the box a link starts from, a press on another box tracks the link arrow
// to it and links the two when the button is released there; the Unlinking
// tool cuts the arrow nearest to the press (within a small square about its
// end) or, with Shift, takes the box out of its chain.
//
// Called by the content click for presses with the linking tools, with the
// spread under the mouse set as origin and the press as the current event.
#pragma once

#include <cstdint>

#include "model/item.h"

// Messages of string list 502 that refuse a link.
constexpr std::int16_t kLinkErrorMasterText = 40;
constexpr std::int16_t kLinkErrorAnchored = 47;
constexpr std::int16_t kLinkErrorBothHoldText = 48;

// True when the press ended with a link made or the link mode left.
bool LinkTextBoxAtMouse(ItemRecord* box);
void UnlinkTextBoxAtMouse();
// True when the press lies in the square about an arrow end of the current
// text box, where the Unlinking tool cuts.
bool IsPressOnUnlinkSquare();
// In master-page view: the box holds a master page's automatic link; the
// press lies in the automatic text link icon of a master page.
bool IsMasterAutomaticBox(ItemRecord* item);
bool IsPressOnMasterIcon();
// Removes the link arrow's highlight and reports the message (0 reports
// nothing).
void ReportLinkError(std::int16_t message);

// Why a link from source to box is refused (one of the messages above),
// 0 when it may be made.
std::int16_t CheckTextLink(TextBoxRecord* source, TextBoxRecord* box);
// Links box after source, first taking box out of any chain it is in; the
// box's old links stay when the link cannot be made. 0, or the error that
// refused it.
std::int16_t MakeTextLink(TextBoxRecord* source, TextBoxRecord* box);

// The side of the square about an arrow end that the Unlinking tool takes
// (pixels) at a view scale.
std::int32_t UnlinkSquareSize(Fixed viewScale);
