// Module status texts and the module About dialog: the one-word status, the
// status message (with the module's error code on request), the information
// strings a module supplies from its own resources, its version text, and
// the About dialog that lists them. The manager dialog, the load-error
// dialog and the About dialog all describe a module through these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/cell_list.h"
#include "vennar_plugin.h"

// String lists of these texts.
constexpr std::int16_t kModuleStatusWordList = 390;
constexpr std::int16_t kModuleManagerTextList = 391;
constexpr std::int16_t kModuleStatusMessageList = 392;
constexpr std::int16_t kModuleAboutLabelList = 393;
constexpr std::int16_t kModuleAboutTemplate = 391;
constexpr std::int16_t kModuleWarningIcon = 390;

// Status words (list 390).
constexpr std::int16_t kStatusWordActive = 1;
constexpr std::int16_t kStatusWordInactive = 2;
constexpr std::int16_t kStatusWordIdle = 3;
constexpr std::int16_t kStatusWordError = 4;
constexpr std::int16_t kStatusWordLoading = 5;
constexpr std::int16_t kStatusWordNew = 6;
constexpr std::int16_t kStatusWordNotFound = 7;

// Status 20: a module named by a set but not present (a missing-module record).
constexpr std::uint16_t kStatusMissingModule = 20;
// outKind of GetModuleStatusText when the remedy text went to outExtra.
constexpr std::uint16_t kStatusExtraUpdates = 21;

// Callbacks sent to the one module the About dialog describes.
constexpr std::int32_t kCallbackShowOwnAbout = 95;
constexpr std::int32_t kCallbackAboutCopyright = 111;
constexpr std::int32_t kCallbackAboutRowsDone = 125;

// Callback 95: the module sets taken's first byte to show its own About.
struct ModuleOwnAboutRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint32_t taken;
    std::uint32_t reserved;
};
static_assert(sizeof(ModuleOwnAboutRecord) == 16);

// The kept strings of a missing-module record: the creator, then company,
// support information, updates and description.
struct MissingModuleStrings {
    std::uint32_t creator = 0;
    std::string company, support, updates, description;
};

// What the plug-in manager tells these texts: whether the start-up manager
// step is running, and the kept strings of a missing-module record. Left
// empty, there is no start-up step and no missing-module record has strings.
struct ModuleStatusHooks {
    bool (*startupManagerStep)() = nullptr;
    bool (*missingModuleStrings)(const ModuleRecord* module, MissingModuleStrings* out) = nullptr;
};
void SetModuleStatusHooks(const ModuleStatusHooks& hooks);
bool IsStartupManagerStep();

// The index of the module's status word in list 390.
std::int16_t GetModuleStatusIndex(const ModuleRecord* module);
// The number of its status message in list 392; detailed keeps the
// module's own status where the short form groups several into one.
std::uint16_t GetModuleMessageIndex(const ModuleRecord* module, std::uint8_t detailed);
// The status message into out (256 bytes); withNumber appends " [code]" or
// " [code,detail]". For an obsolete module with outKind given, the kill
// list's remedy goes to outExtra (256 bytes) and 21 to *outKind.
void GetModuleStatusText(char* out, const ModuleRecord* module, std::uint8_t withNumber, std::uint16_t* outKind,
                         char* outExtra);
// Appends the status word cell (with punctuation "Error. ") and, for a
// module in trouble, a blank and the warning icon.
void AddModuleStatusCells(const ModuleRecord* module, CellList cells, std::uint8_t punctuation);

// Information string n of the module (1 description, 2 company, 3 support
// information, 4 updates, 10 to 19 custom label/value pairs) into out (256
// bytes); answers its length.
std::int32_t GetModuleInfoString(const ModuleRecord* module, std::int16_t n, char* out);
// String n of STRZ listId in the current resource file only (256 bytes).
void GetModuleListString(char* out, std::int16_t listId, std::int16_t n);
// "name version" from the module file's version resource, and its
// LegalCopyright when outCopyright is given (each 256 bytes); empty
// without version information.
void GetModuleVersionText(std::int16_t module, char* outVersion, char* outCopyright);

// The module's own About (callback 95), else the About dialog.
void ShowModuleAbout(ModuleRecord* module);

// One row of the About dialog: its label (with ":" when colon), the value
// text, and whether the status cells (AddModuleStatusCells with punctuation)
// stand before the value.
struct ModuleAboutRow {
    std::string label;
    bool colon = true;
    std::string value;
    bool statusCells = false;
};
// The rows the About dialog shows for the module, in their order; shiftHeld
// adds the error code to the status. Sends callback 111 (copyright) to a
// module of the table first, as the dialog does; the dialog itself sends
// callback 125 once the rows stand.
std::vector<ModuleAboutRow> MakeModuleAboutRows(ModuleRecord* module, bool shiftHeld);

// The rows of the About dialog, in the current framework window.
// BeginAboutLayout takes the left edges of item 4 (labels) and item 5
// (values), item 4's top as the first row's top and as the top
// margin, and hides both items. AddAboutRow adds a label and a value
// control from item 6 on, two per row; each shows a cell list of its own:
// the label the given cells, its text and, with colon and a text, ":"
// (string 5 of list 391); the value the given cells and its text. Each is
// sized to its cells, the shorter centred against the taller, and the next
// row starts 2 pixels below the taller; a control's window text is the text
// of its cells. The given lists stay the caller's.
// ResetAboutLayout frees the rows' lists and forgets the layout.
std::uint32_t BeginAboutLayout();
std::uint32_t AddAboutRow(const char* label, CellList labelCells, std::uint8_t colon, const char* value,
                          CellList valueCells);
void ResetAboutLayout();

// The About dialog (template 391) over those rows, modal.
void RunModuleAboutDialog(ModuleRecord* module);
