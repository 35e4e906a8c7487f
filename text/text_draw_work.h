// The chained work records of text drawing, allocated once at start-up and
// freed by the quit clean-up: 16 of 2,002 bytes, each starting with the
// address of the next (the last with 0).
#pragma once

#include <cstdint>

constexpr int kTextDrawWorkRecordCount = 16;
constexpr std::int32_t kTextDrawWorkRecordSize = 2002;
std::uint8_t* GetFirstTextDrawWorkRecord();  // null before start-up and after quit
void AllocateTextDrawWorkRecords();
void FreeTextDrawWorkRecords();
