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

// What the dialog asks the modules while it initialises (target: every
// module). 391: whether a module takes over the page range (it sets
// taken; the Range Separators button is then disabled). 234: the panes are
// in the tab control; a module may add its own to the tab control item.
constexpr std::int32_t kCallbackPrintRangeQuery = 391;
constexpr std::int32_t kCallbackPrintDialogPanes = 234;
#pragma pack(push, 2)
struct PrintRangeQueryRecord {
    std::uint32_t callbackId, zero;
    std::int32_t lastPage;
    std::uint8_t taken;
    std::uint8_t zero2;
};
struct PrintDialogPanesRecord {
    std::uint32_t callbackId, zero;
    std::int32_t tabControl;
};
#pragma pack(pop)
static_assert(sizeof(PrintRangeQueryRecord) == 14);
static_assert(sizeof(PrintDialogPanesRecord) == 12);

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
// The dialog opens on the given pane (0 Document, 1 Setup).
bool RunProgramPrintDialog(std::int32_t firstPane = 0);
