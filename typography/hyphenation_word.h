// The word hyphenator: for one word, before which letters a hyphen may
// stand, from the user's exception list, the hyphenated-word dictionary, a
// module's method or the language's patterns, within the H&J's limits.
// Called by the line composer (story call), by Suggested Hyphenation and the
// programming interface (single-word call, the word in the shared buffer).
#pragma once

#include <cstdint>

#include "platform/memory.h"

// The shared buffer: for the single-word call byte 0 is the word's length
// and the letters follow; afterwards bit 0 of byte i allows a break before
// the character at position i.
constexpr int kHyphenationBufferSize = 256;
std::uint8_t* GetHyphenationBuffer();

// What the hyphenator reads of the current paragraph: its language and its
// H&J's limits. The caller (the line composer, Suggested Hyphenation) puts
// them here before a call; the document's own settings (format version,
// methods) come from the current document (typography/document_hyphenation).
struct HyphenationSettings {
    std::int16_t language = 0;  // the paragraph's language
    std::uint8_t smallestWord = 6;
    std::uint8_t minimumBefore = 3;
    std::uint8_t minimumAfter = 2;
    bool breakCapitalized = true;
};
HyphenationSettings& CurrentHyphenationSettings();

// story kNoHandle = the single-word call. Both masks 0 when the word is not
// hyphenated. Single-word call: bit n + 5 - i of the hyphen mask is the
// break before letter i of the n-letter word; breaks that would need a bit
// past 31 (words of more than 26 letters) are not reported in the mask, the
// buffer still holds them.
void LookupHyphenationWord(Handle story, std::int32_t firstOffset, std::int32_t lastOffset,
                           std::uint32_t* outHyphenMask, std::uint32_t* outSpecialMask);

// Module hyphenation routines, found by their method id: a stored method
// record's routine field is never called. The routine sets bit 0 of the
// buffer byte of each letter before which it allows a break.
using HyphenationRoutine = void (*)(std::uint8_t* buffer, int firstLetter, int letterCount, int language,
                                    int version);
void RegisterHyphenationRoutine(std::uint32_t methodId, HyphenationRoutine routine);
HyphenationRoutine FindHyphenationRoutine(std::uint32_t methodId);
void ForgetHyphenationRoutines();

// The module that takes over the Standard method of languages (the
// module-for-language set) and its routine; routine null for none.
void SetModuleHyphenation(const std::uint32_t languages[4], HyphenationRoutine routine);

// The exception list the hyphenator consults for a hyphenation language:
// the current document's copy or the preference list.
Handle GetHyphenationExceptions(int language);
void SetHyphenationExceptions(int language, Handle list);

// Lets the memory layer drop the pattern and conversion tables.
void MakeHyphenationTablesPurgeable();

// The spelling changes special rules attach to breaks (kind 1 a letter is
// added, 2 the letter is dropped, 3 replaced), in word order, and the special
// mask of the last hyphenation; both overwritten by every call.
struct SpecialHyphenChange {
    std::uint8_t kind;
    std::uint8_t character;
};
constexpr int kSpecialChangeListSize = 200;
// shiftedMask: the last special mask shifted left by j >= 0. Answers the
// character and the kind of the change at the mask's top bit; kind 0 when
// there is none or the mask never matches.
std::uint8_t GetSpecialHyphenChange(std::uint32_t shiftedMask, std::uint8_t* outKind);
// The pair's 1-based index in the current document's change table, appended
// when absent and add is set; 0 when absent and add is clear, when memory
// runs out, or when the pair would be the 256th (lines keep 8-bit indexes).
std::uint16_t RegisterSpecialHyphenChange(std::uint8_t kind, std::uint8_t character, bool add);
// The current document's table of 2-byte {kind, character} pairs.
Handle& CurrentSpecialChangeTable();
// Whether the module that takes over Standard serves the language.
bool IsModuleHyphenationLanguage(int language);
