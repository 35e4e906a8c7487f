#include "typography/hyphenation_word.h"

#include <cstring>
#include <map>

#include "model/document.h"
#include "model/memory_purge.h"
#include "platform/resource_manager.h"
#include "shell/resource_tables.h"
#include "text/character_classes.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_formats.h"
#include "typography/document_hyphenation.h"
#include "typography/exception_list_store.h"
#include "typography/hyphenation_dictionary.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_methods.h"
#include "typography/hyphenation_patterns.h"

namespace {

constexpr int kLongestSingleWord = 70;
constexpr int kMethodRecordSize = 44;

std::uint8_t gBuffer[kHyphenationBufferSize + 8];
HyphenationSettings gSettings;
std::map<std::uint32_t, HyphenationRoutine> gRoutines;
std::uint32_t gModuleLanguages[4] = {};
HyphenationRoutine gModuleRoutine = nullptr;
Handle gExceptions[kHyphenationLanguageCount] = {};

bool HasBit(const std::uint32_t set[4], int n) { return n >= 0 && n < 128 && (set[n / 32] >> (n % 32)) & 1u; }

int HyphenationLanguage(int language) {
    const std::uint8_t* map = GetHyphenationLanguageMap();
    if (language < 0 || language >= 100 || map == nullptr) return language;
    return map[language];
}

struct RecordMethod {
    HyphenationRoutine routine = nullptr;
    int version = 0;
};

// The first method record of the paragraph language; its routine is the one
// registered under the record's method id (the record's own routine field is
// a stored value and is never called).
RecordMethod FindRecordMethod(Handle records, int language) {
    RecordMethod found;
    const std::int32_t size = records == kNoHandle ? 0 : GetHandleSize(records);
    const auto* bytes = size > 0 ? DerefHandleAs<const std::uint8_t>(records) : nullptr;
    for (std::int32_t at = 0; bytes != nullptr && at + kMethodRecordSize <= size; at += kMethodRecordSize) {
        std::uint32_t id;
        std::int16_t recordLanguage;
        std::uint16_t version;
        std::memcpy(&id, bytes + at, 4);
        std::memcpy(&recordLanguage, bytes + at + 4, 2);
        std::memcpy(&version, bytes + at + 6, 2);
        if (recordLanguage != language) continue;
        found.routine = FindHyphenationRoutine(id);
        found.version = version;
        break;
    }
    return found;
}

bool IsApostrophe(std::uint8_t c, int version) { return c == 0x27 || (version >= 6 && c == 0x92); }

}  // namespace

namespace {
SpecialHyphenChange gChanges[kSpecialChangeListSize];
int gChangeCount = 0;
std::uint32_t gLastSpecialMask = 0;
Handle gSpecialChangeTable = kNoHandle;
constexpr int kMostSpecialPairs = 255;
}  // namespace

namespace {

bool IsVowel(std::uint8_t c) {
    const std::uint8_t l = GetLowerCaseTable()[c];
    return l == 'a' || l == 'e' || l == 'i' || l == 'o' || l == 'u';
}

bool KindHasCount(int kind) { return kind == 1 || kind == 4 || kind == 7 || kind == 10 || kind == 13; }
bool KindHasCharacter(int kind) { return kind <= 2 || (kind >= 6 && kind <= 8); }

void RecordChange(std::uint8_t kind, std::uint8_t character) {
    if (gChangeCount < kSpecialChangeListSize) gChanges[gChangeCount++] = {kind, character};
}

// The special spelling rules of a table over the word copy w (w[0] the
// length), setting and clearing the break flags of the buffer from position
// s on; w becomes the change-flag array. A rule that runs past the table
// ends the scan of the table.
void ApplySpecialRules(const std::uint8_t* table, std::size_t size, std::uint8_t* w, std::uint8_t* b, int s) {
    if (size < 2) return;
    const int rules = table[0] | (table[1] << 8);
    const int length = w[0];
    auto inW = [](int i) { return i >= 0 && i <= 32; };
    auto setW = [&](int i, std::uint8_t v) {
        if (inW(i)) w[i] = v;
    };
    auto setB = [&](int k, bool on) {
        const int at = s + k;
        if (at < 0 || at >= kHyphenationBufferSize) return;
        if (on) b[at] |= 1;
        else b[at] &= 0xFE;
    };
    auto zeroW = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) setW(i, 0);
    };
    int p = 0;
    while (p < length) {
        std::size_t at = 2;
        for (int r = 0; r < rules && p < length; ++r) {
            if (at + 2 > size) return;
            const std::uint8_t flags = table[at];
            const int kind = table[at + 1];
            const int pl = flags >> 4;
            const bool hasCount = KindHasCount(kind);
            const std::size_t ruleSize = 2 + (hasCount ? 1 : 0) + static_cast<std::size_t>(pl) +
                                         (KindHasCharacter(kind) ? 1 : 0);
            if (at + ruleSize > size) return;
            const int c = hasCount ? table[at + 2] : 0;
            const std::uint8_t* pattern = table + at + 2 + (hasCount ? 1 : 0);
            const std::uint8_t ruleR = table[at + pl + 2 < size ? at + pl + 2 : at];
            at += ruleSize;
            // Size conditions and the kind's smallest position.
            if ((flags & 0x04) && !(kind == 10 ? p == length - 1 : p >= length - 3)) continue;
            if ((flags & 0x02) && !(length > 9)) continue;
            if ((flags & 0x01) && !(length < 9)) continue;
            const int minimum = (kind == 0 || kind == 3 || kind == 9 || kind == 12) ? 2 : 1;
            if (kind <= 15 && p < minimum) continue;
            if (p + pl > 33) continue;
            bool match = true;
            int remembered = -1;
            for (int i = 0; i < pl && match; ++i) {
                const std::uint8_t pb = pattern[i];
                const std::uint8_t letter = w[p + i];
                const bool wildcard = pb == 0 || pb == 0xFF;
                if (wildcard) {
                    if (i > 0 && remembered < 0 && (pattern[i - 1] == 0 || pattern[i - 1] == 0xFF))
                        remembered = pattern[i - 1];
                    match = letter != 0 && (pb == 0xFF ? IsVowel(letter) : !IsVowel(letter));
                    if (match && remembered >= 0 && pb == remembered) match = i > 0 && letter == w[p + i - 1];
                } else {
                    match = letter == pb;
                }
            }
            if (!match) continue;
            auto own = [&](int i) { return inW(i) ? w[i] : std::uint8_t{0}; };
            std::uint8_t character = ruleR;
            if (character == 0 || character == 0xFF) character = (kind == 1 || kind == 7) ? own(p + c) : own(p);
            switch (kind) {
                case 0: setW(p - 1, 1); setB(p, true); RecordChange(1, character); break;
                case 1: zeroW(p, c); p += c; setW(p - 1, 1); setB(p, true); RecordChange(1, character); break;
                case 2: zeroW(p, pl); p += pl; setW(p - 2, 1); setB(p, true); RecordChange(1, character); break;
                case 3: setW(p - 2, 1); setB(p, true); RecordChange(2, 0); break;
                case 4: zeroW(p, c); p += c; setW(p, 1); setB(p + 1, true); RecordChange(2, 0); break;
                case 5: zeroW(p, pl); p += pl; setW(p + 1, 1); setB(p, true); RecordChange(2, 0); break;
                case 6: setW(p - 1, 1); setB(p, true); setB(p + 1, false); RecordChange(3, character); break;
                case 7:
                    zeroW(p, c); p += c; setW(p, 1); setB(p + 1, true); setB(p + 2, false);
                    RecordChange(3, character);
                    break;
                case 8: p += pl; setW(p, 1); setB(p, true); setB(p + 1, false); RecordChange(3, character); break;
                case 9: setW(p - 1, 0); setB(p, false); break;
                case 10: zeroW(p, c); p += c; setW(p - 1, 0); setB(p, false); break;
                case 11: zeroW(p, pl); p += pl; setW(p - 1, 0); setB(p, false); break;
                case 12: setW(p - 1, 0); setB(p, true); break;
                case 13: zeroW(p, c); p += c; setW(p - 1, 0); setB(p, true); break;
                case 14: zeroW(p, pl); p += pl; setW(p - 1, 0); setB(p, true); break;
                case 15:
                    zeroW(p, pl);
                    for (int i = p; i < p + pl; ++i) setB(i, false);
                    p += pl; setW(p - 1, 0); setB(p, false);
                    break;
                default: setW(p, 0); break;
            }
        }
        ++p;
    }
    if (inW(p) && w[p] != 1) w[p] = 0;
    w[0] = 0;
    w[32] = 0;
}


// The text the story call examines goes into the buffer from position 1:
// raw while the window holds ordinary text only (special-kind words below
// 32); otherwise, from version 10, its ordinary pieces one after another,
// and for versions 8 and 9 the text as extraction gives it (a previous-box
// page number byte 1, a page number byte 2, a next-box page number nothing,
// other special text the byte its module gives). The rest of the window is
// spaces. Answers the bytes placed.
int CopyStoryWindow(Handle story, std::int32_t from, std::int32_t count, int version) {
    std::uint8_t* b = gBuffer + 1;
    if (ReadStoryText(story, from, count, b) != count) return 0;
    if (version < 8 || CurrentDocumentSlot < 0) return count;
    const StoryRecord* record = DerefStory(story);
    const TextRunEntry* runs = GetCharRuns(story);
    if (record == nullptr || runs == nullptr) return count;
    std::uint8_t kept[kHyphenationBufferSize];
    int placed = 0;
    bool ordinary = true;
    std::int32_t runStart = 0;
    for (std::int32_t r = 0; r < record->charRunCount && runStart < from + count; runStart += runs[r].length, ++r) {
        const std::int32_t runEnd = runStart + runs[r].length;
        if (runEnd <= from) continue;
        CharFormatRecord format{};
        const std::uint32_t word =
            GetCharFormatRecord(CurrentDocumentSlot, runs[r].format, &format) ? format.attributes.specialKind : 0;
        const std::int32_t a = runStart > from ? runStart : from;
        const std::int32_t z = runEnd < from + count ? runEnd : from + count;
        // Page numbers count as ordinary text for the raw copy.
        if (word >= 32) ordinary = false;
        const bool plain = word < 32 && !(version < 10 && IsPageNumberWord(word));
        if (plain) {
            for (std::int32_t o = a; o < z; ++o) kept[placed++] = b[o - from];
            continue;
        }
        if (version >= 10) continue;
        // The program's next-box page number drops out; a group's data
        // gives no byte of its own (its first character stands for it).
        if (IsPageNumberWord(word) && (word & kSpecialKindMask) == kSpecialNextBoxPage) continue;
        if ((word & kSpecialFlagsMask) == kSpecialContinuation) continue;
        std::uint8_t extracted[kHyphenationBufferSize];
        const std::int32_t n = ExtractStoryText(story, a, z - a, extracted, false);
        for (std::int32_t i = 0; i < n && placed < count; ++i) kept[placed++] = extracted[i];
    }
    if (ordinary) return count;
    std::memcpy(b, kept, static_cast<std::size_t>(placed));
    std::memset(b + placed, ' ', static_cast<std::size_t>(count - placed));
    return count;
}

// Story call: the word around lastOffset in the examined window. *start is
// the story offset of buffer position 1, *s the position just before the
// word and *e the one just after it. False when there is no word to
// hyphenate (none, too short before the line end, or holding 0x1F).
bool FindStoryWord(Handle story, std::int32_t firstOffset, std::int32_t lastOffset, int version, bool mayExtend,
                   std::int32_t* start, int* s, int* e) {
    const HyphenationSettings& settings = gSettings;
    const StoryRecord* record = DerefStory(story);
    if (record == nullptr || lastOffset < firstOffset || lastOffset < 0) return false;
    const std::int32_t length = record->length;
    std::int32_t from, to;  // to: the last offset examined
    if (version >= 3) {
        const int k = settings.minimumAfter > (version < 10 ? 12 : 31) ? settings.minimumAfter : (version < 10 ? 12 : 31);
        from = lastOffset + k - 70;
        to = lastOffset + k - 1;
    } else {
        from = lastOffset - 40;
        to = lastOffset + 7;
    }
    if (from < firstOffset) from = firstOffset;
    if (from < 0) from = 0;
    if (to >= length) to = length - 1;
    if (lastOffset > to || to < from) return false;
    const int count = static_cast<int>(to - from + 1);
    if (count <= 0 || count > kLongestSingleWord + 31) return false;
    const int copied = CopyStoryWindow(story, from, count, version);
    if (copied <= 0) return false;
    std::uint8_t* b = gBuffer;
    b[copied + 1] = 1;
    *start = from;

    const std::uint8_t* classes = GetCharacterClassTable();
    int end = copied;  // the last buffer position holding text
    auto word = [&](int at) { return at >= 1 && at <= end && (classes[b[at]] & kClassLetter) != 0; };
    auto apostrophe = [&](int at) { return IsApostrophe(b[at], version); };
    // Left to the nearest word character, then over the word.
    int q = static_cast<int>(lastOffset - from + 1);
    while (q >= 1 && !word(q)) --q;
    if (q < 1) return false;
    int p = q;
    while (p >= 1 && (word(p) || (apostrophe(p) && word(p - 1)))) --p;
    if (p >= 1 && b[p] == 0x1F) return false;
    const int before = settings.minimumBefore == 0 ? 2 : settings.minimumBefore;
    if (q - p < before) return false;
    // Right over the word; the window may be extended by a character at a time.
    int at = q + 1;
    for (;;) {
        if (at > end && b[at] == 1) {
            if (!mayExtend || at > 90 || from + at - 1 >= length) break;
            if (ReadStoryText(story, from + at - 1, 1, b + at) != 1) break;
            end = at;
            b[at + 1] = 1;
        }
        if (b[at] == 0x1F) return false;
        if (word(at)) {
            ++at;
            continue;
        }
        if (apostrophe(at)) {
            const int next = b[at + 1] == 0x1F ? at + 2 : at + 1;
            if (next <= end && (word(next) || b[next] == 0x1F)) {
                ++at;
                continue;
            }
        }
        break;
    }
    if (version >= 3) b[at] = 1;
    *s = p;
    *e = at;
    return true;
}

}  // namespace

std::uint8_t* GetHyphenationBuffer() { return gBuffer; }
HyphenationSettings& CurrentHyphenationSettings() { return gSettings; }

void RegisterHyphenationRoutine(std::uint32_t methodId, HyphenationRoutine routine) { gRoutines[methodId] = routine; }
HyphenationRoutine FindHyphenationRoutine(std::uint32_t methodId) {
    const auto it = gRoutines.find(methodId);
    return it == gRoutines.end() ? nullptr : it->second;
}
void ForgetHyphenationRoutines() {
    gRoutines.clear();
    gModuleRoutine = nullptr;
    std::memset(gModuleLanguages, 0, sizeof gModuleLanguages);
}

void SetModuleHyphenation(const std::uint32_t languages[4], HyphenationRoutine routine) {
    for (int i = 0; i < 4; ++i) gModuleLanguages[i] = languages == nullptr ? 0 : languages[i];
    gModuleRoutine = routine;
}

Handle GetHyphenationExceptions(int language) {
    if (language < 0 || language >= kHyphenationLanguageCount) return kNoHandle;
    // A document that keeps its own lists is hyphenated with them alone.
    if (DocumentKeepsOwnExceptions()) {
        DocumentExceptionEntry* entry = GetDocumentExceptionEntry(static_cast<std::int16_t>(language));
        if (entry == nullptr) return kNoHandle;
        // A purged copy is read back from its place in the scratch file; the
        // place stays, so that purging it again needs no write.
        Handle list = entry->list;
        if ((list == kNoHandle || GetHandleSize(list) <= 0) && entry->storedPosition != 0) {
            const Handle copy = ReadScratchChainCopy(entry->storedPosition);
            if (copy != kNoHandle) {
                if (list != kNoHandle) FreeHandle(list);
                list = copy;
                entry->list = list;
            }
        }
        return list;
    }
    const Handle list = gExceptions[language];
    // A purged preference list is read again on use.
    if (list != kNoHandle && GetHandleSize(list) <= 0) ReloadResourceData(list);
    return list;
}
void SetHyphenationExceptions(int language, Handle list) {
    if (language >= 0 && language < kHyphenationLanguageCount) gExceptions[language] = list;
}

void MakeHyphenationTablesPurgeable() {
    for (int n = 0; n < kHyphenationLanguageCount; ++n)
        for (HyphenationTable t :
             {HyphenationTable::kStandardPatterns, HyphenationTable::kEnhancedPatterns, HyphenationTable::kConversion}) {
            const Handle h = GetHyphenationTable(t, n);
            if (h != kNoHandle) MakeHandlePurgeable(h);
        }
}

void LookupHyphenationWord(Handle story, std::int32_t firstOffset, std::int32_t lastOffset,
                           std::uint32_t* outHyphenMask, std::uint32_t* outSpecialMask) {
    std::uint32_t hyphenMask = 0, specialMask = 0;
    gLastSpecialMask = 0;
    gChangeCount = 0;
    if (outHyphenMask) *outHyphenMask = 0;
    if (outSpecialMask) *outSpecialMask = 0;

    const HyphenationSettings& s = gSettings;
    const DocumentHyphenation document = GetDocumentHyphenation();
    const int version = document.version;
    const int language = s.language;
    const int hyphLanguage = HyphenationLanguage(language);
    int enhancedOffset = HasBit(document.enhanced, hyphLanguage) ? 100 : 0;
    RecordMethod record;
    if (!HasBit(document.enhanced, language)) record = FindRecordMethod(document.methodRecords, language);

    std::uint8_t* b = gBuffer;
    int n = 0;
    int s0 = 0;
    int e = 0;
    std::int32_t start = -2;
    if (story != kNoHandle) {
        if (!FindStoryWord(story, firstOffset, lastOffset, version, enhancedOffset != 0 || record.routine != nullptr, &start,
                           &s0, &e))
            return;
        n = e - s0 - 1;
    } else {
        // Single-word call: the word is bytes 1 to n.
        n = b[0];
        if (n < (version <= 3 ? 5 : 3)) return;
        if (n > kLongestSingleWord) n = kLongestSingleWord;
        b[n + 1] = version <= 2 ? 0 : 1;
        e = n + 1;
        lastOffset = n + 1;
    }

    // Checks on the word.
    const int letters = e - s0 - 1;
    if (letters < s.smallestWord) return;
    std::uint8_t w[33] = {};
    {
        int l = 0;
        while (l < 32 && l < letters && b[s0 + 1 + l] != ' ') {
            w[1 + l] = b[s0 + 1 + l];
            ++l;
        }
        w[0] = static_cast<std::uint8_t>(l);
    }
    const std::uint8_t* classes = GetCharacterClassTable();
    const std::uint8_t* lower = GetLowerCaseTable();
    int capitals = 0, apostrophes = 0;
    for (int i = s0 + 1; i < e; ++i) {
        if (b[i] == 0x1F) return;  // a word that must never break
        if (IsApostrophe(b[i], version)) {
            ++apostrophes;
            if (version >= 6) b[i] = 0x27;
            continue;
        }
        if ((classes[b[i]] & kClassUpperSelf) && !(classes[b[i]] & kClassLowerSelf)) {
            ++capitals;
            b[i] = lower[b[i]];
        }
    }
    if (!s.breakCapitalized && capitals > 0 && capitals + apostrophes < letters) return;
    b[s0] &= ~1u;
    // Up to version 2 a word cut by the end of the examined text ends on its
    // last letter, which then stands for the position after the word.
    if (version <= 2 && b[e] == 1) {
        --e;
        n = e - s0 - 1;
    } else {
        b[e] &= ~1u;
    }
    const bool possessive = ((hyphLanguage == 0 && version >= 8) || (hyphLanguage == 2 && version >= 10)) &&
                            letters >= 2 && b[e - 2] == 0x27 && b[e - 1] == 's';
    if (possessive && letters - 2 < s.smallestWord) return;

    // A list or the dictionary gives flags only: the letters' bytes become 0
    // and a source sets 1 where it allows a break.
    auto clearFlags = [&]() {
        for (int i = s0; i <= e + 1 && i < kHyphenationBufferSize; ++i) b[i] = 0;
    };

    bool decided = false;
    const int keyLength = possessive ? letters - 2 : e - s0 - 1;
    // 1. The exception list.
    const Handle exceptions = GetHyphenationExceptions(hyphLanguage);
    // The list stays marked in use (kept in memory, or its document entry
    // flagged) until another document becomes current.
    if (exceptions != kNoHandle) LockHyphenationExceptions(static_cast<std::int16_t>(hyphLanguage));
    if (exceptions != kNoHandle && keyLength >= 5 && keyLength <= 32) {
        const std::int32_t size = GetHandleSize(exceptions);
        std::uint32_t bits = 0;
        const bool oldRule = version <= 4 && enhancedOffset == 0 && record.routine == nullptr;
        if (size > 0 && LookUpExceptionBits(DerefHandleAs<const std::uint8_t>(exceptions),
                                            static_cast<std::size_t>(size), b + s0 + 1, keyLength, oldRule, &bits)) {
            clearFlags();
            for (int i = 1; i <= n && i < 32; ++i)
                if (bits & (1u << (i - 1))) b[s0 + i] |= 1;
            decided = true;
        }
    }
    // 2. The word dictionary.
    if (!decided && version >= 10 && document.expanded && w[0] >= 5 && w[0] <= 32) {
        std::uint32_t packed = 0;
        if (LookUpDictionaryHyphens(w, &packed)) {
            clearFlags();
            // Letter k takes bit 31 - k: letter 31 the lowest bit, later
            // letters none.
            for (int k = 1; k <= n && k <= 31; ++k)
                if (packed & (1u << (31 - k))) b[s0 + k] |= 1;
            b[0] = 0;
            decided = true;
        }
    }
    // 3. The method.
    if (!decided) {
        if (record.routine != nullptr) {
            record.routine(b, s0 + 1, e - s0 - 1, language, record.version);
        } else {
            const Handle conversion = LoadHyphenationTable(HyphenationTable::kConversion, hyphLanguage);
            if (conversion != kNoHandle && GetHandleSize(conversion) >= 256) {
                const auto* map = DerefHandleAs<const std::uint8_t>(conversion);
                for (int i = s0; i <= e; ++i) b[i] = map[b[i]];
            }
            if (enhancedOffset != 0 && LoadHyphenationTable(HyphenationTable::kEnhancedPatterns, hyphLanguage) == kNoHandle)
                enhancedOffset = 0;
            const Handle patterns =
                hyphLanguage >= 100 ? kNoHandle
                                    : LoadHyphenationTable(enhancedOffset ? HyphenationTable::kEnhancedPatterns
                                                                          : HyphenationTable::kStandardPatterns,
                                                           hyphLanguage);
            if (HasBit(gModuleLanguages, language) && gModuleRoutine != nullptr) {
                gModuleRoutine(b, s0 + 1, e - s0 - 1, language, enhancedOffset);
            } else if (patterns != kNoHandle) {
                const int end = possessive ? e - 2 : e;
                // The word-boundary marks; a possessive ending is left out.
                b[s0] = '.';
                b[end] = '.';
                if (!MatchHyphenationPatterns(b, s0, end - s0 + 2, patterns)) return;
            } else {
                return;
            }
        }
    }

    // Special spelling rules follow a method, not a list or the dictionary.
    const bool special = HasBit(document.specialRules, hyphLanguage);
    bool rulesRan = false;
    if (!decided && special) {
        const Handle rules = LoadHyphenationTable(HyphenationTable::kSpecialRules, hyphLanguage);
        if (rules != kNoHandle) {
            ApplySpecialRules(DerefHandleAs<const std::uint8_t>(rules), static_cast<std::size_t>(GetHandleSize(rules)), w,
                              b, s0);
            rulesRan = true;
        }
    }

    // Minimum Before and Minimum After.
    const int before = s.minimumBefore == 0 ? 2 : s.minimumBefore;
    for (int i = 1; i <= before && s0 + i < kHyphenationBufferSize; ++i) b[s0 + i] &= 0xFE;
    if (version >= 3) {
        int after = s.minimumAfter + (possessive ? 2 : 0);
        if (after > e - s0 + 1) after = e - s0 + 1;
        if (after < 2) after = 2;
        for (int i = 0; i < after && e - i >= 0; ++i) b[e - i] &= 0xFE;
    } else {
        b[e] &= 0xFE;
        b[e - 1] &= 0xFE;
    }

    // The masks: one bit per position from s to e - 1, then shifted so that
    // bit n + 5 - i is the break before letter i. Bits past 31 are dropped
    // one shift at a time, never by a shift count of 32 or more.
    if (e > lastOffset - start + 3) e = lastOffset - start + 3;
    for (int i = s0; i < e; ++i) {
        hyphenMask = (hyphenMask << 1) | (b[i] & 1u);
        if (special) specialMask = (specialMask << 1) | (rulesRan && i - s0 <= 32 && w[i - s0] == 1 ? 1u : 0u);
    }
    const int shift = lastOffset - e - start + 3;
    if (shift > 0) hyphenMask = shift >= 32 ? 0 : hyphenMask << shift;
    if (special) {
        // Single-word call (or an empty mask): one to the left; a story
        // call's mask goes one to the right, its top bit copied.
        if (story == kNoHandle || specialMask == 0) specialMask <<= 1;
        else specialMask = (specialMask >> 1) | (specialMask & 0x80000000u);
        gLastSpecialMask = specialMask;
    }
    if (outHyphenMask) *outHyphenMask = hyphenMask;
    if (outSpecialMask) *outSpecialMask = specialMask;
}

Handle& CurrentSpecialChangeTable() { return gSpecialChangeTable; }

std::uint8_t GetSpecialHyphenChange(std::uint32_t shiftedMask, std::uint8_t* outKind) {
    if (outKind) *outKind = 0;
    std::uint32_t mask = gLastSpecialMask;
    for (int j = 0; j < 32 && mask != shiftedMask; ++j) mask <<= 1;
    if (mask != shiftedMask || !(mask & 0x80000000u)) return 0;
    // The entry numbered by the set bits of the last mask above this one.
    int number = 0;
    std::uint32_t all = gLastSpecialMask;
    int below = 0;
    for (std::uint32_t m = mask; m != 0; m <<= 1) below += (m >> 31) & 1u;  // set bits from the top down
    int total = 0;
    for (std::uint32_t m = all; m != 0; m <<= 1) total += (m >> 31) & 1u;
    number = total - below;  // the changes of the bits already shifted out
    if (number < 0 || number >= gChangeCount) return 0;
    if (outKind) *outKind = gChanges[number].kind;
    return gChanges[number].character;
}

std::uint16_t RegisterSpecialHyphenChange(std::uint8_t kind, std::uint8_t character, bool add) {
    Handle& table = gSpecialChangeTable;
    const std::int32_t size = table == kNoHandle ? 0 : GetHandleSize(table);
    const int count = size > 0 ? size / 2 : 0;
    const auto* pairs = count > 0 ? DerefHandleAs<const std::uint8_t>(table) : nullptr;
    const int searched = count < kMostSpecialPairs ? count : kMostSpecialPairs;
    for (int i = searched - 1; i >= 0; --i)
        if (pairs[2 * i] == kind && pairs[2 * i + 1] == character) return static_cast<std::uint16_t>(i + 1);
    if (!add || count >= kMostSpecialPairs) return 0;
    if (table == kNoHandle) {
        table = AllocateHandleClear(2);
        if (table == kNoHandle) return 0;
    } else if (!ResizeHandle(table, (count + 1) * 2)) {
        return 0;
    }
    auto* bytes = DerefHandleAs<std::uint8_t>(table);
    bytes[2 * count] = kind;
    bytes[2 * count + 1] = character;
    return static_cast<std::uint16_t>(count + 1);
}

bool IsModuleHyphenationLanguage(int language) {
    return gModuleRoutine != nullptr && HasBit(gModuleLanguages, language);
}
