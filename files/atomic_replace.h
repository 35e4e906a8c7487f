// Replacing a file so that a failure or a killed process at any point
// leaves either the old contents or the new, never a mixture: the new
// contents go into a unique file beside the target (made by exclusive
// create), which is flushed and renamed over the target; the folder is
// flushed after. Saving a document and copying a file with its attributes
// both write this way.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_manager.h"

struct FileReplacement {
    std::string target;     // the full path being replaced or made
    std::string temporary;  // the full path of the file beside it
    std::int16_t reference = 0;  // the open reference of the file beside it
};

// Makes and opens (read and write) the file beside the target.
FileError BeginFileReplacement(const std::string& targetPath, FileReplacement* replacement);
// Puts the written file in the target's place. With the target's own open
// reference (a document's file), that reference names the new contents
// afterwards; otherwise the target need not be open or exist.
FileError CommitFileReplacement(FileReplacement* replacement, std::int16_t targetReference);
// Closes and deletes the file beside the target; the target is untouched.
void AbandonFileReplacement(FileReplacement* replacement);
