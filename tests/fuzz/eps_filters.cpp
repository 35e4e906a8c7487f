// Feeds arbitrary bytes through the two filters of EPS data in the print
// stream, once whole and once in chunks of sizes the input chooses: both
// feedings must write the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "colour/colour_helpers.h"
#include "fuzz_support.h"
#include "pictures/eps_header.h"
#include "print/eps_filters.h"
#include "print/postscript_stream.h"
#include "print/postscript_vocabulary.h"
#include "print/print_records.h"

namespace {

std::string gOut;
void Capture(std::int16_t, std::int16_t size, Handle data) {
    gOut.append(DerefHandleAs<const char>(data), std::size_t(size));
}

struct Target {
    Target() {
        fuzz::OpenProgramResources();
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        AllocatePsBuffer();
        SavedStandardProcs().comment = Capture;
    }
};

// The record an input's first bytes describe.
EpsInfoRecord Record(const std::uint8_t* d) {
    EpsInfoRecord r{};
    r.flags = (d[0] & 1 ? kEpsOwnProcSet : 0) | (d[0] & 2 ? kEpsSmoothProcSet : 0);
    r.imageColumns = std::int16_t(1 + d[1] % 7);
    r.imageRows = std::int16_t(1 + d[2] % 5);
    r.imageBlockSize = d[0] & 4 ? r.imageColumns : 1;
    r.imageFlags = std::uint16_t((d[0] & 8 ? kEpsImagePadChannel : 0) | (d[0] & 16 ? kEpsImageBinary : 0));
    std::strcpy(r.imageDataStart, d[0] & 32 ? "beginimage" : "b");
    return r;
}

std::string Feed(const std::uint8_t* d, const char* text, std::size_t size, std::uint32_t seed) {
    EpsInfoRecord record = Record(d);
    ProcSetFilterState procSets = MakeProcSetFilterState(record);
    ImageChannelFilterState image = MakeImageChannelFilterState(record);
    const bool imageFilter = d[3] & 1;
    std::size_t at = 0;
    while (at < size) {
        std::size_t n = size - at;
        if (seed) {
            seed = seed * 1103515245u + 12345u;
            n = std::min<std::size_t>(n, 1 + (seed >> 16) % 40);
        }
        if (imageFilter) FilterEpsImageChannel(&record, &image, text + at, n);
        else StripEmbeddedProcSets(&procSets, text + at, n);
        at += n;
    }
    if (!imageFilter) FlushEmbeddedProcSets(&procSets);
    else FlushEpsImageChannel(&record, &image);
    FinishPsOutput();
    std::string out;
    out.swap(gOut);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    if (size < 6) return 0;
    SetPsStreamError(0);
    static const std::int16_t kPlates[] = {-1, 1, 5, 6, 7, 40};
    GetColorPrintState().plate = kPlates[data[4] % 6];
    GetColorPrintState().printFlags = data[4] & 0x80 ? 0 : 4;
    const char* text = reinterpret_cast<const char*>(data + 6);
    const std::size_t length = size - 6;
    const std::uint32_t seed = data[5] | 1u;
    const std::string whole = Feed(data, text, length, 0);
    if (Feed(data, text, length, seed) != whole) __builtin_trap();
    return 0;
}
