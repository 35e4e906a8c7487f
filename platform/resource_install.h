// Resource installation lists: default resources that travel in the program
// are copied into the preferences file, or updated there, as a `VNST` list
// says for each resource type and id range. Called at start-up by the shell
// with the program's lists 128 and 129.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kInstallListType = MakeFourCharCode("VNST");

// Flags of an entry.
constexpr std::uint16_t kInstallRemove = 0x0400;
constexpr std::uint16_t kInstallCreateEmpty = 0x0800;  // with kInstallKeep
constexpr std::uint16_t kInstallKeep = 0x1000;
constexpr std::uint16_t kInstallRequired = 0x2000;
constexpr std::uint16_t kInstallReplace = 0x4000;
constexpr std::uint16_t kInstallMerge = 0x8000;

// An entry of a list (after a 32-bit count).
struct InstallListEntry {
    FourCharCode type;
    std::int16_t firstId;  // first and last both -1: every resource of the type
    std::int16_t lastId;
    std::uint16_t flags;
    std::int16_t maskId;  // -1: the resource's own id
    FourCharCode maskType;
    FourCharCode destinationType;  // 0 or four blanks: the same type
    std::uint16_t attributes;      // of resources created empty
    std::uint16_t unused;
};
static_assert(sizeof(InstallListEntry) == 24);

// 0 or the first error; the destination file is updated at the end in every case.
std::int16_t InstallResources(Handle list, std::int16_t source, std::int16_t destination, std::int16_t mask);
// Bits of source where the mask has 1, of destination where it has 0; without
// a mask of the same size as both, a source of the destination's size is
// copied. -192 otherwise.
std::int16_t MergeHandleDataByMask(Handle source, Handle destination, Handle mask);
