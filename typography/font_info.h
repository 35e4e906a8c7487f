// Font information tables.
//
// A catalogue of PostScript fonts (FINF 0, a name index, and FINF 2, one
// 46-byte FontInfoRecord per name) gives composition a few flags and
// vertical metrics per font. Each rebuild of the installed font list copies
// the records of the installed fonts into the preferences file (FINF 3, in
// list order, with the sorted id map FINF 1), maps each installed font to
// its entry in the kerning and tracking tables (KTFN 0) and, on first
// loading those names, computes the kerning/tracking checksum. Used by the
// font lists, the composer, the kerning tables and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::uint16_t kFontInfoSymbol = 0x4000;
constexpr std::uint16_t kFontInfoLinkedFamily = 0x0002;
constexpr std::uint16_t kFontInfoCatalogueFlags = 0xF000;

#pragma pack(push, 2)
struct FontInfoRecord {
    std::uint16_t flags;
    std::uint8_t faceClass;
    std::uint8_t reserved;
    std::uint16_t heights[3];  // 1/4096 em
    std::int8_t sideBearings[36];  // digits, then A to Z, 1/256 em
};
#pragma pack(pop)
static_assert(sizeof(FontInfoRecord) == 46);

constexpr std::int32_t kKernTrackRecordSize = 24;
constexpr std::int16_t kMessagePreferencesUnreachable = 12;

// Builds the cache and the application's kerning-table map; 0, or the error
// of a missing resource after error 12 was shown and the program quit.
std::int16_t BuildFontInfoTables();
// The cached record of a font id, or nullptr; valid until the next rebuild.
const FontInfoRecord* GetFontInfoRecord(std::int16_t fontId);
// Sets the linked-family bit of a font's cached record.
void MarkLinkedFamily(std::int16_t fontId);
// Inserts {key, value} before the first pair whose key is not below it, in a
// handle that has room for count + 1 pairs.
void InsertSortedPair(Handle pairs, std::int32_t count, std::int16_t key, std::uint16_t value);

// The application's kerning-table map {font id, KTFN 0 index}.
Handle GetKerningTableMap();
// The checksum of a run of 24-byte tracking records: the sum of words 0 to 3
// and 5 of each, added with end-around carry, records summing to 0 skipped.
std::uint32_t KerningChecksumOf(const std::uint8_t* records, std::int32_t size);
// From KTRK 0 and KTFN 0; -1 when either is missing.
std::uint32_t ComputeKerningChecksum();
std::uint32_t GetKerningChecksum();
void SetKerningChecksum(std::uint32_t value);
// The application's kerning-table font names (KTFN 0) and tracking records
// (KTRK 0), loaded on first use; kNoHandle when missing.
Handle GetKernFontNames();
Handle GetTrackRecords();
// Forgets the held tables (tests and quit).
void FreeFontInfoTables();
