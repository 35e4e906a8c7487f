#include "typography/hyphenation_dictionary.h"

#include "platform/four_char_code.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kDictionaryType = MakeFourCharCode("VNHD");
Handle gBuckets[kDictionaryLongest - kDictionaryShortest + 1] = {};

std::uint32_t HeaderField(const std::uint8_t* p) {
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return v ^ kDictionaryHeaderScramble;
}

int BitBytes(int length) { return (length - 2) / 8 + 1; }

}  // namespace

bool LoadHyphenationDictionary() {
    bool ok = true;
    for (int l = kDictionaryShortest; l <= kDictionaryLongest; ++l) {
        gBuckets[l - kDictionaryShortest] = LoadResourceByType(kDictionaryType, static_cast<std::int16_t>(l));
        if (gBuckets[l - kDictionaryShortest] == kNoHandle && GetResourceError() != 0 &&
            GetResourceError() != kResourceNotFound)
            ok = false;
    }
    return ok;
}

void ForgetHyphenationDictionary() {
    for (Handle& h : gBuckets) h = kNoHandle;
}

Handle GetDictionaryBucket(int length) {
    if (length < kDictionaryShortest || length > kDictionaryLongest) return kNoHandle;
    Handle& h = gBuckets[length - kDictionaryShortest];
    if (h == kNoHandle) h = LoadResourceByType(kDictionaryType, static_cast<std::int16_t>(length));
    else if (GetHandleSize(h) <= 0) ReloadResourceData(h);
    return h != kNoHandle && GetHandleSize(h) > 0 ? h : kNoHandle;
}

void SetDictionaryBucket(int length, Handle bucket) {
    if (length >= kDictionaryShortest && length <= kDictionaryLongest) gBuckets[length - kDictionaryShortest] = bucket;
}

int CompareDictionaryEntry(const std::uint8_t* key, int keyLength, const std::uint8_t* entry) {
    for (int i = 0; i < keyLength; ++i) {
        const int e = static_cast<std::uint8_t>(entry[i] ^ kDictionaryByteScramble);
        if (key[i] != e) return key[i] - e;
    }
    return 0;
}

const std::uint8_t* FindDictionaryEntry(const std::uint8_t* bucket, std::size_t size, const std::uint8_t* word,
                                        int length) {
    if (bucket == nullptr || length < kDictionaryShortest || length > kDictionaryLongest) return nullptr;
    const std::uint8_t first = word[0];
    const bool ownRange = first >= 'a' && first <= 'z' && first - 'a' != kCatchAllRange;
    const int range = ownRange ? first - 'a' : kCatchAllRange;
    const std::uint8_t* key = ownRange ? word + 1 : word;
    const int keyLength = ownRange ? length - 1 : length;
    const std::size_t header = 4 + 8 * static_cast<std::size_t>(range);
    if (header + 8 > size) return nullptr;
    const std::uint64_t start = HeaderField(bucket + header);
    const std::uint64_t count = HeaderField(bucket + header + 4);
    const std::uint64_t entrySize = static_cast<std::uint64_t>(keyLength + BitBytes(length));
    if (start > size || count > (size - start) / entrySize) return nullptr;
    std::uint64_t low = 0, high = count;
    while (low < high) {
        const std::uint64_t mid = (low + high) / 2;
        const std::uint8_t* entry = bucket + start + mid * entrySize;
        const int c = CompareDictionaryEntry(key, keyLength, entry);
        if (c == 0) return entry;
        if (c < 0) high = mid;
        else low = mid + 1;
    }
    return nullptr;
}

std::uint32_t ReadDictionaryHyphens(const std::uint8_t* entry, int length, bool wholeWord) {
    const std::uint8_t* bits = entry + (wholeWord ? length : length - 1);
    const int bytes = BitBytes(length) < 4 ? BitBytes(length) : 4;
    std::uint32_t packed = 0;
    for (int j = 0; j < 8 * bytes && j <= 29; ++j) {
        const std::uint8_t byte = bits[j / 8] ^ kDictionaryByteScramble;
        if (byte & (0x80 >> (j % 8))) packed |= 1u << (29 - j);
    }
    return packed;
}

bool LookUpDictionaryHyphens(const std::uint8_t* word, std::uint32_t* packed) {
    const int length = word[0];
    const Handle bucket = GetDictionaryBucket(length);
    if (bucket == kNoHandle) return false;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(bucket);
    const std::uint8_t* entry =
        FindDictionaryEntry(bytes, static_cast<std::size_t>(GetHandleSize(bucket)), word + 1, length);
    if (entry == nullptr) return false;
    const bool whole = !(word[1] >= 'a' && word[1] <= 'z' && word[1] - 'a' != kCatchAllRange);
    *packed = ReadDictionaryHyphens(entry, length, whole);
    return true;
}
