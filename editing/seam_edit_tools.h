// Least versions, for the item tools' tracking, of services that their
// owners have not built yet: starting a new box or line from a creating
// tool's press and adding the finished scratch item to the document (the
// shell's new items from tools). Each keeps the name its owner will give
// it, so that building the owner replaces it here and every caller keeps
// its include.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// The kind and shape of the item a creating tool of the palette makes;
// false for tools that make none by a drag (Item, Content, Rotation, Zoom,
// linking, the path and freehand tools, unfilled module tools).
bool GetCreatingToolShape(std::int16_t tool, std::uint8_t* kind, std::uint8_t* shape);

// A press of a box or line tool in the current document: the new item is
// built in the scratch item at the press point, placed down-right (else
// up-right, up-left, down-left) where the placement check allows, and
// dragged to its size; on release it becomes a new item. False when the
// press did not become a drag or no placement was found.
bool StartItemCreation();
// Copies the finished scratch item into a new item of the current
// document (in front on its spread, a text box with a story of its own),
// selects it and goes back to the tool to return to.
void AddNewItemToDocument(ItemRecord* item, ItemRecord* parent);
