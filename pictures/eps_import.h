// The EPS reader of the import road: an EPS file is placed by its metafile
// or TIFF preview, or by a grey "PostScript Picture" placeholder with its
// title; small binary EPS files keep their PostScript behind the picture
// data; an interactive placing adds the custom colours the file declares
// to the document's colours.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/eps_header.h"
#include "pictures/picture_file.h"

// What the shell does for the EPS reader (start-up): the colour menus are
// rebuilt after colours were added.
struct EpsImportHooks {
    void (*colorMenusChanged)() = nullptr;
};
void SetEpsImportHooks(const EpsImportHooks& hooks);

// A result code of picture_file.h: 4 when the comments cannot be read or no
// placeholder can be made, 7 when the preview cannot be read (the
// placeholder stands in), 10 when the TIFF preview was cancelled.
std::int16_t ImportEpsFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode);

// ParseEpsHeader on the file; with mode 2 the CMYK custom colours that the
// file lists and the document lacks become colours of it (and both colour
// lists are freed).
std::int16_t ReadEpsInfoAndAddColors(PictureStream& file, EpsInfoRecord* record, std::uint16_t mode);

// A new colour of the current list: a colour library's when a library model
// knows the name, else CMYK of the four values. True when it was created.
bool AddEpsCustomColor(const std::string& name, const std::uint16_t cmyk[4]);

// The largest PostScript section kept with the picture data.
std::uint32_t KeptEpsPostScriptLimit();
