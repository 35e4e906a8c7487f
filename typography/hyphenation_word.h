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

// What the hyphenator reads of the current document and the current
// paragraph's H&J. The document record and the H&J record do not carry
// these yet: the composer and the dialogs set them here before a call.
struct HyphenationSettings {
    std::uint16_t version = 10;  // the document's file-format version
    std::int16_t language = 0;   // the paragraph's language
    std::uint8_t smallestWord = 6;
    std::uint8_t minimumBefore = 3;
    std::uint8_t minimumAfter = 2;
    bool breakCapitalized = true;
    std::uint32_t enhanced[4] = {};      // bit n: language n uses its Enhanced patterns
    bool expanded = false;               // language 0 uses the word dictionary
    std::uint32_t specialRules[4] = {};  // bit n: language n's special spelling rules apply
    Handle methodRecords = kNoHandle;    // the document's 44-byte method records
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
