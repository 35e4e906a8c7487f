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

namespace {
// The one record names its port by number 1; 0 names none.
GraphicsPort* gSurveyPort = nullptr;
}  // namespace

GraphicsPort* GetSurveyPort() {
    const PrintJobRecord* job = GetPrintJobRecord();
    return job && job->surveyPort == 1 ? gSurveyPort : nullptr;
}

void SetSurveyPort(GraphicsPort* port) {
    PrintJobRecord* job = GetPrintJobRecord();
    if (!job) return;
    gSurveyPort = port;
    job->surveyPort = port ? 1 : 0;
}
