// Save Page as EPS: the plate files of a DCS export, their comments in the
// composite header, the bounding box of the exported page, and the end of
// an export, which deletes every file an unfinished export made.
//
// The export's output mode (EpsOutputMode, pictures/eps_export.h): 0 idle,
// 1 one EPS file (also single-file DCS 2.0), 2 DCS 1.0 (one file per plate,
// named by plate comments), 3 DCS 2.0 with plates in separate files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/eps_export.h"
#include "platform/four_char_code.h"
#include "platform/fixed.h"
#include "print/print_records.h"

constexpr std::int16_t kEpsModeSingleFile = 1;
constexpr std::int16_t kEpsModeDcs1 = 2;
constexpr std::int16_t kEpsModeDcs2Files = 3;

constexpr std::int16_t kEpsCancelled = 32767;

// The file type of the export's files: EPSP with a preview, else EPSF.
FourCharCode EpsFileType(const PageOutputRecord& request);

// The plate file's name: the base name cut at its last "." (the suffix from
// there kept), "_", then C, M, Y or K for plates 5, 6, 7 and 1 or the
// decimal colour id, then the suffix. page.eps: page_C.eps, page_12.eps.
std::string MakePlateFileName(const std::string& baseName, std::int16_t plate);
// The path of a plate's file: in the output file's folder, named from the
// whole chosen name.
std::string PlateFilePath(const PageOutputRecord& request, std::int16_t plate);

// 0 when the plate's file may be written: it does not exist (the probe file
// made to find out is deleted again; an error of that is the answer), or the
// user agrees to replace it; 32767 when the user cancels; else the error.
std::int16_t ConfirmPlateFileReplace(const PageOutputRecord& request, std::int16_t plate);

// One entry of the single-file DCS 2.0 offset table: where the plate's
// comment leaves room for its offset and length (the character after "#").
struct DcsPlateOffset {
    std::uint16_t plate;
    std::uint32_t position;
};
// One plate comment of the composite header; in single-file mode the table
// grows by the plate's entry.
void WriteDcsPlateComment(const PageOutputRecord& request, std::int16_t plate,
                          std::vector<DcsPlateOffset>* offsetTable);

// Single-file DCS 2.0 while the plates are appended: a plate begins at the
// end of the file, and the last one ends there.
struct DcsPlateWriting {
    std::int32_t start = -1;        // where the plate being written began
    std::int32_t lengthPlace = -1;  // where its length is written
};
// Writes the file length as the plate's offset over its placeholder, the
// previous plate's length at its place, and notes the new plate's start.
// 0 or the file error.
std::int16_t BeginDcsFilePlate(std::int16_t fileRef, const std::vector<DcsPlateOffset>& table,
                               std::uint16_t plate, DcsPlateWriting* writing);
// Writes the last plate's length; 0 or the file error.
std::int16_t EndDcsFilePlates(std::int16_t fileRef, DcsPlateWriting* writing);

// Creates (replacing a file of the name) and opens the plate's file; the
// export deletes it again when it does not finish. 0 or the file error.
std::int16_t CreatePlateFile(const PageOutputRecord& request, std::int16_t plate, std::int16_t* fileRef);
// Notes a file the export made: an export that does not finish deletes it.
void NoteEpsExportFile(const std::string& path);
const std::vector<std::string>& EpsExportFiles();

// The geometry of the exported area, in points: the page rectangle rounded
// to whole points, the bleed rounded up, the page translation and the
// bounding box, (-b, -b, width + b, height + b) times the scale.
struct EpsPageGeometry {
    FixedRect outputArea;               // the area grown by the bleed
    std::int16_t page[4];               // left, top, right, bottom
    std::int16_t bleed;                 // b
    std::int16_t clip[4];               // left, top, right, bottom
    Fixed translateH, translateV;       // (-left, -bottom)
    std::int32_t boundingBox[4];        // llx, lly, urx, ury
};
EpsPageGeometry ComputeEpsPageGeometry(const FixedRect& area, Fixed bleed, Fixed scale);

// Fills the record for the page (absolute number) of the current document,
// or the spread that holds it, and the output file's chosen name. False
// when there is no such page.
bool SetEpsExportPage(std::int16_t pageNumber, bool spread, const std::string& chosenName);

// Runs the export the page output record asks for, in the output mode
// given (1 to 3), with the print settings as they are: creates and opens the
// chosen file, opens the PostScript output port, and exports the page.
// 0, 32767 when the user cancelled, else the error; an export that does not
// finish leaves no file.
std::int16_t RunEpsExport(std::int16_t mode);
// The whole export from a filled record, the output file open, the output
// mode set and the output port open; reports through alerts.
std::int16_t ExportPageAsEps();
void CloseEpsOutputPort();

// The questions after the page's survey, each asked only while no answer
// cancelled: separating on six-ink plates a page whose placed EPS files name
// CMYK inks (template 545: "Hexachrome" puts those inks on the six-ink
// plates, "CMYK && Hexachrome" keeps extra CMYK plates), a DCS picture with
// a plate missing or with spot plates, and EPS pictures that may hold
// binary data when the data form is not Binary. 0, or 32767 cancelled.
// pageUsage: the page's resource record, whose plate flags the six-ink
// question reads and its answer changes (none: the job-wide flags).
std::int16_t AskEpsExportQuestions(bool separations, Handle pageUsage = kNoHandle);

// The end of an export, success or not: the job's tables go, the output
// mode returns to 0 and the view scale to the saved one; when the output
// file is still open or an error ended the export, every file it made is
// closed and deleted.
void EndEpsExport();
