// H&J records for modules, reached by number: 112-byte records of a list
// handle given by the module, of the current document's list, or (with
// neither) of the default H&Js, loaded for the call and released after.
// Adding, replacing and deleting change a given list, the current
// document's or, with neither, the default H&Js, which are then written
// back to the preferences file (false when none is open or the write
// fails); names are compared without regard to case.
#pragma once

#include <cstdint>

#include "platform/memory.h"

struct HJRecord;

// True when found; the pointer points into the list.
std::uint32_t GetHJPointer(std::int32_t index, HJRecord** out, Handle list);
// 0, or 0x5A000410 for an index out of range or no list.
std::uint32_t GetHJRecord(std::int32_t index, void* out, Handle list);
std::uint32_t FindHJ(const char* name, HJRecord** out, std::int16_t* outIndex);
std::uint32_t FindHJInList(const char* name, HJRecord** out, std::int16_t* outIndex, Handle list);
std::uint32_t FindHJRecord(const char* name, void* out, std::int16_t* outIndex, Handle list);
// False when another H&J of the list has the record's name.
std::uint32_t ReplaceHJRecord(std::int32_t index, const void* record, Handle list);
// False (*outIndex 65535) for a name the list holds, a handle smaller than
// a record, a full list or no memory.
std::uint32_t AddHJRecord(std::int16_t* outIndex, Handle record);
std::uint32_t DeleteHJRecord(std::int32_t index);

void RegisterHJEntries();
