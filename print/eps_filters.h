// The two filters the PostScript of a placed EPS can pass through on its way
// into the print stream, a chunk at a time:
// - an EPS page of this program loses its embedded copies of the program's
//   procedure sets (the job has sent them): the EPS set becomes an empty
//   dictionary of its name, the smooth-font set is dropped;
// - a Photoshop CMYK EPS with image data has its image replaced by a
//   one-channel greyscale image of the plate being printed, or by a white
//   area on a plate none of its channels serves.
// Their states belong to the caller and carry over between chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pictures/eps_header.h"

struct ProcSetFilterState {
    bool ownWanted = false;
    bool smoothWanted = false;
    bool insideOwn = false;
    bool insideSmooth = false;
    std::string ownBeginLine;     // "%%BeginProcSet: " and the EPS set's name and version
    std::string smoothBeginLine;  // "%%BeginProcSet: " and the smooth-font set's
    std::string endLine;          // "%%EndProcSet"
    std::string pendingLine;      // a line cut by a chunk's end
    // The rest of a line already decided on, after a cut: 1 written, 2 dropped.
    int continuing = 0;
};
// The state for an EPS whose record names the program's sets.
ProcSetFilterState MakeProcSetFilterState(const EpsInfoRecord& record);
// Whether the filter has anything to do for the record.
bool ProcSetFilterWanted(const EpsInfoRecord& record);
void StripEmbeddedProcSets(ProcSetFilterState* state, const char* chunk, std::size_t length);
// What is still held at the end of the EPS.
void FlushEmbeddedProcSets(ProcSetFilterState* state);

struct ImageChannelFilterState {
    bool ownBinarySection = false;
    bool inImageData = false;
    bool afterImageData = false;
    std::string beginText;          // "%%BeginBinary:"
    std::string endText;            // "%%EndBinary"
    std::uint64_t expectedImageBytes = 0;
    std::uint32_t channelPosition = 0;
    std::uint32_t rowPosition = 0;
    std::string pendingLine;
    std::string heldLine;
    bool continuing = false;        // the rest of a cut line already written
    bool dropLineFeed = false;      // a dropped line ended in CR at a chunk's end
    bool endTextSeen = false;       // the end text stood in the part of a line given up
};
// The state before the first chunk of the EPS of the record: the expected
// image bytes are (4 + pad channel) x columns x rows, doubled for
// hexadecimal data.
ImageChannelFilterState MakeImageChannelFilterState(const EpsInfoRecord& record);
// The channel the plate being printed takes (0-3 cyan, magenta, yellow,
// black; 4 the pad channel in composite printing), -1 for none.
int EpsImageChannelForPlate();
// Active while the record's image data start string is not empty; ending
// the filter empties it.
void FilterEpsImageChannel(EpsInfoRecord* record, ImageChannelFilterState* state, const char* chunk,
                           std::size_t length);
// The end of the EPS data: a line still held (one that might have begun the
// image data) is written as it is.
void FlushEpsImageChannel(EpsInfoRecord* record, ImageChannelFilterState* state);
