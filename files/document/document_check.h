// The check of a document's shared tables and stories after reading, and
// their repair: format use counts, style sheet and H&J references, colour
// ids, groups, run and page lengths. The reader asks the user what to do
// with what the check grades; this code only finds and mends.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"

// Mode bits: 1 alone repairs; 4 adds the test of text pages in the scratch file.
constexpr std::int16_t kCheckRepair = 1;
constexpr std::int16_t kCheckScratchPages = 4;
constexpr std::int16_t kCheckOnOpen = 6;

// Damage flags.
constexpr std::uint32_t kDamageNoCharFormats = 0x1;
constexpr std::uint32_t kDamageNoParaFormats = 0x2;
constexpr std::uint32_t kDamageCharUseCount = 0x4;
constexpr std::uint32_t kDamageParaUseCount = 0x8;
constexpr std::uint32_t kDamageColor = 0x10;
constexpr std::uint32_t kDamageStyleReference = 0x20;
constexpr std::uint32_t kDamageGroup = 0x30;
constexpr std::uint32_t kDamageHjIndex = 0x40;
constexpr std::uint32_t kDamageColorList = 0x80;
constexpr std::uint32_t kDamageStyleTable = 0x100;
constexpr std::uint32_t kDamageHjTable = 0x200;
constexpr std::uint32_t kDamageCharRunFormat = 0x400;
constexpr std::uint32_t kDamageParaRunFormat = 0x800;
constexpr std::uint32_t kDamageCharRunLength = 0x1000;
constexpr std::uint32_t kDamageParaRunLength = 0x2000;
constexpr std::uint32_t kDamagePageCount = 0x4000;
constexpr std::uint32_t kDamagePageInScratch = 0x8000;
constexpr std::uint32_t kDamageRunSum = 0x10000;
constexpr std::uint32_t kDamagePageSum = 0x40000;
constexpr std::uint32_t kDamageFreeCharCount = 0x100000;
constexpr std::uint32_t kDamageFreeParaCount = 0x200000;
constexpr std::uint32_t kDamageAnchors = 0x400000;
constexpr std::uint32_t kDamageSerious = 0x80000000;

constexpr std::int32_t kMaxStyleSheets = 2000;
constexpr std::int32_t kMaxHjs = 2000;
constexpr std::int32_t kHjRecordSize = 112;

// 0 nothing found, 1 minor damage, 2 serious damage, -108 no memory for the
// copies it needs. Works on the current document.
std::int16_t CheckDocumentTables(std::int16_t mode);
// The flags found by the last CheckDocumentTables (for the reader's log and tests).
std::uint32_t GetLastDamageFlags();

std::uint32_t CheckSpreadItems(SpreadRecord* spread, std::vector<std::int32_t>& charUses,
                               std::vector<std::int32_t>& paraUses, std::int16_t mode, std::int32_t* anchorRuns,
                               std::int32_t* anchoredItems);
std::uint32_t CheckColorReference(std::uint16_t* color, std::int16_t mode);
// The second colour of the item's "VZBK" blend attachment (a blend into None
// passes); a repaired attachment is stored back.
std::uint32_t CheckBlendColor(ItemRecord* item, std::int16_t mode);
bool SpreadHasTextBox(SpreadRecord* spread);

// The colour list's membership test and its own check: the current
// document's colour list unless replaced (null puts it back); a document
// without a list knows every id.
using ColorIdTest = bool (*)(std::uint16_t color);
using ColorListCheck = bool (*)(bool repair);  // true when a problem was found
void SetColorChecks(ColorIdTest known, ColorListCheck listCheck);
