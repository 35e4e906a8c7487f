// The Edit Paragraph Style Sheet dialog (template 244) over paraWork of the
// style sheet edit transaction, with its General pane (template 245) in
// front of the attribute panes. OK stores the style sheet through the edit
// operations and tells the Style Sheets dialog to select it.
#pragma once

#include <cstdint>

#include "text/style_records.h"

struct DialogEventRecord;

constexpr std::int16_t kEditParagraphStyleTemplate = 244;
constexpr std::int16_t kGeneralPaneTemplate = 245;

void ParagraphAttributesDialog(DialogEventRecord* event);
void GeneralPaneCallback(DialogEventRecord* event);
// The record the dialog edits in style-sheet mode, or null when none is open.
ParaStyleRecord* GetCurrentStyleRecord();
// True when it ended with OK.
bool RunEditParagraphStyleDialog();
