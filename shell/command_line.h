// What the user names outside the program: the program's own command line,
// one handed over by a second start, and the files dropped on the frame or
// on a document window. ProcessCommandLine opens documents, libraries and
// books, brings documents that are open already to the front, prints with
// "/P" and imports dropped files into the current box.
//
// Called by the frame (hand-over and dropped files) and by the OLE drop on a
// document window. The document files' own readers and the printing are
// reached through CommandLineServices (ui/command_line_services.h), which
// their subsystems install.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/command_line_services.h"

constexpr std::int16_t kCommandLineMode = 0;   // the first token is the program's path
constexpr std::int16_t kDroppedFilesMode = 2;  // files may also go into the current box

// The longest text either form takes; a longer one is refused whole rather
// than cut in the middle of a name.
constexpr std::size_t kMaxCommandLineBytes = 64 * 1024;
// The dropped-file list is built in this many bytes, its NUL included.
constexpr std::size_t kDroppedFileListBytes = 1024;

// The book state the frame's tick reads; 3 asks for a status refresh.
extern std::int16_t BookState;

// The tokenizer: a text starts it (cut in place), null goes on. A quoted
// token runs to the next quote; an opening quote without its closing one
// answers null, which ends the processing.
char* NextCommandLineToken(char* text);

// Opens what the text names; answers whether "/P" asked for print mode.
bool ProcessCommandLine(const char* text, std::int16_t mode);

// The dropped files as one text for ProcessCommandLine: each full path
// followed by one space, in double quotes when it holds a space, within
// kDroppedFileListBytes. A name that does not fit whole, and every name
// after it, is left out; a name holding a double quote cannot be one token
// and is left out too.
std::string BuildDroppedFileList(const std::vector<std::string>& paths);

// Installs the hand-over entry of the frame (the program's own command line
// and a second start's) so that it reaches ProcessCommandLine.
void InstallCommandLineHandler();
