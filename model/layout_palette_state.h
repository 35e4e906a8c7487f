// The state every part of the Document Layout palette shares (there is one
// palette), the page and master selections it keeps, and the geometry of
// its page area: where each page icon stands, which pages are in view and
// which icon a point is on. Icon coordinates are 32-bit: a document of 2,000
// one-page spreads is 90,000 pixels tall.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/window/window.h"

constexpr std::uint16_t kLayoutNoSlot = 65535;
constexpr std::uint16_t kLayoutResetSlot = 65534;
constexpr std::uint16_t kAnchorKindPage = 6;
constexpr std::uint16_t kAnchorKindMaster = 7;
constexpr std::uint16_t kAnchorKindNone = 65535;

// Pitches of the page area: a page column, a spread row, an icon.
constexpr std::int32_t kIconColumnPitch = 24;
constexpr std::int32_t kIconRowPitch = 45;
constexpr std::int32_t kIconWidth = 26;
constexpr std::int32_t kIconHeight = 32;
constexpr std::int32_t kIconLeftInset = 15;
constexpr std::int32_t kIconTopInset = 2;
constexpr std::int32_t kMaxPalettePages = 2000;

// Icon groups of the page icons and the dragged masters.
constexpr std::uint16_t kIconSingleMaster = 1200;
constexpr std::uint16_t kIconFacingMaster = 1201;
constexpr std::uint16_t kIconLeftPage = 1202;
constexpr std::uint16_t kIconRightPage = 1203;
constexpr std::uint16_t kIconPlainPage = 1206;

struct LayoutPaletteState {
    sys::WindowHandle paletteWindow = 0;
    std::uint8_t active = 0;
    std::uint16_t shownSlot = kLayoutResetSlot;
    std::uint16_t paintedSlot = kLayoutNoSlot;
    std::uint8_t layoutReady = 1;
    std::uint8_t needsRebuild = 1;
    std::uint8_t masterRefreshPending = 0;
    std::uint8_t pageAreaScrolling = 0;
    std::uint8_t suppressPageRefresh = 0;
    std::uint16_t cachedMasterPage = 65535;
    std::uint8_t cachedMasterView = 0;
    std::uint16_t cachedCurrentPage = 0;
    std::int16_t cachedShownMaster = -1;
    std::uint8_t cachedMasterViewOfPages = 0;
    std::uint16_t currentPage = 0;
    Handle masterSelection = kNoHandle;
    std::int16_t renamingRow = -1;
    std::int16_t visibleMasterRows = 2;
    Handle pageSelection = kNoHandle;
    std::int16_t selectedPageCount = 0;
    std::int16_t anchorPage = 0;
    std::uint16_t anchorKind = kAnchorKindNone;
    std::uint8_t clickFinished = 1;
    std::uint8_t absoluteNumbering = 0;
    std::uint16_t facingMargin = 0;
    std::uint16_t documentRowCount = 0;
    sys::WindowHandle masterScrollBar = 0, pageVScrollBar = 0, pageHScrollBar = 0;
    sys::WindowHandle masterArea = 0, pageAreaWindow = 0, pageField = 0;
    Handle placement = kNoHandle;  // from WLOC 191 while the palette is open
    std::int16_t minimumWidth = 0, minimumHeight = 0;
    // The page area rectangle in the page-area control's client pixels.
    sys::Rect pageArea{};
};
extern LayoutPaletteState LayoutPalette;

// ---- Selections -------------------------------------------------------------------
// Both selections are byte arrays whose size can lag behind the document
// when its pages or masters change elsewhere (a dialog, a module, undo): a
// page or row outside the array reads as not selected and cannot be set.

// Makes the page selection one byte per document page, all clear
// (count 0, the anchor kept).
void SizePageSelection(std::int32_t pages);
std::int32_t PageSelectionSize();
bool IsPageSelected(std::int32_t page);  // 1-based
void SetPageSelected(std::int32_t page, bool on);  // keeps selectedPageCount exact
void SizeMasterSelection(std::int32_t rows);
std::int32_t MasterSelectionSize();
bool IsMasterRowSelected(std::int32_t row);  // 0-based
void SetMasterRowSelected(std::int32_t row, bool on);
// Frees both arrays.
void FreeLayoutSelections();

// ---- Page-area geometry -----------------------------------------------------------

struct PageIconInfo {
    std::uint16_t image = 0;
    std::uint16_t page = 0;
    std::int16_t master = 0;
    std::uint8_t kind = 0;
    std::uint8_t startsSection = 0;
    std::uint16_t spread = 0;
    std::uint16_t indexInSpread = 0;
    std::uint16_t spreadPageCount = 0;
    std::uint16_t spreadFirstPage = 0;
};

// The page area's scroll offsets kept in the current document (0 or less).
std::int32_t PageAreaHOffset();
std::int32_t PageAreaVOffset();
void SetPageAreaOffsets(std::int32_t h, std::int32_t v);
sys::Rect GetPageAreaRect();
// 24 for a facing document whose pasteboard is narrower than the largest
// spread, else 0; and the document spread count (less a temporary last one).
void UpdateFacingMargin();
// Whole pages of the largest spread, 3456 points.
std::int32_t LargestSpreadColumns();
// The horizontal position of the spine line of a facing document.
std::int32_t PageAreaSpineX();
// The document spread (1-based) and its column of an absolute page; false
// when there is no such page.
bool LocateDocumentPage(std::int32_t page, std::int32_t* spread, std::int32_t* column,
                        std::int32_t* indexInSpread = nullptr, std::int32_t* spreadPages = nullptr);
// First and last page of a document spread (1-based); false when none.
bool DocumentSpreadPages(std::int32_t spread, std::int32_t* first, std::int32_t* last);
sys::Rect GetPageIconRect(std::int32_t page);
bool DescribePageIcon(std::int32_t page, PageIconInfo* out);
void GetVisiblePageRange(std::int32_t* first, std::int32_t* last);
// 0 none, 1 on the icon, 2 on its number label; *pageIndex 0-based.
int HitTestPageIcon(sys::Point point, std::int32_t* pageIndex);
// Right edge of what the page area draws (the pasteboard's right).
std::int32_t GetPageAreaRightEdge();
