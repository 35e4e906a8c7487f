// The PPD file reader: turns a PostScript printer description file (format
// version 4 and later) into a printer description record. It splits the file
// into statements, recognises the keywords of the PDKW 1 table, follows
// "*Include" into files of the main file's folder, gathers what it needs and
// builds the record. The description table calls it while scanning the PPD
// folders and keeps the result code with the file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"

// Result codes (none is shown to the user).
enum PpdResult : std::int16_t {
    kPpdOk = 0,
    kPpdNotPpd = 1,
    kPpdBadHex = 4,
    kPpdLineEndInTranslation = 5,
    kPpdCannotOpen = 10,
    kPpdAllocationTooLarge = 11,
    kPpdOutOfMemory = 12,
    kPpdTokenizerFault = 13,
    kPpdValueMissing = 17,
    kPpdBadVersion = 19,
    kPpdBadImageableArea = 20,
    kPpdBadPaperDimension = 21,
    kPpdValueTooLong = 22,
    kPpdOldFormat = 23,
    kPpdNumberMissing = 25,
    kPpdBadHwMargins = 26,
    kPpdNulByte = 30,
};

struct PpdReadResult {
    Handle record = kNoHandle;  // the description record, compacted; the caller owns it
    std::int32_t version = 0;   // FileVersion as major x 65,536 + minor, or the failing line
    std::int16_t code = 0;
    std::string name;  // the description name, empty on failure
};

// Reads folderList's index-th folder's fileName (MakePpdPath). The keyword
// table is loaded into *keywordTable once and kept there for the caller's
// next files (null: loaded and released here). Returns the code.
std::int16_t ReadPpdFile(const char* folderList, std::int16_t folderIndex, const char* fileName,
                         PpdReadResult& result, Handle* keywordTable);
// The same for a full path.
std::int16_t ReadPpdFileAtPath(const std::string& path, PpdReadResult& result, Handle* keywordTable);

// Keeps the reader context alive over a scan of many files.
void RetainPpdReader();
void ReleasePpdReader();

// A number as PPD values give it: signs, an integer part (above 32,767 the
// largest Fixed) and up to six fraction digits, truncated. Advances text;
// false when no digit stands there.
bool ReadPpdNumber(const char*& text, Fixed* value);
