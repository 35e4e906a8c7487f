// The main spelling dictionary: a read-only word file per language, opened
// once per check. Its 642-byte header area names the pair codes, the
// suffixes, the word-character table and the index of the 26 letter blocks;
// the blocks hold the words in lower case, sorted by byte value, front-coded
// with packed letters. The check engine merges a story's sorted words with
// it; the suggestion search scans the block of one first letter. Called by
// the spelling checks and their dialogs.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Message codes of the error reporter.
constexpr std::int16_t kSpellMessageBadFormat = 70;      // "Bad file format."
constexpr std::int16_t kSpellMessageNotFound = 94;       // "\"^\" not found."
constexpr std::int16_t kSpellMessageNeedsModule = 171;   // the language needs a spelling module

// The file format.
constexpr std::int32_t kDictionaryHeaderArea = 642;
constexpr std::int32_t kDictionaryHeaderSize = 26;
constexpr std::uint8_t kDictionaryVersion = 2;
constexpr std::int32_t kDictionaryCodeLimit = 39;     // codes below it are pair codes
constexpr std::int32_t kDictionarySuffixCount = 7;
constexpr std::int32_t kDictionaryTrailingZeros = 129;
constexpr std::int32_t kDictionaryLongestWord = 127;
// Every code byte is stored exclusive-or this value. It is a character no
// word holds, so that a masked code byte is never 0, which marks the end of
// the word data where an entry would begin.
constexpr std::uint8_t kDictionaryCodeMask = 0x2A;

// The read buffer shared by the main and the auxiliary dictionary readers,
// and the bytes carried over at each refill (they hold any entry that
// straddles the refill point).
constexpr std::int32_t kWordBufferSize = 16384;
constexpr std::int32_t kWordBufferCarry = 134;
// Look-ahead past a letter block.
constexpr std::int32_t kSuggestionLookAhead = 129;
constexpr std::int32_t kCheckLookAhead = 32;

// Chooses the main dictionary of the current language and opens it:
// 0, a negative file or memory error, 94 (file not found, its name set as
// the message parameter), 70 or 171. On success the file stays open until
// CloseMainDictionary.
std::int16_t OpenMainDictionary();
// The same for a named file (a name in the program folder, or a full path).
std::int16_t OpenMainDictionaryFile(const char* name);
// The file name OpenMainDictionary opens for a language (without folder).
void GetMainDictionaryName(std::int16_t language, char* buffer, std::int32_t size);
void CloseMainDictionary();
bool IsMainDictionaryOpen();

// Buffered reading: moves the kWordBufferCarry bytes at *limit to the start
// of the buffer, reads the next piece behind them (at most the buffer size
// less the carry, and no more than *remaining), moves *position back by the
// same distance, and when nothing remains puts *limit at the buffer's end.
// *count receives the bytes now valid in the buffer. 0 or the file error.
std::int16_t RefillWordBuffer(std::int16_t file, std::uint8_t* buffer, std::int32_t* limit, std::int32_t* position,
                              std::int32_t* remaining, std::int32_t* count);

// Difference of the first two bytes that differ (0 when equal).
std::int16_t CompareKeyStrings(const std::uint8_t* a, const std::uint8_t* b);

// The header's word-character table (256 entries) while a dictionary is
// open; the replace scan changes entries of it while it runs.
std::uint8_t* GetDictionaryWordCharTable();

// Reading the letter block of the words beginning with letter ('a' to 'z'),
// with a look-ahead into what follows it. 0 or an error.
std::int16_t ReadDictionaryBlock(std::uint8_t letter, std::int32_t lookAhead);
// The letter of the block in the buffer, 0 when none.
std::uint8_t GetDictionaryBlockLetter();
// Decodes the next entry into word (at least 128 bytes; not terminated)
// and its length: 1 an entry, 0 at the end of the block's own entries (or
// a zero byte where an entry would begin), 70 for an entry that
// runs past the data or makes a word over 127 characters, or a file error.
std::int16_t DecodeDictionaryEntry(std::uint8_t* word, std::int32_t* length);
// The shared-prefix count the next entry carries.
std::int32_t PeekSharedPrefix();
// Skips, without decoding, the entries whose shared-prefix count is greater
// than shared (they sort below the word decoded last as far as it went).
// 0, or 70 or a file error as DecodeDictionaryEntry.
std::int16_t SkipDictionaryEntriesSharingMore(std::int32_t shared);
