#include "shell/help_commands.h"

#include <string>

#include "platform/resource_manager.h"
#include "shell/command_dispatch.h"
#include "shell/environment_dialog.h"
#include "shell/menu_commands.h"
#include "shell/splash_window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"

namespace {

constexpr std::int16_t kMessageParamsTexts = 1000;

// The help file is made for a help viewer this system does not have: the
// user is told so rather than shown nothing.
void HelpTopics(std::uint16_t, CommandOutcome*) {
    const std::string file = GetIndexedString(kHelpFileNameList, kHelpFileNameIndex);
    SetMessageParams(kMessageParamsTexts, 0, reinterpret_cast<std::intptr_t>(file.c_str()), 0, 0);
    ShowErrorAlert(0, kIconInformation, kNoHelpViewerText, 0);
}

void About(std::uint16_t, CommandOutcome*) {
    if (GetCurrentEvent().modifiers & (kModifierControl | kModifierAlt)) {
        RunEnvironmentDialog(GetFrameWindow());
        return;
    }
    RunAboutBox(GetFrameWindow());
}

}  // namespace

void RegisterHelpCommands() {
    RegisterShellCommand(kCommandHelpTopics, kCommandHelpTopics, HelpTopics, false, false);
    RegisterShellCommand(kCommandAbout, kCommandAbout, About, false, false);
}
