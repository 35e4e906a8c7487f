// The Paste Special dialog: the forms the clipboard's data object offers,
// each with its name and a text saying what pasting it gives, and the
// choice of Paste or Paste Link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/controls/dialog.h"
#include "system/ole/ole.h"

namespace sys {

constexpr uint32_t kPasteEntryPaste = 0x200;      // offered for Paste
constexpr uint32_t kPasteEntryLinkType1 = 0x001;  // offered for Paste Link (the first link type)
constexpr uint32_t kPasteEntryEnableIcon = 0x800;

constexpr uint32_t kPasteAsId = 0x3901;
constexpr uint32_t kPasteLinkId = 0x3902;
constexpr uint32_t kPasteListId = 0x3903;
constexpr uint32_t kPasteResultId = 0x3904;
constexpr uint32_t kPasteSourceId = 0x3905;

struct PasteSpecialEntry {
    FormatDesc format;
    std::string formatName;  // "%s" takes the source's type name
    std::string resultText;
    uint32_t flags = 0;
};

struct PasteSpecialRequest {
    WindowHandle owner = 0;
    DataObject* source = nullptr;  // the clipboard's object
    std::vector<PasteSpecialEntry> entries;
    std::vector<uint16_t> linkTypes;  // the formats a link is made from
    std::string sourceType;           // what "%s" stands for
    int selected = -1;                // out: the entry chosen
    bool link = false;                // out: Paste Link chosen
};

// OK 1 (kIdOk), Cancel 2. Only the entries the source offers are listed.
int ShowPasteSpecialDialog(PasteSpecialRequest& request);

}  // namespace sys
