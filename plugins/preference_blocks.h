// Preference blocks for modules of the older interface: packed copies of
// fields of the application preference record, the default document record
// and the current document's copy of it, with some document and print
// settings values. Eight slots of the host callback record read and write
// them through ExchangePreferenceBlock; writing a document block back
// recomposes and redraws what the changed settings need.
#pragma once

#include <cstdint>

#include "vennar_host_record.h"

// The kinds of blocks.
constexpr std::uint16_t kApplicationPreferenceBlock = 0;  // 512 bytes, 230 used
constexpr std::uint16_t kDefaultPreferenceBlock = 1;      // GeneralPreferenceBlock, 164 bytes
constexpr std::uint16_t kDocumentPreferenceBlock = 2;     // GeneralPreferenceBlock, 164 bytes
constexpr std::uint16_t kDocumentSettingsBlock = 3;       // 254 bytes

constexpr std::int32_t kApplicationPreferenceBlockBytes = 512;
constexpr std::int32_t kGeneralPreferenceBlockBytes = 164;
constexpr std::int32_t kDocumentSettingsBlockBytes = 254;

// Direction 0 fills the block from the host's records, 1 writes it back.
// Kinds 2 and 3 do nothing while no document window is open.
void ExchangePreferenceBlock(std::uint16_t direction, std::uint16_t kind, void* block);

// Copies count bytes (at most 512) of the application block to dest.
std::uintptr_t GetApplicationPreferenceBlock(std::uintptr_t dest, std::uintptr_t count);
// Replaces the whole 512-byte block by the one at src and writes it back.
std::uintptr_t SetApplicationPreferenceBlock(std::uintptr_t src, std::uintptr_t second);

// The routine of a preference block slot of the host callback record by the
// slot's name, or 0 for a slot that is not one of them.
HostSlotRoutine PreferenceSlotRoutine(const char* name);

// What a kind 0 write-back asks of the screen: its depth, and the redraw of
// every open document window that is not a library's when the guide
// colours or their display flags changed on a screen of more than one bit.
struct PreferenceBlockHooks {
    std::int16_t (*screenDepth)() = nullptr;
    void (*redrawDocumentWindows)() = nullptr;
};
// Null members take the program's own; returns the hooks replaced.
PreferenceBlockHooks SetPreferenceBlockHooks(const PreferenceBlockHooks& hooks);

// Frees the per-document copies handed out with kind 2 blocks.
void ResetPreferenceBlockCopies();
