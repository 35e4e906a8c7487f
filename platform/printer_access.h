// Printer access and print records.
//
// A document keeps the user's printer choice in a print record: a fixed part
// of 80 bytes, then the device, driver and port names (NUL-terminated; an
// empty device name means no printer chosen), then, when settings are stored,
// the marker "TK" and the printer's device mode. The installed printers are
// kept in one printer table built from the system's printer list; entries
// are prepended as printers are listed, so indexes run in reverse order.
// Errors go to the printing layer's error word (GetPrintError). Called by
// the printing subsystem, the document reader and writer, and plug-in
// modules through the host functions.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/window/window.h"
#include "system/print/print.h"

constexpr std::int16_t kPrinterKindPostScript = 768;
constexpr std::int16_t kPrinterKindOther = 256;
constexpr std::uint16_t kPrintFlagLandscape = 0x0004;
constexpr std::uint16_t kPrintFlagColor = 0x0200;

// Errors of the printing layer's error word.
constexpr std::int16_t kPrintNoPrinters = -4101;
constexpr std::int16_t kPrintNoContext = -108;
constexpr std::int16_t kPrintOutOfDisk = -34;
constexpr std::int16_t kPrintNotStarted = -36;
constexpr std::int16_t kPrintPageFailed = -27;

constexpr std::int32_t kPrintRecordFixedSize = 80;
constexpr int kPrinterNameSize = 256;  // buffers for one name

struct PrintRecordFixed {
    std::uint8_t reserved0[8];   // 0: cleared by ValidatePrintRecord
    std::uint8_t reserved8[8];   // 8: cleared by ValidatePrintRecord
    std::int16_t printerKind;    // 16: kPrinterKind...
    std::uint8_t reserved18[4];  // 18
    std::int16_t firstPage;      // 22
    std::int16_t lastPage;       // 24
    std::int16_t copies;         // 26
    std::uint8_t reserved28[4];  // 28
    std::uint16_t flags;         // 32: kPrintFlag...
    std::int16_t alwaysOne;      // 34
    std::int16_t paperSource;    // 36
    std::int16_t paperSize;      // 38
    std::int16_t paperWidth;     // 40
    std::int16_t paperLength;    // 42
    Fixed scale;                 // 44
    std::uint8_t reserved48[32]; // 48
};
static_assert(sizeof(PrintRecordFixed) == kPrintRecordFixedSize);

// The printer table, one handle for the program.
struct PrinterTableHeader {
    std::uint16_t reserved;
    std::uint8_t openCount;
    std::uint8_t reserved3;
    std::uint8_t stale;
    std::uint8_t reserved5[3];
    std::uint32_t bytesUsed;
    std::uint32_t bytesAllocated;
    std::uint32_t firstEntry;  // offset, 0 when none
};
static_assert(sizeof(PrinterTableHeader) == 20);

constexpr std::uint32_t kPrinterTakesPostScript = 0x0001;
constexpr std::uint32_t kPrinterPostScriptTested = 0x0002;

struct PrinterTableEntry {
    std::uint32_t deviceOffset;
    std::uint32_t driverOffset;
    std::uint32_t portOffset;
    std::uint32_t flags;       // kPrinter... bits
    std::uint32_t nextEntry;   // offset, 0 at the end
};
static_assert(sizeof(PrinterTableEntry) == 20);

// Sessions bracket all use of the printing layer.
void OpenPrintSession();
void ClosePrintSession();
std::int16_t GetPrintError();
void SetPrintError(std::int16_t error);
void MarkPrinterTableStale();  // the system's printer settings changed
void FreePrinterTable();       // platform shut-down
Handle GetPrinterTable();      // for inspection; 0 when none is built

// Print records.
void SetPrintRecordDefaults(Handle record);
void CopyPrintSettings(Handle from, Handle to);  // pages, copies and flags
// Each output buffer, when given, holds kPrinterNameSize bytes.
void GetRecordPrinterNames(Handle record, char* device, char* driver, char* port);
// Stores the names; a stored device mode is dropped.
void SetRecordPrinterNames(Handle record, const char* device, const char* driver, const char* port);
// Copies the stored device mode out (records are unaligned byte strings);
// false when there is none or the record is cut short inside it.
bool GetRecordDevMode(Handle record, sys::DeviceMode* mode);
void SetRecordDevMode(Handle record, const sys::DeviceMode* mode);
Handle CopyRecordDevMode(Handle record);  // a new handle, or 0
// Builds a device mode from the record's settings.
void RecordToDevMode(Handle record, sys::DeviceMode* mode);
// Fits the record to the installed printers (see the .cpp); always false.
bool ValidatePrintRecord(Handle record);

// The Print dialog for the record's pages (its printer settings built from
// the record); on acceptance the chosen first and last page are stored.
bool RunPrintDialogForRecord(Handle record);
// The file the user asked the next job to be printed to with the Print
// dialog's "Print to file" box, handed out once (empty when the job goes to
// the printer).
std::string TakePrintToFilePath();
// The printer's settings (paper, orientation) for the record's printer; on
// acceptance the record takes the new device mode, orientation and paper.
// The dialog stands over owner (the window that asked for it), or without
// one over the active window's top-level owner.
bool PrinterPropertiesForRecord(Handle record, sys::WindowHandle owner = 0);

// The printer table.
std::int32_t FindPrinterIndex(const char* device);  // -1 when absent
bool GetPrinterEntry(std::int32_t index, char* device, char* driver, char* port);
bool IsPostScriptPrinter(std::int32_t index);
// The system's default printer, as "device,driver,port" in buffer and split.
bool GetDefaultPrinterNames(char* buffer, std::int32_t size, char** device, char** driver, char** port);

// Printer device contexts from a record's names and device mode; the error
// word becomes 1 when none could be made, else 0.
sys::DeviceContext CreatePrinterDC(Handle record, bool informationOnly);
void DeletePrinterDC(sys::DeviceContext dc);

// A graphics port on the record's printer with its document started (under
// the name "Flarimo"); the port storage is allocated when none is given.
// Errors: -108 without a printer context, -36 when the document did not start.
struct GraphicsPort;
GraphicsPort* OpenPrinterPort(Handle record, GraphicsPort* port);
void ClosePrinterPort(GraphicsPort* port);
// A page on a printer port; the port gets a fresh table of the default
// drawing procedures, into which the printing subsystem puts its own.
void BeginPrintPage(GraphicsPort* port);
void EndPrintPage(GraphicsPort* port);
