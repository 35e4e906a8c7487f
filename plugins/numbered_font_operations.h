// Font and print operations that modules reach by number, each the host's
// own operation behind a check of what the module hands in: the font menus
// and lists rebuilt, a document's fonts reconciled and its text measured
// again, the installed font lists read and replaced by copies, a kerning
// table replaced or removed, a font file found, a printer font selected in
// the PostScript output, and read-only snapshots of the module table and
// of the plug-in sets.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

struct DocumentRecord;

void RegisterNumberedFontOperations();

// The document record of an open document slot, else null: what a module
// names a document by is checked before the host works on it.
DocumentRecord* OpenDocumentOf(const DocumentRecord* document, std::int16_t* slot = nullptr);

// The platform font table rebuilt, then the Font menu, the installed lists
// and every open document (the system's font change, asked by a module).
void RebuildFontListAll();
// 0, or -50 for a damaged table (kept by the module) or a document not open.
std::int16_t RemoveKernTableEntry(Handle table, std::int32_t number);
std::uint32_t GetInstalledFaceListEntry(Handle* out);
// 0, or -50 for a list that does not read whole with its partner list.
std::uint32_t SetInstalledNameListEntry(Handle list);
std::uint32_t SetInstalledFaceListEntry(Handle list);
// ReconcileDocumentFonts for an open document; -50 for another pointer.
std::int16_t CheckDocumentFontUseEntry(DocumentRecord* document);
// The text of an open document measured again; nothing for another pointer.
void UpdateDocumentFontsEntry(DocumentRecord* document);
// The file of a font by family or face name (path: 1024 bytes).
bool FindFontFileNameEntry(const char* name, std::int16_t kind, std::int16_t styleBits, char* path);
// Selects a printer font in the PostScript output. Outside PostScript
// output nothing is written and the result is true (not done).
bool WritePsFontTextEntry(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, std::int32_t ss,
                          std::int32_t trapInUse, Fixed trapAmount);

// Snapshots a module may read, owned by the host and made again by each
// call (an earlier snapshot's handle is freed then). The module table: a
// 16-bit count, 16-bit record size, then the module records. The sets: a
// 16-bit count, then per set a 32-bit size and its stored set image.
std::uint32_t GetModuleTableEntry(Handle* out);
std::uint32_t GetModuleSetTableEntry(Handle* out);
// Frees the snapshots (the program's end, and tests).
void FreeModuleSnapshots();
