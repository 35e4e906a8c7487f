// What an Encapsulated PostScript file says about itself in its structuring
// comments: where its PostScript lies (after a DOS binary header or the
// whole file), its bounding box, the procedure sets and custom colours it
// names, whether it is a DCS file, and the few flags printing needs.
//
// Used by the PostScript output of placed EPS pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/picture_file.h"

// Flags of EpsInfo.
constexpr std::uint32_t kEpsOwnProcSet = 0x1;       // names this program's EPS procedure set
constexpr std::uint32_t kEpsSmoothProcSet = 0x2;    // ... and its smooth-font set
constexpr std::uint32_t kEpsByThisProgram = 0x4;    // %%Creator: names this program
constexpr std::uint32_t kEpsNoDotGain = 0x8;        // SuppressDotGainCompensation
constexpr std::uint32_t kEpsMarksAllPlates = 0x10;  // %%MarksAllSeparations: true
constexpr std::uint32_t kEpsEndsInComments = 0x20;  // no PostScript after %%EndComments
constexpr std::uint32_t kEpsDcs1 = 0x40;
constexpr std::uint32_t kEpsDcs2 = 0x80;
constexpr std::uint32_t kEpsCyan = 0x400, kEpsMagenta = 0x800, kEpsYellow = 0x1000, kEpsBlack = 0x2000;

struct EpsInfo {
    std::uint32_t flags = 0;
    std::int16_t languageLevel = 1;
    std::uint16_t dataKind = 1;             // 1, 2 Clean7Bit, 4 Clean8Bit, 8 Binary
    std::uint32_t postScriptStart = 0;      // offset of the PostScript in the file
    std::uint32_t postScriptEnd = 0;        // just past it
    std::uint32_t headerBytes = 0;          // of the lines before %%EndComments
    std::string title, creationDate;
    bool hasBoundingBox = false;
    double llx = 0, lly = 0, urx = 0, ury = 0;  // points, y up
    std::vector<std::string> customColors;  // %%DocumentCustomColors:, unescaped
};

// Errors besides the file layer's: a malformed comment.
constexpr std::int16_t kEpsMalformed = 70;

// Reads the comments of the EPS whose bytes `stream` holds. 0, -39 when the
// file ends inside its comments before %%EndComments, 70 for a malformed
// bounding box or a second "(atend)", or a read error. `procSetName` is the
// name of this program's EPS procedure set (without its version), whose
// mention sets kEpsOwnProcSet; `smoothName` that of the smooth-font set.
std::int16_t ParseEpsHeader(PictureStream& stream, const std::string& procSetName, const std::string& smoothName,
                            EpsInfo* info);
