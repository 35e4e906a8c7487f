// The plain-text filter's byte rules, shared by Get Text, Save Text and the
// RTF reader: which bytes of a text file reach the story, typographer's
// quotes and dashes on imported text, the line ends of exported text and the
// size the Get Text dialog shows. Called by files/text/get_text and
// files/text/rtf_reader.
#pragma once

#include <cstdint>

// Of a plain-text file only tab, 7, 11, 12, 13 and bytes from 31 up reach
// the story: a line feed vanishes, so CR LF gives one paragraph end.
bool IsKeptPlainTextByte(std::uint8_t byte);
// Drops the other bytes of a chunk in place; the count kept.
std::int32_t KeepPlainTextBytes(std::uint8_t* bytes, std::int32_t count);

constexpr std::uint8_t kImportEmDash = 0x97;

// Straight quotes of a chunk become typographic ones after the character
// before them, and two hyphens one em dash, in place. previous carries the
// character before the chunk from chunk to chunk (a space at the start of an
// import). Bytes 21 to 31 between two hyphens leave them one dash: the
// first hyphen becomes the dash and the bytes after it stay. When the
// hyphen before is one already inserted, *joinsInserted is set: the caller
// deletes that hyphen from the story and the dash stands in the chunk.
// *lastSet, when given, is the index in the result of the last byte that
// became the previous character (-1 when none did). The new count.
std::int32_t ConvertImportedQuotes(std::uint8_t* bytes, std::int32_t count, std::uint8_t* previous,
                                   bool* joinsInserted, std::int32_t* lastSet = nullptr);

// Puts a line feed after every carriage return of a converted chunk of at
// most 256 bytes: the first 255 bytes of the result stay in buffer, the
// rest (at most 257) goes to overflow.
void ExpandLineEnds(std::uint8_t* buffer, std::int32_t* count, std::uint8_t* overflow, std::int32_t* overflowCount);

// The File Size the Get Text dialog shows, in kilobytes: (size + 512) / 1024, at least 1.
std::uint32_t TextFileSizeInK(std::uint32_t size);
