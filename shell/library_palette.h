// The floating palette of an open library: a tool window with a "Labels"
// and an "Edit" menu over a grid of the entries' previews. A press selects
// an entry or sets an insertion mark; the Edit menu cuts, copies, pastes
// and deletes; the Labels menu filters; closing saves the library.
#pragma once

// Fills the library's palette hooks (called at start-up).
void InstallLibraryPalette();
// Quit: every palette closes as its close box would close it.
void CloseAllLibraryPalettes();
// A switch of the interface language: every palette's menus take the
// texts of the new language's menu 139.
void RelabelAllLibraryMenus();
