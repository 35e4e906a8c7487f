// Service entries that modules reach by number over the program's own
// operations: menu entries of modules, the Space/Align settings, the
// picture lock mark and the document page counts.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/graphics_port.h"
#include "system/menu/menu.h"
#include "vennar_published_records.h"

// Appends (or inserts at a 1-based position; 0 or past the end appends) an entry
// with the next module command identifier and the text, and answers the
// identifier; 0 for a menu that does not exist or a null text, -1 when the
// identifiers are used up (nothing is added then).
std::int32_t AppendModuleMenuEntry(sys::MenuHandle menu, const char* text);
std::int32_t InsertModuleMenuEntry(sys::MenuHandle menu, const char* text, std::int32_t position);
// The entries modules inserted into the Utilities menu and the picture Style
// menu.
std::int32_t CountModuleUtilitiesEntries();
std::int32_t CountModulePictureStyleEntries();
// 1 the line style menu, 2 the arrowheads menu; 0 for any other value.
sys::MenuHandle GetModuleMenu(std::int32_t which);

// The Space/Align settings as modules see them, 24 bytes: per side
// (horizontal, vertical) the enabled word, the mode, the spacing basis, the
// unit and the Fixed space.
struct PublishedSpaceAlign {
    struct Side {
        std::uint16_t enabled;
        std::int16_t mode;
        std::int16_t between;
        std::int16_t unit;
        std::int32_t space;
    } side[2];
};
static_assert(sizeof(PublishedSpaceAlign) == 24);
// 0, or 0x5A00040D for a null record. Setting refuses a mode, basis, unit
// or space the dialog could not show (0x5A000412, nothing changed).
std::uint32_t GetSpaceAlignSettings(PublishedSpaceAlign* out);
std::uint32_t SetSpaceAlignSettings(const PublishedSpaceAlign* record);

// Locks (on) or unlocks the picture of a picture box (null: the current
// item) with its content's ZPLK entry; the on value, or 0 for anything but
// a live picture box.
std::int32_t SetPictureLinkMark(ItemRecord* item, std::int32_t on);

// The last page number of the document pages and the number of document
// spreads, the pending pages of an insertion left out; 0 without a document.
std::int32_t HostGetLastPageNumber();
std::int32_t CountDocumentSpreads();

// The inverse of a text box's text transform in published form, in a block
// of the host's that the next call overwrites; null for anything but a live
// text box.
const PublishedTransform* GetPublishedTextContentInverseTransform(ItemRecord* box);

// Guides of the colour key take the colour, or with null the key's own
// colour goes; false when removing a key that has none.
std::int32_t SetGuideColor(std::uint32_t key, const RGBColor* colour);

// A point of the spread in the coordinates of the page under it, in place;
// nothing for a null result or without a document.
void SpreadPointToPage(Fixed* h, Fixed* v);
// Whether the path record holds together: sizes, counts and sub-path
// offsets inside the handle, curves in whole triples; false for null.
std::int32_t IsPathValid(Handle path);

// The current document window's title in a host buffer of 256 bytes that
// the next call overwrites; empty without a document.
const char* GetDocumentTitle();
// The folder reference of the program's folder: 0, or 0x5A00040D for a null
// result.
std::uint32_t GetProgramFolderReference(std::uint32_t* out);
// The names of the enabled and disabled modules folders, each into at most
// 256 bytes; either may be null.
void GetModuleFolderNamesEntry(char* enabled, char* disabled);

// A tool's defaults record as a block the module owns (FreePointer): the
// word 40 and then the record, or for the Zoom tool (3) the record alone;
// null when the source has none. Source 0 is the current document's
// defaults, 1 the preferences', any other the program's own; the second
// form takes the tool's current defaults. 0, 0x5A00040D for a null result,
// or the memory error.
std::uint32_t GetToolDefaultsCopy(void** result, std::int32_t tool, std::int32_t source);
std::uint32_t GetToolDefaultsCopy2(void** result, std::int32_t tool);
// Stores such a block as the tool's defaults, freeing it when asked; -50
// (nothing stored, nothing freed) for a block that is no host block or too
// small for the tool's record.
std::int32_t SaveToolDefaultsEntry(void* block, std::int32_t tool, std::int32_t freeBlock);

// The About of a module of the module table (its own, or the program's
// dialog for it); nothing for any other record.
struct ModuleRecord;
void ShowModuleAboutEntry(ModuleRecord* module);

void RegisterNumberedServiceOperations();
