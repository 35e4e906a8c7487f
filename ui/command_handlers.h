// The table of command handlers: each subsystem registers the handler of
// its menu entries' command ids at start-up, and the shell's dispatcher
// (shell/command_dispatch.h) looks the id of a command up here once the
// modules have had it, before its own table. Also the command ids the shell
// runs itself that other subsystems name, and the document writer that Save
// hands the current document to, and the menu adjustment every command and
// menu opening runs.
#pragma once

#include <cstdint>

// Command ids of the File and Window menus that the shell runs itself.
constexpr std::uint16_t kCommandOpen = 102;
constexpr std::uint16_t kCommandClose = 104;
constexpr std::uint16_t kCommandAppend = 111;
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
struct RegisteredCommand {
    CommandHandler handler;
    bool adjust, update;
};
// The latest registration that covers the id, null when none does.
const RegisteredCommand* FindRegisteredCommand(std::uint16_t command);

// The menu adjustment that runs after a command and before a menu opens;
// the menus' own adjustment unless another was installed (none: nothing is
// adjusted). Adjustments installed later run the one before them. The
// menus' own adjustment is the shell's, which it installs at start-up as
// the base; until then the base adjusts nothing.
using MenuAdjustment = void (*)(std::int16_t mode);
void SetMenuAdjustment(MenuAdjustment adjustment);
MenuAdjustment GetMenuAdjustment();
void AdjustMenus(std::int16_t mode);
void SetBaseMenuAdjustment(MenuAdjustment adjustment);

// The document writer: Save and Save as hand it the current document and
// answer 0 when it was saved, else a result code that is reported (and that
// keeps a closing window open).
struct DocumentWriter {
    std::int16_t (*saveDocument)() = nullptr;
    std::int16_t (*saveDocumentAs)() = nullptr;
};
void SetDocumentWriter(const DocumentWriter& writer);
const DocumentWriter& GetDocumentWriter();
