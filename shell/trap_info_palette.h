// The Trap Information palette (View > Show Trap Information): for the
// current item, one row per coloured part (background, frame inside, middle
// and outside, gaps, picture or text; a line's line, middle and gap) with
// the part's trap setting (Default, Overprint, Knockout, Auto Amount (+) or
// (-), Custom) and the value the trap engine computes, and a help button
// whose window says where a Default value comes from. A choice is one
// undoable change of the item (of the selected text for the Text row).
//
// The shell installs the palette's callback at start-up; the palette follows
// the selection through the update broadcast.
#pragma once

#include <cstdint>

#include "colour/item_trap.h"

struct DialogEventRecord;
struct ItemRecord;

constexpr std::int16_t kTrapInfoTemplate = 197;
constexpr std::int16_t kTrapExplanationTemplate = 300;
constexpr std::int16_t kTrapRowMenu = 88;
constexpr std::int32_t kTrapRowCount = 7;
// Row k's items: its label, pop-up, value field and help button.
constexpr std::int32_t kTrapRowLabel = 3;
constexpr std::int32_t kTrapRowPopup = 10;
constexpr std::int32_t kTrapRowField = 17;
constexpr std::int32_t kTrapRowHelp = 24;
// The explanation window's colour names.
constexpr std::int32_t kTrapObjectColorItem = 4;
constexpr std::int32_t kTrapUnderneathColorItem = 5;

// Values the palette combines but never stores.
constexpr TrapValue kTrapMixed = 0x7FFFFFF9;
constexpr TrapValue kTrapNothingYet = 0x7FFFFFFA;
constexpr TrapValue kTrapShownMultiple = 0x7FFFFFFC;

void TrapInfoPaletteProc(DialogEventRecord* event);
void TrapExplanationProc(DialogEventRecord* event);
void InstallTrapInfoPalette();

// Recomputes every row for the item shown (nothing while the palette is closed).
void RefreshTrapInfo();
// The framework window of the explanation while a help button holds it, else 0.
std::uint32_t GetTrapExplanationWindowId();

// nothing yet takes the value; equal values keep it; different ones are mixed.
TrapValue CombineTrapValues(TrapValue accumulated, TrapValue value);
// The combined text trap of the story's runs in [start, end) of a text box
// or text path (an overprinting run counts as overprint); fallback when the
// range holds no run.
TrapValue TextTrapOverRange(ItemRecord* item, std::int32_t start, std::int32_t end, TrapValue fallback);
// Stores (or removes) a part's custom value on the item, on each member of a
// group; nothing while the document's trapping is off.
void SetItemCustomTrap(bool remove, std::int16_t slot, ItemRecord* item, Fixed value);
// Compares two texts through the upper-case table.
bool EqualIgnoringCase(const char* a, const char* b);
