#include "print/print_records.h"

#include <cstring>
#include <initializer_list>

namespace {

Handle gEpsExport = kNoHandle;
Handle gPrintSettings = kNoHandle;
Handle gPrintWork = kNoHandle;
Handle gEpsJob = kNoHandle;

}  // namespace

Handle GetEpsExportRecord() { return gEpsExport; }

void AllocateEpsExportRecord() {
    DisposeHandleAndClear(&gEpsExport);
    gEpsExport = AllocateHandleClear(kEpsExportRecordSize);
    if (auto* eps = DerefHandleAs<std::uint8_t>(gEpsExport)) {
        // The three export settings that start other than 0.
        const std::int16_t settings[3] = {0, 1, 2};
        std::memcpy(eps, settings, sizeof settings);
    }
}

void FreeEpsExportRecord() { DisposeHandleAndClear(&gEpsExport); }

void AllocatePrintRecords() {
    FreePrintRecords();
    gPrintSettings = AllocateHandleClear(kPrintSettingsRecordSize);
    gPrintWork = AllocateHandleClear(kPrintWorkRecordSize);
    gEpsJob = AllocateHandleClear(kEpsJobRecordSize);
}

void FreePrintRecords() {
    for (Handle* record : {&gPrintSettings, &gPrintWork, &gEpsJob}) DisposeHandleAndClear(record);
}

Handle GetPrintSettingsRecord() { return gPrintSettings; }
Handle GetPrintWorkRecord() { return gPrintWork; }
Handle GetEpsJobRecord() { return gEpsJob; }

PrintJobRecord* GetPrintJobRecord() {
    if (gEpsJob == kNoHandle || GetHandleSize(gEpsJob) < std::int32_t(sizeof(PrintJobRecord))) return nullptr;
    return DerefHandleAs<PrintJobRecord>(gEpsJob);
}

void ClearPrintJobRecord() {
    PrintJobRecord* job = GetPrintJobRecord();
    if (!job) return;
    for (Handle h : {Handle(job->fontPairs), Handle(job->fontNames), Handle(job->spotPlates), Handle(job->customColors)})
        if (h != kNoHandle) FreeHandle(h);
    std::memset(job, 0, sizeof *job);
}
