// Edit > Print Styles: the modal Print Styles dialog (template 276), which
// edits a private copy of the print style list (New, Edit, Duplicate,
// Delete, Import or Compare, Export, Save, Cancel), and the Edit Print Style
// dialog (template 277) that it opens for one style.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "ui/framework.h"

constexpr std::int16_t kPrintStylesTemplate = 276;
constexpr std::int16_t kEditPrintStyleTemplate = 277;
constexpr std::uint16_t kCommandPrintStyles = 224;

void HandlePrintStylesEvent(DialogEventRecord* event);
// The creation parameter p: the record index |p|; negative for a record just
// appended, which Cancel removes again.
void HandleEditPrintStyleEvent(DialogEventRecord* event);

// Inserts the row of record index at its sorted place (the first row is
// never passed over) and moves the record to the same position; the row.
std::int32_t InsertPrintStyleRow(std::int32_t list, std::int32_t index);
// The states of Edit, Delete, Duplicate and Export and the description of
// the first selected style.
void UpdatePrintStyleButtons();
// Opens the Compare Items dialog for the compare selection; false without one.
bool ComparePrintStyles();

// The working list of the open Print Styles dialog (kNoHandle when none).
Handle GetPrintStylesWorkingList();

bool RunPrintStylesDialog();
void RegisterPrintStylesCommand();
