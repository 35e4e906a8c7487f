// What the dash, stripe and frame services ask of the shell (the tool
// defaults' frames, the line-style menus), installed at start-up with the
// bitmap frame drawing of items.
#pragma once

void InstallDashStyleHooks();
