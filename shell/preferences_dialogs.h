// The two preferences dialogs of Edit > Preferences. Document Preferences
// (template 283) edits the current document's preferences, or the defaults
// of new documents while no document window is open, in its General, Tool
// and Trapping panes (the Paragraph and Character panes are the typography
// services'); Application Preferences (template 286) edits the application
// record and the backup folder in its Display, Interactive and Save panes
// (the Vennmods pane is the module manager's). Modules add panes of their
// own when the dialogs build their controls.
//
// Opened by the menu commands 1901 and 1902, the keyboard commands of the
// Paragraph and Trapping tabs and a double click on a tool of the palette.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "ui/framework.h"

constexpr std::int16_t kDocumentPreferencesTemplate = 283;
constexpr std::int16_t kApplicationPreferencesTemplate = 286;
constexpr std::int16_t kGeneralPaneTemplate = 285;
constexpr std::int16_t kParagraphPaneTemplate = 284;
constexpr std::int16_t kCharacterPaneTemplate = 287;
constexpr std::int16_t kToolPaneTemplate = 288;
constexpr std::int16_t kTrappingPaneTemplate = 224;
constexpr std::int16_t kDisplayPaneTemplate = 292;
constexpr std::int16_t kInteractivePaneTemplate = 293;
constexpr std::int16_t kSavePaneTemplate = 291;
constexpr std::int16_t kVennmodsPaneTemplate = 394;
// The Vennmods pane: when the module manager shows itself at start-up.
struct DialogEventRecord;
void ModulePreferencesPane(DialogEventRecord* event);

constexpr std::uint16_t kCommandApplicationPreferences = 1901;
constexpr std::uint16_t kCommandDocumentPreferences = 1902;

// Module callbacks sent while the dialogs build their controls; the record
// names the tab control, to which a module adds pages with AddTabPage.
constexpr std::int32_t kCallbackApplicationPreferencesPanes = 386;
constexpr std::int32_t kCallbackDocumentPreferencesPanes = 387;
struct PreferencesPanesRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int32_t item;  // the tab control
};

// Messages and alerts the panes show.
constexpr std::int16_t kMessageMinimumAboveMaximum = 60;  // list 502
constexpr std::int16_t kMessageCannotCreateFolder = 123;  // list 502
constexpr std::int16_t kAlertViewScaleReduced = 47;       // entry of list 507
constexpr std::int16_t kAlertCreateFolder = 608;

// The tab a dialog opens on, and for the Tool tab (3) the icon id of the
// tool to select.
struct PreferencesRequest {
    std::int32_t data;
    std::int32_t tab;
};

// true when OK closed the dialog. request null: the remembered tab.
bool RunDocumentPreferencesDialog(const PreferencesRequest* request);
bool RunApplicationPreferencesDialog(const PreferencesRequest* request);
void DocumentPreferencesDialogProc(DialogEventRecord* event);
void ApplicationPreferencesDialogProc(DialogEventRecord* event);

// The largest view scale worth using on a display of that factor: 0x93B2E
// divided by the factor, as whole percent, at most 800.
std::int32_t UsableMaximumViewScale(Fixed displayFactor);

// Commands 1901, 1902, 29020 (Paragraph tab) and 29021 (Trapping tab).
void RegisterPreferencesDialogCommands();

// Sets every open document up again at its page size, margins, columns and
// facing setting, so that its spreads take a new pasteboard width; the
// current document stays current.
void RebuildPasteboards();
