// Mouse text selection: the hit test from a point to a story offset,
// multiple clicks (word, line, paragraph, story), Shift-click, dragging to
// extend unit by unit, dragging the selected text to move or copy it, and
// Alt+Shift-click to copy a paragraph's format. The document window calls
// TrackTextSelection for a Content-tool press in a text box; the keyboard
// uses the text units and the word bounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "model/spread.h"
#include "plugins/include/vennar_plugin.h"
#include "ui/event_polling.h"

// The press the selection works on (the program's current event record).
extern QueueEventRecord CurrentTextMouseEvent;

// Handles a press at the current event's point in the current text box.
// With placeOnly the caret is placed without tracking, and nothing happens
// when the point lies inside the selection.
void TrackTextSelection(bool placeOnly);

// Moves (or copies) [start, end) of the story to drop as a drag ends,
// recording the undo kind of the drag.
void DropSelectedText(Handle story, std::int32_t start, std::int32_t end, std::int32_t drop, bool move);

// Smart spaces: InsertSmartSpaces puts the first count spaces kept in the
// undo state's space buffer in at offset with the attributes they had
// (true on failure).
bool InsertSmartSpaces(Handle story, std::int32_t offset, std::int32_t count);
// Pastes the holder's text at offset at, as it is unless the text is a
// word selection whose holder took its spaces along: then at the word
// boundary there (a word's start, or past the spaces after a word's end),
// with the kept spaces after it, or one space before it where nothing
// follows a word. The undo state's smart-space mode becomes what the paste
// added (2 the kept spaces after, 1 one space before, else 0). The pasted
// text is selected, its range in *outStart, *outEnd; true on failure.
bool PasteHolderAtWordBoundary(Handle story, std::int32_t at, std::int16_t holder, bool wordSelection,
                               std::int32_t* outStart, std::int32_t* outEnd);

// The story offset nearest the current event's point on the spread, or -1
// to stop tracking; sets the located line and position.
std::int32_t HitTestTextPoint(SpreadRecord* spread);
// The offset nearest a point in page coordinates in the box (its chain
// composed), the line index in *outLine.
std::int32_t HitTestBoxPoint(TextBoxRecord* box, FixedPoint point, std::int32_t* outLine);

// For text on a line or path: the point as the lines hold it, its
// horizontal position the distance along the path where the press lies
// nearest, its vertical position the first line's.
FixedPoint ProjectPointOntoTextPath(TextBoxRecord* box, FixedPoint point);

// Text units: 1 the offset, 2 the word, 3 the line, 4 the paragraph, any
// other the whole story. Returns the unit's end, its start in *outStart.
std::int32_t GetTextUnitAt(std::int16_t unit, std::int32_t offset, std::int32_t* outStart);

// Word bounds around offset in the story. A word is a run of word
// characters (or, at a word space, the run of word spaces). Flags:
// kWordBackward: only the part of the word up to and including the
// character at offset; kWordWhole: the whole word; neither: from offset to
// the word's end. kWordTakeSpaces: the word spaces after it join;
// kWordInnerPunctuation: apostrophes and discretionary hyphens between word
// characters belong to the word. A special-run group is a word of its own.
constexpr std::uint16_t kWordBackward = 0x1;
constexpr std::uint16_t kWordWhole = 0x2;
constexpr std::uint16_t kWordTakeSpaces = 0x4;
constexpr std::uint16_t kWordInnerPunctuation = 0x8;
void FindWordBounds(Handle story, std::int32_t offset, std::uint16_t flags, std::int32_t* outStart,
                    std::int32_t* outEnd);

// Callback 117, before a dragged selection is dropped: a module may move
// the drop or clear allowed, which ends the drag without change. The
// fields stand where modules of the older interface find them too.
constexpr std::int16_t kCallbackTextDrop = 117;
struct TextDropRecord {
    CallbackHeader header;
    std::uint8_t move;     // 8: 1 a move, 0 a copy
    std::uint8_t allowed;  // 9: 1 going in
    std::uint16_t pad;
    Handle story;          // 12
    std::int32_t start;    // 16: the selection
    std::int32_t end;      // 20
    std::int32_t drop;     // 24: in and out
};
static_assert(offsetof(TextDropRecord, move) == 8 && offsetof(TextDropRecord, allowed) == 9 &&
              offsetof(TextDropRecord, story) == 12 && offsetof(TextDropRecord, start) == 16 &&
              offsetof(TextDropRecord, end) == 20 && offsetof(TextDropRecord, drop) == 24 &&
              sizeof(TextDropRecord) == 28);
// Callback 96: a selection drag ended on a null event.
constexpr std::int16_t kCallbackSelectionDone = 96;

// Callback 91, to every module: a selection drag that began in a cell of a
// table grid has entered another box. A module that fills procedure takes
// over the rest of the drag: the procedure is called at every later step,
// before the step's hit test, with this record (event the step's event,
// flag as the module left it). The host never reads more of it.
constexpr std::int16_t kCallbackTableCellLeft = 91;
struct TableCellTrackRecord;
using TableCellTrackProcedure = void (*)(TableCellTrackRecord* record);
struct TableCellTrackRecord {
    CallbackHeader header;
    ItemRecord* cell;                   // 8: the cell the press began in
    ItemRecord* group;                  // 16: its table group (the cell when it is a group)
    QueueEventRecord* event;            // 24: the event of the drag step
    std::int16_t pressH, pressV;        // 32: the press point, screen pixels
    std::uint32_t reserved;             // 36
    TableCellTrackProcedure procedure;  // 40: 0 going in
    std::uint8_t flag;                  // 48
    std::uint8_t pad[7];
};
static_assert(offsetof(TableCellTrackRecord, cell) == 8 && offsetof(TableCellTrackRecord, group) == 16 &&
              offsetof(TableCellTrackRecord, event) == 24 && offsetof(TableCellTrackRecord, pressH) == 32 &&
              offsetof(TableCellTrackRecord, procedure) == 40 && offsetof(TableCellTrackRecord, flag) == 48 &&
              sizeof(TableCellTrackRecord) == 56);

// The word drag direction: 0 at rest, 0xFFFF while the keyboard asks for words.
extern std::uint16_t WordDragDirection;
// True when a typing key waits in the queue (no Ctrl, code 0x20 or above, or Backspace).
bool IsTypingKeyWaiting();

// The selection display and the view as the selection reaches them; null
// members keep the defaults (the story's highlight and caret where they
// are shown, the view scrolled to the range). Tests install their own.
struct TextSelectionDisplay {
    void (*invertRange)(Handle story, std::int32_t start, std::int32_t end);
    void (*toggleCaret)(Handle story);
    void (*scrollIntoView)(Handle story, std::int32_t start, std::int32_t end);
    // The caret that shows where dragged text would go: drawn at offset,
    // or (drawing false) taken off where it was drawn.
    void (*dropCaret)(Handle story, std::int32_t offset, bool drawing);
};
// Where tracking gets its points: the page point of an event, and the next
// step of a drag (false when the button went up; the event then is the
// release), whether a press on the selection starts a drag, and the port
// point of an event (the view scrolls when it lies beyond the view's edge).
// Null members keep the defaults (the view's scale from the event's screen
// point; the queue and the pointer; the screen point in the current port).
struct TextTrackingInput {
    FixedPoint (*pagePoint)(const QueueEventRecord& event);
    bool (*nextStep)(QueueEventRecord* event);
    bool (*dragStarts)();  // the pointer moved the drag distance with the button down
    ShortPoint (*portPoint)(const QueueEventRecord& event);
};

// The cursors of a text drag: moving the text, and copying it (Shift).
constexpr std::int16_t kCursorTextMove = 0x21;
constexpr std::int16_t kCursorTextCopy = 0x26;
// Points of a box's outline selected for editing are the point editor's
// (editing/point_editing), which installs the deselection; without it the
// points stay as they are.
struct TextPathPointHooks {
    bool (*setAllPathPointsSelected)(ItemRecord* item, std::int16_t select) = nullptr;
};
void SetTextPathPointHooks(const TextPathPointHooks& hooks);
TextTrackingInput& GetTextTrackingInput();
TextSelectionDisplay& GetTextSelectionDisplay();
// Calls through the installed display.
void InvertTextRange(Handle story, std::int32_t start, std::int32_t end);
void ToggleTextCaret(Handle story);
void ScrollStoryRangeIntoView(Handle story, std::int32_t start, std::int32_t end);
