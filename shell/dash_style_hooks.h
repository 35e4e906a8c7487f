// What the dash, stripe and frame services ask of the shell (the tool
// defaults' frames, the line-style menus), installed at start-up with the
// bitmap frame drawing of items.
#pragma once

#include <cstdint>

// The line tools' defaults (at the current level: the document's, or the
// application's) that frame with the dash or stripe from take to instead.
void ReplaceDashStyleInLineToolDefaults(std::uint16_t from, std::uint16_t to);

void InstallDashStyleHooks();
