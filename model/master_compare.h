// Comparing page copies with their master items and bringing copies up to
// date: whether a copy still equals its master item in attributes and in
// content, the copies of attributes and content, and the margin and guide
// tests and copies of master-based pages.
#pragma once

#include <cstdint>

#include "model/spread.h"

// Modules are asked whether a master item and its page copy are equal in
// content (148) and in attributes (149); result starts at 1 and 0 says no.
constexpr std::int16_t kCallbackMasterContentEqual = 148;
constexpr std::int16_t kCallbackMasterAttributesEqual = 149;
struct MasterEqualityCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    ItemRecord* master;
    ItemRecord* copy;
    std::int16_t result;
};

// Set by MasterContentEqual (not marking) when two picture boxes differ in
// their picture; CopyMasterContent copies picture data only while it is set.
extern bool PictureDiffers;
// On a picture box the chain-kept working mark says that its picture is
// known to equal its master's, so that its bytes need no comparing again.
constexpr std::uint16_t kMarkPictureKnownEqual = 0x0100;

// The copies stand at the master item's position moved by the column offset
// (the difference of their pages' columns in page widths).
bool MasterAttributesEqual(ItemRecord* master, ItemRecord* copy);
bool MasterContentEqual(ItemRecord* master, ItemRecord* copy, bool markPicture);
bool RunaroundEqual(const ItemRecord* a, const ItemRecord* b);
void CopyMasterAttributes(ItemRecord* copy, ItemRecord* master, std::int32_t copyColumn);
void CopyMasterContent(ItemRecord* copy, ItemRecord* master);
bool MasterSpreadsEqual(SpreadRecord* a, SpreadRecord* b);

bool MarginsEqual(const PageEntry* a, const PageEntry* b);
void CopyMargins(PageEntry* page, const PageEntry* master);
// The page's master guides against the master page's, vertical guides moved
// by the column offset.
bool MasterGuidesEqual(const PageEntry* page, const PageEntry* master, Fixed columnOffset);
void CopyMasterGuides(PageEntry* page, const PageEntry* master, Fixed columnOffset);
bool PageDataEqual(const PageEntry* page, const PageEntry* master);
void CopyMasterPageData(PageEntry* page, const PageEntry* master);

// The column of the page an item stands on (the first page for the pasteboard).
std::int32_t ItemPageColumn(ItemRecord* item);
// The first item (mode 0), group (mode 1) or either (other modes) of the
// spread with that master item number, on page pageIndex unless negative.
ItemRecord* FindItemByMasterNumber(SpreadRecord* spread, std::uint16_t number, std::int16_t pageIndex,
                                   std::int16_t mode);
