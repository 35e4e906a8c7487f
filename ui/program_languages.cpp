#include "ui/program_languages.h"

namespace {

std::int16_t gProgramLanguage = 0;
std::int16_t gInterfaceLanguage = 0;

}  // namespace

std::int16_t GetInterfaceLanguage() { return gInterfaceLanguage; }
void SetInterfaceLanguageCode(std::int16_t language) { gInterfaceLanguage = language; }
std::int16_t GetProgramLanguage() { return gProgramLanguage; }
void SetProgramLanguage(std::int16_t language) { gProgramLanguage = language; }
