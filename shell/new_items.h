// New items from the creating tools: the scratch item is filled from the
// tool's default, given its first geometry at the press point, placed where
// the document accepts it and handed to the tracking that drags it to its
// size; the finished scratch item then becomes a real item of the document.
//
// Called by the content click (a press with a creating tool), the tracks of
// the item tools when a new item is complete, the kind changes of the model
// and new documents' automatic text boxes; the code below the tools reaches
// them through model/new_item_hooks.h.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/new_item_hooks.h"
#include "platform/fixed.h"

// Fills an item record for a tool at a point: a blank group record for the
// Item and Content tools, otherwise the tool's default (as much of it as
// the record's kind holds; a tool without a default gives a blank record
// of the tool's kind and shape); then the first geometry.
void InitItemFromToolDefaults(ItemRecord* item, Fixed v, Fixed h, std::int16_t tool);
// The first geometry at a point: path shapes are left alone, lines run one
// point to the right, boxes get their minimum size down and to the right.
void SetNewItemGeometry(ItemRecord* item, Fixed v, Fixed h);
// The tool's defaults at the point on the spread, with no parent group; a
// plug-in tool's item takes its slot's item type, a path shape an empty
// path being drawn.
void InitNewItem(ItemRecord* item, std::int16_t tool, ItemRecord* spread, Fixed v, Fixed h);
// The item type and owning module of a plug-in tool's slot, as the plug-in
// layer registered them; false (or no source) for an empty slot.
using ModuleToolTypeSource = bool (*)(std::int16_t tool, std::uint32_t* type, std::int16_t* module);
void SetModuleToolTypeSource(ModuleToolTypeSource source);
// Turns the new item at the point (as InitNewItem left it) down-right,
// up-right, up-left or down-left (a line's far end right, down, left or up)
// until the document accepts it; answers the handle to drag (8, 3, 1 or 6;
// 2 for a line), or -1 when no placement is accepted. The reference is the
// box that will constrain it, or 0.
std::int16_t FindNewItemPlacement(ItemRecord* item, FixedPoint at, ItemRecord* reference);
// A press with a creating tool in the current document: true when the
// creation's tracking ran; false when the press did not become a drag or
// no placement was accepted.
bool StartItemCreation();
// Links a finished item into its parent's spread, in front, and gives it
// the data a new item of its kind starts with (a text box its story).
void AttachNewItem(ItemRecord* item, ItemRecord* parent);
// Makes the finished scratch item a new item of the current document and
// selects it; the parent (0: the item's spread) is the spread or, with
// auto-constrain, the box it was drawn in. The scratch record is freed and
// what it owned is the new item's. False when memory is out.
bool AddNewItemToDocument(ItemRecord* item, ItemRecord* parent);

// The settings of the text box tool given to a new text box that is made
// without the tool (an automatic text box); its kind and shape stay.
void ApplyTextBoxToolDefaults(TextBoxRecord* box);

// Gives the code below the tools (model/new_item_hooks.h) the making of
// new items.
void InstallNewItemHooks();
