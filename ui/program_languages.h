// The program's own language (from its version resource) and the interface
// language in use (chosen at start-up from the preferences and the system,
// changed by the language switch), as language codes. Start-up and the
// language switch set them; the spelling, the file readers and the menus
// read them.
#pragma once

#include <cstdint>

std::int16_t GetInterfaceLanguage();
// The interface language code in use; the language switch sets it.
void SetInterfaceLanguageCode(std::int16_t language);
std::int16_t GetProgramLanguage();
void SetProgramLanguage(std::int16_t language);
