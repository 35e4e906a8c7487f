// The one way every command runs: menu entries, accelerators, keyboard-only
// commands, the command line and modules all reach DispatchMenuCommand with
// a 16-bit command id. It ignores greyed entries, lets modules take or change
// the command (callback 30), runs the handler of the id and then adjusts the
// menus and queues the palettes' update broadcast as the handler asks.
//
// The frame's WM_COMMAND, the command line, the shell's palettes and the
// module host call it; other subsystems add the handlers of their menus
// with RegisterCommandHandler.
#pragma once

#include <cstddef>
#include <cstdint>

// Command ids of the File and Window menus that the shell runs itself.
constexpr std::uint16_t kCommandOpen = 102;
constexpr std::uint16_t kCommandClose = 104;
constexpr std::uint16_t kCommandSave = 105;
constexpr std::uint16_t kCommandSaveAs = 106;
constexpr std::uint16_t kCommandDocumentSetup = 115;
// File > Print: the Print dialog on its first tab (117) or its second (118).
constexpr std::uint16_t kCommandPrint = 117;
constexpr std::uint16_t kCommandPrintSecondTab = 118;
constexpr std::uint16_t kCommandExit = 119;
constexpr std::uint16_t kCommandMasterGuides = 605;
constexpr std::uint16_t kCommandShowClipboard = 214;
// Item > Lock: locks the current item, or unlocks it when it is locked.
constexpr std::uint16_t kCommandLock = 513;
constexpr std::uint16_t kCommandSelectAll = 208;
constexpr std::uint16_t kCommandFindChange = 216;
constexpr std::uint16_t kCommandSuggestedHyphenation = 805;
constexpr std::uint16_t kCommandNewDocument = 2301;
constexpr std::uint16_t kCommandHelpTopics = 2600;
constexpr std::uint16_t kCommandWhatsThis = 2601;
constexpr std::uint16_t kCommandTileHorizontally = 2701;
constexpr std::uint16_t kCommandTileVertically = 2702;
constexpr std::uint16_t kCommandCascade = 2703;
constexpr std::uint16_t kCommandArrangeIcons = 2704;
constexpr std::uint16_t kCommandCloseAll = 2705;
constexpr std::uint16_t kFirstWindowListCommand = 2706;
// Keyboard-only commands: repaint the document window at once (Shift+Esc),
// maximise or restore it (F3), type into its view-percentage field (Ctrl+Alt+V).
constexpr std::uint16_t kCommandRepaintDocument = 29019;
constexpr std::uint16_t kCommandZoomDocumentWindow = 29033;
constexpr std::uint16_t kCommandFocusViewField = 29038;

constexpr std::int16_t kCallbackCommand = 30;

// What modules get with callback 30: they may set handled (byte 12), or
// change the id (byte 8).
struct CommandRequestRecord {
    std::int32_t callback;  // kCallbackCommand
    std::int32_t result;
    std::uint16_t command;
    std::uint16_t reserved;
    std::uint8_t handled;
    std::uint8_t spare[3];
};
static_assert(sizeof(CommandRequestRecord) == 16 && offsetof(CommandRequestRecord, handled) == 12);

// A handler sets what happens after it: the menus adjusted (off unless it
// says so) and the update broadcast queued (on unless it says so).
struct CommandOutcome {
    bool adjustMenus = false;
    bool updateBroadcast = true;
};
using CommandHandler = void (*)(std::uint16_t command, CommandOutcome* outcome);

// The handler of the ids first to last; a later registration of an id wins.
// adjust and update are the outcome the handler starts with.
void RegisterCommandHandler(std::uint16_t first, std::uint16_t last, CommandHandler handler, bool adjust,
                            bool update);
void DispatchMenuCommand(std::uint16_t command);
// Whether the command table names a handler of the id (ids it does not name
// go to the default frame procedure).
bool HasCommandHandler(std::uint16_t command);

// True while the command being run came from an accelerator.
extern bool AcceleratorCommand;

// The menu adjustment that runs after a command and before a menu opens;
// the menus' own adjustment unless another was installed (none: nothing is
// adjusted). Adjustments installed later run the one before them.
using MenuAdjustment = void (*)(std::int16_t mode);
void SetMenuAdjustment(MenuAdjustment adjustment);
MenuAdjustment GetMenuAdjustment();
void AdjustMenus(std::int16_t mode);

// The document writer: Save and Save as hand it the current document and
// answer 0 when it was saved, else a result code that is reported (and that
// keeps a closing window open).
struct DocumentWriter {
    std::int16_t (*saveDocument)() = nullptr;
    std::int16_t (*saveDocumentAs)() = nullptr;
};
void SetDocumentWriter(const DocumentWriter& writer);
const DocumentWriter& GetDocumentWriter();
// Save, as File > Save does it: the result code, reported already.
std::int16_t SaveCurrentDocument();
