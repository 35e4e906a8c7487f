// Cell lists: the content of list rows, columns, pop-up rows and button
// labels. A cell list is a relocatable handle holding a 24-byte header and
// then the cells one after another; each cell has a kind, flags, a tag and
// its data. Images that cells show (colour icons, pictures) live in the
// cell-list store and are shared by reference: a duplicate takes a further
// reference, and the image goes when its last cell does.
//
// Created by every dialog that fills a list or pop-up; the store is started by
// the shell's main initialisation and stopped at quit.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

using CellList = Handle;

struct CellListHeader {
    std::uint32_t endOffset;     // just past the last cell
    std::uint16_t firstMarker;   // 0xFFFF
    std::uint16_t secondMarker;  // 0xFFFF
    std::uint32_t reserved;
    std::uint32_t cellCount;
    std::uint32_t cachedIndex;   // the cell last looked up ...
    std::uint32_t cachedOffset;  // ... and where it starts
};
static_assert(sizeof(CellListHeader) == 24);

// Every cell starts with this; its data follows and size covers both (a
// multiple of 4).
struct CellRecord {
    FourCharCode kind;
    std::uint32_t size;
    std::uint16_t flags;
    std::uint16_t tag;    // text cells: kTextItalic, kTextBold, kTextUnderline, kTextAbbreviatePath
    std::uint32_t image;  // the shared image in the store, 0 none
    std::int16_t width;   // icons drawn at a size, spaces
    std::int16_t height;
};
static_assert(sizeof(CellRecord) == 20);

constexpr std::int32_t kNewCellListSize = 96;
constexpr std::uint32_t kCellListHeaderSize = sizeof(CellListHeader);

constexpr FourCharCode kCellText = MakeFourCharCode("text");
constexpr FourCharCode kCellColorIcon = MakeFourCharCode("cicn");
constexpr FourCharCode kCellIcon = MakeFourCharCode("icon");
constexpr FourCharCode kCellSpace = MakeFourCharCode("wspc");
constexpr FourCharCode kCellSwatch = MakeFourCharCode("swat");
constexpr FourCharCode kCellPicture = MakeFourCharCode("pict");
constexpr FourCharCode kCellLineSample = MakeFourCharCode("tarr");

constexpr std::uint16_t kTextItalic = 0x0001;
constexpr std::uint16_t kTextBold = 0x0002;
constexpr std::uint16_t kTextUnderline = 0x0004;
constexpr std::uint16_t kTextAbbreviatePath = 0x2000;
// Cell flags: a greyed cell draws its text in the system's grey text colour.
constexpr std::uint16_t kCellGreyed = 0x0001;

// Positions for inserting cells (and rows).
constexpr std::int32_t kPositionFirst = -2;
constexpr std::int32_t kPositionLast = -3;

constexpr std::int32_t kSwatchDescriptorSize = 30;

// What a cell kind's procedure receives: event 0 draws the cell into rect,
// event 1 measures it into width and height.
constexpr std::int32_t kCellEventDraw = 0;
constexpr std::int32_t kCellEventMeasure = 1;
struct CellDrawRequest {
    std::int32_t event;
    CellList list;
    std::int32_t index;
    const CellRecord* cell;  // valid during the call
    const void* data;        // the cell's data
    std::uintptr_t deviceContext;
    std::int32_t left, top, right, bottom;
    std::int32_t width, height;  // answered by a measure
};
using CellKindProc = std::int32_t (*)(CellDrawRequest* request);

// ---- The store ------------------------------------------------------------------
std::uint32_t InitCellLists();  // nothing when already started
void DisposeCellLists();
bool CellListsStarted();
std::uint32_t RegisterCellKind(FourCharCode kind, CellKindProc procedure);
CellKindProc FindCellKind(FourCharCode kind);
// The colour layer answers the colour of a swatch descriptor (0x00BBGGRR);
// without it swatches show their frame only.
using SwatchColourResolver = bool (*)(const void* descriptor, std::uint32_t* outColour);
void SetSwatchColourResolver(SwatchColourResolver resolver);
// The store's brushes of the system's window and highlight colours (0 when stopped).
std::uintptr_t GetCellWindowBrush();
std::uintptr_t GetCellHighlightBrush();
// References an image of the store holds (for tests and drawing).
std::int32_t GetCellImageReferences(std::uint32_t image);
Handle GetCellImageData(std::uint32_t image);

// ---- Lists ----------------------------------------------------------------------
std::uint32_t NewControlList(CellList* outList);
std::uint32_t DisposeCellList(CellList list);
std::uint32_t ClearCellList(CellList list);
std::uint32_t DuplicateCellList(CellList list, CellList* outCopy);
std::uint32_t GetCellCount(CellList list, std::int32_t* outCount);
// The byte offset where cell index starts (the end offset for index == count).
std::uint32_t GetCellOffset(CellList list, std::int32_t index, std::uint32_t* outOffset);
std::uint32_t GetCellKind(CellList list, std::int32_t index, FourCharCode* outKind);

std::uint32_t AddTextCell(CellList list, std::int32_t position, std::uint16_t flags, std::uint16_t tag,
                          std::int32_t unused, const char* text);
// A colour icon from the resource chain ("cicn", else an "ICON" of the same id).
std::uint32_t AddIconCell(CellList list, std::int32_t position, std::uint16_t flags, std::int16_t iconId);
// A colour icon already loaded (the store keeps its own copy), drawn at width by height.
std::uint32_t AddIconHandleCell(CellList list, std::int32_t position, std::uint16_t flags, Handle icon,
                                std::int16_t width, std::int16_t height);
// A picture (the store keeps its own copy) shown at width by height. The
// picture layer draws it through the drawer; without one, or when it
// declines, the cell shows a framed placeholder of that size.
std::uint32_t AddPictureCell(CellList list, std::int32_t position, std::uint16_t flags, Handle picture,
                             std::int16_t width, std::int16_t height);
using CellPictureDrawer = bool (*)(Handle picture, std::uintptr_t deviceContext, std::int32_t left, std::int32_t top,
                                   std::int32_t right, std::int32_t bottom);
void SetCellPictureDrawer(CellPictureDrawer drawer);
std::uint32_t AddSpaceCell(CellList list, std::int32_t position, std::uint16_t flags, std::int16_t width,
                           std::int16_t height);
std::uint32_t AddSwatchCell(CellList list, std::int32_t position, std::uint16_t flags, const void* descriptor);
// A cell of a registered kind with its own data bytes.
std::uint32_t AddCustomCell(CellList list, std::int32_t position, FourCharCode kind, std::uint16_t flags,
                            const void* data, std::int32_t size);

// Overwrites the first size data bytes of a cell of a registered kind; the
// cell keeps its size, so size may not exceed the data it was made with.
std::uint32_t SetCustomCellData(CellList list, std::int32_t index, const void* data, std::int32_t size);

// Copies the text (at most size - 1 bytes and a NUL) and the tag.
std::uint32_t GetTextCell(CellList list, std::int32_t index, std::int32_t size, std::uint16_t* outTag,
                          char* buffer);
std::uint32_t GetSwatchCellData(CellList list, std::int32_t index, void* outDescriptor);
std::uint32_t CopyCellToList(CellList source, std::int32_t index, CellList destination, std::int32_t position);
std::uint32_t DeleteCell(CellList list, std::int32_t index);
// Measures every cell with its kind's procedure and adds up the widths (the
// height is the tallest cell). Cells without a procedure count as 0.
std::uint32_t MeasureCellList(CellList list, std::uintptr_t deviceContext, std::int32_t* outWidth,
                              std::int32_t* outHeight);
// Draws the cells side by side from the rectangle's left edge, each centred
// vertically; cells past the right edge are not drawn. Cells without a
// procedure take no room.
std::uint32_t DrawCellList(CellList list, std::uintptr_t deviceContext, std::int32_t left, std::int32_t top,
                           std::int32_t right, std::int32_t bottom);
// The first text cell's text, "" when none.
std::uint32_t GetCellListText(CellList list, char* buffer, std::int32_t size);
