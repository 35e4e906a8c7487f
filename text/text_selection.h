// Mouse text selection: the hit test from a point to a story offset,
// multiple clicks (word, line, paragraph, story), Shift-click, dragging to
// extend unit by unit, dragging the selected text to move or copy it, and
// Alt+Shift-click to copy a paragraph's format. The document window calls
// TrackTextSelection for a Content-tool press in a text box; the keyboard
// uses the text units and the word bounds.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/spread.h"
#include "ui/event_polling.h"

// The press the selection works on (the program's current event record).
extern QueueEventRecord CurrentTextMouseEvent;

// Handles a press at the current event's point in the current text box.
// With placeOnly the caret is placed without tracking, and nothing happens
// when the point lies inside the selection.
void TrackTextSelection(bool placeOnly);

// The story offset nearest the current event's point on the spread, or -1
// to stop tracking; sets the located line and position.
std::int32_t HitTestTextPoint(SpreadRecord* spread);
// The offset nearest a point in page coordinates in the box (its chain
// composed), the line index in *outLine.
std::int32_t HitTestBoxPoint(TextBoxRecord* box, FixedPoint point, std::int32_t* outLine);

// Text units: 1 the offset, 2 the word, 3 the line, 4 the paragraph, any
// other the whole story. Returns the unit's end, its start in *outStart.
std::int32_t GetTextUnitAt(std::int16_t unit, std::int32_t offset, std::int32_t* outStart);

// Word bounds around offset in the story. Flags: kWordBackward takes the
// word that ends at offset when offset is not inside one; kWordTakeSpaces
// runs the end on over the word spaces after the word; kWordPunctuation
// lets punctuation between word characters join the word; kWordStopAtSpecial
// keeps special-run groups as word boundaries.
constexpr std::uint16_t kWordBackward = 0x1;
constexpr std::uint16_t kWordTakeSpaces = 0x2;
constexpr std::uint16_t kWordPunctuation = 0x4;
constexpr std::uint16_t kWordStopAtSpecial = 0x8;
void FindWordBounds(Handle story, std::int32_t offset, std::uint16_t flags, std::int32_t* outStart,
                    std::int32_t* outEnd);

// The word drag direction: 0 at rest, 0xFFFF while the keyboard asks for words.
extern std::uint16_t WordDragDirection;
// True when a typing key waits in the queue (no Ctrl, code 0x20 or above, or Backspace).
bool IsTypingKeyWaiting();

// What the selection needs of the selection display, the view and the
// clipboard that it does not own; tests and the display install their own.
struct TextSelectionDisplay {
    void (*invertRange)(Handle story, std::int32_t start, std::int32_t end);
    void (*toggleCaret)(Handle story);
    void (*scrollIntoView)(Handle story, std::int32_t start, std::int32_t end);
};
TextSelectionDisplay& GetTextSelectionDisplay();
// Calls through the installed display.
void InvertTextRange(Handle story, std::int32_t start, std::int32_t end);
void ToggleTextCaret(Handle story);
