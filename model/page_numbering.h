// Sections and page numbering: the renumbering pass that keeps spread
// numbers, first page numbers and the section fields of every page
// consistent after any change of the page structure, and page labels.
#pragma once

#include <cstdint>
#include <string>

// Rewrites the spread numbers and first page numbers of every spread and the
// section fields of every page of the current document.
void RenumberPages();
// The same from spread list entry listIndex on, for a change that left the
// spreads before it alone: the numbering carries on from the one before.
void RenumberPagesFrom(std::int32_t listIndex);

// The label of an absolute page number: prefix and number in its section's
// format, or "+" and the absolute number under the page-number display flag;
// empty for a number that names no page.
void GetPageNumberText(std::int16_t pageNumber, char* out, std::size_t outSize);
std::string GetPageNumberText(std::int16_t pageNumber);

// The current document's page-number display flag (false without a
// document); writers of page lists that must name pages as their sections
// do clear it while they work and restore it.
bool GetPageNumberDisplayFlag();
void SetPageNumberDisplayFlag(bool on);
