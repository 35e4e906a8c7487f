// The program's one level of undo: Undo and Redo of the last operation and
// the Edit menu's Undo entry that names it, and the recording behind
// PrepareUndo (model/undo_recording), which this code installs. The state
// it keeps is text/undo_record's UndoState.
//
// The Edit menu's Undo command (201) runs UndoLastOperation or
// RedoLastOperation; dialogs that applied changes call UndoLastOperation
// when they are cancelled. The text kinds are done in editing/text_undo, the
// item kinds in editing/item_undo.
#pragma once

#include <cstdint>
#include <string>

#include "model/text_records.h"
#include "platform/fixed.h"
#include "text/undo_record.h"

// The string list of the menu texts: entry 497 "Can't Undo", 498 + k - 1
// the Undo text of kind k, 513 + k - 1 its Redo text.
constexpr std::int16_t kUndoTextList = 500;
constexpr std::int16_t kCantUndoEntry = 497;
constexpr std::int16_t kFirstUndoEntry = 498;
constexpr std::int16_t kFirstRedoEntry = 513;
constexpr std::uint16_t kCommandUndo = 201;

// --- Operations -------------------------------------------------------------------

// Takes the last operation back (command 201 while nothing is undone; also
// the Cancel of dialogs that applied changes). The view returns to the
// state of the moment the operation began; a kind that cannot be taken
// back drops the state.
void UndoLastOperation();
// Repeats the operation that Undo took back.
void RedoLastOperation();
// Deselects when the current item is not the undo item, makes the tool
// current (not for a nudge), sets the scale and flags when they differ,
// scrolls to (h, v) and, but for the kinds that remove the undo item,
// selects the undo item again.
void RestoreUndoViewState(std::int32_t tool, Fixed viewScale, std::uint8_t thumbnails, std::uint8_t fitInWindow,
                          std::int16_t scrollH, std::int32_t scrollV);

// True when the current document's Undo entry is enabled.
bool CanUndoOrRedo();
// The Undo entry's text for the current document: the Redo text of the
// undone kind, the Undo text of the recorded one, or "Can't Undo".
std::string GetUndoMenuText();
// Sets the text and enabled state of command 201 in that menu (the frame's
// menu bar when 0).
void AdjustUndoMenuEntry(std::uintptr_t menu = 0);
// Runs command 201 from the dispatcher.
void InstallUndoCommand();

// A document that goes takes its undo state with it: the state names its
// items and would write to freed records.
void DropUndoStateOfDocument(std::int16_t slot);
// Frees every handle the state holds and empties it (start-up, tests).
void ResetUndoState();
