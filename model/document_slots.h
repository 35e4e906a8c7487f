// The document slots: making a slot current, claiming a slot for a new
// document and freeing it again, the name and window word each slot's
// window carries, and the application values that the page model reads
// (default settings, pasteboard width, screen resolution, show mode).
//
// A slot's window is a name and a window word; the real windows (the MDI
// child of a framed document, the hidden popup of one without) are the
// shell's, which fills DocumentWindowHooks at start-up. Without them a
// document has no window beyond its name, as under a program with no frame.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "model/spread.h"
#include "system/window/window.h"

// Makes a slot current and takes CurrentItem from its record; -1 for none.
// With bit 0x100 the slot is made current without flushing the previous one.
void SetCurrentDocument(std::int16_t slot);
// Creates the window of a new document (hidden under HiddenDocumentMode),
// which claims the lowest free slot 0 to 24 and makes it current; -1 when
// no slot is free or memory is out.
std::int16_t CreateDocumentWindow(const char* name);
// Frees the record's items, spreads and handles and frees the slot.
void DisposeDocument(DocumentRecord* record);

// Records the window of a claimed slot (its name and window word). A
// document without a document window (hidden, or opened with no frame)
// gets a hidden 1 x 1 popup window of its own once the shell's window
// classes exist: it carries the window word and the document's port, and
// destroying it closes the document.
void AttachDocumentWindow(std::int16_t slot, const char* name);
// The hidden window of a slot (0 when it has none).
sys::WindowHandle GetHiddenDocumentWindow(std::int16_t slot);
// The name of a slot's window ("" for a free slot).
const char* GetDocumentWindowName(std::int16_t slot);
std::uint16_t GetDocumentWindowWord(std::int16_t slot);

// The windows of the shell that a slot gets. An empty entry means the
// program has no such window (no frame, no window classes yet).
struct DocumentWindowHooks {
    // The framed document window of a newly claimed slot; false when the
    // frame could not make it. Not called for hidden documents.
    bool (*createFramedWindow)(std::int16_t slot, const char* name);
    // A hidden 1 x 1 popup for a slot without a framed window, or 0 (no
    // window class yet, or the slot gets a framed window instead).
    sys::WindowHandle (*createHiddenWindow)(std::int16_t slot, const char* name);
};
void SetDocumentWindowHooks(const DocumentWindowHooks& hooks);

// The application's default document settings (the 512-byte template).
void GetDefaultDocumentSettings(DocumentSettings* out);
PasteboardPreferences GetPasteboardPreferences();
// The screen's pixels per point (Fixed).
Fixed GetScreenPixelsPerPoint();
// The folder the shell keeps for new documents.
std::uint16_t GetShellDirectoryId();

// Modules hear that a document closes (callback 47) before anything of it is
// freed; the document is current while they do. The record names it by its
// number (its slot), as modules know documents.
constexpr std::int16_t kCallbackDocumentClosing = 47;
struct DocumentClosingCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    std::uint16_t document;
    std::uint16_t reserved;
};
static_assert(sizeof(DocumentClosingCallbackRecord) == 12);

// Whether the item is drawn in the current document's show mode: spreads and groups
// always; otherwise 0 shows the unmarked items, 1 all, 2 the marked ones
// (flags bit 3).
bool IsItemShown(const ItemRecord* item);

// The application preference that keeps deletions undoable (on by default).
extern bool UndoableDeletionsPreference;
