// The Links dialog: the links of a document as its container lists them,
// each with its source, type and update option, and the buttons that
// update a link now, open its source, break it, or set it to update
// automatically or manually. The container does the work.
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
    virtual HResult GetLinkSource(LinkId link, std::string* displayName, std::string* fullType, bool* available) = 0;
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

struct EditLinksRequest {
    WindowHandle owner = 0;
    LinkContainer* container = nullptr;
};

// Closes with 1 (the Close button, Return or Escape).
int ShowEditLinksDialog(EditLinksRequest& request);

}  // namespace sys
