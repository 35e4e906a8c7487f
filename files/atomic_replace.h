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
// Puts the written file in the target's place (the target need not exist).
// With adopted, the reference the file was written through stays open
// there and names the target (the old file's references keep the old
// contents); otherwise it is closed.
FileError CommitFileReplacement(FileReplacement* replacement, std::int16_t* adopted);
// Closes and deletes the file beside the target; the target is untouched.
void AbandonFileReplacement(FileReplacement* replacement);

// The whole replacement: write fills the open file beside the target,
// beforeCommit (optional) runs once it is whole and may refuse with an
// error. 0 or the first error, with the target untouched on any error.
using ReplacementWriter = std::int16_t (*)(std::int16_t reference, void* context);
std::int16_t ReplaceFile(const std::string& targetPath, ReplacementWriter write, void* context,
                         std::int16_t (*beforeCommit)(void* context), std::int16_t* adopted);
