#include "typography/document_hyphenation.h"

#include <cstring>

namespace {

// Offsets in the document preferences.
constexpr std::size_t kOptionWord = 6;       // bits 14-15: the list state
constexpr std::size_t kEnhancedSet = 248;
constexpr std::size_t kExpandedWord = 264;  // bit 0
constexpr std::size_t kSpecialRuleSet = 328;

std::uint8_t* Bytes(DocumentSettings& settings) { return reinterpret_cast<std::uint8_t*>(&settings); }
const std::uint8_t* Bytes(const DocumentSettings& settings) { return reinterpret_cast<const std::uint8_t*>(&settings); }

std::uint16_t Word(const DocumentSettings& settings, std::size_t at) {
    std::uint16_t w;
    std::memcpy(&w, Bytes(settings) + at, 2);
    return w;
}
void SetWord(DocumentSettings& settings, std::size_t at, std::uint16_t w) { std::memcpy(Bytes(settings) + at, &w, 2); }

}  // namespace

void GetEnhancedSet(const DocumentSettings& settings, std::uint32_t out[4]) {
    std::memcpy(out, Bytes(settings) + kEnhancedSet, 16);
}
void SetEnhancedSet(DocumentSettings& settings, const std::uint32_t set[4]) {
    std::memcpy(Bytes(settings) + kEnhancedSet, set, 16);
}
bool GetExpandedFlag(const DocumentSettings& settings) { return (Word(settings, kExpandedWord) & 1u) != 0; }
void SetExpandedFlag(DocumentSettings& settings, bool on) {
    const std::uint16_t w = Word(settings, kExpandedWord);
    SetWord(settings, kExpandedWord, static_cast<std::uint16_t>(on ? w | 1u : w & ~1u));
}
void GetSpecialRuleSet(const DocumentSettings& settings, std::uint32_t out[4]) {
    std::memcpy(out, Bytes(settings) + kSpecialRuleSet, 16);
}
void SetSpecialRuleSet(DocumentSettings& settings, const std::uint32_t set[4]) {
    std::memcpy(Bytes(settings) + kSpecialRuleSet, set, 16);
}
int GetMethodListState(const DocumentSettings& settings) { return (Word(settings, kOptionWord) >> 14) & 3; }
void SetMethodListState(DocumentSettings& settings, int state) {
    const std::uint16_t w = Word(settings, kOptionWord);
    SetWord(settings, kOptionWord, static_cast<std::uint16_t>((w & 0x3FFF) | ((state & 3) << 14)));
}

DocumentHyphenation GetDocumentHyphenation() {
    DocumentHyphenation out;
    const DocumentRecord* d = CurrentDocument;
    if (d == nullptr) return out;
    out.version = d->settings.documentVersion;
    GetEnhancedSet(d->settings, out.enhanced);
    out.expanded = GetExpandedFlag(d->settings);
    GetSpecialRuleSet(d->settings, out.specialRules);
    out.methodRecords = d->hyphenationMethods;
    return out;
}
