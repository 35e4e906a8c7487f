// The program's side of libraries: File > New > Library, the road of the
// Open command and the command line to library files, the list of open
// libraries written when the frame closes and read at start-up.
#pragma once

// Registers New Library (command 2302) and hands library files of Open and
// the command line to OpenLibrary.
void InstallLibraryCommands();
// Start-up, once the frame is shown: the libraries open at the last quit.
void ReopenLibrariesAtStart();
// The frame closes: the list of open libraries is written, then every
// library closes (saved first).
void CloseLibrariesAtQuit();
