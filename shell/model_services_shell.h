// The least of the application shell that the document model needs until
// the shell is built: document windows (without real windows: a window is
// its name and window word), making a slot current, loading the document
// defaults, disposing a document, and the preference values that the page
// model reads.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "model/spread.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

// Makes a slot current and takes CurrentItem from its record; -1 for none.
// With bit 0x100 the slot is made current without flushing the previous one.
void SetCurrentDocument(std::int16_t slot);
// Fills a claimed record with the default document data (document_defaults):
// the default settings and view, empty tables, private copies of the
// default style sheets, H&J, dashes, lists and font tables, the default
// print settings and the auto-save times. 0, or -108 when memory is out.
std::int16_t LoadDocumentDefaults(DocumentRecord* record);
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

// The application's default document settings (the 512-byte template).
void GetDefaultDocumentSettings(DocumentSettings* out);
PasteboardPreferences GetPasteboardPreferences();
// The screen's pixels per point (Fixed).
Fixed GetScreenPixelsPerPoint();
// The folder the shell keeps for new documents.
std::uint16_t GetShellDirectoryId();

// Modules hear that a document closes (callback 47) before anything of it is
// freed; the document is current while they do.
constexpr std::int16_t kCallbackDocumentClosing = 47;
struct DocumentClosingCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    DocumentRecord* document;
};

// --- Alerts, until the alerts exist ---
// Shows a caution alert with OK and Cancel and the text of an entry of a
// string list; true for OK. Without a window system the answer comes from
// an installed handler (OK when none).
using AlertHandler = bool (*)(std::int16_t alert, std::int16_t list, std::int16_t entry);
bool AlertWithWarningIcon(std::int16_t alert, std::int16_t list, std::int16_t entry);
void SetAlertHandler(AlertHandler handler);
// Whether the item is drawn in the current document's show mode: spreads and groups
// always; otherwise 0 shows the unmarked items, 1 all, 2 the marked ones
// (flags bit 3).
bool IsItemShown(const ItemRecord* item);
// The current tool (0 Item, 1 Content, 2 Rotation, 30 and 31 linking).
extern std::int16_t CurrentTool;
// The tool that item creation and several commands go back to afterwards
// (SetCurrentTool keeps it).
extern std::int16_t ReturnTool;
// The modifier keys (kModifierShift, kModifierControl, kModifierAlt of the
// event record).
extern std::uint16_t EventModifiers;
// The application preference that keeps deletions undoable (on by default).
extern bool UndoableDeletionsPreference;
// The system beep; counted so that callers' refusals can be seen.
void SystemBeep();
std::int32_t CountSystemBeeps();
