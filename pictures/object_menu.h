// The Edit menu's entries of embedded and linked objects: Paste Special,
// Links, Object and Insert Object.
//
// Called by menu adjustment, last, so that these entries have the final word.
// Objects are neither embedded nor linked in this build: there is no object
// to paste as one, no special paste, no link and no verb to offer.
#pragma once

#include "system/menu/menu.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandPasteSpecial = 206;
constexpr std::uint16_t kCommandLinks = 210;
constexpr std::uint16_t kCommandObject = 211;
constexpr std::uint16_t kCommandInsertObject = 212;

// Insert Object stands for a current picture box; Paste Special is greyed
// without one and is otherwise left as the edit rules set it.
void AdjustObjectMenuEntries(sys::WindowHandle frame, sys::MenuHandle bar);
