// The program's one level of undo: the single undo state, the kinds of
// operation it records, Undo and Redo of the last operation and the Edit
// menu's Undo entry that names it.
//
// Every operation that can be taken back calls PrepareUndo with its kind
// before it changes anything; every other change of a document calls it
// with kind 0, which drops the state. The Edit menu's Undo command (201)
// runs UndoLastOperation or RedoLastOperation; dialogs that applied changes
// call UndoLastOperation when they are cancelled. The text kinds are done in
// editing/text_undo, the item kinds in editing/item_undo.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "model/text_records.h"
#include "platform/fixed.h"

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
// (Undo and Redo leave the tool as it is).
constexpr std::int16_t kItemChangePlain = 0;
constexpr std::int16_t kItemChangeMemberFrames = 1;
constexpr std::int16_t kItemChangeMemberAttributes = 2;
constexpr std::int16_t kItemChangeText = 3;
constexpr std::int16_t kItemChangeNudge = 4;
extern std::int16_t ItemChangeSubKind;

// The string list of the menu texts: entry 497 "Can't Undo", 498 + k - 1
// the Undo text of kind k, 513 + k - 1 its Redo text.
constexpr std::int16_t kUndoTextList = 500;
constexpr std::int16_t kCantUndoEntry = 497;
constexpr std::int16_t kFirstUndoEntry = 498;
constexpr std::int16_t kFirstRedoEntry = 513;
constexpr std::uint16_t kCommandUndo = 201;

// Holder spreads of the clipboard document that the text kinds use.
constexpr std::int16_t kUndoTextHolder = 0;
constexpr std::int16_t kClipboardTextHolder = 2;
constexpr std::int16_t kRedoTextHolder = 3;

// --- The state --------------------------------------------------------------------

// The view of a document window as Undo puts it back.
struct UndoViewState {
    std::int32_t tool;
    Fixed viewScale;
    std::uint8_t thumbnails;   // the two view-mode flags that go with the scale
    std::uint8_t fitInWindow;
    std::int16_t scrollH;
    std::int32_t scrollV;
};

// Smart spaces of a cut or paste: mode 0 none, 1 one space added by a
// paste, 2 the spaces after a double-clicked word taken with it.
constexpr std::int16_t kSmartSpaceNone = 0;
constexpr std::int16_t kSmartSpaceAdded = 1;
constexpr std::int16_t kSmartSpaceRemoved = 2;
constexpr std::int32_t kSmartSpaceCapacity = 255;
// One run of equal attributes among the kept spaces.
struct SmartSpaceEntry {
    std::int32_t first;        // index of its first space
    std::int32_t end;          // index after its last
    std::uint16_t style;       // the first entry also takes the story's insertion style
    CharAttributeSet attributes;
};

struct UndoStateRecord {
    std::int16_t recorded;            // R: 0 nothing; a kind; -1 undone
    std::int16_t undone;              // U: the kind Redo can repeat, or 0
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
    // Typing over a selection that ended in a break keeps the break out.
    bool breakKept;

    // --- Common to every kind ---
    ItemRecord* undoItem;             // the current item at record time, reselected by Undo
    Handle itemCopy;                  // a full copy of its record with its own owned data
    UndoViewState recordView;         // the view when the operation began
    UndoViewState undoView;           // the view when Undo ran, for Redo
    std::uint8_t chainLinksShown;     // the document's chain-link display flag
    // The story's insertion formats when Undo ran, for Redo.
    CharAttributeSet redoInsertionChar;
    std::uint16_t redoInsertionCharStyle;
    std::uint16_t redoInsertionParaStyle;
    ParaAttributeSet redoInsertionPara;

    // --- Text kinds ---
    std::int32_t paragraphStyleCount; // table sizes at record time (paste, drag, text to box)
    std::int32_t characterStyleCount;
    std::int32_t hjCount;
    Handle colourListCopy;
    std::int16_t smartSpaceMode;
    std::int32_t smartSpaceCount;     // spaces kept in the buffer
    char smartSpaces[kSmartSpaceCapacity + 1];
    Handle smartSpaceEntries;         // SmartSpaceEntry array

    // --- Item kinds ---
    // A picture box's content, picture file record and picture tagged data,
    // or a module item's content (Cut, Deletion, Item Deletion, Split Box).
    Handle contentSlots[3];
    ItemRef itemInFront;              // Item Deletion, Merge: the item before the undo item
    std::int16_t copyCount;           // Duplication
    std::int16_t keptParameter;       // Merge, Split Box
    Handle memberFrames[2];           // sub-kind 1: before and after
    Handle memberAttributes[2];       // sub-kind 2: before and after
    Handle splitPieces;               // Split Box: the ItemRefs of the pieces, the split item first
    // Merge: a copy of the target as it was (its own path duplicated; its
    // group field names the target) and the kMergeUndo flags.
    Handle mergeTarget;
    std::uint8_t mergeFlags;
};
constexpr std::uint8_t kMergeUndoRestoresTarget = 0x40;
constexpr std::uint8_t kMergeUndoSelectionGroup = 0x80;
extern UndoStateRecord UndoState;
// Characters typed before and after the insertion point in the current
// typing run that still stand: the keystroke handler raises the first for
// every typed character, deletions lower them, a new undo state clears them.
extern std::int32_t TypedBefore;
extern std::int32_t TypedAfter;

// --- Operations -------------------------------------------------------------------

// Records what the kind needs to take the operation back (kind 0 drops the
// state; another document's state survives that unless a typing run is
// under way). The current item becomes the undo item, with a full copy of
// its record, and the view is noted.
void PrepareUndo(std::int16_t kind);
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
