// Page numbers across a book's chapters: each chapter goes on from the
// last page of the chapter before it (a facing-pages chapter starts on an
// odd page) unless its author started a section of his own on its first
// page. Here: a chapter's page facts read from its document into its
// record, the book's numbering computed and committed, and that numbering
// written into a chapter open here as a book chapter start on page 1.
// Called by the book palette, its hooks and synchronisation.
#pragma once

#include <cstdint>
#include <string>

#include "files/books/book_file.h"

// The chapter's document slot while it is open here, else -1.
std::int16_t ChapterDocumentSlot(const ChapterRecord& record);
void SetChapterDocument(ChapterRecord* record, std::int16_t slot);  // -1 none
bool IsChapterOpenHere(const ChapterRecord& record);

// The numbering facts of page `page` (1-based) of the current document.
void GetPageNumberInfo(std::int32_t page, PageNumberInfo* out);
// Refreshes the record from the current document (the chapter's own): page
// count, facing pages, first and last page, section bits and section-start
// list. True when anything changed.
bool UpdateChapterFromDocument(ChapterRecord* record);
// The record's book numbering, from the last page of row - 1 of the book
// (the first chapter starts after page 0 in arabic numerals).
void ComputeChapterNumbering(const BookRecord& book, std::int32_t row, ChapterRecord* record);
// Computes, commits the numbering into the record's copy, marks a chapter
// open here and writes the numbering into it. 0.
std::int16_t RenumberChapter(const BookRecord& book, ChapterRecord* record, std::int32_t row);
// Writes the numbering into the chapter's open document when its first
// page starts no section or a section the book made that differs. True
// when it wrote.
bool ApplyNumberingToChapter(ChapterRecord* record);
// The Pages column of a row: the first page's number with its prefix and
// style, "*" when the chapter starts its own section, and for two pages or
// more "-", the last page's number and "*" when sections start inside it.
std::string ChapterPagesText(const ChapterRecord& record);
// Renumbers the book's rows from `from` to the end.
void RenumberChaptersFrom(BookRecord* book, std::int32_t from);
