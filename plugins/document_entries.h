// Documents and ruler guides for modules, reached by number. A guide is
// given and taken in page coordinates; its list stores it 1.0 further on.
// The page argument is an absolute page number, or a spread index when the
// spread flag is set (the spread's pasteboard list). The vertical argument
// picks the guides pulled from the vertical ruler (the list's first group)
// when non-zero. Without a document, or for a page that does not exist,
// the entries answer their "none" value (0, -1, false or null).
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "platform/memory.h"
#include "vennar_published_records.h"

// The position offset between a stored guide and the guide a module sees.
constexpr Fixed kStoredGuideOffset = 0x10000;
constexpr std::int32_t kMaxOpenDocuments = 25;

// The document keeps a list's vertical guides first; modules see its
// horizontal guides first: their count, then the vertical count, then the
// horizontal guides and the vertical ones. A module list is 4 bytes and 14
// a guide, like the document's.
//
// Turns a list of either order into the other (the two counts and the two
// groups change places); false, the list unchanged, when its counts are
// negative or pass its size.
bool SwapGuideGroups(Handle list);
// The document's own list of the place (its own order), checked; null
// without a document or for a place without a list.
Handle GetDocumentGuideList(std::int32_t page, std::int32_t spreadFlag);

std::int32_t CountGuidesEntry(std::int32_t page, std::int32_t vertical, std::int32_t spreadFlag);
// The place's list in the modules' order: a handle the host keeps for the
// place and fills again at each call. What the module writes into it goes
// into the document's list at its next guide call (the document's list is
// not written while the module's handle is as it was handed out).
Handle GetGuideListEntry(std::int32_t page, std::int32_t spreadFlag);
// Copies the place's list, in the modules' order, into the module's handle.
std::int16_t CopyGuideList(std::int32_t page, std::int32_t spreadFlag, Handle destination);
// Takes what modules wrote into the handles of GetGuideListEntry into the
// document lists they were made from (wherever their pages are now, in
// whichever document); a handle whose list was freed with its page or
// document is freed.
void TakeBackModuleGuideLists();
// Frees every handle GetGuideListEntry made (their changes are dropped).
void ReleaseModuleGuideLists();
std::uint32_t GetGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, PublishedGuide* out,
                       std::int32_t spreadFlag);
std::uint32_t SetGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, const PublishedGuide* guide,
                       std::int32_t spreadFlag);
std::uint32_t AddGuide(std::int32_t page, std::int32_t vertical, const PublishedGuide* guide,
                       std::int32_t spreadFlag);
std::uint32_t DeleteGuide(std::int32_t page, std::int32_t vertical, std::int32_t index, std::int32_t spreadFlag);

std::int32_t CountOpenDocuments();
std::int32_t GetMaxDocuments();
std::int32_t GetOpenDocumentSlot(std::int32_t n);
void ClearDocumentChanged();

// Adds a module's file type to the kinds the Open dialog lists: 0 when the
// table already holds ten, else -1. A name ending in the character 0xC9
// loses it and gets the entry "<name>..." at the end of the module file
// menu (File > New); the result is then the entry's command id, or 0 when
// it could not be added (the type is registered all the same).
std::int32_t RegisterFileType(std::uint32_t type, std::uint32_t creator, const char* name);

// Masters, pages and spreads of the current document (0 or null without one).
std::int32_t CountMasterSpreads();
std::int32_t GetMasterPageCount();
// Adds the located page's left edge to h and its top edge to v.
void PagePointToSpread(const PageLocation* location, Fixed* h, Fixed* v);
void PageRectToSpread(const PageLocation* location, FixedRect* rect);
// Moves the rectangle's top-left corner to page coordinates, keeping its size.
void SpreadRectToPage(FixedRect* rect);
// A new handle of the spread's page numbers (16-bit): the spread's first
// page number plus each page's index; null for no such spread or no memory.
Handle GetSpreadPageNumbers(std::int32_t spread);

// Sets the section that starts at the page: false, nothing changed, for a
// page outside the document, a start past 9999, a format past 5, a prefix of
// more than 4 characters, or a start without a format. A negative start is
// a book's: its magnitude is used, the numbering is kept on the document
// and a section the user set on the page stays.
std::uint32_t SetSection(std::int32_t page, std::int32_t start, std::int32_t format, const char* prefix);

// Shows master (1 up) or the document pages (0); false for a master the
// document does not have or a switch that did not happen.
std::uint32_t ShowMasterPage(std::int32_t master);
// Invalidates the current document window's content rectangle (without
// the scroll bars, the top inset and the rulers).
void RedrawDocument();

// Libraries by their document slot.
std::uint32_t IsLibraryOpen(std::int32_t library);
std::int32_t CountLibraryEntriesOf(std::int32_t library);
// The label, NUL-terminated in at most 256 bytes; false for no such entry.
std::uint32_t GetLibraryEntryLabel(std::int32_t library, std::int32_t entry, char* out);
// False for no such entry; a label past 255 characters is cut.
std::uint32_t SetLibraryEntryLabel(std::int32_t library, std::int32_t entry, const char* label);
std::int32_t GetCurrentLibrary();

void RegisterDocumentEntries();
