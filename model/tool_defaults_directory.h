// The tool defaults directory that a document keeps (and the preferences
// file, as resource TLDF 0): which tools have a default of their own and,
// in memory, the handle of each loaded default. The tool defaults
// (shell/tool_defaults.h) read and write it; disposing of a document frees
// it.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kToolDefaultsType = MakeFourCharCode("TLDF");
constexpr std::int16_t kToolDefaultsDirectoryId = 0;
constexpr const char* kToolDefaultsDirectoryName = "Tool Defaults Structure";

// The directory: a 32-bit count, then per entry the tool number, the kind
// of its stored default (0xFFFF for the Zoom tool) and, in memory, the
// handle of the loaded default (meaningless in a file).
struct ToolDefaultsEntry {
    std::uint16_t tool;
    std::uint16_t kind;
    std::uint32_t handle;
};
static_assert(sizeof(ToolDefaultsEntry) == 8);
constexpr std::uint16_t kZoomEntryKind = 0xFFFF;

// The number of entries of a directory, or -1 when its size does not hold them.
std::int32_t CountToolDefaultEntries(Handle directory);
// The entries, after the count.
ToolDefaultsEntry* ToolDefaultsEntries(Handle directory);
// Frees every entry's handle, then the directory.
void FreeToolDefaultsDirectory(Handle directory);
