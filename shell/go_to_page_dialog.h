// Page > Go to: the Go to Page dialog. The typed text is read as a page
// label, "+n" for the n-th page of the document or "end" for the last; the
// view scrolls to that page, or the dialog shows why there is none and stays.
#pragma once

#include <cstdint>

#include "ui/framework.h"

constexpr std::int16_t kGoToPageTemplate = 200;
constexpr std::uint16_t kCommandGoToPage = 612;

void GoToPageDialogProc(DialogEventRecord* event);
// Opens the dialog modally; true when it went to a page.
bool RunGoToPageDialog();
// Runs command 612.
void RegisterGoToPageCommand();
