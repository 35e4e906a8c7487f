// The plates of DCS files at print time: which plate file or section of
// the file prints on the separation being printed, where plate files are
// found, and the custom colours of an EPS that the separation set-up of
// the print stream lists.
//
// Used by the PostScript output of EPS pictures after ParseEpsHeader with
// mode 8.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/eps_header.h"
#include "platform/memory.h"

struct PictureBoxRecord;

// Kinds of ClassifyEpsPlates.
enum EpsPlateKind : std::int16_t {
    kEpsPlateUnknownColor = 0,   // a plate names a colour the document lacks
    kEpsPlateNotSeparable = 1,   // a plate's colour has no plate of its own, or another model's ink
    kEpsPlatesMixed = 2,         // all print as process inks, one is not itself a process ink
    kEpsPlateFound = 3,          // the plate being printed
    kEpsPlatesProcessOnly = 4,   // all process inks, none the current plate (also: no plates)
};

// The callback a module may take to find plate files elsewhere.
constexpr std::int32_t kCallbackFindEpsPlateFile = 320;
struct EpsPlateFileCallback {
    std::int32_t callbackId;
    std::int32_t result;
    std::int16_t volume;
    std::int32_t directory;
    PictureBoxRecord* box;
    char* fileName;              // 256 bytes
};

void ClassifyEpsPlates(const EpsInfoRecord& record, std::int16_t* kind, std::uint32_t model, std::uint32_t* offset);

// Opens a plate file read-only. A name without a folder is looked for in
// the picture's folder; a name with one is opened only when it lies inside
// that folder, and otherwise (or when that fails) its file-name part is
// looked for beside the picture. On success the outputs are set (the file
// is left open for the caller to close).
std::int16_t OpenEpsPlateFile(PictureBoxRecord* box, const char* name, std::int16_t* file, std::int16_t* volume,
                              std::int32_t* directory, std::string* path);

// Finds every plate file (only when the first entry is a plate file): the
// error of the last one that could not be opened, 0 when all were found.
std::int16_t ResolveEpsPlateFiles(PictureBoxRecord* box, EpsInfoRecord* record);

// Makes the record describe the entry at `offset` (bytes into the plate
// entries) instead of the composite; a plate file becomes the source
// (`source` is closed and replaced by it).
std::int16_t SelectEpsPlate(EpsInfoRecord* record, std::uint32_t offset, EpsSource* source);

// The plate of the separation being printed. *array gets the PostScript
// array of the custom colours printed on plates of their own ("[]" at
// least), *name the current plate's colour name as a PostScript string or
// empty, *chosen 1 when a plate was chosen. 0, or 2 when a DCS file
// without composite body cannot print this plate.
std::int16_t SelectEpsPlateForSeparation(PictureBoxRecord* box, EpsInfoRecord* record, EpsSource* source,
                                         Handle* array, std::string* name, std::int16_t* chosen);
