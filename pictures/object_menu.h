// The Edit menu's entries of embedded and linked objects: Paste, Paste
// Special, Links, Object and Insert Object.
//
// Called by menu adjustment, last, so that these entries have the final word.
#pragma once

#include "system/menu/menu.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandPaste = 205;
constexpr std::uint16_t kCommandPasteSpecial = 206;
constexpr std::uint16_t kCommandLinks = 210;
constexpr std::uint16_t kCommandObject = 211;
constexpr std::uint16_t kCommandInsertObject = 212;

// Insert Object and Paste Special stand for a current picture box; there
// Paste is enabled when the clipboard holds an object or a picture, and
// Paste Special when it holds a link source, or something to paste and no
// text. Links stands for a document holding linked objects.
// The Object entry (position 10 of the Edit menu) becomes the verb menu of
// the current box's object: one verb as an entry of its own, several as a
// sub-menu; without an object it is "Object", greyed.
void AdjustOleMenuItems(sys::WindowHandle frame, sys::MenuHandle bar);

// The 51 command ids of the verbs (base .. base+49 the verbs, base+50 kept
// for Convert) are taken once from the program's command id counter, which
// the shell hands over; 0 before the first adjustment.
void SetVerbCommandAllocator(std::int32_t (*allocate)());
std::int16_t GetVerbCommandBase();
