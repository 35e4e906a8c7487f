// Document font reconciliation.
//
// A document's font ids are the installed font numbers of the moment its
// fonts were last reconciled. Reconciling maps every id the document uses
// onto the fonts installed now, by the names of the document's font lists,
// rewrites the ids in its character formats, style sheets and stories, and
// replaces its lists by lists of exactly the fonts used. A font that is not
// installed keeps its names under a negative id (-2, -3, ...); a family
// installed with only some of the document's faces routes each style to the
// installed face of the same PostScript name and the rest to a new missing
// entry. Renumbering goes through temporary ids (-2 down) so that no id is
// rewritten twice. Called after a document is read, before an RTF export,
// after a font change, for the preferences file's defaults after every
// rebuild of the installed lists, and by Append and the Style Sheets dialog
// (styles only).
#pragma once

#include <cstdint>
#include <vector>

#include "model/document.h"
#include "platform/memory.h"

struct UsedFontPair {
    std::int16_t oldId;
    std::int16_t newId;
};
static_assert(sizeof(UsedFontPair) == 4);

constexpr std::uint16_t kReplaceByStyle = 0xFFFF;

#pragma pack(push, 2)
struct FontReplacement {
    std::int16_t source;
    std::uint16_t newId;  // kReplaceByStyle: by the pairs
    struct {
        std::int16_t font;
        std::uint16_t style;
    } pairs[4];  // plain, bold, italic, bold italic
};
#pragma pack(pop)
static_assert(sizeof(FontReplacement) == 20);

// The module hook of font mapping: a module that stores a function here
// maps the fonts of every document itself.
struct FontMappingHook {
    std::uint32_t header[2];
    std::int16_t (*function)(FontMappingHook* hook, DocumentRecord* document);
    Handle installedNames;
    Handle installedFaces;
    Handle usedFonts;
    std::int16_t usedCount;
};
FontMappingHook* GetFontMappingHook();

// MapDocumentFonts when the document has names, else RecordDocumentFontNames;
// 0 or the memory error of either.
std::int16_t ReconcileDocumentFonts(DocumentRecord* document);
// 0, or the memory error with the document's lists and ids as they were.
std::int16_t MapDocumentFonts(DocumentRecord* document, bool stylesOnly);
std::int16_t RecordDocumentFontNames(DocumentRecord* document);
std::vector<UsedFontPair> CollectUsedFontIds(const DocumentRecord* document);
void ApplyFontIdMap(DocumentRecord* document, const std::vector<UsedFontPair>& pairs);
void ApplyFontReplacements(DocumentRecord* document, const std::vector<FontReplacement>& table, bool stylesOnly);
void ResolveFontReplacement(std::uint16_t style, const FontReplacement& record, std::int16_t* newFont,
                            std::uint16_t* newStyle);
// Maps the default style sheets and font lists of the preferences file.
void RemapPreferenceFonts();
