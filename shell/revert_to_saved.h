// File > Revert to Saved: the current document's changes are thrown away
// and the document is read again from its file, in the same window. A
// document being read from its auto-save file goes back to its own file
// (the auto-save file is deleted); with Alt held it goes back to the last
// auto-save instead. Modules may take the command or answer its question.
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandRevertToSaved = 107;
constexpr std::int16_t kCallbackRevertCommand = 380;
constexpr std::int16_t kCallbackRevertQuestion = 70;
constexpr std::int16_t kCallbackBeforeRevert = 64;
constexpr std::int16_t kCallbackAfterRevert = 45;
constexpr std::int16_t kAlertTextRevert = 41;

void RevertToSaved(std::uint8_t argument);
