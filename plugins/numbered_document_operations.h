// Numbered host functions on documents, libraries, placed EPS files and the
// transformed drawing of raster buffers. Each is a thin layer over the
// program's own operation: every pointer, handle, item and count a module
// passes is checked before anything is written, and what a module reads of
// program-wide tables it reads from a copy.
#pragma once

#include <cstdint>

#include "callbacks/host_api_table.h"
#include "files/document_opening.h"
#include "model/item.h"
#include "pictures/eps_header.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/transform.h"

// The current document's file: its window title without the folder (at
// most 255 characters and a NUL), the folder reference of its file, its
// file reference, and 1 when the document has a file (a file reference,
// and "no document file" clear in its flags). Without a document the name
// is empty and the values 0. 0x5A00040D and nothing written when any
// pointer is null.
std::uint32_t GetDocumentInfoEntry(char* name, std::int16_t* folder, std::int32_t* file, std::uint8_t* hasFile);

// True when the page (absolute number) exists, its master is a facing
// master and the page stands right of the spine (its column in the page
// location at least the document's count of page columns left of it).
std::uint32_t IsFacingMasterPageEntry(std::int32_t page);

// The address of a copy of the table of document records, taken at the
// call (26 records in slot order); 0x5A00040D for a null result.
std::uint32_t GetDocumentWindowTableEntry(std::uintptr_t* out);

// A library palette command on an entry of an open library: 203 Cut and
// 207 Delete take the entry out, 204 Copy copies it to the clipboard, 205
// Paste puts the current item of the current document in its place. The
// entry must lie within the library's entries. 1 when done, 0 when refused
// (nothing changed). The value is not used.
std::uint32_t RunLibraryEntryCommandEntry(std::int32_t library, std::int32_t entry, std::int32_t command,
                                          std::int32_t value);

// Reads the comments of the EPS file placed in a picture box into the
// module's 640-byte record; the record's handles are the module's to free.
// Mode bit 3 (keep the file open) is never passed on. -50 for no picture
// box or a null record, else ParseEpsHeader's result.
std::int32_t ParseEpsHeaderEntry(ItemRecord* box, std::uint32_t mode, EpsInfoRecord* out);

// A new raster buffer holding the picture under the transform (26 bytes,
// null for none), at a depth of 1, 2, 4, 8, 16 or 32 bits, clipped to a
// region (0 for none); null for a handle that is no buffer of the program,
// a depth it cannot make or a clip that is no region.
Handle DrawTransformedRasterEntry(Handle picture, const TransformRecord* transform, std::uint32_t screen,
                                  std::int32_t depth, const RGBColor* fill, std::uint32_t region,
                                  std::uint32_t disposeSource, std::int32_t paletteFlag);

// Draws the picture under the transform into the current port (null or the
// current port only), or with produce set answers a new buffer; a second
// buffer, when given, is the one-bit mask that clips the drawing. The
// buffer's colour format is 2 when the last argument is set, else 1.
Handle DrawTransformedPictureEntry(Handle picture, GraphicsPort* port, const TransformRecord* transform,
                                   std::uint32_t screen, const RGBColor* fill, Handle mask, std::int32_t mode,
                                   std::uint32_t produce, std::uint32_t secondFormat);

// Prepares the EPS export of a page: the first option byte of the host
// option record becomes 1, the preview kind (0 none, 1 a TIFF preview) and
// the area (top, left, bottom, right in page points, Fixed) go into the
// page output record, the scale (above 0) into the print settings, the
// 270-byte reply into the program's file reply that names the output
// file, and the EPS export flag is set. The page value is not used.
// 0x5A00040D for a null pointer, 0x5A000412 for a kind, area, scale or
// path out of range; nothing changes then.
std::uint32_t StartEpsPageEntry(std::int32_t kind, const std::int32_t* area, Fixed scale, std::int32_t page,
                                const FileDialogReply* reply);
// The same with the output file given as a module's file record: a null
// record, or one whose first byte is 0, gives 0x5A00040D; one that does not
// convert gives the conversion's error.
std::uint32_t StartEpsPageFromRecordEntry(std::int32_t kind, const std::int32_t* area, Fixed scale, std::int32_t page,
                                          const ModuleFileSpecRecord* record);

// The PostScript survey of a spread's items that meet an area (in the
// spread's coordinates, as a page entry's rectangle): the host's job
// record is cleared and takes the four lists (font pairs, font names, spot
// plates, custom colours) of the caller's job record, or empty ones of its
// own where the caller's are 0; the view is at 100 per cent and the output
// mode is PostScript while the items are surveyed with spot colours
// resolved to process unless the flag is set, the separations and
// colour-device flags and the picture output (0 rough, 1 normal, 2 low
// resolution). The caller's record then receives the job record, with 0
// for the lists made here, which are freed. 0 or the PostScript stream's
// error; -50 for no spread of the current document, no area, an output out
// of range or a list that is no handle with data or is given twice
// (nothing changed).
struct PrintJobRecord;
std::int32_t OutputItemsToPostScriptEntry(ItemRecord* spread, const FixedRect* area, std::uint32_t keepSpots,
                                          std::uint32_t separations, std::uint32_t colourDevice, std::int32_t output,
                                          PrintJobRecord* job);

// Removes the cells of a range of four 16-bit values (first column, first
// row, last column, last row, as the table's selection range): a range
// across every column removes its rows, one across every row its columns.
// -50 and nothing changed for no table, a null range, a range outside the
// table, one that covers only part of its rows and columns, or the whole
// table; else the grid's result (0 on success).
std::int32_t RemoveTableCellsEntry(ItemRecord* table, const std::int16_t* range);

// Copies an item (a group with everything in it) of one open document into
// another (or the same): to the front of a spread of the target document,
// or behind one of its items that stands in no group; with defaults, as a
// paste takes them. The copy, or null when a slot is no document (a library
// or an unused slot), the item is no top-level item of the source
// document, the target no spread or item of the target document, or the
// copy could not be made. The target document is marked changed.
ItemRecord* CopyItemsBetweenDocumentsEntry(std::int32_t sourceSlot, ItemRecord* item, std::int32_t targetSlot,
                                           ItemRecord* target, std::uint32_t withDefaults);

// The program's copy of one item into a document, for a module: the same
// checks of both slots and items as the copy above, then the copy as the
// program's own duplicate and paste make it (no hooks, no defaults), with
// the target document marked changed. Null when anything is refused.
ItemRecord* CheckedCopyItemToDocument(std::int32_t sourceSlot, ItemRecord* item, std::int32_t targetSlot,
                                      ItemRecord* target);

// Draws count characters (at most 32,767) on the current port at (h, v)
// in page coordinates, in the 56-byte character attributes given, through
// the transform (26 bytes; null: upright), underlined or struck through as
// the attributes' style asks, as the text code draws a run; the text code's
// own format and drawing state are unchanged after. The option is not
// used. 1 when drawn, 0 for a null pointer, a count out of range or no
// port.
struct CharAttributeSet;
std::uint32_t DrawTextWithTransformEntry(std::int32_t count, const std::uint8_t* characters, std::int32_t option,
                                         const CharAttributeSet* attributes, Fixed h, Fixed v,
                                         const TransformRecord* transform);

// Frees the composed lines and text outlines of the text boxes on a spread
// of the current view (1 to the view's count), as the memory purge frees
// them from a spread out of view; the text is composed again when next
// shown. The bytes freed; 0 for no document or a spread out of range.
std::int32_t PurgeSpreadItemsEntry(std::int32_t spread);

void RegisterNumberedDocumentOperations();
