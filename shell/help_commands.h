// The Help menu: Help Topics and the About box (with Control or Alt held,
// the Environment dialog). What's This? is the frame's (frame_window.h).
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandAbout = 2602;
// The help file's name: string 3 of list 500.
constexpr std::int16_t kHelpFileNameList = 500;
constexpr std::int16_t kHelpFileNameIndex = 3;
// What Help Topics tells the user: this system has no viewer for the help
// file (its name fills the ^).
inline constexpr const char* kNoHelpViewerText =
    "The help file \"^\" cannot be shown: this system has no viewer for it.";

void RegisterHelpCommands();
