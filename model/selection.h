// The current item and the selection: making an item current with the
// choice the current tool makes (the Item tool takes an item's outermost
// group; tools other than Item, Content and Rotation take no group), adding
// items to and removing them from a multiple selection (a temporary
// selection group), Select All, the marquee, and the selection summary that
// menus and dialogs read.
#pragma once

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::int16_t kToolItem = 0;
constexpr std::int16_t kToolContent = 1;
constexpr std::int16_t kToolRotation = 2;

// Modules are told when a text path becomes (154) or stops being (155) the
// current item under the Content tool; the third field is the item.
constexpr std::int16_t kCallbackTextPathSelected = 154;
constexpr std::int16_t kCallbackTextPathDeselected = 155;
struct TextPathCallbackRecord {
    std::uint32_t words[2];
    ItemRecord* item;
    std::uint32_t rest[2];
};

// Makes the item (nullptr: none) the current and selected item with the
// display of the change: the old item's marks, highlight, chain arrows and
// text selection go, the new one's come (each by the current tool). False
// when the current tool refuses the item (a group under a creation tool);
// the old item is deselected all the same.
bool SelectItem(ItemRecord* item);
// Toggles the item in the multiple selection.
void AddToSelection(ItemRecord* item);
// Takes a member out of the selection of several items with its marks; an
// item left alone shows its text or picture state again.
void RemoveFromSelection(ItemRecord* member);
// Draws (show) or removes the item's highlight and selection marks as if it
// were the selected item: a member of a selection of several is marked alone.
void MarkSelectedItem(ItemRecord* item, bool show);
// Select All on the spread (every shown top-level item).
void SelectAllItems(std::int16_t spreadIndex);
// Selects what the rectangle touches; a permanent group once, however many
// of its members it touches.
void SelectItemsInRect(std::int16_t spreadIndex, const FixedRect& rect);
// The summary of an item, or of a group's members: all boxes, all lines and
// the kind they share (0 when they differ).
void GetSelectionKinds(ItemRecord* item, bool* allBoxes, bool* allLines, std::uint8_t* commonKind);
ItemRecord* GetFrontMember(GroupRecord* group);

// Deselects every point of the item's editable paths; true when one was
// selected.
bool DeselectItemPathPoints(ItemRecord* item);

// A change of the selection under a linking tool draws the arrows of the
// old and the new item's text chains (XOR); the item editing code installs
// the drawing, and until it does no arrows are drawn.
struct SelectionDrawingHooks {
    void (*drawTextChainLinks)(ItemRecord* box) = nullptr;
};
void SetSelectionDrawingHooks(const SelectionDrawingHooks& hooks);
