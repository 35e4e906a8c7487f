// Tool tips: the table built from every TTIP resource of the program (or of
// the interface language module) and of every plug-in module, the shared
// tool-tip window, and the tips attached to controls.
//
// A TTIP resource (id = the window or dialog it describes) holds the id of a
// STRZ list, a count n and n control ids; the i-th control's tip is string i.
// Entries are kept sorted on (window id, control id, module index) and found
// by binary search.
//
// Started by the shell's main initialisation; the plug-in layer names the
// modules' resource files; dialogs and palettes attach the tips.
#pragma once

#include <cstdint>

#include "system/window/window.h"

constexpr std::int16_t kProgramModuleIndex = 0;

std::uint32_t ToolTipCreate(std::uintptr_t instance, std::int32_t reserved);
void ToolTipDestroy();
sys::WindowHandle GetToolTipWindow();
void ShowToolTipWindow(bool show);
// Keeps the show-tool-tips switch; tells the tool-tip window only when it changes.
void SetToolTipsEnabled(bool on);
bool AreToolTipsEnabled();

// The resource file whose TTIP and STRZ resources are the program's (the
// interface language module's while one is open); -1 means the program's own.
void SetToolTipProgramFile(std::int16_t fileReference);
// A plug-in module's resource file (module index 1 and up); -1 removes it.
void SetToolTipModuleFile(std::int16_t moduleIndex, std::int16_t fileReference);

// The tip, or null. All keys 0, or no table yet, (re)loads the table first.
const char* LookupToolTip(std::uint16_t windowId, std::uint16_t controlId, std::uint16_t moduleIndex);
std::int32_t CountToolTips();

// Gives a control's window the tip of (list id, item id), removing it when there is none.
std::uint32_t AttachToolTip(sys::WindowHandle control, std::uint16_t listId, std::uint16_t itemId);
void RemoveToolTips(sys::WindowHandle control);
// The same for a control of the current framework window, by item id.
std::uint32_t SetControlToolTip(std::int32_t item, std::uint16_t dialogId, std::uint16_t key);
// The tip attached to a control's window, or null.
const char* GetAttachedToolTip(sys::WindowHandle control);
