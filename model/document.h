// The document record and the table of open documents.
//
// Every open document lives in one of 26 fixed DocumentRecords (slots 0 to
// 24 for documents and libraries, slot 25 the clipboard document). Nearly all
// model code works on CurrentDocument. The record's layout (934 bytes, the
// last 512 the document settings) is what the document reader and the
// plug-in interface see, so every field keeps its width and place; native
// pointers never enter it (items are ItemRefs, handles 32-bit ids).
// Called by the shell (slot management), the document reader and every
// subsystem that reads the current document's settings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

constexpr int kDocumentSlotCount = 26;
constexpr int kClipboardDocumentSlot = 25;
constexpr int kMaxDocumentPages = 2000;
constexpr Fixed kMaxSpreadWidth = 0xD800000;  // 3456 pt, 48 inches

#pragma pack(push, 2)

// The graphics port of the document's window, as the record embeds it: the
// fields of the port in their order, system objects as 32-bit ids.
struct DocumentPort {
    std::uint32_t dc;
    Handle pixelMap;
    std::uint16_t version;
    std::uint16_t reserved1;
    Handle colorState;
    ShortRect portRect;
    std::uint32_t visibleRegion;
    std::uint32_t reserved2;
    Handle backPattern;
    std::uint16_t foreColor[3];
    std::uint16_t backColor[3];
    std::int16_t penLocation[2];
    std::int16_t penSize[2];
    Handle penPattern;
    Handle fillPattern;
    std::uint16_t penMode;
    std::int16_t penVisibility;
    std::uint16_t textFont;
    std::uint16_t textFace;
    std::uint16_t textMode;
    std::uint16_t textSize;
    std::uint32_t foreSystemColor;
    std::uint32_t backSystemColor;
    std::uint32_t commentsOff;
    Handle regionRecording;
    Handle polygonRecording;
    std::uint32_t drawingProcs;
    std::uint32_t ownDC;
    std::uint32_t flags;
    std::uint32_t window;
    Handle paletteTable;
    std::uint16_t paletteFlags;
};
static_assert(sizeof(DocumentPort) == 118);

// The last 512 bytes of the record: the document's copy of the document
// preferences. Only the fields the model reads or writes are named.
struct DocumentSettings {
    std::uint16_t preferenceFlags;       // 0
    std::uint16_t displayFlags;          // 2: bit 2 rulers, bit 4 snap, bit 8 spread rulers
    std::uint16_t layoutFlags;           // 4: bit 3 facing pages
    std::uint32_t optionFlags;           // 6: bit 0 every new document, bit 12 converted
    std::uint8_t printByte;              // 10
    std::int8_t facing;                  // 11: page columns left of the spine
    std::int16_t columns;                // 12
    std::int16_t documentSpreadCount;    // 14
    Fixed spreadHeight;                  // 16
    Fixed spreadWidth;                   // 20
    Fixed margins[4];                    // 24: top, bottom, inside, outside (+0.5 pt)
    Fixed gutter;                        // 40
    Fixed zeroPoint[2];                  // 44: vertical, horizontal
    std::uint8_t measures[2];            // 52: horizontal, vertical unit codes
    std::uint8_t autoPageInsertion;      // 54: 0 off, 1 end of story, 2 end of section, 3 end of document
    std::uint8_t framing;                // 55: 1 inside, 0 outside
    std::uint8_t showMode;               // 56
    std::uint8_t masterSpreadCount;      // 57
    std::uint8_t hitBytes[2];            // 58
    std::int16_t snapDistance;           // 60
    std::uint16_t reserved62;            // 62
    Fixed viewScale;                     // 64
    Fixed autoLeading;                   // 68: fraction of the size (0.2)
    Fixed greekBelow;                    // 72: points, 2 to 720
    Fixed defaultTabInterval;            // 76
    Fixed baselineGridStart;             // 80
    Fixed baselineGridIncrement;         // 84
    std::uint8_t preferences88[22];      // 88
    std::uint16_t documentVersion;       // 110
    std::uint8_t signatures[8];          // 112
    std::uint16_t masterPageCount;       // 120
    std::uint16_t newPageMaster;         // 122
    Fixed pageOffset[2];                 // 124: horizontal, vertical
    Fixed pageSize[2];                   // 132: width, height
    Fixed pageZeroPoint[2];              // 140: vertical, horizontal
    Fixed autoKernAbove;                 // 148: points
    Fixed superscript[3];                // 152: offset, vertical scale, horizontal scale
    Fixed subscript[3];                  // 164: offset, vertical scale, horizontal scale
    Fixed superior[2];                   // 176: vertical and horizontal scale
    Fixed smallCaps[2];                  // 184: vertical and horizontal scale
    Fixed flexSpaceWidth;                // 192: fraction of an en space
    std::uint8_t preferences196[68];     // 196
    std::uint16_t editFlags;             // 264
    std::uint8_t compatibilityFlags;     // 266: kept from older documents, see below
    std::uint8_t preferences2[41];       // 267
    std::uint32_t itemCounter;           // 308
    std::uint8_t preferences3[200];      // 312
};
static_assert(sizeof(DocumentSettings) == 512);
static_assert(offsetof(DocumentSettings, facing) == 11);
static_assert(offsetof(DocumentSettings, masterSpreadCount) == 57);
static_assert(offsetof(DocumentSettings, autoPageInsertion) == 54);
static_assert(offsetof(DocumentSettings, autoLeading) == 68);
static_assert(offsetof(DocumentSettings, greekBelow) == 72);
static_assert(offsetof(DocumentSettings, defaultTabInterval) == 76);
static_assert(offsetof(DocumentSettings, baselineGridStart) == 80);
static_assert(offsetof(DocumentSettings, baselineGridIncrement) == 84);
static_assert(offsetof(DocumentSettings, autoKernAbove) == 148);
static_assert(offsetof(DocumentSettings, superscript) == 152);
static_assert(offsetof(DocumentSettings, subscript) == 164);
static_assert(offsetof(DocumentSettings, superior) == 176);
static_assert(offsetof(DocumentSettings, smallCaps) == 184);
static_assert(offsetof(DocumentSettings, flexSpaceWidth) == 192);
static_assert(offsetof(DocumentSettings, documentVersion) == 110);
static_assert(offsetof(DocumentSettings, pageOffset) == 124);
static_assert(offsetof(DocumentSettings, pageZeroPoint) == 140);
static_assert(offsetof(DocumentSettings, editFlags) == 264);
static_assert(offsetof(DocumentSettings, compatibilityFlags) == 266);
static_assert(offsetof(DocumentSettings, itemCounter) == 308);

// compatibilityFlags: an older document (file version 8 and earlier) that
// keeps the horizontal edges of runaround areas in its wrap spans and the
// newer width rules.
constexpr std::uint8_t kCompatibilityNewerWrapEdges = 0x40;

// preferenceFlags: automatic leading is a fraction of the size (else points added).
constexpr std::uint16_t kAutoLeadingPercent = 0x0010;
constexpr std::uint16_t kLayoutFacingPages = 0x0008;
// Items made or pasted over a current box become its constrained items.
constexpr std::uint16_t kLayoutAutoConstrain = 0x4000;
constexpr std::uint16_t kDisplaySpreadRulers = 0x0100;
constexpr std::uint16_t kDocumentFlagNoFile = 0x0010;

struct DocumentRecord {
    DocumentPort port;                   // 0
    std::uint32_t self;                  // 118: nonzero while the slot is in use
    std::uint16_t openedFromDirectory;   // 122
    std::int16_t outlinedPage;           // 124: the page whose automatic text box icon is outlined
    std::int16_t outlinedSpread;         // 126: and its spread
    // Page labels show absolute page numbers ("+" and the number) in place
    // of the section's numbering while this is set.
    std::uint8_t pageNumberDisplay;      // 128
    // Window state bits that modules read and set (bits 0 to 4); kept in
    // memory only.
    std::uint8_t windowStateBits;        // 129
    // A value that the book palette sets and printing reads; modules set it
    // too. Kept in memory only.
    std::uint32_t bookLink;              // 130
    std::uint8_t readerWords2[8];        // 134
    Handle textPageMap;                  // 142
    std::uint16_t documentFileRef;       // 146
    std::uint16_t documentFileWord;      // 148
    Handle printHandle;                  // 150
    Handle auxiliaryDictionary;          // 154
    Handle hyphenationExceptions;        // 158
    Handle outputRecord;                 // 162
    Handle printSettings;                // 166
    Handle spareList;                    // 170
    Handle colorList;                    // 174: the document's colours
    Handle spreadList;                   // 178: ItemRefs, masters first
    std::int16_t currentSpread;          // 182
    std::uint16_t linkState;             // 184
    ItemRef currentItem;                 // 186
    ItemRef outlinedItem;                // 190: the box a link starts from (Linking tool)
    ItemRef editItem;                    // 194
    std::int16_t windowWord1;            // 198
    std::uint16_t windowWord2;           // 200
    Handle masterTextBoxes;              // 202: one ItemRef per master page
    Handle fontNameTables[3];            // 206
    Handle hyphenationMethods;           // 218: the method records in use (a copy of the ZHYF data)
    Handle paragraphStyles;              // 222
    Handle characterStyles;              // 226
    Handle hjList;                       // 230
    Handle dashStyles;                   // 234
    Handle listStyles;                   // 238
    Handle toolDefaults;                 // 242
    std::uint16_t paraFormatFreeCount;   // 246
    std::uint16_t charFormatFreeCount;   // 248
    Handle charFormatPool;               // 250
    Handle tabLists;                     // 254
    Handle paraFormatPool;               // 258
    Handle printLibraryHandles[2];       // 262
    Handle taggedData;                   // 270
    std::uint16_t cacheFlags;            // 274
    std::uint16_t shownMasterPage;       // 276
    Handle lazyTables[7];                // 278
    std::int16_t scrollH;                // 306
    std::int16_t scrollHMax;             // 308
    std::int32_t scrollV;                // 310
    std::int32_t scrollVMax;             // 314
    std::uint32_t layoutPaletteState[2]; // 318
    std::uint16_t viewGeometry[3];       // 326
    std::uint16_t documentDirectory;     // 332
    std::uint32_t autoSaveWord;          // 334
    std::uint16_t drawingWords[4];       // 338
    std::uint32_t masterViewState;       // 346
    std::uint32_t savedView[3];          // 350
    std::uint16_t savedViewWord;         // 362
    std::uint16_t documentFlags;         // 364: bit 4 no document file
    std::uint8_t changeFlags;            // 366
    std::uint8_t masterSwitchFlag;       // 367
    std::uint8_t formatRevision;         // 368
    std::uint8_t shellFlag;              // 369
    std::uint8_t masterView;             // 370
    std::uint8_t reserved4;              // 371
    std::uint8_t autoSaveFlag;           // 372
    std::uint8_t secondFileOpen;         // 373
    std::uint16_t secondFileRef;         // 374
    std::uint16_t viewWord;              // 376
    std::uint32_t autoSaveState[3];      // 378
    std::uint32_t windowHandles[6];      // 390
    std::uint32_t pixelScale;            // 414
    Handle textHandle;                   // 418: a handle modules keep with the document; freed with it
    DocumentSettings settings;           // 422
};
static_assert(sizeof(DocumentRecord) == 934);
static_assert(offsetof(DocumentRecord, self) == 118);
static_assert(offsetof(DocumentRecord, spreadList) == 178);
static_assert(offsetof(DocumentRecord, documentFlags) == 364);
static_assert(offsetof(DocumentRecord, settings) == 934 - 512);

#pragma pack(pop)

// Change flags.
constexpr std::uint8_t kChangedNoPrompt = 0x01;
constexpr std::uint8_t kChangedPrompt = 0x03;

// --- Globals -----------------------------------------------------------------

extern DocumentRecord* CurrentDocument;      // the clipboard document after the current one closes
extern std::int16_t CurrentDocumentSlot;     // -1 for none
// The slot of the document being read from its file (-1 outside a read):
// its records are half made, so the low-memory purge leaves it alone.
extern std::int16_t DocumentSlotBeingRead;
extern ItemRecord* CurrentItem;
extern std::int32_t OpenDocumentWindowCount; // the clipboard document counts
// Set to 1 when a document window is made and when a document is read again
// (Revert to Saved); only modules read and reset it.
extern std::uint8_t WindowListChanged;
extern DocumentRecord* ClipboardDocument;
extern bool HiddenDocumentMode;
extern std::int16_t NewDocumentCounter;       // starts at 1

// The window word of a document window: slot | 0x100.
constexpr std::uint16_t kDocumentWindowWordBit = 0x100;

// The table, allocated once and never moved. Records live only here: each
// is placed so that its fields after the port are 4-byte aligned.
DocumentRecord* GetDocumentTable();
DocumentRecord* GetDocumentRecord(std::int16_t slot);  // nullptr out of range
bool IsDocumentSlotInUse(std::int16_t slot);
std::int16_t GetDocumentSlot(const DocumentRecord* record);  // -1 if not in the table

// The print state of each slot, in a table of 26 records allocated beside
// the document table; slot n of both belongs to the same document. The
// print code keeps its state in the rest of the record. A slot whose record
// holds a library window is a library: page re-pairing passes it over.
#pragma pack(push, 2)
struct PrintSlotRecord {
    std::uint32_t libraryWindow;  // 0: no library
    std::uint8_t printState[130];
};
#pragma pack(pop)
static_assert(sizeof(PrintSlotRecord) == 134);
PrintSlotRecord* GetPrintSlotRecord(std::int16_t slot);  // nullptr out of range
void MarkLibrarySlot(std::int16_t slot, std::uint32_t libraryWindow);
bool IsLibrarySlot(std::int16_t slot);

// Claims a slot for a document without a visible window and fills it with
// the document defaults; the result of LoadDocumentDefaults (0 on success).
std::int16_t CreateHiddenDocumentWindow(std::int16_t slot, const char* windowName);

DocumentRecord* MarkDocumentChangedNoPrompt();
DocumentRecord* MarkDocumentModified();

// Start-up of the table (slot 25 becomes the clipboard document and is
// current) and its shut-down (every document disposed). Tests call these to
// start from a clean program state.
void InitDocumentTable();
void ShutDownDocumentTable();

// The spread list of the current document, as ItemRefs.
std::int32_t CountSpreadListEntries();
SpreadRecord* GetSpreadListEntry(std::int32_t slotIndex);  // 0-based list position
