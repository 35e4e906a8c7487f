// The Edit Paragraph Style Sheet dialog (template 244) over paraWork of the
// style sheet edit transaction, with its General pane (template 245) in
// front of the attribute panes. OK stores the style sheet through the edit
// operations and tells the Style Sheets dialog to select it.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"
#include "text/style_records.h"

struct DialogEventRecord;

constexpr std::int16_t kParagraphAttributesTemplate = 174;
constexpr std::int16_t kEditParagraphStyleTemplate = 244;
constexpr std::int16_t kGeneralPaneTemplate = 245;

void ParagraphAttributesDialog(DialogEventRecord* event);
void GeneralPaneCallback(DialogEventRecord* event);
// The record the dialog edits in style-sheet mode, or null when none is open.
ParaStyleRecord* GetCurrentStyleRecord();
// True when it ended with OK.
bool RunEditParagraphStyleDialog();

// The Paragraph Attributes dialog (template 174, modeless) over the
// paragraphs of the text that the Content tool edits: page 0 Formats, 1 Tabs,
// 2 Rules; focusItem, when not 0, is the item of that page given the
// keyboard focus. False when no text is being edited. An open one shows
// the page asked for.
bool OpenParagraphAttributesDialog(std::uint16_t page, std::int32_t focusItem);
// With the document window's port current and its origin at the spread of
// the box that holds the selection: a screen point (whole pixels as Fixed)
// to document coordinates (direction 1) or back (direction 0). False
// without an open dialog over a box. RulerPointToScreen is the second form.
bool ConvertRulerPoint(int direction, FixedPoint point, FixedPoint* out);
bool RulerPointToScreen(FixedPoint point, sys::Point* out);
// Continuous apply: every change is applied at once (Alt+Apply switches it).
bool IsContinuousApplyOn();

// Filled by the item editing layer at start-up: Undo of the last text
// change (Cancel after Apply, the undo toggle) and the emptying of the
// scratch box that text undo records into.
struct ParagraphDialogHooks {
    void (*undoLastChange)() = nullptr;
    void (*resetTextUndoScratch)() = nullptr;
};
void SetParagraphDialogHooks(const ParagraphDialogHooks& hooks);
