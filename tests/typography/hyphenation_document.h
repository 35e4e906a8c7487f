// The current document's hyphenation settings for the hyphenator tests:
// format version 10, the Standard methods, no special rules, no records.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "typography/document_hyphenation.h"

inline void ResetDocumentHyphenation() {
    ASSERT_NE(CurrentDocument, nullptr);
    CurrentDocument->settings.documentVersion = 10;
    const std::uint32_t none[4] = {};
    SetEnhancedSet(CurrentDocument->settings, none);
    SetSpecialRuleSet(CurrentDocument->settings, none);
    SetExpandedFlag(CurrentDocument->settings, false);
    CurrentDocument->hyphenationMethods = kNoHandle;
}
inline void SetDocumentVersion(int version) { CurrentDocument->settings.documentVersion = static_cast<std::uint16_t>(version); }
inline void SetDocumentExpanded(bool on) { SetExpandedFlag(CurrentDocument->settings, on); }
inline void SetDocumentSpecialRules(std::uint32_t firstWord) {
    const std::uint32_t set[4] = {firstWord, 0, 0, 0};
    SetSpecialRuleSet(CurrentDocument->settings, set);
}
inline void SetDocumentEnhanced(std::uint32_t firstWord) {
    const std::uint32_t set[4] = {firstWord, 0, 0, 0};
    SetEnhancedSet(CurrentDocument->settings, set);
}
