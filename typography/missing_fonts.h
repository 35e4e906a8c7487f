// Missing fonts.
//
// After reconciliation the fonts a document names but the machine lacks are
// the entries of its font name list with a negative id (with entries that
// have no names and fonts whose script code changed). They are listed,
// reported in alert 529 ("List fonts", "Continue"), and the Missing Fonts
// dialog (131) with Find Replacement Font (155) replaces each with an
// installed font throughout the document. A module may take the report over
// (callback 113). Called after a document is read or text imported, by the
// document window on activation while its missing-fonts-changed flag is
// set, and by modules.
#pragma once

#include <cstdint>
#include <vector>

#include "model/document.h"
#include "platform/memory.h"

constexpr std::int16_t kAlertMissingFonts = 529;
constexpr std::int16_t kMissingFontsDialog = 131;
constexpr std::int16_t kReplacementFontDialog = 155;
constexpr std::int16_t kMessageFontsMissingById = 18;
constexpr std::int16_t kMessageFontsMissingByName = 19;
constexpr std::int16_t kMessageNoSuchFont = 61;
constexpr std::uint16_t kDocumentFlagMissingFontsChanged = 0x0400;

// The module hook of the report.
struct MissingFontsHook {
    std::uint32_t header[2];
    std::int16_t (*function)(MissingFontsHook* hook, DocumentRecord* document);
    Handle installedNames;
    Handle installedFaces;
    Handle missing;
};
MissingFontsHook* GetMissingFontsHook();

// Appends the document's missing entries to the list (a name list of 2
// bytes that the caller provides and frees) and sets its count; true when
// some font is missing.
bool CheckDocumentFonts(const DocumentRecord* document, Handle missing);
// With a list: the report for the current document; with none: the alert
// for the one font id. A module's report function answers for the report;
// the host's own report answers 0.
std::int16_t RunMissingFontsDialog(Handle missing, std::int16_t fontId);

// One row of the Missing Fonts list: the missing id and the id chosen for
// it (the same id while it is not replaced).
struct ReplacementPair {
    std::int16_t oldId;
    std::int16_t newId;
};
// The buttons of the Missing Fonts list after a command: Replace with a row
// selected, Reset with a row selected while some row of the list keeps a
// replacement (selected or not); neither when replacing is not allowed.
struct MissingFontsButtons {
    bool replace = false;
    bool reset = false;
};
MissingFontsButtons MissingFontsButtonStates(const std::vector<ReplacementPair>& pairs,
                                             const std::vector<std::int32_t>& selectedRows, bool replacingAllowed);

// On activation of the current document's window: when a font change
// altered its missing fonts, the flag is cleared and they are reported.
void ReportMissingFontsOnActivation(DocumentRecord* document);

// Per document: whether the reader found missing fonts, and whether
// replacing them is forbidden (clear in new documents).
bool DocumentHasMissingFonts(std::int16_t slot);
void SetDocumentHasMissingFonts(std::int16_t slot, bool missing);
void SetDocumentForbidsFontReplacing(std::int16_t slot, bool forbid);
