// The program-wide print records that start-up allocates once and the quit
// clean-up frees: the EPS export record, the print settings, a print work
// record and the EPS job record, all zero-filled at their sizes.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// ---- EPS export record: zero-filled, with three 16-bit settings 0, 1 and 2 ----------
constexpr std::int32_t kEpsExportRecordSize = 114;
Handle GetEpsExportRecord();
void AllocateEpsExportRecord();
void FreeEpsExportRecord();

// ---- Print records: the print settings (672 bytes), a print work record (24)
// and the EPS job record (800), zero-filled ------------------------------------------
constexpr std::int32_t kPrintSettingsRecordSize = 672;
constexpr std::int32_t kPrintWorkRecordSize = 24;
constexpr std::int32_t kEpsJobRecordSize = 800;
void AllocatePrintRecords();
void FreePrintRecords();
Handle GetPrintSettingsRecord();
Handle GetPrintWorkRecord();
Handle GetEpsJobRecord();
