// The print command and the job loop: what File > Print, modules, the
// command line and book printing call. RunPrintCommand prepares the printer,
// runs the Print dialog when asked, loads the document's print settings,
// lets modules veto or take the job, checks the pages and runs the job loop,
// which opens the printed document and walks copies, ranges and pages,
// handing each page to the page output. EndPrintJob releases everything a
// job built, on every path, exactly once.
//
// One job at a time on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Modes of RunPrintCommand.
constexpr std::int16_t kPrintAtOnce = 0;
constexpr std::int16_t kPrintDialogFirstTab = 1;
constexpr std::int16_t kPrintDialogSecondTab = 2;

// PrintDeviceKind while a job runs (print/item_drawing.h): kDevicePostScript
// or kDeviceOtherPrinter.

// Messages of the job.
constexpr std::int16_t kMessagePrintingUnavailable = 64;
constexpr std::int16_t kMessageBadSheetPage = 83;
constexpr std::int16_t kMessageNoPrinterContext = 113;

// At start-up, once the print records exist: no job, no printer chosen,
// no description loaded, no print style.
void InitPrintState();

bool RunPrintCommand(std::int16_t mode, Handle printerRecord, const std::int16_t* pageRect);
bool PrintJobLoop();
void EndPrintJob(bool success);

// Shared with the picture check, command-line and book printing.
std::int16_t& PrintRequestState();
// Set while a module supplies the sheets of the job.
std::uint8_t& ModuleSheetMode();

bool CheckModuleSheetList(bool takeOrigin);
bool ValidateModuleSheetList();
std::int16_t CountModuleSheets();
bool IsPageBlank(std::int16_t page);

// The pieces of the job that other parts of printing own. The page output
// over plates and tiles installs the first two; left null, pages are
// counted and all accepted and no page is blank, the plates come from the
// document's colours and the description's own end-of-job code is written.
struct PrintJobServices {
    // first, last (-2, -2: the module sheets), device kind (0 other printer,
    // 1 PostScript, 2 EPS export), check mode; 0 to go on.
    std::int16_t (*preparePrintPages)(std::int16_t first, std::int16_t last, std::int16_t kind, bool check) = nullptr;
    // The page (which it may advance past the pages it consumed) up to last;
    // firstPage is cleared once a device page has started.
    void (*printPage)(bool* firstPage, std::int16_t* page, std::int16_t last) = nullptr;
    // The page's plate usage: false when the page needs no plate at all.
    bool (*pageNeedsPlates)(std::int16_t page) = nullptr;
    // The settings' plate list from the colours (flags 3: spot and model plates).
    void (*syncPlatesWithColors)(std::uint16_t flags) = nullptr;
    // The module sheet list of the document (none: no list).
    Handle (*moduleSheetList)() = nullptr;
    // The printer description's code of a kind (8: end of document).
    void (*writeDescriptionCode)(std::int16_t kind) = nullptr;
};
void SetPrintJobServices(const PrintJobServices& services);

// A new plate list of the settings, filled from the document's colours.
void NewJobPlates();
// The settings' plate list brought in step with the document's colours
// (flags of SyncPlatesWithColors; 4 writes the spot screens back).
void SyncJobPlateList(std::uint16_t flags);
const PrintJobServices& GetPrintJobServices();

// File > Print (command 117 opens the dialog on its first tab, 118 on its
// second) and "/P" on the command line.
void InstallPrintCommands();
