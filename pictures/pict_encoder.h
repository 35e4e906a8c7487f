// Pictures written as PICT data (version 2): the picture size word and
// frame, the version and header opcodes, a clip region of the frame, the
// pixel maps that cover the frame (one, or bands of it for the few widths
// readers take in two ways) and the end opcode; no file header (a PICT
// file puts 512 bytes before it). Indexed pixels go into a PackBitsRect
// with their colour table, direct pixels into a DirectBitsRect of 32-bit
// pixels whose rows are packed component by component.
//
// Used by Save Text of a picture box, which writes the picture of the box
// as a PICT file.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture_box.h"

// Indexed pixels of 1, 2, 4 or 8 bits: one index per pixel, rows from the
// top; palette holds colors red, green, blue triples. False (out empty)
// for a size outside 1 to 32767 a side, another depth, or a palette of
// more entries than the depth holds.
bool EncodeIndexedPict(std::int32_t width, std::int32_t height, std::int16_t bits, const std::uint8_t* indexes,
                       const std::uint8_t* palette, std::int32_t colors, std::vector<std::uint8_t>* out);

// Direct pixels as 0x00RRGGBB, rows from the top. False (out empty) for a
// size outside 1 to 32767 a side.
bool EncodeDirectPict(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                      std::vector<std::uint8_t>* out);

// The PICT data of the box's picture at its natural size: a bitmap at its
// own pixel size (1-, 4- and 8-bit pixels with their colour table, deeper
// ones as direct pixels), a drawn picture rendered at its bounds at 72 dots
// per inch. 0 with the data in *out; the load error of the picture data;
// 70 for a box without picture data or a picture that cannot be rendered
// (past 32767 pixels a side); -108 without memory.
std::int16_t BuildPictureBoxPict(PictureBoxRecord* box, std::vector<std::uint8_t>* out);
