// Synchronize Book: every chapter takes the master chapter's definitions:
// dashes and stripes, colours, H&Js, character and paragraph style sheets
// and lists. Definitions a chapter lacks are added, those of the same name
// that differ take the master's, those only the chapter has stay. The
// references between definitions are translated from the master's
// numbering into the chapter's, and text formatted with a changed style
// sheet takes the new one. Closed
// chapters are opened hidden, saved and closed; open ones stay open.
#pragma once

#include <cstdint>

#include "files/books/book_file.h"

constexpr std::int16_t kMessageChapterNotSynchronized = 173;
constexpr std::int16_t kMessageChaptersNotSynchronized = 174;
constexpr std::int16_t kMessageMasterFontsMissing = 176;

// The palette holds the book file's lock while this runs.
void SynchronizeBook(BookRecord* book);
// Clears the failed mark of the chapters that have it, selects them and
// answers their count.
std::int32_t CollectFailedChapters(BookRecord* book);

// A character style sheet of the master uses a font this computer lacks
// (its font number is negative): the book is not synchronised (176).
bool MasterFontsMissing(std::int16_t masterSlot);

// The master's definitions merged into the current document (a chapter):
// true when the chapter changed. Used by SynchronizeBook for each chapter.
bool MergeMasterDefinitions(std::int16_t masterSlot, std::int16_t chapterSlot);
