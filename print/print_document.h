// The printed document on the printer: which ports are the machine's own
// devices, and how the spooler's failures become the printing layer's
// errors.
#pragma once

#include <cstdint>
#include <string>

// True for a port that is not a local device port: "FILE:", network queues,
// LPT4 and above, COM5 and above. LPT1-3, COM1-4 and names starting with
// EPT or PRN are device ports.
bool IsNonDevicePort(const char* portName);

// A negative spooler result as the printing layer's error: out of memory
// -108, out of disk -34, anything else (a cancel among them) -27. Results
// of 0 and above leave the error alone.
void SetPrintErrorFromGdi(std::int32_t result);

#include "platform/graphics_port.h"

// The program-wide state of the printed document.
struct PrintDocumentState {
    sys::DeviceContext printer = 0;  // the printer's context, owned by the printing layer
    std::uint16_t documentStarted = 0;
    std::uint8_t printCancelled = 0;
    sys::WindowHandle statusWindow = 0;
    char documentName[256] = {};
    std::uint32_t coverPageMode = 0;  // 0 none, 1 before the first page, 2 after the last
    bool portAllocated = false;
    GraphicsPort* port = nullptr;  // the print port while the document is open
};
PrintDocumentState& GetPrintDocumentState();

// The document window's title names the printed document; the job loop
// tells which window prints. Without it the document has no name.
void SetPrintDocumentTitleSource(std::string (*title)());
// The title the source gives now (empty without one).
std::string GetPrintDocumentTitle();

// Starts the printed document on the printer's context: a port attached to
// it (allocated when none is given) over the page rectangle (left, top,
// right, bottom; an empty one takes the PostScript paper rectangle), the
// abort procedure, the document under its name, the main window disabled
// and the Print Status window shown. The port, or none without a printer.
GraphicsPort* OpenPrintDocument(const ShortRect* pageRect, GraphicsPort* port);
// Ends the document, or aborts it when it was cancelled or failed; the
// main window is enabled again and the status window goes. The printing
// layer's error is cleared; the answer is the error it held, ending the
// document included (where a file printer delivers its file and a queue
// takes the job), so that a failed delivery is not taken for success.
std::int16_t ClosePrintDocument(GraphicsPort* port);
// The driver's abort procedure: hands waiting messages out (the status
// window's first) and answers false once the job is cancelled.
bool PrintAbortProc(sys::DeviceContext dc, int error);
// For long work while printing (a picture read again for its proxy): the
// waiting messages are handled as the abort procedure handles them (the
// status window's first), the current port kept; true once cancelled.
bool CheckPrintAbort();
// Prints the cover page (application, document, date, time, printer).
void PrintCoverPage();

struct ItemRecord;
// On a printer that takes no PostScript each item of a page is set up
// before it is drawn and cleaned up after it (its picture's proxy).
void BeginNonPostScriptItem(ItemRecord* item);
void EndNonPostScriptItem(ItemRecord* item);
// The hooks of a printer that takes no PostScript around each device page
// (the page number and whether it is the job's first page): the page needs
// nothing of its own, the raster job's state is set for the whole job, so
// both are empty.
void BeginPrinterPage(std::int16_t pageNumber, bool firstPage);
void EndPrinterPage();
