// Paths stored in picture files: the Photoshop image resources that TIFF
// pictures carry in tag 681 (else 34377) and EPS pictures in their image
// resource section, and the 26-byte path records of their path resources.
//
// Called by the content-path builder (content_paths.h) for the Embedded
// Path type of clipping and runaround outlines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "platform/memory.h"

// One path resource (ids 2000 and up): its name and where its data lies in
// the resource bytes.
struct EmbeddedPathEntry {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The path resources in file order and the 1-based position of the one that
// resource 2999 names as the file's clipping path (0 when none).
struct EmbeddedPathTable {
    std::vector<EmbeddedPathEntry> paths;
    std::int32_t clipPath = 0;
};

// Walks image resource blocks (signature, id, padded length-prefixed name,
// length, padded data), each found by the signature's first byte. A block
// whose name or data would run past the bytes ends the walk: what came
// before it is kept.
EmbeddedPathTable ReadEmbeddedPathTable(const std::uint8_t* bytes, std::uint32_t size);

// The path of path resource data: records of a 16-bit selector and three
// points of two 8.24 values (vertical first) relative to the picture's
// height and width. Selectors 0 and 3 start a sub-path, 1 and 4 are smooth
// knots, 2 and 5 corner knots; others are skipped, and so is a trailing
// part of a record. A sub-path of fewer than two knots is dropped; the others
// are closed. None only when no memory; a path without sub-paths when the
// data holds none.
Handle ConvertPhotoshopPath(const std::uint8_t* data, std::uint32_t length, Fixed width, Fixed height);

// The table as the outline panes list it: per entry the NUL-terminated name
// padded to an even length, then the data's offset and length (32-bit each).
// *clipNameOffset is where the clipping path's entry starts, -1 without one.
Handle MakeEmbeddedPathNames(const EmbeddedPathTable& table, std::int32_t* clipNameOffset);
