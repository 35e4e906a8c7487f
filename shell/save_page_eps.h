// File > Save Page as EPS: the Save dialog with the page of the export's
// options below it (page, scale, bleed, spread, the size that makes, the
// format, the preview, the data form and the OPI choice), then the export.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr std::uint16_t kCommandSavePageAsEps = 112;

// The dialog's choices, kept from one export to the next.
struct EpsExportChoices {
    Fixed scale = 0x10000;  // 1.0 is 100 %
    Fixed bleed = 0;        // points
    bool spread = false;
    std::int16_t format = 0;   // 0 Color, 1 B&W, 2 DCS, 3 DCS 2.0
    std::int16_t preview = 0;  // 0 a TIFF preview, 1 none
    std::int16_t data = 0;     // 0 ASCII, 1 Binary, 2 Clean 8-bit
    std::int16_t opi = 0;      // 0 Include Images, 1 Omit TIFF, 2 Omit TIFF & EPS
};
EpsExportChoices& SavePageAsEpsChoices();

// Puts the choices into the print settings and the page output record and
// returns the output mode of the export (1 to 3).
std::int16_t ApplyEpsExportChoices(const EpsExportChoices& choices);

void RegisterSavePageAsEpsCommand();
