// The program's one undo state as a record: what an operation kept to be
// taken back, its view, the typing context and the smart spaces of a cut or
// paste. The recording and Undo and Redo that fill and read it are the item
// editing code's (editing/undo_state); the text code reads it while it
// types, copies and drags text.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/text_records.h"
#include "model/undo_recording.h"
#include "platform/fixed.h"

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
    // The Typing state is a replacement (model/undo_recording's
    // BeginTextReplacement): its ranges stand at fixed offsets, so a new
    // selection or a search leaves it, and typing after it begins a run of
    // its own.
    bool replacement;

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
    std::int16_t smartSpaceMode;      // what the last cut or paste did with spaces
    std::int16_t dragSmartSpaceMode;  // what a text drag's cut did, for Undo to put back
    std::int32_t redoInsertion;       // where Undo took a drag's text away, for Redo
    bool paragraphStyles;             // a Style Change that also applies paragraph style sheets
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
    // The trap settings kept outside the record that the exchange swaps:
    // sub-kind 2, each member's (ItemTrapSettings in member order); a picture
    // box, the custom value its content keeps. Before and after.
    Handle memberTraps[2];
    Handle contentTrap[2];
    // Sub-kind 5: the curve bytes the picture data held on the other side
    // of the exchange (an empty handle: none), and the size of those it
    // holds now.
    Handle contrastCurves;
    std::int32_t contrastCurvesNow;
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
// Set by a style command before it records a Style Change that also
// applies paragraph style sheets (the formats are then saved with the
// paragraphs, mode 3); recording takes it over and clears it.
extern bool StyleChangeAppliesParagraphStyles;
