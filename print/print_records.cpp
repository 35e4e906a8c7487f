#include "print/print_records.h"

#include <cstring>
#include <initializer_list>

namespace {

PageOutputRecord* gPageOutput = nullptr;
Handle gPrintSettings = kNoHandle;
Handle gPrintWork = kNoHandle;
Handle gEpsJob = kNoHandle;

}  // namespace

PageOutputRecord* GetPageOutputRecord() { return gPageOutput; }

void AllocatePageOutputRecord() {
    FreePageOutputRecord();
    gPageOutput = new PageOutputRecord{};
    gPageOutput->startupSettings[1] = 1;
    gPageOutput->startupSettings[2] = 2;
    gPageOutput->previewKind = kPreviewTiff;
}

void FreePageOutputRecord() {
    delete gPageOutput;
    gPageOutput = nullptr;
}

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
