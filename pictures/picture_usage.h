// The Pictures page of the Usage dialog: the pictures of the current
// document with their page, type and link status; printing of each switched
// on and off, more information on the selected picture, Show, and Update,
// which relinks missing pictures and re-imports modified ones. Opened with
// flags it lists only the missing and modified pictures, also before an
// output command, which goes on only by the page's output button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_box.h"
#include "ui/framework.h"

constexpr std::int16_t kPicturesUsageTemplate = 271;
// Items of template 271.
constexpr std::int32_t kPictureUsageList = 1;
constexpr std::int32_t kPictureUsagePrintHeader = 10;  // 10 to 14: Print, Name, Page, Type, Status
constexpr std::int32_t kPictureUsagePrintPopup = 20;   // the Print column's (hidden) cell control

// Opening flags of the page (the dialog's flags).
constexpr std::uint32_t kPictureUsageProblemsOnly = 0x10000000;
constexpr std::uint32_t kPictureUsageForOutput = 0x20000000;
constexpr std::uint32_t kPictureUsageListGiven = 0x40000000;
constexpr std::uint32_t kPictureUsageOutputPrint = 0x04, kPictureUsageOutputEps = 0x08,
                        kPictureUsageOutputCollect = 0x10;

// Page codes: document pages 1 to 2000, master pages negated, pasteboard
// items 2001 + the page index (negated on master spreads).
constexpr std::int16_t kPasteboardPageCode = 2001;

#pragma pack(push, 1)
struct PictureUsageEntryHead {
    std::uint32_t fileType;
    std::int32_t directory;
    std::uint32_t modificationDate;
    std::int16_t volume;
    std::int16_t pageCode;
    std::uint32_t box;  // ItemRef of the picture box
    std::int16_t status;
    std::uint16_t rowFlags;
    // then the NUL-terminated page text, padded to an even size
};
// Behind the entry a row keeps what a picture had before it was relinked
// to a modified file here.
struct PictureRelinkBlock {
    std::int16_t replaced;
    std::uint32_t fileType;
    char path[260];
};
#pragma pack(pop)
static_assert(sizeof(PictureUsageEntryHead) == 24);
static_assert(sizeof(PictureRelinkBlock) == 266);

struct PictureUsageEntry {
    PictureUsageEntryHead head{};
    std::string pageText;
};

// The usage list: filled from the current document (only pictures that are
// not OK when asked), in page order.
std::vector<PictureUsageEntry>& PictureUsageList();
void BuildPictureUsageList(bool problemsOnly);
void AddPictureUsageEntry(PictureBoxRecord* box, std::int16_t pageCode, std::int16_t status);
// The page code and text of a box as the list shows them.
std::int16_t PictureUsagePageCode(PictureBoxRecord* box);
std::string PictureUsagePageText(PictureBoxRecord* box, std::int16_t pageCode);

void PicturesPanelHandler(DialogEventRecord* event);
// Installs the page in the Usage dialog.
void InstallPicturesUsagePage();

// Opens the missing/modified list before an output command (the command's
// bit above, with kPictureUsageListGiven when the caller filled the usage
// list) and waits for it; true when the user chose to go on.
bool RunPictureUsageCheck(std::uint32_t command);
