// The Usage dialog of the Utilities menu: one tab page per kind of thing a
// document uses. Its Fonts page lists every font and style of the text of
// the current view, shows where each occurs, replaces a font everywhere and
// tells what is known of the selected font. The Pictures page and the pages
// of modules are hosted here; their owners install them.
//
// Opened by the menu command (Utilities > Usage...), by F2 and Shift+F2
// through the palette shortcuts, and by the picture checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/text_records.h"
#include "shell/palette_shortcuts.h"
#include "ui/framework.h"

constexpr std::int16_t kUsageMissingTemplate = 269;
constexpr std::int16_t kUsageTemplate = 270;
constexpr std::int16_t kFontUsagePageTemplate = 272;
constexpr std::int16_t kReplaceFontTemplate = 275;

// Items of the dialog (both templates) and of the Fonts page.
constexpr std::int32_t kUsageActionButton = 1;  // "&Replace..." on the Fonts page
constexpr std::int32_t kUsageCloseButton = 2;
constexpr std::int32_t kUsageShowButton = 3;    // "Show First" / "Show Next"
constexpr std::int32_t kUsageOkButton = 4;      // the missing form's, or a page's own
constexpr std::int32_t kUsageTabs = 5;
constexpr std::int32_t kUsageMoreInformation = 6;
constexpr std::int32_t kUsageInformation = 7;
constexpr std::int32_t kFontUsageList = 1;

// The opening flags: the missing form, only the Pictures page, only the
// pages of modules; the others belong to the pages.
constexpr std::uint32_t kUsageMissingForm = 0x20000000;
constexpr std::uint32_t kUsagePicturesOnly = 0x10000000;
constexpr std::uint32_t kUsageModulePagesOnly = 0x00000080;
// What Get Text opens it with to show the list of missing pictures.
constexpr std::uint32_t kUsageMissingPictureList = 0x40000040;
// What the picture checks open it with.
constexpr std::uint32_t kUsagePictureCheckFlags = 0x10000020;

// Page commands the dialog sends its current page: button 1, button 3, the
// More Information switch (data1 its value), the tab request (data1 the
// page) and button 4 (the missing form's OK, which then closes the dialog,
// or a button a page shows there of its own).
constexpr std::uint32_t kUsagePageAction = 0x30000000;
constexpr std::uint32_t kUsagePageShow = 0x30000001;
constexpr std::uint32_t kUsagePageMoreInformation = 0x30000002;
constexpr std::uint32_t kUsageTabRequest = 0x30000003;
constexpr std::uint32_t kUsagePageOk = 0x30000004;

// Modules add pages on callback 230.
constexpr std::int32_t kCallbackUsagePages = 230;
struct UsagePagesRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int32_t item;  // the tab control
    std::uint32_t flags;
};
static_assert(sizeof(UsagePagesRecord) == 16);

void UsageDialogCallback(DialogEventRecord* event);
void FontUsagePageCallback(DialogEventRecord* event);
void ReplaceFontDialogCallback(DialogEventRecord* event);

// The Pictures page, installed by its owner (null: the dialog has none).
void SetPicturesUsagePage(DialogEventCallback callback, std::int16_t templateId);
bool HasPicturesUsagePage();
// While the dialog is open: its flags as opened and its window id (0 closed).
std::uint32_t UsageOpeningFlags();
std::uint32_t UsageDialogWindow();

// Opens the dialog (or, open, brings it to the page); false when no
// document is open or it could not open.
bool OpenUsageDialog(const UsageOpening& opening);
// Installs the dialog with the palette shortcuts and the menu command.
void InstallUsageDialog();

// Host function 1892 for modules: opens the dialog (or finds it open) with
// the module's opening record {page, flags} (0: as the menu opens it) and
// gives its window id; 0 or the framework error (no document: no window).
constexpr std::uint32_t kHostOpenUsageDialog = 1892;
std::uint32_t OpenUsageDialogForModule(std::intptr_t parameter, std::uint32_t* windowId);
void RegisterUsageHostFunctions();

// ---- The Fonts page's work ---------------------------------------------------------

// A row's key, kept as its data: the font id and one style flag.
constexpr std::uint16_t kUsagePlain = 1, kUsageBold = 2, kUsageItalic = 4, kUsageBoldItalic = 8;
struct FontUsageKey {
    std::int16_t font;
    std::uint16_t style;
};
static_assert(sizeof(FontUsageKey) == 4);
// The flag of a type style's low two bits, and back (0 plain to 3 bold italic).
std::uint16_t UsageFlagOfStyle(std::uint16_t typeStyle);
std::uint16_t StyleOfUsageFlag(std::uint16_t flag);

// The display name of the key's font followed by its style suffix.
std::string FontUsageRowText(FontUsageKey key);

// Every font and style used in the text of the current view, by font id
// and then style flag.
std::vector<FontUsageKey> CollectDocumentFontUsage();
// Fills the list (an item of the current window) with one row per font and
// style used in the text of the current view.
// Every character format of the current document's text, run by run.
void ForEachDocumentTextFormat(const std::function<void(const CharFormatRecord&)>& visit);
void FillFontUsageList(std::int32_t list);
// The row of the key, inserted at its ordered place when absent; *selected
// (may be null) moves down by one when a row is inserted at or before it.
std::int32_t FindOrInsertFontRow(std::int32_t list, FontUsageKey key, std::int32_t* selected);

// The information text of a key (CR-LF between lines).
constexpr std::int32_t kUsageNoSelection = -2;
constexpr std::int32_t kUsageSeveralRows = -3;
constexpr std::int32_t kUsageBlank = -4;
std::string FontInformationText(FontUsageKey key);
// The version text of a font file: of a TrueType face its sixth name record,
// of a Type 1 file its first word; "-" when it cannot be read.
std::string TrueTypeVersionText(std::int16_t font);
std::string Type1VersionText(const char* path);

// The next occurrence of the key's font and style in the text of the current
// view after the last one found (from the start after a restart); the box,
// with the range in *start and *end, or null (a beep outside a replace-all
// run, and the search then counts as ended).
TextBoxRecord* ShowNextFontOccurrence(FontUsageKey key, std::int32_t* start, std::int32_t* end);
// Sets every occurrence of the key's font and style in the current view in
// the new font (its type style stays) and reflows once.
void ReplaceFontEverywhere(FontUsageKey key, std::int16_t newFont);

// The search state of Show First/Show Next.
struct FontSearchState {
    bool restart = true;
    bool found = false;   // the last Show found something
    bool ended = false;   // nothing more to find until it restarts
    bool replaceAll = false;
    std::int16_t spread = 1;
    std::int32_t start = 0, end = 0;
    ItemRecord* item = nullptr;
    std::int32_t row = -1;  // the row searched
};
FontSearchState& GetFontSearchState();
void RestartFontSearch();
