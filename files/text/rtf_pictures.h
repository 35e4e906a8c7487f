// Pictures of RTF streams: a \pict group's picture made into a picture box
// anchored in the text, and an anchored bitmap or metafile box written back
// as a \pict group. Called by the RTF reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/item.h"

enum class RtfPictureKind : std::uint8_t { kDeviceBitmap, kDibitmap, kMetafile, kMacPicture, kOs2Metafile };

// What a \pict group says of its picture; sizes as the words give them.
struct RtfPictureDescription {
    RtfPictureKind kind = RtfPictureKind::kDeviceBitmap;
    std::int32_t mappingMode = 8;
    std::int32_t pictureWidth = 0, pictureHeight = 0;    // \picw, \pich
    std::int32_t goalWidth = 0, goalHeight = 0;          // twips
    std::int32_t scaleX = 100, scaleY = 100;             // per cent
    std::int32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;  // twips
    std::int32_t planes = 1, bitsPerPixel = 1;
    bool scaled = false;
    Fixed frameWidth = 0;
    Fixed frameShade = 0x10000;
    std::uint16_t frameStyle = 0;
    std::vector<std::uint8_t> data;
};

// The dash & stripe style of the list in use when it has the id and came
// with the list (styles added later may be anything): the id, else 0, the
// solid style. Rules and frames of RTF streams name styles 1 and 5 so.
std::uint16_t RtfListedDashStyle(std::uint16_t id);

// Makes the picture box and anchors it in the box's story at the offset.
// 0; -1 when the data does not hold what the words and headers say (the
// box is not made); -108 when memory runs out. OS/2 metafiles make no box
// and are no error.
std::int16_t AnchorRtfPicture(const RtfPictureDescription& picture, TextBoxRecord* box, std::int32_t offset);

// The \pict group of the picture box anchored at the story offset of the box, or
// nothing when it holds no bitmap or metafile.
std::string RtfPictureGroup(Handle story, std::int32_t offset, TextBoxRecord* box);
