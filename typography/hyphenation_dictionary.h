// The hyphenated-word dictionary of the Expanded method: one VNHD bucket per
// word length (5 to 32), per initial letter a sorted range of scrambled
// entries (the letters after the initial, or the whole word in the catch-all
// range of letter index 16, then the hyphen bits). Start-up loads the
// buckets; the hyphenator looks words up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory.h"

constexpr int kDictionaryShortest = 5;
constexpr int kDictionaryLongest = 32;
constexpr int kCatchAllRange = 16;
// The values stored bytes and header fields are combined with.
constexpr std::uint8_t kDictionaryByteScramble = 0xA7;
constexpr std::uint32_t kDictionaryHeaderScramble = 0x5C3E91D4u;

// Finds VNHD 5 to 32; false when a bucket is missing and the resource
// manager reports an error (an absent bucket leaves its entry empty).
bool LoadHyphenationDictionary();
void ForgetHyphenationDictionary();
// The bucket of words of `length` letters, reloaded when purged; kNoHandle
// for none. Tests put their own buckets in.
Handle GetDictionaryBucket(int length);
void SetDictionaryBucket(int length, Handle bucket);

// The entry of the word (L letters as in the text) in the bucket's bytes, or
// null. A header whose range reaches outside the bucket finds nothing.
const std::uint8_t* FindDictionaryEntry(const std::uint8_t* bucket, std::size_t size, const std::uint8_t* word,
                                        int length);
int CompareDictionaryEntry(const std::uint8_t* key, int keyLength, const std::uint8_t* entry);
// Bit j of the entry's bit string as bit 29 - j.
std::uint32_t ReadDictionaryHyphens(const std::uint8_t* entry, int length, bool wholeWord);
// word is length-prefixed; false when the word is not in the dictionary.
bool LookUpDictionaryHyphens(const std::uint8_t* word, std::uint32_t* packed);
