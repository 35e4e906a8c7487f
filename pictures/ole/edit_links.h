// The linked objects of a document as the Links dialog works on them: the
// walk over the document's linked picture boxes, and per link its update
// option, an update from its source, and breaking it. Links that update
// always are refreshed once a document has been opened.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "system/ole/ole.h"
#include "system/window/window.h"

// The next picture box with content and a linked object; restart begins
// at the document's first spread again. Null after the last spread.
PictureBoxRecord* NextLinkedPictureBox(bool restart);
// After a document has been opened: every link that updates always shows
// its source's current rendering.
void UpdateAutomaticLinks();
void UpdateAutomaticLink(PictureBoxRecord* box);

// The link operations of the dialog; a null link answers kResultFail.
sys::HResult SetLinkUpdateOptions(PictureBoxRecord* link, std::uint32_t option);
sys::HResult GetLinkUpdateOptions(PictureBoxRecord* link, std::uint32_t* option);
// Update Now: the object is brought up to date and the picture follows;
// the link is marked available when the data came. showError shows "Could
// not update link." when it did not.
sys::HResult UpdateLink(PictureBoxRecord* link, bool showError, sys::WindowHandle owner = 0);
// Break Link: the box keeps its last picture as an ordinary picture.
sys::HResult CancelLink(PictureBoxRecord* link);
// The link's source name and its object's full type, each cut to 79
// characters, and whether the source was found.
sys::HResult GetLinkSource(PictureBoxRecord* link, std::string* displayName, std::string* fullType, bool* available);

// Edit > Links: the Links dialog over the current document's links.
void RunEditLinksCommand(sys::WindowHandle owner);
