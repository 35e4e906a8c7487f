// Font change handling and the Font menu.
//
// The installed fonts are read at start-up and again whenever they change:
// the system announces it (message 29 to the frame), opening or printing a
// document activates fonts through the Type 1 service, or a module asks.
// Each time the platform font table is rebuilt, the Font menu gets one entry
// per family (command 11555 + font number), the installed lists and font
// information are rebuilt, and every open document is reconciled and
// recomposed. Called by the main initialisation, the frame window, the
// output code and the host functions.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/window/window.h"

constexpr std::uint32_t kFontMenuFirstCommand = 11556;
constexpr std::int16_t kCallbackFontsChanged = 304;
constexpr std::int16_t kDefaultFontNameList = 517;

// Start-up: the hooks cleared, the table and lists built; false when no font
// family is installed (start-up ends with -108).
bool StartFontHandling();
// Rebuilds the platform font table; with a window, its queued font-change
// messages go first and it ends with an empty text. The palettes hear of it.
void RebuildPlatformFontTable(sys::WindowHandle window);
// Refills the Font menu and rebuilds and refreshes everything.
void FontsChanged(std::int16_t unused);
// The text of the document in the slot measured and composed again with the
// installed fonts as they are (the last step of FontsChanged for one
// document); nothing for a slot not in use.
void RecomposeDocumentForFonts(std::int16_t slot);
// List kind 1: a FontNameList; otherwise a 16-bit count and NUL-terminated names.
void ActivateDocumentFonts(Handle list, std::int16_t kind);
void EnsureFontAvailable(const char* familyName, const char* postScriptName);
// The number of installed families at the last rebuild.
std::int16_t GetFontCountAtLastRebuild();
// Frees the installed lists, the font information and the documents'
// kerning tables (quit).
void FreeFontHandling();
// Clear while a document is being read or created: a rebuild then skips the
// current document, which its reader reconciles afterwards. Set otherwise.
void SetDocumentReadyFlag(bool ready);
bool IsDocumentReadyFlag();
// The Font menu's checked entry (0xFFFF none).
std::uint16_t GetFontMenuCheckState();
void SetFontMenuCheckState(std::uint16_t state);
