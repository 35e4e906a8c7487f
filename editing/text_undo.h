// Undo of text: the typing context kept in the undo text holder while a
// typing run deletes characters, the formats saved before a character or
// paragraph format change, the spaces that go with a double-clicked word,
// and taking each text kind back and repeating it. Called by text deletion
// and the attribute commands before they change a story, and by Undo and
// Redo (editing/undo_state) for a text box as the undo item. The text code
// reaches PrepareTextUndo, NoteTypingDeletion and SaveSpacesAfterSelection
// through model/undo_recording, where this code installs them.
#pragma once

#include <cstdint>

#include "editing/undo_state.h"
#include "model/text_records.h"

// How much text around the selection a typing run keeps at a time.
constexpr std::int32_t kTypingContext = 100;

// The formats of the current text box's selection saved into the holder
// (0 while nothing is undone, else 3) as tokens, and put back from it:
// mode 1 paragraph formats, 2 character formats, 3 both.
void SaveTextFormatsForUndo(std::int16_t mode);
void RestoreTextFormatsForUndo(std::int16_t mode);
// The steps of those two: the length of a run's step from at, shortened so
// that it ends inside the range (0 when at is past it); and a saved run's
// character format (an index of the story's document) put on the length
// characters from start, as far as the story reaches.
std::int32_t ClipRunToRange(std::int32_t at, std::int32_t runEnd, std::int32_t rangeEnd);
void ApplySavedCharFormat(Handle story, std::int32_t start, std::int32_t length, std::int32_t format);

// Undo and Redo of the text kinds for the current text box; false when the
// operation could not be taken back or repeated (the caller drops the state).
bool UndoTextOperation(std::int16_t kind);
bool RedoTextOperation(std::int16_t kind);
// The text part of recording a kind (PrepareUndo), for the current text box.
void RecordTextUndo(std::int16_t kind);
// Frees what the text kinds hold.
void FreeTextUndoData();
// Frees what an undone typing run keeps for its Redo (when the Redo can no
// longer come: a new state, or the document going).
void FreeTextRedoData();
