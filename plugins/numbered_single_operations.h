// Named operations that modules reach by number and whose program form
// differs from the published one: the path set operations and rectangle
// forms, the stacking and ungroup commands on the current item, and the
// guide snapping of a point.
#pragma once

#include <cstdint>

#include "platform/graphics_port.h"

#include "model/item.h"
#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "ui/current_event.h"

// The path becomes the rectangle of the four values in rectangle order
// (top, left, bottom, right).
void SetPathToRectCorners(Handle path, Fixed top, Fixed left, Fixed bottom, Fixed right);
// The path becomes empty.
void ClearPath(Handle path);

// The Item menu's stacking and ungroup commands on the current item, with
// their screen update: 0, 0x5A000410 without a document or a current item
// (an ungroup also without a group, or for a selection of several items).
std::uint32_t CommandSendToBack();
std::uint32_t CommandBringToFront();
std::uint32_t CommandSendBackward();
std::uint32_t CommandBringForward();
std::uint32_t UngroupCurrentItem();

// Snaps a point to the guides of the current document as the mouse would be
// (the arguments of the guide snapping) and writes the 8-byte result:
// 0x5A00040D for a null result, 0x5A000410 without a document.
std::uint32_t SnapPointToGuides(FixedPoint* result, std::uint16_t mask, QueueEventRecord* event, std::int32_t snapH,
                                std::int32_t snapV, Fixed dv, Fixed dh, Fixed height, Fixed width);

// Stores bit 0 of each value into bits 7 to 11 of the current document's
// text flag word (+6 of its preferences). With bit 7 then set the tool
// state ends, a text box being edited with the content tool takes its
// selection off the screen and stops being current. 0 without a document.
std::int32_t SetDocTextFlags(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d, std::uint16_t e);
// Gives the keyboard focus to the current document's page field, all of its
// text selected; nothing without a document.
void SelectAllInPageField();
// The backup folder record of the preferences file (BACK 1000): a copy the
// module owns, or null when there is none; 0, or the resource or memory
// error. The current resource file is kept.
std::int32_t GetBackupFolder(Handle* result);
// Stores the record as BACK 1000, or removes it for null or a record naming
// the document folder; the preferences file is written. 0, or the resource
// error.
std::int32_t SetBackupFolder(const Handle* folder);
// Stores the handle's data as BACK 1000 whatever folder it names, or removes
// the record for null; the preferences file is written. 0, or the resource
// error.
std::int32_t SetBackupFolderData(Handle folder);

// The modules' editing lock of the current document: bit 0x80 of the option
// word at offset 6 of its settings, which the mouse and auto-save code read.
// Setting it ends the tool state and deselects the current item; both do
// nothing without a document (the test answers 0).
constexpr std::uint32_t kDocumentEditLockBit = 0x80;
std::int32_t IsDocumentEditLocked();
void SetDocumentEditLocked(std::int32_t value);

// The current story's selection display count, for a text box being edited
// with the content tool in a document window whose story shows its
// selection: a shown caret is erased first; mode 0 leaves the display off
// (its highlight erased), modes 1 and 2 set the count to the mode.
void SetSelectionDisplay(std::int32_t mode);

// The next story after the item's story in document order: spreads from the
// first, their top-level items in stacking order, a story at its first box,
// preceded by the text boxes anchored in its text (in text order, each
// preceded by its own). Null after the last; a null item gives the first.
ItemRecord* GetNextStoryBox(ItemRecord* item);

// A module quits the program: the quit-without-prompts flag is set and the
// frame window is asked to close (nothing without a frame).
void RequestQuit();

// Whether a name is free in a table of H&Js, dashes and stripes, paragraph
// or character style sheets, or lists (as Append renames what it brings);
// false for a null name.
bool HostIsHJNameFree(Handle table, const char* name);
bool HostIsDashNameFree(Handle table, const char* name);
bool HostIsParaStyleNameFree(Handle table, const char* name);
bool HostIsCharStyleNameFree(Handle table, const char* name);
bool HostIsListNameFree(Handle table, const char* name);

// What the text entries write at most into a module's buffer, their NUL
// included.
constexpr std::int32_t kHostStringBytes = 256;
constexpr std::int32_t kHostPageNumberTextBytes = 32;
constexpr std::int32_t kHostMasterNameBytes = 64;
constexpr std::int32_t kHostPathBytes = 260;

// String index (from 1) of STRZ list listId into the buffer (at most 256
// bytes); empty when the list or string is missing. Nothing for a null buffer.
void HostGetIndexedString(char* buffer, std::int16_t listId, std::int16_t index);
// The page number as the user sees it (at most 32 bytes); empty for a number
// that names no page or no document open.
void HostGetPageNumberText(std::int16_t pageNumber, char* out);
// 1011: the same label always in its section's numbering (prefix and number
// in the section's format), whatever the page-number display flag says (the
// flag is left as it was).
void GetPageLabelText(std::int16_t pageNumber, char* out);
// The master page's name (at most 64 bytes); empty without a document.
void HostGetMasterPageName(std::uint16_t master, char* out);
// The current folder's path (at most 260 bytes; the buffer may be null),
// volume and folder number: the file error, or 0x5A00040D for a null result.
std::int32_t HostGetCurrentDirectoryRef(char* buffer, std::int16_t* volume, std::int32_t* directory);

// A copy of the backup folder record (BACK 1000 of the preferences file),
// which the caller owns, or none.
Handle GetBackupFolderCopy();
// Asks the purge procedures for memory; the bytes freed (0 for a size of 0
// or less).
std::int32_t PurgeMemoryEntry(std::int32_t bytes);
// The current document's hyphenation method list (not a copy), or none
// without a document.
Handle GetHyphenationMethodList();

// The location of the page the current view shows: 0x5A00040D for a null
// result, 0x5A000410 without a document.
std::uint32_t GetViewPageLocation(PageLocation* out);

// Gives document pages first..last the master (0: the blank master of each
// page's kind), composing their text once at the end; false for pages the
// document does not have, a master it does not have, no document open or
// no scratch room.
bool HostApplyMasterToPages(std::int16_t master, std::int16_t firstPage, std::int16_t lastPage);

// A picture box's transfer (contrast) curve for a module (the item, or the
// current item when null): its contrast kind and negative flag (16-bit
// each, either result may be null) and a new handle the module owns: none
// for normal contrast, a copy of the XFER resource of the kind for the
// ready-made ones, the box's own 256 bytes (768, or 1024 for CMYK, for
// colour pictures) for a custom curve. Null, with nothing written, for an
// item that is no live picture box; null for stored curves its picture
// data is too short to hold.
Handle GetPictureTransfer(ItemRecord* item, std::uint16_t* kind, std::uint16_t* flag);
// The path of a picture box's file (the item, or the current item when
// null) into the module's buffer of 260 bytes, cut there and always ended:
// 1 when the box has a path, else 0 with an empty buffer. 0, the buffer
// untouched, for a null buffer or an item that is no live picture box.
std::int32_t GetPictureFileName(ItemRecord* item, char* out);
// The link status of a live picture box's file (the item, or the current
// item when null; 0 OK to 8 as the Picture Usage dialog shows them), a
// found file's full path written back when the flag is set; -50 for
// anything but a live picture box.
std::int32_t GetPictureLinkInfo(ItemRecord* item, std::int32_t refreshPath);
// Redraws the current picture box with every picture cache dropped; nothing
// when the current item is none.
void RefreshPictureDisplay();

// A module's RTF in a memory block read into a story of the current
// document at its insertion offset, as the RTF reader does (the block stays
// the module's; the two flags are their low bytes). -50, with nothing read,
// for a story that is no story of the current document or no document.
std::int32_t HostRtfImportFromMemory(Handle block, Handle story, std::uint32_t convertQuotes,
                                     std::uint32_t includeStyleSheets);

// Makes the document whose window has the port current (its caches kept
// when keep is set) and, with an item current, its spread origin the
// drawing origin; the current text box's story, or none. Any other port
// leaves no document current and the view origin reset; such a port is not
// made the current port, since nothing tells it is a port at all.
Handle SetCurrentDocumentFromWindow(const GraphicsPort* port, std::int32_t keep);

// A new document as the New Document dialog makes it, from a module's ten
// values in the document setup's order (new flag, name or null, page
// height and width, the four margins top, bottom, inside and outside,
// facing, columns, gutter, automatic text box, spreads); the new slot, or
// -1 when no document could be made. Values the dialog would refuse are
// refused with -50 and nothing made: a clear new flag (a module does not
// change an open document's format this way), a name without its NUL within
// 256 bytes, heights and widths outside 72 to 3456 pt (1728 pt facing),
// margins outside the page or leaving less than 1 pt, columns outside 1 to
// 30, gutters outside 3 to 288 pt, columns narrower than 1 pt, spreads
// outside 1 to 2000.
// 551 (document slot): the auto-save check of one open document, as the
// frame's tick makes it: written to its auto-save file when auto-save is on
// and the document may be and is due. 0, the save's error, or -50 for a
// slot without a document.
std::int32_t AutoSaveDocumentNow(std::int32_t slot);
// 1541 (dh, dv): scrolls the current document's view by the pixel distances
// as the scroll bars do (positive moves the content right and down; the
// positions never go below 0); each distance is taken within 2^24 pixels.
// 0, or -50 without a document.
std::int32_t ScrollDocumentView(std::int32_t dh, std::int32_t dv);
// 1475 (out): *out gets the unit label (string 128 of list 500) when a
// document is current, its horizontal unit is millimetres, ciceros,
// centimetres or Q and no box's text is being edited; else 0. The text stays
// the host's and lasts until the next call. kPluginNullResult without out.
std::uint32_t GetUnitLabel(std::uintptr_t* out);
// 1016 (setting, source, name): adds a master spread as the master page code
// does (source: with an automatic text box), taking the complement of the
// setting as the master new pages take for the call (0 a blank single, 1 a
// blank facing master, ~n a copy of master n); the new spread gets the name
// (when given, cut to 63 characters), master index count - 2 and the lowest
// free prefix letter. 1, or 0 at 129 masters, without a document or when the
// master code fails.
std::uint32_t NewMasterPageEntry(std::uint32_t setting, std::uint32_t source, const char* name);
// 1135 (position, count, flags, text box, setting): stores the setting as the
// master new pages take, inserts the pages as InsertPages does and marks the
// document changed. 0, with nothing changed, for a setting naming a master
// the document lacks, a text box not of the current document, arguments past
// 16 bits or a refused insertion.
// 998 (library, position): puts a copy of the current item into the open
// library (its document slot) as the palette's Paste does: position -n
// inserts it before entry n (-1 - count at the end), n replaces entry n.
// The library becomes the current library and its position is reset; the
// current document and item stay. 0 without a document, current item or
// writable library, or for a position outside -1 - count .. count or 0.
std::uint32_t AddItemToLibrary(std::int32_t library, std::int32_t position);
struct TextBoxRecord;
std::uint32_t InsertPagesNow(std::int32_t position, std::int32_t count, std::uint32_t flags, TextBoxRecord* textBox,
                             std::uint32_t setting);
std::int32_t HostNewDocument(std::int32_t isNew, const char* name, Fixed pageHeight, Fixed pageWidth,
                             const Fixed* margins, std::int32_t facing, std::int32_t columns, Fixed gutter,
                             std::int32_t automaticTextBox, std::int32_t documentSpreads);

void RegisterNumberedSingleOperations();
