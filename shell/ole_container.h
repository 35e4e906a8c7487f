// The container side of embedded objects and drops as the shell serves it:
// the document titles the objects are told, and what a drop on a window
// needs (file kinds, the item under the mouse, opening and importing).
#pragma once

// Installed once at start-up, before the frame registers its drop target.
void InstallOleContainerServices();
