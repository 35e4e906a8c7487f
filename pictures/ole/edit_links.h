// The linked objects of a document as the Links dialog works on them: the
// walk over the document's linked picture boxes, and per link its update
// option, an update from its source, and breaking it. Links that update
// always are refreshed once a document has been opened.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "system/ole/moniker.h"
#include "system/ole/ole.h"
#include "system/window/window.h"

// The next picture box with content and a linked object; restart begins
// at the document's first spread again. Null after the last spread.
PictureBoxRecord* NextLinkedPictureBox(bool restart);
// After a document has been opened: every link that updates always shows
// its source's current rendering.
void UpdateAutomaticLinks();
void UpdateAutomaticLink(PictureBoxRecord* box);

// The link operations of the dialog; a null link answers kResultFail, a
// box whose object is no link the object's answer (kResultNoInterface).
sys::HResult SetLinkUpdateOptions(PictureBoxRecord* link, std::uint32_t option);
sys::HResult GetLinkUpdateOptions(PictureBoxRecord* link, std::uint32_t* option);
// Update Now: the object is brought up to date and the picture follows;
// the link is marked available when the data came. showError shows "Could
// not update link." when it did not.
sys::HResult UpdateLink(PictureBoxRecord* link, bool showError, sys::WindowHandle owner = 0);
// Break Link: the box keeps its last picture as an ordinary picture.
sys::HResult CancelLink(PictureBoxRecord* link);
// The link's source name (whole: it is the path Change Source starts
// from), its object's full type cut to 79 bytes, whether the source was
// found, and whether the link is the current item.
sys::HResult GetLinkSource(PictureBoxRecord* link, std::string* displayName, std::string* fullType, bool* available,
                           bool* selected = nullptr);

// Change Source: the link follows the named source. Without validate the
// name is split at fileNameLength into a file and an item moniker; with it
// the name is parsed and bound, and the link is valid when the source's
// class is known. E_FAIL when no moniker results (only the link-valid flag
// changes then).
sys::HResult SetLinkSource(PictureBoxRecord* link, const std::string& displayName, std::uint32_t fileNameLength,
                           std::uint32_t* charsEaten, bool validate);
// The file moniker of the name's first fileNameLength characters, composed
// with an item moniker of what follows one delimiter after them.
bool BuildSourceMoniker(const std::string& displayName, std::uint32_t fileNameLength, sys::Moniker** out);
bool ParseSourceName(const std::string& displayName, std::uint32_t* charsEaten, sys::Moniker** out, sys::ClassId* clsid);
// The length of the display name of the moniker's file part (its first
// component); 0 for none.
std::uint32_t SourceFileNameLength(sys::Moniker* moniker);

// Edit > Links: the Links dialog over the current document's links.
void RunEditLinksCommand(sys::WindowHandle owner);
