// The hyphenation settings a document keeps in its copy of the document
// preferences (the default record holds the same fields for new documents):
// the Enhanced set, the Expanded flag, the special-rules set and the state
// of the method-record list; and the method records the document uses.
// Read by the hyphenator and the Paragraph pane, written when the pane
// commits and when a document is opened or made.
#pragma once

#include <cstdint>

#include "model/document.h"

// Bit n of a 128-bit set is bit (n mod 32) of word n div 32.
void GetEnhancedSet(const DocumentSettings& settings, std::uint32_t out[4]);
void SetEnhancedSet(DocumentSettings& settings, const std::uint32_t set[4]);
bool GetExpandedFlag(const DocumentSettings& settings);
void SetExpandedFlag(DocumentSettings& settings, bool on);
void GetSpecialRuleSet(const DocumentSettings& settings, std::uint32_t out[4]);
void SetSpecialRuleSet(DocumentSettings& settings, const std::uint32_t set[4]);

// The list-state bits: 2 when the list was attached at creation (or by the
// pane), 1 for a document from a version without lists, 0 unknown.
constexpr int kMethodListAttached = 2;
constexpr int kMethodListFromOldVersion = 1;
int GetMethodListState(const DocumentSettings& settings);
void SetMethodListState(DocumentSettings& settings, int state);

// What the hyphenator reads of the current document: its file-format
// version, the sets, the flag and its method records. Without a current
// document: version 10 and nothing chosen.
struct DocumentHyphenation {
    std::uint16_t version = 10;
    std::uint32_t enhanced[4] = {};
    bool expanded = false;
    std::uint32_t specialRules[4] = {};
    Handle methodRecords = kNoHandle;
};
DocumentHyphenation GetDocumentHyphenation();
