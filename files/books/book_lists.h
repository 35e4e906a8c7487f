// The open books as sources of the Lists palette: the palette reaches the
// books, their list definitions, collected entries and chapter documents
// through these, and hears of books opening and closing.
#pragma once

#include <cstdint>

// Sets both hook tables (start-up).
void InstallBookLists();

// The Lists palette's chapter openings: collecting opens a chapter hidden
// and quietly without taking it into the book (*openedSlot then its slot),
// else it opens in view as a chapter open here, announced to the book's
// peers. 0, 32767 or an error; nothing is shown.
struct BookRecord;
std::int16_t OpenChapterForLists(BookRecord* book, std::int32_t chapter, bool collecting, std::int16_t* openedSlot);
// Closes a chapter document opened for collecting, unsaved.
void CloseCollectedChapter(std::int16_t slot);
