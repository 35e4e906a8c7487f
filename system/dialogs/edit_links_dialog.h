// The Links dialog: the links of a document as its container lists them,
// each with its source, type and update option, and the buttons that
// update a link now, open its source, change its source, break it, or set
// it to update automatically or manually. The container does the work.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"
#include "system/ole/ole.h"

namespace sys {

using LinkId = std::uintptr_t;  // 0 none

class LinkContainer : public Unknown {
public:
    virtual LinkId GetNextLink(LinkId link) = 0;  // 0 starts, 0 ends
    virtual HResult SetLinkUpdateOptions(LinkId link, std::uint32_t option) = 0;
    virtual HResult GetLinkUpdateOptions(LinkId link, std::uint32_t* option) = 0;
    // selected: the link is what the user has selected in the document;
    // the dialog opens with that link chosen.
    virtual HResult GetLinkSource(LinkId link, std::string* displayName, std::string* fullType, bool* available,
                                  bool* selected) = 0;
    // The link follows the named source: with validate the name is parsed
    // and must name a source that exists; fileNameLength is how much of the
    // name is the file (the rest names items inside it).
    virtual HResult SetLinkSource(LinkId link, const std::string& displayName, std::uint32_t fileNameLength,
                                  std::uint32_t* charsEaten, bool validate) = 0;
    virtual HResult OpenLinkSource(LinkId link) = 0;
    virtual HResult UpdateLink(LinkId link, bool showError) = 0;
    virtual HResult CancelLink(LinkId link) = 0;

protected:
    ~LinkContainer() = default;
};

constexpr uint32_t kLinksListId = 0x3A01;
constexpr uint32_t kLinksUpdateNowId = 0x3A02;
constexpr uint32_t kLinksOpenSourceId = 0x3A03;
constexpr uint32_t kLinksBreakId = 0x3A04;
constexpr uint32_t kLinksAutomaticId = 0x3A05;
constexpr uint32_t kLinksManualId = 0x3A06;
constexpr uint32_t kLinksChangeSourceId = 0x3A07;
// The Change Source dialog that button opens: the source's name, a Browse
// button for the file, and the message a refused name leaves.
constexpr uint32_t kChangeSourceNameId = 0x3A11;
constexpr uint32_t kChangeSourceBrowseId = 0x3A12;
constexpr uint32_t kChangeSourceMessageId = 0x3A13;

struct EditLinksRequest {
    WindowHandle owner = 0;
    LinkContainer* container = nullptr;
};

// Closes with 1 (the Close button, Return or Escape).
int ShowEditLinksDialog(EditLinksRequest& request);

}  // namespace sys
