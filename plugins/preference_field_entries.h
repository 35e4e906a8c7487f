// The numbered host functions that read and change the document preference
// fields (the defaults of UTIL 2 and the current document's copy) and a set
// of fields of the current document record.
//
// Getters take one result pointer per value and write 1, 2 or 4 bytes
// through each; setters take the values as full words. Both answer 0,
// 0x5A00040D for a null result pointer (checked for every pointer before
// anything is written), 0x5A000412 for a value out of its range and
// 0x5A000410 when the record they need is not there (no document open, no
// defaults loaded). A default setter writes the default record only; a
// document setter writes the document's copy and then recomposes, redraws,
// zooms or marks the document changed as its field needs.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr std::uint32_t kHostErrorNullResult = 0x5A00040D;
constexpr std::uint32_t kHostErrorNoObject = 0x5A000410;
constexpr std::uint32_t kHostErrorOutOfRange = 0x5A000412;

constexpr std::uint32_t kHostSaveDefaultPreferences = 1189;
constexpr std::uint32_t kHostGetDocSharedData = 512;

// The zero points' entries give and take one 8-byte pair.
struct PublishedFixedPair {
    Fixed vertical;
    Fixed horizontal;
};
static_assert(sizeof(PublishedFixedPair) == 8);

// Entry types, as a module declares them.
using FieldGetter1 = std::uint32_t (*)(void* value);
using FieldGetter2 = std::uint32_t (*)(void* first, void* second);
using FieldGetter3 = std::uint32_t (*)(void* first, void* second, void* third);
using FieldGetter4 = std::uint32_t (*)(void* first, void* second, void* third, void* fourth);
using FieldSetter1 = std::uint32_t (*)(std::uint32_t value);
using FieldSetter2 = std::uint32_t (*)(std::uint32_t first, std::uint32_t second);
using FieldSetter3 = std::uint32_t (*)(std::uint32_t first, std::uint32_t second, std::uint32_t third);
using FieldPairSetter = std::uint32_t (*)(PublishedFixedPair pair);

// Writes the default record back to the preferences file: 0, or the
// resource error (sign-extended) when UTIL 2 cannot be had.
std::uint32_t SaveDefaultPreferences();

// The handle of the current document's shared data blocks (its tab-list
// table), or 0xFFFFFFFF (not a result code) when no document is open.
std::uint32_t GetDocSharedData();

// True while a document window is open (the clipboard document's record
// does not count).
bool HostDocumentIsOpen();

// Enters every field entry and 1189 in the numbered table.
void RegisterPreferenceFieldEntries();
