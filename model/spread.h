// Spreads and pages: the page array, PageEntry, GuideList, PageLocation, the
// pasteboard geometry and the accessors by which every other subsystem finds
// spreads and pages (by view index, by absolute page number, by item).
// All work on CurrentDocument unless a spread is passed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/document.h"
#include "model/item.h"
#include "platform/fixed.h"

// Answers of the page locator.
constexpr std::uint16_t kOnNoPage = 2001;
constexpr std::uint16_t kRightOfLastPage = 2002;

// Master numbers of pages of master spreads.
constexpr std::uint16_t kMasterSpreadPage = 0xFFFF;
constexpr std::uint16_t kMasterBlankSingle = 1;
constexpr std::uint16_t kMasterBlankFacing = 2;

// Page flags.
constexpr std::uint16_t kPageSideMask = 0x000F;
constexpr std::uint16_t kPageRightMaster = 0x0001;
constexpr std::uint16_t kPageSideChanged = 0x0004;
constexpr std::uint16_t kPageBookChapterStart = 0x0100;

// Spread groups of pages placed as a block.
constexpr std::uint16_t kSpreadGroupBlock = 0xFFFF;

struct PageArrayHeader {
    std::uint16_t pageCount;
    std::uint8_t masterOrdinal;  // user masters: master number - 2
    std::uint8_t prefixNumber;   // user masters: the prefix letters' number
};
static_assert(sizeof(PageArrayHeader) == 4);

struct PageEntry {
    FixedRect rect;              // 0: in spread coordinates
    Handle guides;               // 16: GuideList
    Handle taggedData;           // 20
    std::uint16_t master;        // 24
    std::uint16_t pageFlags;     // 26
    char sectionPrefix[4];       // 28: NUL-padded, not terminated when four long
    std::uint16_t sectionNumber; // 32
    std::int8_t numberFormat;    // 34: > 0 on a section start
    std::uint8_t reserved1;      // 35
    Fixed topMargin;             // 36
    Fixed bottomMargin;          // 40
    Fixed insideMargin;          // 44
    Fixed outsideMargin;         // 48
    std::uint16_t columns;       // 52
    std::uint16_t spreadGroup;   // 54
    Fixed gutter;                // 56
    std::uint32_t reserved2;     // 60
};
static_assert(sizeof(PageEntry) == 64);
static_assert(offsetof(PageEntry, sectionPrefix) == 28);
static_assert(offsetof(PageEntry, numberFormat) == 34);
static_assert(offsetof(PageEntry, gutter) == 56);

struct GuideListHeader {
    std::int16_t verticalCount;
    std::int16_t horizontalCount;
};
static_assert(sizeof(GuideListHeader) == 4);

#pragma pack(push, 2)
struct GuideEntry {
    Fixed position;
    std::uint32_t viewWords[2];
    std::uint16_t flags;         // bit 2 master guide
};
#pragma pack(pop)
static_assert(sizeof(GuideEntry) == 14);

struct PageLocation {
    std::uint16_t spreadIndex;   // 1-based in the current view
    std::uint16_t column;
    std::uint16_t pageIndex;     // 0-based in the spread
    std::uint16_t pageNumber;    // absolute; 2001 none, 2002 right of the last page
    std::uint16_t sectionNumber;
};
static_assert(sizeof(PageLocation) == 10);

// Pasteboard preferences of the application (a fraction of the page width
// beside a spread, and the gap above and below the pages).
struct PasteboardPreferences {
    Fixed widthFraction;
    Fixed gap;
};

// --- Page arrays and guide lists --------------------------------------------

// A new page array of count zeroed entries; kNoHandle when memory is out.
Handle NewPageArray(std::uint16_t count);
PageArrayHeader* GetPageArrayHeader(const SpreadRecord* spread);
PageEntry* GetPageEntry(const SpreadRecord* spread, std::int32_t index);
std::int32_t CountSpreadPages(const SpreadRecord* spread);
Handle NewGuideList();  // an empty list
std::int32_t CountGuides(Handle guides);

// --- Accessors ---------------------------------------------------------------

std::int16_t CountViewSpreads();
SpreadRecord* GetSpreadByIndex(std::int16_t index);
std::int16_t GetItemSpreadIndex(const ItemRecord* item);
std::int32_t GetViewLastPageNumber();
std::int32_t GetLastPageNumber();
// The pages a page insertion has recorded in the document and not made yet
// (1, or 2 for a facing master's spread), which the page counts modules
// read leave out; 0 without a document.
// Not built: nothing records a pending page yet, so there are none.
std::int16_t CountPendingDocumentPages();
bool IsFacingMasterSpread(std::uint16_t master);
std::int32_t GetSpreadColumnCount();
std::int32_t PageColumn(Fixed left);
void ComputePasteboardSize(Fixed* width, Fixed* height, Fixed* hOffset, Fixed* vOffset, bool facing);
// The model's limits on a page format: the widest spread (its page columns,
// two for facing pages, and both pasteboard offsets) no wider than
// kMaxSpreadWidth, the horizontal offset giving way. True when a value changed.
bool NormalizePageGeometry(Fixed* pageWidth, Fixed* pageHeight, Fixed* hOffset, Fixed* vOffset, bool facing);
PageLocation* LocatePage(PageLocation* out, std::int16_t pageNumber, bool allDocumentPages);
PageLocation* LocateItemPage(PageLocation* out, ItemRecord* item, bool useOutermostGroup);
void GetPageMarginRect(SpreadRecord* spread, FixedRect* out, const PageLocation& location);
void GetPageViewRect(std::int16_t pageNumber, ShortRect* out);
bool IsMasterSpreadShown(ItemRecord* item, PageLocation* out);
// The page entry of an absolute page number, or nullptr.
PageEntry* FindPageEntry(std::int16_t pageNumber, bool allDocumentPages);
