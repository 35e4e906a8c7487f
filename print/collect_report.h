// The Collect for Output report: a tagged-text file describing the current
// document (its information, pictures, style sheets, H&Js, colours and the
// plates each page uses), written through a 2,048-byte buffer that is
// flushed by callback 327, so that a module may take the writing over.
// Modules add text of their own at nine points (callback 110). While the
// pictures section is written, each picture file is offered for collecting.
//
// Used by Collect for Output and, through the programming interface, by modules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PictureBoxRecord;

constexpr std::int16_t kReportTexts = 513;
constexpr std::int32_t kReportBufferSize = 2048;
constexpr std::int32_t kReportScratchSize = 256;
constexpr std::int32_t kCallbackModuleReportText = 110;

// Report options.
constexpr std::uint16_t kReportFonts = 0x0003;
constexpr std::uint16_t kReportPictures = 0x0004;
constexpr std::uint16_t kReportStyleSheets = 0x0018;
constexpr std::uint16_t kReportStyleSheetsFull = 0x0008;
constexpr std::uint16_t kReportHjs = 0x0060;
constexpr std::uint16_t kReportHjsFull = 0x0020;
constexpr std::uint16_t kReportColours = 0x0180;
constexpr std::uint16_t kReportPlates = 0x0200;
constexpr std::uint16_t kReportTrapping = 0x0400;
constexpr std::uint16_t kReportDocumentInfo = 0x0800;
constexpr std::uint16_t kReportOtherCaller = 0x1000;  // no scratch line given, nothing registered
constexpr std::uint16_t kCollectReportOptions = 0x0ED5;

// Texts of list 513 the writer and Collect for Output use.
namespace report_text {
constexpr std::int16_t kMacintoshFormat = 1, kWindowsFormat = 2;
constexpr std::int16_t kVersionTag = 267;      // "<v1.60><e1>"
constexpr std::int16_t kCollectTitle = 268;    // "Collect for Output"
constexpr std::int16_t kReportNameLabel = 269; // "Report Name:"
constexpr std::int16_t kReportNamePrefix = 270;
constexpr std::int16_t kReportNamePattern = 271;  // "^1.vtg"
constexpr std::int16_t kDocumentProgress = 274;   // "Document: "
constexpr std::int16_t kReportProgress = 275;     // "Report: "
constexpr std::int16_t kPictureProgress = 276;    // "Picture: "
}  // namespace report_text

// The open report file (its reference number) and, unless the options say
// another caller, the caller's scratch line.
void SetReportFile(std::int16_t reference);
void SetReportScratchLine(char* line);
// The destination folder named in the document information.
void SetReportDestination(const std::string& folder);

// Writes the whole report from the current document; 0 or the first error
// (a write that failed is reported even when the writes after it succeed).
std::int16_t CollectReportWrite(std::uint16_t options);

// One piece of a line: indent / 2 tabs and the label (string index of list,
// none when either is 0), the text, the terminator (0 none; ";" is written
// as "; "; 13 ends the paragraph) and trailing tabs. 0 or the flush error.
std::int16_t WriteReportLine(std::int16_t indent, std::int16_t list, std::int16_t index, const char* text,
                             char terminator, std::int16_t trailingTabs);
std::int16_t WriteReportLinePair(std::int16_t indent, std::int16_t list1, std::int16_t index1, std::int16_t list2,
                                 std::int16_t index2, char terminator, std::int16_t trailingTabs);
// Sends the buffer through callback 327 (a module's handler, else the
// program's own); 0 or its result.
std::int16_t FlushReportBuffer();
// Point 1 to 9: the modules' texts.
void WriteModuleReportText(std::int16_t point);

// The record of callback 110.
#pragma pack(push, 2)
struct ModuleReportTextRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::int16_t one;    // 1
    std::int16_t point;  // 1 to 9
    std::int16_t taken;
    const char* text;
};
#pragma pack(pop)

std::string DocVersionName(std::uint16_t code);
std::string FormatVersionStamp(const std::uint8_t stamp[4]);

// Each picture file of the pictures section is offered here before its
// line is written (Collect for Output registers it, and may rename it).
using ReportPictureRegistrar = void (*)(PictureBoxRecord* box);
void SetReportPictureRegistrar(ReportPictureRegistrar registrar);
// Each DCS plate file that opens in its picture's folder is offered here.
using ReportPlateRegistrar = void (*)(const char* path);
void SetReportPlateRegistrar(ReportPlateRegistrar registrar);

// The colour plates section's grouping: consecutive pages whose sets of
// colour ids are equal give one line, "first...last: " and the names of the
// set's colours from the highest id down to 1, separated by "; ".
struct PagePlates {
    std::string page;
    std::vector<std::uint8_t> used;  // by colour id
};
using PlateColourName = std::string (*)(std::int32_t id);
std::vector<std::string> GroupPlateLines(const std::vector<PagePlates>& pages, PlateColourName name);
// The size of a plate table for a colour list: its largest id plus one.
std::size_t PlateTableSize(std::int32_t largestId);
