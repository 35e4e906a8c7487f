// Undo of a text replacement: a change of text in one or more places of one
// or more stories (Find/Change's Change and Change All, the spelling
// Replace), recorded under the Typing kind as if each changed range had been
// typed over, and taken back and repeated as one step. Each story keeps the
// ranges it changed as they were, text and character formats in the undo
// holder and the formats of the paragraphs they touch; Undo puts them back
// in the opposite order, keeping what it takes out in the redo holder for
// Redo. The recording is reached through model/undo_recording
// (BeginTextReplacement, NoteTextReplacement, EndTextReplacement), which
// this code installs; editing/text_undo and editing/undo_state call the rest.
#pragma once

// True between the outermost Begin and End: the recording calls of the
// changes themselves do nothing then.
bool IsRecordingTextReplacement();
// True while PrepareUndo records the state that Begin asks for.
bool IsBeginningTextReplacement();
// The recording's part of PrepareUndo: the undo holder emptied for the ranges.
void StartTextReplacementRecord();
// Undo and Redo of the recorded replacement; false when it could not be
// taken back or repeated (the caller drops the state).
bool UndoTextReplacement();
bool RedoTextReplacement();
// True while an undone replacement waits for its Redo.
bool HasTextReplacementRedo();
// Frees what the recorded replacement keeps, and what an undone one keeps
// for its Redo.
void FreeTextReplacementData();
void FreeTextReplacementRedoData();
