// The two small fields at the bottom left of a document window: the
// view-percent field shows the zoom ("Thumb", "Maximum" or a percentage)
// and takes a typed one; the page field shows the current page (or the
// master page shown) and takes a page number or a master page's name.
// Return applies what was typed, Escape shows the view again; a text that
// cannot be understood is reported and stays selected in its field.
//
// The document window subclasses its fields here when it makes them; the
// zoom and the page changes show their results through the field updates.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "system/window/window.h"
#include "ui/document_windows.h"

// What a key handler answers when it chose no page.
constexpr std::int16_t kNoPageChosen = 2001;

// Messages of string list 502.
constexpr std::int16_t kErrorNumberRange = 26;
constexpr std::int16_t kErrorValueRange = 27;
constexpr std::int16_t kErrorNoSuchPage = 62;
constexpr std::int16_t kErrorNoMasterThumbnails = 85;

// The absolute page number a page text names, 0 when none: "end" the last
// page, "+n" the n-th page of the document, otherwise the page whose
// number as its section prints it matches (spaces and case ignored). An
// error is posted with the priority when none does.
std::int16_t ParsePageNumberText(const char* text, std::int16_t priority);

// Shows a display scale in the current document's view-percent field.
void ResetViewField(Fixed displayScale);
// Shows a page (0: the current one) in the page field.
void PageFieldUpdate(std::uint16_t page);

// The key handlers of the fields (Return 13, Enter 3, Escape 27).
void ViewFieldKey(std::uint32_t key);
// With query only the page the field names is answered (a master's index
// with isMaster set); kNoPageChosen when it names none.
std::int16_t PageFieldKey(std::uint32_t key, bool query, bool* isMaster);

// The fields' texts, and the master whose name a page text matches (its
// prefix, its name's end, or all of it; case ignored), 0 when none.
std::string ViewFieldTextFor(Fixed displayScale);
std::uint16_t FindMasterByPageText(const std::string& text);

// Subclasses the fields of a new document window and installs the field
// updates that zooming and page changes call.
void AttachViewFields(sys::WindowHandle viewField, sys::WindowHandle pageField);
void InstallViewFieldUpdates();
// The fields themselves are found with ui/document_windows.h.
