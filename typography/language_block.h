// The per-language table block that start-up allocates once and the quit
// clean-up frees: the hyphenation tables of every language, the string lists
// and language lists of the language modules, the Find/Change texts and a
// scratch area.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kLanguageTableBlockSize = 8314;
// The block's arrays, in their order, as byte offsets.
enum LanguageBlockOffset : std::int32_t {
    kBlockScratchArea = 0,              // 256 bytes, cleared again late in start-up
    kBlockFindText = 256,               // 82 bytes
    kBlockChangeText = 338,             // 82 bytes
    kBlockWorkAreas = 420,              // 56, 92, 56 and 92 bytes
    kBlockHyphenationLists = 716,       // HYPH 100 + n, 100 entries of 4 bytes
    kBlockHyphenationRules = 1116,      // HYPH 300 + n then HYPH 400 + n
    kBlockHyphenationSpecials = 1916,   // HYSP 1000 + n
    kBlockHyphenationConversions = 2316,// HCNV 300 + n
    kBlockHyphenationChecksums = 2716,  // 100 32-bit values
    kBlockStringList500 = 3116,         // 527 entries
    kBlockStringList501 = 5224,         // 28 entries
    kBlockStringList510 = 5336,         // 17 entries
    kBlockLanguageModules = 5404,       // 102 16-bit file numbers
    kBlockModuleLanguages = 5608,       // 102 bytes
    kBlockLanguageListA = 5710,         // 102 bytes
    kBlockLanguageListB = 5812,         // 102 bytes
    kBlockLanguagePointers = 5914,      // six lists of 100 entries of 4 bytes
};
std::uint8_t* GetLanguageTableBlock();  // null before start-up and after quit

// Late in start-up the block's scratch area is cleared again, with the empty
// one-byte string and the two font codes that go with it; the Find/Change
// text buffers are emptied and DAUX 1's first byte taken as the auxiliary
// dictionary setting.
void ResetLanguageScratchArea();
Handle GetEmptyOneByteString();             // one zero byte; kNoHandle outside a run
std::int16_t GetScratchFontCode(int index);  // 0 or 1
void ResetFindChangeTexts();
std::uint8_t GetAuxiliaryDictionarySetting();
// Utilities > Auxiliary Dictionary sets or clears it with DAUX 1.
void SetAuxiliaryDictionarySetting(std::uint8_t setting);

// The block (kept locked, so that its pointer arrays stay valid for the run);
// freed with the scratch string and settings that go with it.
void AllocateLanguageTableBlock();
void FreeLanguageTableBlock();
