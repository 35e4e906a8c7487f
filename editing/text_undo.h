// Undo of text: the typing context kept in the undo text holder while a
// typing run deletes characters, the formats saved before a character or
// paragraph format change, the spaces that go with a double-clicked word,
// and taking each text kind back and repeating it. Called by text deletion
// and the attribute commands before they change a story, and by Undo and
// Redo (editing/undo_state) for a text box as the undo item.
#pragma once

#include <cstdint>

#include "editing/undo_state.h"
#include "model/text_records.h"

// How much text around the selection a typing run keeps at a time.
constexpr std::int32_t kTypingContext = 100;

// Before a text change of that kind: true when it may go ahead. It checks
// room on the scratch volume for what the recording copies (reporting
// error 15 and answering false when there is none) and records it, unless
// that kind is already recorded for the same story.
bool PrepareTextUndo(std::int16_t kind);
// Before typing deletes [from, to) of the story (Backspace, forward delete,
// typing over a selection): starts a typing state when none is recorded for
// the story, checks room for the deleted text plus 200 bytes, and moves the
// context counters, widening the kept context when the deletion reaches
// beyond it. True to refuse the deletion (the state is dropped then).
bool NoteTypingDeletion(Handle story, std::int32_t from, std::int32_t to);

// The formats of the current text box's selection saved into the holder
// (0 while nothing is undone, else 3) as tokens, and put back from it:
// mode 1 paragraph formats, 2 character formats, 3 both.
void SaveTextFormatsForUndo(std::int16_t mode);
void RestoreTextFormatsForUndo(std::int16_t mode);

// The spaces after a double-clicked word's selection are kept in the smart
// space buffer (with their attributes) and, with deleting, removed with it.
// Nothing happens unless the story's selection is a word selection.
void SaveSpacesAfterSelection(bool deleting);

// Undo and Redo of the text kinds for the current text box; false when the
// operation could not be taken back or repeated (the caller drops the state).
bool UndoTextOperation(std::int16_t kind);
bool RedoTextOperation(std::int16_t kind);
// The text part of recording a kind (PrepareUndo), for the current text box.
void RecordTextUndo(std::int16_t kind);
// Frees what the text kinds hold.
void FreeTextUndoData();
