// Utilities > Edit Auxiliary: the words of the auxiliary dictionary (the
// current document's, or the default one) in a list where the user adds and
// deletes words and saves them back. The file is read a block at a time,
// never whole: a row from the file keeps no text of its own and is fetched
// from the file when it is drawn or compared.
//
// Used by the Utilities menu command 803.
#pragma once

#include <cstdint>

#include "system/controls/dialog.h"

constexpr std::int16_t kAuxDictionaryDialog = 214;
constexpr std::int16_t kMessageAuxTooLarge = 57;  // "The auxiliary dictionary is too large to edit."
constexpr std::int16_t kMessageAuxFull = 58;      // "The auxiliary dictionary is full."
constexpr std::int16_t kMessageNoDiskSpace = 16;  // "Insufficient disk space to save your changes."

constexpr std::int32_t kAuxWordLimit = 128;        // characters of a word
constexpr std::int32_t kAuxMostWords = 16384;      // words the editor holds
constexpr std::int32_t kAuxAddedBytesLimit = 32768;  // added words, each with its return
constexpr std::int32_t kAuxBlockSize = 255;
constexpr std::int32_t kAuxWordBufferSize = kAuxWordLimit + 2;

// Controls of the dialog.
constexpr std::uint32_t kAuxItemAdd = 1;
constexpr std::uint32_t kAuxItemCancel = 2;
constexpr std::uint32_t kAuxItemSave = 3;
constexpr std::uint32_t kAuxItemDelete = 4;
constexpr std::uint32_t kAuxItemWord = 5;
constexpr std::uint32_t kAuxItemList = 6;
constexpr std::uint32_t kAuxItemNoWords = 7;
constexpr std::uint32_t kAuxItemLanguageLabel = 8;
constexpr std::uint32_t kAuxItemLanguage = 9;

// The dialog procedure, run by RunModalDialog.
intptr_t HandleAuxDictionaryDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam);
// Command 803: opens the dictionary and runs the dialog.
void RunEditAuxiliaryDialog();

// The editing operations, also usable without the dialog (its list then
// lives only in the editor's rows). Rows are numbered from 0.
//
// Opens the dictionary and reads it: 0, 55 (not found), 56 (damaged: a byte
// other than a letter, an apostrophe or a carriage return, or a line of more
// than 128 characters), 57 (more than 16,384 words) or a file error.
std::int16_t LoadAuxDictionary();
// Reads block n of the open file into the block buffer (255 bytes, after
// the last byte of the block before it); false on a read error or damage.
bool ReadAuxBlock(std::int32_t block);
// The word of a row, lower case and zero-terminated in buffer (at least
// kAuxWordBufferSize bytes); false when there is no such row.
bool GetAuxWord(char* buffer, std::int32_t row);
std::int32_t CountAuxWords();
// Inserts a word (already valid and lower case) as the given row.
void AddAuxWord(const char* word, std::int32_t row);
void DeleteAuxWord(std::int32_t row);
// The row where the word belongs, stepping from the current row; it becomes
// the current (selected) row.
std::int32_t SelectNearestAuxWord(const char* word);
std::int32_t GetCurrentAuxRow();
// 0 valid, 1 invalid. The word is lowered in place. With a dialog the field
// shows the lowered word and an invalid part is selected; beep is asked when
// the word is about to be added (the dictionary's room is checked too).
std::int16_t ValidateAuxWord(char* word, sys::WindowHandle dialog, bool beep);
// Writes the rows back, each with a carriage return, through a copy that
// then takes the file's place; false (the error shown) when it fails.
bool SaveAuxDictionary();
// Whether there are additions or deletions to save.
bool AuxDictionaryChanged();
// Frees the editor's buffers, closes the file and ends the dialog (when one
// is given) with the result.
void CloseAuxDictionaryDialog(sys::WindowHandle dialog, intptr_t result);
