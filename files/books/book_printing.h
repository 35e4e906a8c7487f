// Print Chapters: the selected chapters (or all) print one after another as
// separate jobs of the ordinary Print command. The first chapter's Print
// dialog decides for all (each gets its own with Alt held); the chapters
// after it print all their pages with the first one's settings. Each
// chapter not open is opened hidden for its job and closed after it. The
// print job's end and the frame's tick drive it from chapter to chapter.
#pragma once

#include <cstdint>

#include "files/books/book_file.h"

constexpr std::int16_t kMessageChapterNotPrinted = 164;
constexpr std::int16_t kMessageChaptersNotPrinted = 175;

// What printing offers the books (installed by the shell): the Print
// command on the current document, with or without its dialog, and the
// program-wide continuation word (3: the next chapter is due).
struct BookPrintHooks {
    bool (*runPrintCommand)(bool withDialog) = nullptr;
    std::int16_t* (*continuationWord)() = nullptr;
};
void SetBookPrintHooks(const BookPrintHooks& hooks);

void PrintBookChapters(BookRecord* book, bool eachWithDialog);
// 0: the next marked chapter (or the end with the failure report); 1: ends
// book printing, closing what was opened for it.
void ContinueBookPrinting(std::int16_t finished);
bool OpenNextChapterToPrint(bool first);
bool IsBookPrinting();
