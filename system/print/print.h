// Printers, printer device contexts and PostScript jobs.
//
// The installed printers are the destinations of the CUPS server plus two
// built-in printers that are always there: one writes PostScript to a file,
// the other ("Raster File") takes no PostScript and writes each page as a
// numbered PNG file.
// Each printer has name, driver and port strings and a device mode of its own
// (orientation, paper, scale, copies, resolution, colour). A printer device
// context is a drawing context (system/draw) whose geometry is the printer's
// page; the program prints to a PostScript printer by sending PostScript
// through the pass-through escapes between StartPrintDocument and
// EndPrintDocument. The job goes to a file or, as one PostScript job, to a
// CUPS queue when the document ends. A printer that takes no PostScript (the
// Raster File printer, a CUPS queue whose PPD feeds raster filters) answers
// no PostScript escape: the program draws on its context, which paints a
// page bitmap at the mode's resolution and depth (24-bit colour, or 8-bit
// grey for a monochrome mode); each page ends as a PNG file, or as a page of
// one image/pwg-raster job handed to the queue.
// The escapes that ask about the page and the paper answer from the printer's
// PPD where CUPS has one, else from the device mode.
//
// One user-interface thread; the abort procedure is called from the calls
// that send data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/draw/draw.h"

namespace sys {

// ---------------------------------------------------------------------------
// Device mode: the printer settings a document keeps with its print record.

constexpr uint16_t kDeviceModeSpecVersion = 0x401;
constexpr uint16_t kDeviceModeSize = 156;

// Bits of DeviceMode::fields: which settings the record carries.
constexpr uint32_t kDeviceModeOrientation = 0x00000001;
constexpr uint32_t kDeviceModePaperSize = 0x00000002;
constexpr uint32_t kDeviceModePaperLength = 0x00000004;
constexpr uint32_t kDeviceModePaperWidth = 0x00000008;
constexpr uint32_t kDeviceModeScale = 0x00000010;
constexpr uint32_t kDeviceModeCopies = 0x00000100;
constexpr uint32_t kDeviceModeDefaultSource = 0x00000200;
constexpr uint32_t kDeviceModePrintQuality = 0x00000400;
constexpr uint32_t kDeviceModeColor = 0x00000800;
constexpr uint32_t kDeviceModeDuplex = 0x00001000;
constexpr uint32_t kDeviceModeYResolution = 0x00002000;
constexpr uint32_t kDeviceModeTrueTypeOption = 0x00004000;

constexpr int16_t kOrientationPortrait = 1;
constexpr int16_t kOrientationLandscape = 2;
constexpr int16_t kColorMonochrome = 1;
constexpr int16_t kColorColor = 2;
constexpr int16_t kDuplexSimplex = 1;
constexpr int16_t kPrintQualityHigh = -4;  // negative qualities: the printer's choice

// Paper size numbers (0: custom, from paperWidth and paperLength).
constexpr int16_t kPaperLetter = 1;
constexpr int16_t kPaperTabloid = 3;
constexpr int16_t kPaperLedger = 4;
constexpr int16_t kPaperLegal = 5;
constexpr int16_t kPaperStatement = 6;
constexpr int16_t kPaperExecutive = 7;
constexpr int16_t kPaperA3 = 8;
constexpr int16_t kPaperA4 = 9;
constexpr int16_t kPaperA5 = 11;
constexpr int16_t kPaperB4 = 12;
constexpr int16_t kPaperB5 = 13;
constexpr int16_t kPaperEnvelope10 = 20;
constexpr int16_t kPaperEnvelopeDL = 27;
constexpr int16_t kPaperEnvelopeC5 = 28;

constexpr int kDeviceNameSize = 32;

struct DeviceMode {
    char deviceName[kDeviceNameSize];
    uint16_t specVersion;    // kDeviceModeSpecVersion
    uint16_t driverVersion;
    uint16_t size;           // kDeviceModeSize
    uint16_t driverExtra;    // bytes of driver data after the record
    uint32_t fields;         // kDeviceMode... bits
    int16_t orientation;
    int16_t paperSize;
    int16_t paperLength;     // tenths of a millimetre
    int16_t paperWidth;
    int16_t scale;           // per cent
    int16_t copies;
    int16_t defaultSource;   // paper bin number
    int16_t printQuality;    // dots per inch, or a negative quality
    int16_t color;
    int16_t duplex;
    int16_t yResolution;
    int16_t trueTypeOption;
    int16_t collate;
    char formName[32];
    uint8_t reserved[54];
};
static_assert(sizeof(DeviceMode) == kDeviceModeSize);

// Paper sizes known by number: PPD name and size in points.
struct PaperSizeInfo {
    int16_t number;
    const char* name;
    int32_t widthPoints;
    int32_t heightPoints;
};
const std::vector<PaperSizeInfo>& KnownPaperSizes();
const PaperSizeInfo* FindPaperSize(int16_t number);
const PaperSizeInfo* FindPaperSizeByName(const std::string& name);

// ---------------------------------------------------------------------------
// Printers

constexpr const char* kFilePrinterName = "PostScript File";
constexpr const char* kFilePrinterDriver = "Vennar PostScript";
constexpr const char* kFilePrinterPort = "FILE:";
constexpr const char* kRasterFilePrinterName = "Raster File";
constexpr const char* kRasterFilePrinterDriver = "Vennar Raster";

struct PrinterInfo {
    std::string name;    // device name
    std::string driver;  // driver name (the model for CUPS queues)
    std::string port;    // port name (the device address for CUPS queues)
    bool isDefault = false;
    bool isFilePrinter = false;        // a built-in printer that writes files
    bool takesPostScript = true;       // known for CUPS queues once their PPD is read
};

// Every installed printer: the CUPS destinations, then the Raster File
// printer and the PostScript file printer.
std::vector<PrinterInfo> EnumeratePrinters();
// The CUPS default destination, else the file printer.
PrinterInfo GetDefaultPrinter();
bool FindPrinter(const std::string& name, PrinterInfo& info);
// The printer's default settings; false for an unknown printer.
bool GetPrinterDefaultDeviceMode(const std::string& name, DeviceMode& mode);
// Where the file printers write a document that names no output file.
// With a folder set here (an output folder, as a spooler's file queue has)
// the job goes there without a question, named for the document with ".ps"
// (the Raster File printer: "-1.png", "-2.png", ... for its pages);
// without one the file printer asks for the file with the Save dialog,
// offering that name in the home folder, and a cancelled question cancels
// the job (kSpoolUserAbort).
// A folder of this user's that holds the PPD file of every installed CUPS
// queue, named for the queue with the suffix ".ppd". Refresh fetches them
// afresh (a file that is unchanged is left as it is) and returns the folder.
std::string GetQueuePpdFolder();
std::string RefreshQueuePpdFolder();
// The file that describes the printer to the program: for a CUPS queue its
// PPD file in that folder (fetched when it is not there yet); empty for the
// file printer, an unknown printer or a queue without a PPD.
std::string GetPrinterDriverFile(const std::string& name);
void SetFilePrinterFolder(const std::string& folder);
std::string GetFilePrinterFolder();
bool FilePrinterFolderIsSet();
// Asks for the file a print job goes to ("Print to File"), over the owner's
// top-level window (the active one when 0), offering a name made from the
// job's title; false when the user cancels.
using WindowHandle = uint32_t;  // as the window layer's
bool AskPrintOutputFile(WindowHandle owner, const std::string& title, std::string* path);

// ---------------------------------------------------------------------------
// Printer device contexts

// A context for the named printer with the given settings (the printer's
// defaults where mode is null or lacks a field). An information context
// answers queries and escapes and cannot print. 0 for an unknown printer.
DeviceContext CreatePrinterContext(const std::string& device, const std::string& driver,
                                   const std::string& port, const DeviceMode* mode, bool information);
bool DeletePrinterContext(DeviceContext dc);  // aborts a job still open
bool IsPrinterContext(DeviceContext dc);
// The settings the context was made with (defaults filled in).
bool GetPrinterContextMode(DeviceContext dc, DeviceMode& mode);

// The page of a context in device pixels.
struct PrinterGeometry {
    int32_t dpiX = 0, dpiY = 0;
    int32_t physicalWidth = 0, physicalHeight = 0;
    int32_t printableWidth = 0, printableHeight = 0;
    int32_t offsetX = 0, offsetY = 0;
};
bool GetPrinterGeometry(DeviceContext dc, PrinterGeometry& geometry);

// ---------------------------------------------------------------------------
// Escapes

constexpr int kEscapeQuerySupport = 8;        // in: int32 escape → 1 when supported
constexpr int kEscapeGetPhysPageSize = 12;    // out: EscapePoint, device pixels
constexpr int kEscapeGetPrintingOffset = 13;  // out: EscapePoint, device pixels
constexpr int kEscapePassThrough = 19;        // in: uint16 count, data
constexpr int kEscapeGetSetPaperBins = 29;    // in: optional PaperBinSelect; out: PaperBinInfo
constexpr int kEscapeEnumPaperBins = 31;      // in: int32 n; out: n int16 numbers, n 24-byte names
constexpr int kEscapeEnumPaperMetrics = 34;   // in: int32 mode 0 count, 1 rectangles; out: DrawRect[]
constexpr int kEscapePostScriptData = 37;     // in: uint16 count, data
constexpr int kEscapePairKernTable = 258;     // device fonts' kerning pairs: none
constexpr int kEscapeGetFaceName = 513;       // out: 256 bytes, the face name of the downloaded font
constexpr int kEscapeDownloadFace = 514;      // in: uint16 1
constexpr int kEscapePostScriptPassThrough = 4115;  // in: uint16 count, data

// The largest piece of pass-through data one escape takes.
constexpr int kMaxPassThroughPiece = 4094;
constexpr int kPaperBinNameSize = 24;

struct EscapePoint {
    int32_t x, y;
};
static_assert(sizeof(EscapePoint) == 8);
struct PaperBinSelect {
    int32_t binNumber;
    int32_t reserved[3];
};
static_assert(sizeof(PaperBinSelect) == 16);
struct PaperBinInfo {
    int32_t binNumber;   // current bin
    int32_t binCount;
    int32_t reserved[2];
};
static_assert(sizeof(PaperBinInfo) == 16);

// > 0 on success (for data escapes the bytes taken), 0 when the escape is
// not supported, < 0 on failure. inSize is the size of the input: for the
// data escapes the 16-bit length word and the data.
int PrinterEscape(DeviceContext dc, int escape, int inSize, const void* in, int outSize, void* out);

// ---------------------------------------------------------------------------
// Documents and pages

// Spooler results.
constexpr int kSpoolError = -1;
constexpr int kSpoolAppAbort = -2;
constexpr int kSpoolUserAbort = -3;
constexpr int kSpoolOutOfDisk = -4;
constexpr int kSpoolOutOfMemory = -5;

// Called while data is sent; false cancels the job.
using PrintAbortProc = bool (*)(DeviceContext dc, int error);
int SetPrintAbortProc(DeviceContext dc, PrintAbortProc procedure);  // > 0, or kSpoolError

struct PrintDocumentInfo {
    std::string name;        // the job's title
    std::string outputFile;  // empty: the printer's own destination
};
// The job number (> 0), or a spooler result.
int StartPrintDocument(DeviceContext dc, const PrintDocumentInfo& info);
int StartPrintPage(DeviceContext dc);
int EndPrintPage(DeviceContext dc);
// Ends the job and delivers it: the file is put in place, or the job is
// handed to the CUPS queue. > 0, or a spooler result.
int EndPrintDocument(DeviceContext dc);
int AbortPrintDocument(DeviceContext dc);  // nothing is delivered
// After EndPrintDocument: the file written (for the Raster File printer the
// page files, one a line), or the CUPS job number as text.
std::string GetLastPrintDestination(DeviceContext dc);

}  // namespace sys
