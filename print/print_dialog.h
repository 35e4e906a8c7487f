// The program's own Print dialog (template 402): the printer, a print style
// or the document's own settings, copies and the pages, and the tab panes
// that edit the program-wide print settings record; the Edit Range
// Separators dialog (template 415) it opens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "ui/framework.h"

constexpr std::int16_t kPrintDialogTemplate = 402;
constexpr std::int16_t kRangeSeparatorsTemplate = 415;

// Messages of the page range and its separators.
constexpr std::int16_t kMessagePrefixConflict = 146;
constexpr std::int16_t kMessageSameSeparators = 147;
constexpr std::int16_t kMessageBadPageRange = 148;
constexpr std::int16_t kMessageBadSeparator = 149;

void HandlePrintDialogEvent(DialogEventRecord* event);
void EditRangeSeparatorsProc(DialogEventRecord* event);

// Which of the two separators occur in the first three characters of a
// section's page-number prefix of the current document.
void CheckSeparatorsAgainstPrefixes(char through, char list, bool* throughConflicts, bool* listConflicts);
// The typed pages as a range list (a new handle into *out, when out is not
// null): 0, kMessagePrefixConflict, or kMessageBadPageRange for an empty or
// unknown page name. Spaces are skipped.
std::int16_t ParsePagesText(const std::string& text, char through, char list, Handle* out);
// The text with every old separator replaced by the new one.
std::string ReplaceRangeSeparators(const std::string& text, char oldThrough, char newThrough, char oldList,
                                   char newList);

// Runs the dialog over the current document's print settings: true when the
// user chose Print (Capture Settings stores the settings and answers false).
bool RunProgramPrintDialog();
