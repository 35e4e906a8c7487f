// The Edit Paragraph Style Sheet dialog (template 244) over paraWork of the
// style sheet edit transaction, with its General pane (template 245) in
// front of the attribute panes. OK stores the style sheet through the edit
// operations and tells the Style Sheets dialog to select it.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"
#include "text/style_records.h"
#include "ui/tab_ruler.h"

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

// The modes of the ruler setup record: the units of the horizontal ruler,
// of the vertical one (a story set vertically, the ruler over its box), and
// the program-wide ruler unit, which the tab ruler sets to the unit of the
// style sheets being edited.
constexpr std::int16_t kRulerSetupHorizontal = 0;
constexpr std::int16_t kRulerSetupVertical = 1;
constexpr std::int16_t kRulerSetupStyleSheets = 2;

// Filled by the item editing layer at start-up: Undo of the last text
// change (Cancel after Apply, the undo toggle), the emptying of the
// scratch box that text undo records into, and the view rulers' setup
// record of a mode at a scale (in mode 2 with the unit to use).
struct ParagraphDialogHooks {
    void (*undoLastChange)() = nullptr;
    void (*resetTextUndoScratch)() = nullptr;
    void (*setupRuler)(std::int16_t mode, Fixed scale, std::uint8_t unit, TabRulerTicks* out) = nullptr;
};
// The mode and scale of the open dialog's ruler setup record, and its
// divisions (none before the hook is filled). False without a dialog.
bool GetParagraphRulerSetup(std::int16_t* outMode, Fixed* outScale, TabRulerTicks* outTicks);
void SetParagraphDialogHooks(const ParagraphDialogHooks& hooks);
