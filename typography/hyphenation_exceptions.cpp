#include "typography/hyphenation_exceptions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/character_classes.h"

namespace {

constexpr int kShortest = 5;
constexpr int kLongest = 32;

std::uint32_t ReadLe(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void WriteLe(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t ReadBe(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
void WriteBe(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::size_t BucketOffsetAt(int length) { return 4u * static_cast<std::size_t>(length - 4); }

// Where the bucket at `bucket` ends: at the next bucket that starts after it,
// else at the end of the list.
std::size_t BucketEnd(const std::uint8_t* list, std::size_t size, std::uint32_t bucket) {
    std::size_t end = size;
    for (int l = kShortest; l <= kLongest; ++l) {
        const std::uint32_t other = ReadLe(list + BucketOffsetAt(l));
        if (other > bucket && other < end) end = other;
    }
    return end;
}

std::string Letters(const std::string& word) {
    std::string out;
    for (char c : word)
        if (c != '-') out.push_back(c);
    return out;
}

std::uint32_t BitsOf(const std::string& word) {
    std::uint32_t bits = 0;
    int letters = 0;
    for (char c : word) {
        if (c == '-') {
            if (letters > 0 && letters < 31) bits |= 1u << letters;
        } else {
            ++letters;
        }
    }
    return bits;
}

std::vector<std::uint8_t> Bytes(Handle list) {
    const std::int32_t size = GetHandleSize(list);
    if (size <= 0) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(list);
    return std::vector<std::uint8_t>(p, p + size);
}

bool Store(Handle list, const std::vector<std::uint8_t>& bytes) {
    if (!ResizeHandle(list, static_cast<std::int32_t>(bytes.size()))) return false;
    std::memcpy(DerefHandle(list), bytes.data(), bytes.size());
    return true;
}

// The entry of the word in a valid list: its offset, its group's offset
// field, and the offsets of the group's first entry. 0 when absent.
struct Place {
    std::uint32_t bucket = 0;
    std::uint32_t group = 0;  // from the list start
    std::uint32_t entry = 0;  // from the list start
    std::uint32_t previous = 0;
};

bool Find(const std::vector<std::uint8_t>& list, const std::string& letters, Place* out) {
    const int length = static_cast<int>(letters.size());
    if (length < kShortest || length > kLongest) return false;
    const std::uint32_t bucket = ReadLe(list.data() + BucketOffsetAt(length));
    if (bucket == 0) return false;
    const int j = ExceptionLetterIndex(static_cast<std::uint8_t>(letters[0]));
    const std::uint32_t group = ReadBe(list.data() + bucket + 4 * j);
    if (group == 0) return false;
    std::uint32_t at = bucket + group, previous = 0;
    for (;;) {
        const std::string stored(reinterpret_cast<const char*>(list.data() + at), static_cast<std::size_t>(length));
        if (CompareExceptionWords(stored, letters) == 0) {
            *out = Place{bucket, bucket + group, at, previous};
            return true;
        }
        if (ReadLe(list.data() + at + length) & kLastEntryBit) return false;
        previous = at;
        at += static_cast<std::uint32_t>(length + 4);
    }
}

void Shift(std::vector<std::uint8_t>& list, std::uint32_t bucket, std::uint32_t beyond, std::int64_t delta,
           bool groups) {
    for (int l = kShortest; l <= kLongest; ++l) {
        std::uint8_t* p = list.data() + BucketOffsetAt(l);
        const std::uint32_t v = ReadLe(p);
        if (v > bucket) WriteLe(p, static_cast<std::uint32_t>(v + delta));
    }
    if (!groups) return;
    for (int j = 0; j < 26; ++j) {
        std::uint8_t* p = list.data() + bucket + 4 * j;
        const std::uint32_t g = ReadBe(p);
        if (g != 0 && bucket + g > beyond) WriteBe(p, static_cast<std::uint32_t>(g + delta));
    }
}

bool Editable(Handle list, std::vector<std::uint8_t>* bytes) {
    *bytes = Bytes(list);
    return IsExceptionListValid(bytes->data(), bytes->size());
}

}  // namespace

int ExceptionLetterIndex(std::uint8_t c) {
    // The base letters of the accented letters of code page 1252.
    static const char kBase[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTSaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c == 0x8A || c == 0x9A) return 18;  // S with caron
    if (c == 0x8E || c == 0x9E) return 25;  // Z with caron
    if (c == 0x8C || c == 0x9C) return 14;  // OE
    if (c == 0x9F) return 24;               // Y with diaeresis
    if (c >= 0xC0) {
        const char b = kBase[c - 0xC0];
        if (c == 0xDE || c == 0xFE || c == 0xD7 || c == 0xF7) return 0;  // thorn, times, divide
        if (b >= 'A' && b <= 'Z') return b - 'A';
        if (b >= 'a' && b <= 'z') return b - 'a';
    }
    return 0;
}

int CompareExceptionWords(const std::string& a, const std::string& b) {
    const std::uint8_t* lower = GetLowerCaseTable();
    const std::string x = Letters(a), y = Letters(b);
    const std::size_t n = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int cx = lower[static_cast<std::uint8_t>(x[i])], cy = lower[static_cast<std::uint8_t>(y[i])];
        if (cx != cy) return cx - cy;
    }
    return static_cast<int>(x.size()) - static_cast<int>(y.size());
}

bool IsExceptionListValid(const std::uint8_t* list, std::size_t size) {
    if (list == nullptr || size < static_cast<std::size_t>(kEmptyExceptionListSize)) return false;
    for (int length = kShortest; length <= kLongest; ++length) {
        const std::uint32_t bucket = ReadLe(list + BucketOffsetAt(length));
        if (bucket == 0) continue;
        if (bucket < static_cast<std::uint32_t>(kEmptyExceptionListSize) ||
            static_cast<std::size_t>(bucket) + kExceptionBucketTableSize > size)
            return false;
        const std::size_t end = BucketEnd(list, size, bucket);
        if (static_cast<std::size_t>(bucket) + kExceptionBucketTableSize > end) return false;
        for (int j = 0; j < 26; ++j) {
            const std::uint32_t group = ReadBe(list + bucket + 4 * j);
            if (group == 0) continue;
            if (group < static_cast<std::uint32_t>(kExceptionBucketTableSize)) return false;
            std::size_t at = static_cast<std::size_t>(bucket) + group;
            for (;;) {
                if (at + static_cast<std::size_t>(length) + 4 > end) return false;
                if (ReadLe(list + at + length) & kLastEntryBit) break;
                at += static_cast<std::size_t>(length) + 4;
            }
        }
    }
    return true;
}

bool LookUpExceptionBits(const std::uint8_t* list, std::size_t size, const std::uint8_t* word, int length,
                         bool oldRule, std::uint32_t* bits) {
    if (!IsExceptionListValid(list, size) || length < kShortest || length > kLongest) return false;
    const std::uint32_t bucket = ReadLe(list + BucketOffsetAt(length));
    if (bucket == 0) return false;
    const std::uint32_t group = ReadBe(list + bucket + 4 * ExceptionLetterIndex(word[0]));
    if (group == 0) return false;
    const std::uint8_t* lower = GetLowerCaseTable();
    const std::uint8_t* entry = list + bucket + group;
    for (;;) {
        int i = 0;
        while (i < length && lower[entry[i]] == lower[word[i]]) ++i;
        const std::uint32_t value = ReadLe(entry + length);
        if (i == length) {
            *bits = value;
            return true;
        }
        if (oldRule) {
            // One byte past the first difference: after the last letter the
            // word's following byte and the entry's first value byte.
            if (entry[i + 1] > word[i + 1]) return false;
        } else {
            const std::uint8_t a = lower[entry[i]], b = lower[word[i]];
            if (entry[i] <= 'z' && word[i] <= 'z' && a < b) return false;
        }
        if (value & kLastEntryBit) return false;
        entry += length + 4;
    }
}

std::vector<std::string> ListExceptionWords(Handle list) {
    std::vector<std::string> words;
    std::vector<std::uint8_t> bytes;
    if (!Editable(list, &bytes)) return words;
    for (int j = 0; j < 26; ++j) {
        for (int length = kShortest; length <= kLongest; ++length) {
            const std::uint32_t bucket = ReadLe(bytes.data() + BucketOffsetAt(length));
            if (bucket == 0) continue;
            const std::uint32_t group = ReadBe(bytes.data() + bucket + 4 * j);
            if (group == 0) continue;
            for (std::uint32_t at = bucket + group;; at += static_cast<std::uint32_t>(length + 4)) {
                const std::uint32_t bits = ReadLe(bytes.data() + at + length);
                std::string shown;
                for (int i = 0; i < length; ++i) {
                    if (i > 0 && i < 31 && (bits & (1u << i))) shown.push_back('-');
                    shown.push_back(static_cast<char>(bytes[at + static_cast<std::uint32_t>(i)]));
                }
                words.push_back(shown);
                if (bits & kLastEntryBit) break;
            }
        }
    }
    return words;
}

bool FindExceptionWord(Handle list, const std::string& word, std::string* out) {
    std::vector<std::uint8_t> bytes;
    if (!Editable(list, &bytes)) return false;
    const std::string letters = Letters(word);
    Place place;
    if (!Find(bytes, letters, &place)) return false;
    const std::uint32_t bits = ReadLe(bytes.data() + place.entry + letters.size());
    out->clear();
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0 && i < 31 && (bits & (1u << i))) out->push_back('-');
        out->push_back(static_cast<char>(bytes[place.entry + i]));
    }
    return true;
}

bool InsertExceptionWord(Handle list, const std::string& word) {
    std::vector<std::uint8_t> bytes;
    if (!Editable(list, &bytes)) return false;
    const std::string letters = Letters(word);
    const int length = static_cast<int>(letters.size());
    if (length < kShortest || length > kLongest) return false;
    Place place;
    if (Find(bytes, letters, &place)) return false;
    std::vector<std::uint8_t> entry(letters.begin(), letters.end());
    entry.resize(letters.size() + 4);
    const std::uint32_t bits = BitsOf(word);
    const int j = ExceptionLetterIndex(static_cast<std::uint8_t>(letters[0]));
    const std::uint32_t bucket = ReadLe(bytes.data() + BucketOffsetAt(length));
    const auto entrySize = static_cast<std::uint32_t>(length + 4);
    if (bucket == 0) {
        // A new bucket at the end: the letter table, then the one entry.
        const auto at = static_cast<std::uint32_t>(bytes.size());
        WriteLe(bytes.data() + BucketOffsetAt(length), at);
        bytes.resize(bytes.size() + kExceptionBucketTableSize, 0);
        WriteBe(bytes.data() + at + 4 * j, kExceptionBucketTableSize);
        WriteLe(entry.data() + length, bits | kLastEntryBit);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    } else {
        const std::uint32_t group = ReadBe(bytes.data() + bucket + 4 * j);
        const std::size_t end = BucketEnd(bytes.data(), bytes.size(), bucket);
        if (group == 0) {
            // A new group after the bucket's last group.
            std::uint32_t highest = 0;
            for (int k = 0; k < 26; ++k) highest = std::max(highest, ReadBe(bytes.data() + bucket + 4 * k));
            std::size_t at = bucket + kExceptionBucketTableSize;
            if (highest != 0) {
                at = bucket + highest;
                while (!(ReadLe(bytes.data() + at + length) & kLastEntryBit)) at += entrySize;
                at += entrySize;
            }
            (void)end;
            Shift(bytes, bucket, 0, entrySize, false);
            WriteBe(bytes.data() + bucket + 4 * j, static_cast<std::uint32_t>(at - bucket));
            WriteLe(entry.data() + length, bits | kLastEntryBit);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), entry.begin(), entry.end());
        } else {
            // Before the first entry that sorts below the word; else last.
            std::size_t at = bucket + group;
            bool last = false;
            for (;;) {
                const std::string stored(reinterpret_cast<const char*>(bytes.data() + at), letters.size());
                if (CompareExceptionWords(stored, letters) < 0) break;
                const std::uint32_t value = ReadLe(bytes.data() + at + length);
                if (value & kLastEntryBit) {
                    WriteLe(bytes.data() + at + length, value & ~kLastEntryBit);
                    at += entrySize;
                    last = true;
                    break;
                }
                at += entrySize;
            }
            Shift(bytes, bucket, bucket + group, entrySize, true);
            WriteLe(entry.data() + length, bits | (last ? kLastEntryBit : 0));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), entry.begin(), entry.end());
        }
    }
    WriteLe(bytes.data(), ReadLe(bytes.data()) + 1);
    return Store(list, bytes);
}

bool RemoveExceptionWord(Handle list, const std::string& word) {
    std::vector<std::uint8_t> bytes;
    if (!Editable(list, &bytes)) return false;
    const std::string letters = Letters(word);
    const int length = static_cast<int>(letters.size());
    Place place;
    if (!Find(bytes, letters, &place)) return false;
    const auto entrySize = static_cast<std::uint32_t>(length + 4);
    const bool lastOfGroup = (ReadLe(bytes.data() + place.entry + length) & kLastEntryBit) != 0;
    const bool onlyOfGroup = place.entry == place.group && lastOfGroup;
    int groups = 0;
    for (int k = 0; k < 26; ++k) groups += ReadBe(bytes.data() + place.bucket + 4 * k) != 0;
    if (onlyOfGroup && groups == 1) {
        const std::uint32_t removed = kExceptionBucketTableSize + entrySize;
        bytes.erase(bytes.begin() + place.bucket, bytes.begin() + place.bucket + removed);
        WriteLe(bytes.data() + BucketOffsetAt(length), 0);
        Shift(bytes, place.bucket, 0, -static_cast<std::int64_t>(removed), false);
    } else {
        if (lastOfGroup && place.previous != 0)
            WriteLe(bytes.data() + place.previous + length, ReadLe(bytes.data() + place.previous + length) | kLastEntryBit);
        if (onlyOfGroup) {
            const int j = ExceptionLetterIndex(bytes[place.entry]);
            WriteBe(bytes.data() + place.bucket + 4 * j, 0);
        }
        Shift(bytes, place.bucket, place.entry, -static_cast<std::int64_t>(entrySize), true);
        bytes.erase(bytes.begin() + place.entry, bytes.begin() + place.entry + entrySize);
    }
    WriteLe(bytes.data(), ReadLe(bytes.data()) - 1);
    return Store(list, bytes);
}

bool ReplaceExceptionWord(Handle list, const std::string& word) {
    std::vector<std::uint8_t> bytes;
    if (!Editable(list, &bytes)) return false;
    const std::string letters = Letters(word);
    Place place;
    if (!Find(bytes, letters, &place)) return false;
    std::memcpy(bytes.data() + place.entry, letters.data(), letters.size());
    std::uint8_t* value = bytes.data() + place.entry + letters.size();
    WriteLe(value, BitsOf(word) | (ReadLe(value) & kLastEntryBit));
    return Store(list, bytes);
}

std::uint32_t ComputeExceptionChecksum(const std::uint8_t* list, std::size_t size) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < size; ++i) c = ((c << 1) | (c >> 31)) + list[i];
    return c;
}
