// Edit > Cut, Copy, Paste and Delete. They act on what the current tool
// addresses: with the Content tool, a text box's selected text, a picture
// box's picture or a module item's content; otherwise the selected items,
// which go through the item clipboard of the clipboard document. Each
// records the undo kind that takes it back.
//
// The command dispatcher runs them (commands 201 to 207, 29027 and 29028,
// installed by InstallEditCommands); undo repeats them for Redo.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

constexpr std::uint16_t kCommandCopyItems = 29027;
constexpr std::uint16_t kCommandCutItems = 29028;

constexpr std::int16_t kMessageUserCancelled = -27;
// The caution alert before a picture's own runaround goes with it, and its
// text in list 507.
constexpr std::int16_t kAlertDeleteRunaround = 540;
constexpr std::int16_t kDeleteRunaroundText = 67;


// Whether the Content tool addresses the item's content rather than the item.
bool IsContentAddressed(const ItemRecord* item);

void CutCommand();
// Copy with the Content tool: the item clipboard is emptied, the selected
// text (or the picture) goes to the clipboards. 1.
std::int32_t CopyContentToClipboard();
// Paste of text or a picture; toFree is freed after a picture paste.
void PasteContentFromClipboard(Handle toFree = kNoHandle);
// 0, or -27 when the user cancelled.
std::int16_t DeleteCommand();
// The last step of deleting one item with undo: its content is kept for
// Undo and the item disposed (an anchored item leaves its text).
void DeleteItemForUndo(ItemRecord* item);
// A picture box's picture and its settings record put on the system
// clipboard (Copy and Cut).
void CopyPictureToSystemClipboard(PictureBoxRecord* box);

// Registers the Edit menu's commands with the dispatcher.
void InstallEditCommands();

// Paste with items on the clipboard and the Content tool in a text box: the
// first item of the source document's spread is copied before the current
// box and anchored at the insertion point, with Paste undo; an item that
// cannot be anchored is refused (messages 37, 46, 40), the undo state
// dropped.
void PasteAnchoredItem(std::int16_t sourceDocument, std::int16_t spreadIndex);
// The picture paste of a picture box: the settings of a picture record on
// the system clipboard, when a valid one is there, go into the box.
void PastePictureFromClipboard(PictureBoxRecord* box);
