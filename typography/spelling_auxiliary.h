// Auxiliary spelling dictionaries: the user's own word lists, plain text
// files of lower-case words each followed by a carriage return, sorted by
// byte value. A document remembers one by its location record; the
// preferences keep a default one. The check engine and the suggestion
// search read the open file word by word; the check dialogs write added
// words back in sorted order. Called by the spelling checks and dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"

constexpr std::int16_t kSpellMessageNoAuxiliary = 55;       // "Cannot find the auxiliary dictionary."
constexpr std::int16_t kSpellMessageAuxiliaryDamaged = 56;  // "The auxiliary dictionary is damaged."

// Longest line of a word list between two carriage returns.
constexpr std::int32_t kAuxiliaryLineLimit = 130;
// In memory the text ends with four bytes 0xFF and a carriage return.
constexpr std::int32_t kAuxiliaryMarkerSize = 5;

#pragma pack(push, 1)
struct AuxiliaryDictionaryHeader {
    std::int16_t volume;        // 0: as chosen in the file dialog
    std::int16_t volumeRef;     // 2: used to open the file
    std::int32_t folderId;      // 4
    std::uint8_t zero[12];      // 8
    // 20: the full path, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(AuxiliaryDictionaryHeader) == 20);

// A location record for a path (20 bytes and the path with its terminator).
Handle NewAuxiliaryDictionaryRecord(const char* path, std::int16_t volume, std::int32_t folderId);

// Opens the auxiliary dictionary of the current document, or the default
// one (`DAUX` 2) when there is no current document, for reading and
// writing, once it has been checked as a word list: 0, 55 (no record, or no
// such file or volume), 56 (not a word list) or another file error. The
// file stays open until CloseAuxiliaryDictionary.
std::int16_t OpenAuxiliaryDictionary();
bool IsAuxiliaryDictionaryOpen();
// Whether the dictionary in force is the default one: there is no current
// document, or its record names the same file as the default record.
bool UsesDefaultAuxiliaryDictionary();
// The full path of the dictionary in force; false when no record names one.
bool GetAuxiliaryDictionaryPath(std::string* path);
std::int16_t GetAuxiliaryDictionaryFile();
void CloseAuxiliaryDictionary();

// Folds text in place: every byte through the lower-case table except the
// carriage return, the apostrophe and 0xFF, the right single quote (0x92)
// becoming the apostrophe; with addMarker the end marker is appended
// (after a carriage return when the text does not end in one), unless the
// text already ends in it. The buffer holds 6 bytes beyond *length, which
// grows by what was appended. 0, or 56 at a zero byte (folding stops there).
std::int16_t PrepareAuxiliaryText(std::uint8_t* text, std::int32_t* length, bool addMarker);

// Checks a file the user picked: 0, 56 (a zero byte, or more than 130 bytes
// between carriage returns) or a file error.
std::int16_t ValidateAuxiliaryDictionary(std::int16_t volume, std::int32_t folderId, const char* name);

// Reading the open file word by word from its start: RewindAuxiliaryWords
// starts over; NextAuxiliaryWord gives the next word (folded, up to a byte
// of 32 or less) zero-terminated in word (at least 132 bytes), 1 for a word,
// 0 at the end marker, or an error.
std::int16_t RewindAuxiliaryWords();
std::int16_t NextAuxiliaryWord(std::uint8_t* word);

// Writes the words (lower case, in CompareKeyStrings order, none already in
// the file) into the open file in their sorted places. The new text is
// written to a copy beside the file, which then takes the file's place, so
// a failure leaves the file as it was. 0 or a file error.
std::int16_t AddWordsToAuxiliaryDictionary(std::int16_t file, const std::vector<std::string>& words);
