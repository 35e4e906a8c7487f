// Recording for the program's one level of undo, as the document model and
// the layers above it ask for it: the kinds of operation, and the calls an
// operation makes before it changes anything. Every operation that can be
// taken back calls PrepareUndo with its kind; every other change of a
// document calls it with kind 0, which drops the state.
//
// The undo state itself and Undo and Redo are the item editing code's
// (editing/undo_state, editing/text_undo, editing/item_undo); it installs
// the recording at start-up. Until it does, nothing is recorded and every
// change may go ahead.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// --- Kinds ------------------------------------------------------------------------

constexpr std::int16_t kUndoNothing = 0;
constexpr std::int16_t kUndoTyping = 1;
constexpr std::int16_t kUndoCut = 2;
constexpr std::int16_t kUndoPaste = 3;
constexpr std::int16_t kUndoDeletion = 4;
constexpr std::int16_t kUndoFontChange = 5;
constexpr std::int16_t kUndoStyleChange = 6;
constexpr std::int16_t kUndoFormatChange = 7;
constexpr std::int16_t kUndoItemChange = 8;
constexpr std::int16_t kUndoItemDeletion = 9;
constexpr std::int16_t kUndoMerge = 10;
constexpr std::int16_t kUndoDuplication = 11;
constexpr std::int16_t kUndoDragMove = 12;
constexpr std::int16_t kUndoDragCopy = 13;
constexpr std::int16_t kUndoTextToBox = 14;
constexpr std::int16_t kUndoSplitBox = 15;
constexpr std::int16_t kUndoKindCount = 16;
// The recorded kind of an operation that has been undone (other than an
// item change, which keeps its kind).
constexpr std::int16_t kUndoUndone = -1;

// What an item change touched, set negated by the caller just before
// PrepareUndo(kUndoItemChange): 0 the item alone, 1 the frames of a group's
// members, 2 their attributes, 3 a box's text, 4 a nudge or point edit
// (Undo and Redo leave the tool as it is), 5 a picture's contrast (its
// curve bytes are exchanged with the record).
constexpr std::int16_t kItemChangePlain = 0;
constexpr std::int16_t kItemChangeMemberFrames = 1;
constexpr std::int16_t kItemChangeMemberAttributes = 2;
constexpr std::int16_t kItemChangeText = 3;
constexpr std::int16_t kItemChangeNudge = 4;
constexpr std::int16_t kItemChangeContrast = 5;
extern std::int16_t ItemChangeSubKind;

// --- Recording --------------------------------------------------------------------

// Records what the kind needs to take the operation back (kind 0 drops the
// state; another document's state survives that unless a typing run is
// under way). The current item becomes the undo item, with a full copy of
// its record, and the view is noted.
void PrepareUndo(std::int16_t kind);

// After PrepareUndo for a contrast change: the curve bytes the picture
// data ended with before (none when before is null) and the size of those
// it ends with now, for Undo to exchange.
void KeepContrastCurvesForUndo(const std::uint8_t* before, std::int32_t beforeSize, std::int32_t afterSize);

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
// The spaces after a double-clicked word's selection are kept in the smart
// space buffer (with their attributes) and, with deleting, removed with it.
// Nothing happens unless the story's selection is a word selection.
void SaveSpacesAfterSelection(bool deleting);

// A change of text in one or more places taken back and repeated as one
// step under the Typing kind, as if each changed range had been typed over
// (Find/Change's Change and Change All, the spelling Replace). Begin
// records the state (dropping the one before); before each change the
// range of the current text box's story that it changes is noted, with
// wholeParagraphs when it changes its paragraphs' formats (a paragraph
// style sheet); End closes the step. Between Begin and End the recording
// calls of the changes themselves do nothing. Begin and End nest: only the
// outermost pair makes the step. Note answers true to refuse the change
// (no room on the scratch volume for what it keeps, reported as error 15).
void BeginTextReplacement();
bool NoteTextReplacement(std::int32_t from, std::int32_t to, bool wholeParagraphs);
void EndTextReplacement();

// What the editing code installs; an empty entry records nothing (and lets
// the change go ahead).
struct UndoRecordingHooks {
    void (*prepareUndo)(std::int16_t kind) = nullptr;
    bool (*prepareTextUndo)(std::int16_t kind) = nullptr;
    bool (*noteTypingDeletion)(Handle story, std::int32_t from, std::int32_t to) = nullptr;
    void (*saveSpacesAfterSelection)(bool deleting) = nullptr;
    void (*beginTextReplacement)() = nullptr;
    bool (*noteTextReplacement)(std::int32_t from, std::int32_t to, bool wholeParagraphs) = nullptr;
    void (*endTextReplacement)() = nullptr;
    // A document that closes takes the undo state naming its items along.
    void (*dropUndoStateOfDocument)(std::int16_t slot) = nullptr;
    void (*keepContrastCurves)(const std::uint8_t* before, std::int32_t beforeSize, std::int32_t afterSize) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
UndoRecordingHooks GetUndoRecordingHooks();
void SetUndoRecordingHooks(const UndoRecordingHooks& hooks);
