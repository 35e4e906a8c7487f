// Making a page of the current document start a section: its number, its
// numbering format and its prefix, as the Section dialog sets them, for
// books numbering their chapters and for plug-in modules.
#pragma once

#include <cstdint>

// The document mark of the book's numbering of page 1: {prefix of four
// characters, 16-bit start, format byte, zero byte}.
constexpr std::uint32_t kBookNumberingTag = 0x5353'5A56;  // "VZSS"
// The document mark of a chapter open in an open book ("VZBO").
constexpr std::uint32_t kOpenChapterTag = 0x4F42'5A56;

// Page from 1 to the last page, start 0 to 9999, format 0 to 5, a prefix of
// at most 4 characters, and a format for a nonzero start; false, changing
// nothing, when a check fails. A negative start is a book setting the
// section: its magnitude is used, the book's numbering mark is stored on
// the document, and a page whose section its author started is left as it
// is. Otherwise the page takes the start, format, prefix and the
// book-chapter-start flag (set only by a book), and the document's pages
// are renumbered.
bool SetSection(std::int32_t page, std::int32_t start, std::int16_t format, const char* prefix);
