// The one level of undo, as far as text records it: the undo state, its
// kinds, the typing context kept in the undo text holder while a typing run
// deletes characters, and the formats saved before a character or paragraph
// format change. Undo and Redo themselves, the menu text and the item kinds
// come with the Edit commands. Called by text deletion and the attribute
// commands before they change a story.
#pragma once

#include <cstdint>

#include "text/text_records.h"

constexpr std::int16_t kUndoNothing = 0;
constexpr std::int16_t kUndoTyping = 1;
constexpr std::int16_t kUndoCut = 2;
constexpr std::int16_t kUndoPaste = 3;
constexpr std::int16_t kUndoDeletion = 4;
constexpr std::int16_t kUndoFontChange = 5;
constexpr std::int16_t kUndoStyleChange = 6;
constexpr std::int16_t kUndoFormatChange = 7;

// Holder spreads of the clipboard document.
constexpr std::int16_t kUndoTextHolder = 0;
constexpr std::int16_t kClipboardTextHolder = 2;
constexpr std::int16_t kRedoTextHolder = 3;

// How much text around the selection a typing run keeps at a time.
constexpr std::int32_t kTypingContext = 100;

struct UndoStateRecord {
    std::int16_t recorded;            // 0 nothing; a kind; -1 undone
    std::int16_t undone;              // the kind Redo can repeat, or 0
    std::int16_t documentSlot;        // -1 none
    Handle story;                     // the story of the text box that was current
    std::int32_t selectionStart;      // at record time
    std::int32_t selectionEnd;
    CharAttributeSet insertionChar;   // the story's insertion formats at record time
    std::uint16_t insertionCharStyle;
    std::uint16_t insertionParaStyle;
    ParaAttributeSet insertionPara;
    // Typing: characters of holder text still available before the
    // insertion point and from it on, and characters deleted before and
    // after it that stood before the typing run began.
    std::int32_t contextBefore;       // B
    std::int32_t contextAfter;        // A
    std::int32_t deletedBefore;       // Db
    std::int32_t deletedAfter;        // Df
    std::int32_t paragraphRuns;       // paragraph runs the deletions passed
    // One paragraph format kept for the holder paste to put back.
    bool paragraphKept;
    std::int32_t keptParagraphRun;
    ParaFormatRecord keptParagraph;
};
extern UndoStateRecord UndoState;
// Characters typed before and after the insertion point in the current
// typing run that still stand: the keystroke handler raises the first for
// every typed character, deletions lower them, a new undo state clears them.
extern std::int32_t TypedBefore;
extern std::int32_t TypedAfter;

// Records what the kind needs to take the operation back (kind 0 drops the
// state; another document's state survives that unless a typing run is
// under way). Text kinds record the current text box's selection and
// insertion formats; typing copies the context around the selection into
// the undo holder, format changes the formats of the selection.
void PrepareUndo(std::int16_t kind);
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
