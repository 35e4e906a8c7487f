// New documents and page format changes: ApplyDocumentSetup creates a
// document from a page format (three master spreads, the document spreads,
// automatic text boxes when asked) or applies a new page size, facing-page
// mode or guides to the current document. Called by the New Document and
// Document Setup dialog, the document reader and the module interface.
#pragma once

#include <cstdint>

#include "model/spread.h"

struct DocumentRecord;

// What a new document asks of the hyphenation code: the layout flag that
// says whether its H&Js hyphenate, taken again from its fresh settings, and
// its hyphenation methods. The hyphenation code fills them as the program
// loads; until it does the flag stays as the defaults gave it and the
// document gets no methods.
struct NewDocumentHyphenationHooks {
    void (*updateHjUseFlag)(DocumentRecord* document) = nullptr;
    std::int16_t (*installHyphenationMethods)(bool isNew) = nullptr;
};
void SetNewDocumentHyphenationHooks(const NewDocumentHyphenationHooks& hooks);

// Set while column and margin guides are edited (New Document and Master
// Guides): columns, gutter and margins are then taken from the arguments.
extern bool MasterGuidesMode;

// margins: top, bottom, inside (left), outside (right), as entered.
// Returns the new document's slot (isNew) or the current slot; -1 when no
// document could be made.
std::int16_t ApplyDocumentSetup(bool isNew, const char* name, Fixed pageHeight, Fixed pageWidth,
                                const Fixed margins[4], bool facing, std::int16_t columns, Fixed gutter,
                                bool automaticTextBox, std::int16_t documentSpreads);
bool BuildInitialSpreads(std::int16_t documentSpreads, bool automaticTextBox, std::int16_t columns, Fixed gutter,
                         bool facing);
SpreadRecord* NewSpreadRecord(Fixed spreadHeight, Fixed spreadWidth, std::int16_t spreadIndex, bool twoPages,
                              bool scratch);
std::int16_t MakeAutomaticTextBox(SpreadRecord* spread, std::uint16_t firstPageNumber, std::int16_t spreadIndex,
                                  std::int16_t pageIndex, bool facing, std::int16_t columns, Fixed gutter);
// A page entry with the document's margins, columns and gutter, an empty
// guide list and the master given; its rectangle is the caller's.
void FillNewPageEntry(PageEntry* page, std::uint16_t master);
void ClampGuides(Handle guides, const FixedRect& limit);
void ResetFacingMasterSides();
