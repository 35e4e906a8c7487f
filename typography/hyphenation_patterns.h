// The pattern matcher of the Standard and Enhanced hyphenation methods: a
// table of letter patterns with numbers between the letters raises the
// numbers of the word's gaps, and an odd number allows a break. Called by
// the word hyphenator for every word it breaks by patterns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

// The marked word is buffer[start .. start + count - 2]: a full stop, the
// letters, a full stop. On return buffer[start .. start + count - 1] hold the
// numbers: bit 0 of buffer[p] set = a break is allowed before position p.
// Answers false, leaving the buffer unchanged, when the table is damaged
// (its header does not describe blocks inside the table) or the word does
// not fit the 256-byte work array.
bool MatchPatternTable(const std::uint8_t* table, std::size_t size, std::uint8_t* buffer, int start, int count);
// The same on a pattern resource's handle (its data must be present).
bool MatchHyphenationPatterns(std::uint8_t* buffer, int start, int count, Handle patterns);
// Whether the bytes are a well-formed pattern table.
bool IsPatternTableValid(const std::uint8_t* table, std::size_t size);
