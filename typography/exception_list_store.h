// Where edited hyphenation exception lists go: a document that keeps its own
// lists (its local kerning, tracking and exceptions setting) holds a table
// of 100 entries, one per language; otherwise the lists of the preferences
// file serve every document. The Hyphenation Exceptions dialog parks the
// lists it edits in the temporary resource file and commits them here; a
// committed change recomposes the documents it affects. Called by the
// dialog, the hyphenator and the document reader.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// An entry of a document's exception table.
constexpr std::uint8_t kDocumentExceptionInUse = 0x01;
constexpr std::uint8_t kDocumentExceptionEdited = 0x02;
#pragma pack(push, 1)
struct DocumentExceptionEntry {
    std::uint8_t flags;
    std::uint8_t reserved;
    Handle list;
    std::int32_t storedPosition;  // of a purged list in the scratch file
    std::uint32_t checksum;
};
#pragma pack(pop)
static_assert(sizeof(DocumentExceptionEntry) == 14);
constexpr int kExceptionLanguages = 100;

// The dialog's current language and its working list.
struct ExceptionEditState {
    std::int16_t language = -1;
    Handle working = kNoHandle;
};
extern ExceptionEditState ExceptionEdit;

// Whether the current document keeps its own lists, and its entry for a
// language (null when it has no table or the language is out of range).
bool DocumentKeepsOwnExceptions();
DocumentExceptionEntry* GetDocumentExceptionEntry(std::int16_t language);
// The current document's combined checksum over its 100 entries.
std::uint32_t GetDocumentExceptionSignature(std::int16_t slot);

// Marks the list in use (the document entry's bit 0, or a preference list
// that cannot be purged) and releases it.
void LockHyphenationExceptions(std::int16_t language);
void UnlockHyphenationExceptions(std::int16_t language);

// Stores the working list of ExceptionEdit.language: mode 1 parks it in the
// temporary resource file, mode 2 commits the parked copy, mode 3 the working
// list. 0, a resource or memory error, or -50 for another mode or no list.
std::int16_t StoreExceptionList(std::int16_t mode);

// The checksums of the preference lists and their combined checksum, as
// committing keeps them (read from HYPH 200 + n on first use).
std::uint32_t GetExceptionChecksum(std::int16_t language);
std::uint32_t GetCombinedExceptionChecksum();

// Recomposes what a change of a list affects: the current document when it
// keeps its own lists, else every open document that uses the shared lists,
// each only when one of its H&Js hyphenates unless force is set; their text
// boxes are marked for recomposition and the documents changed.
void ReflowForExceptionChange(bool force);
