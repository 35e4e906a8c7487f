// Hyphenation exception lists: per language, the words whose breaks the user
// fixed. A list is a count, 28 bucket offsets (words of 5 to 32 letters), and
// in each bucket a 104-byte big-endian table of group offsets by first letter
// followed by the groups; an entry is the word's letters and a 32-bit value
// whose bit i allows a break before letter i and whose bit 31 ends the group.
// Called by the hyphenator, the Hyphenation Exceptions dialog and start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

constexpr std::int32_t kEmptyExceptionListSize = 116;
constexpr std::int32_t kExceptionBucketTableSize = 104;
constexpr std::uint32_t kLastEntryBit = 0x80000000u;

// Whether every offset of the list stays inside it and every group ends with
// an entry marked last inside its bucket. Lists read from files are checked
// with this before any offset of theirs is followed.
bool IsExceptionListValid(const std::uint8_t* list, std::size_t size);

// The letter index 0 to 25 of a character (its base letter), 0 for others.
int ExceptionLetterIndex(std::uint8_t c);

// <0, 0, >0: the words without hyphens, compared through the lower-case table.
int CompareExceptionWords(const std::string& a, const std::string& b);

// Edits of a list in its handle (the dialog's working list). The word holds
// "-" at its breaks; 5 to 32 letters. False, the list unchanged, when the
// word cannot be stored, is already there (insert) or absent (remove), or
// memory runs out.
bool InsertExceptionWord(Handle list, const std::string& word);
bool RemoveExceptionWord(Handle list, const std::string& word);
bool ReplaceExceptionWord(Handle list, const std::string& word);
// Every entry of a valid list in its stored form, by letter index, then
// length, then stored order (empty for an invalid list).
std::vector<std::string> ListExceptionWords(Handle list);
// The stored form of the word ("print-er"); false when absent.
bool FindExceptionWord(Handle list, const std::string& word, std::string* out);

// The entry's 32-bit value for the word as the hyphenator looks it up:
// letters compared through the lower-case table, the search ending early at
// an entry that sorts below the word (newer rule) or by the raw byte after
// the first difference (oldRule, documents up to version 4 on Standard).
// The word's bytes must be followed by one readable byte. False when absent.
bool LookUpExceptionBits(const std::uint8_t* list, std::size_t size, const std::uint8_t* word, int length,
                         bool oldRule, std::uint32_t* bits);

// c = (c rotated left by one) + byte, over the list.
std::uint32_t ComputeExceptionChecksum(const std::uint8_t* list, std::size_t size);
