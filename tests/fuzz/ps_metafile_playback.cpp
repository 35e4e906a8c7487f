// Plays arbitrary bytes as a metafile onto a port that carries the
// PostScript drawing procedures: every drawing record is turned into
// PostScript, which goes nowhere.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_support.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/pixel_map.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"
#include "print/print_records.h"
#include "shell/startup_tables.h"
#include "system/draw/draw.h"

namespace {

void Discard(std::int16_t, std::int16_t, Handle) {}

struct Target {
    GraphicsPort port{};
    DrawingProcs procs{};
    PixelMapRecord map{};
    Target() {
        fuzz::OpenProgramResources();
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        AllocatePsBuffer();
        SavedStandardProcs().comment = Discard;
        OpenGraphicsPort(&port);
        sys::BitmapInfoHeader h;
        h.width = 64;
        h.height = -64;
        h.bitCount = 32;
        std::uint8_t* bits = nullptr;
        map.systemBitmap = sys::NewDibSection(h, nullptr, sys::kDibRgbColors, nullptr, &bits);
        map.baseAddress = bits;
        map.rowBytes = std::uint16_t(256 | kPixelMapFlag);
        map.bounds = ShortRect{0, 0, 64, 64};
        map.pixelSize = 32;
        SetPortPixelMap(&map);
        InitDrawingProcs(&procs);
        InstallPsDrawingProcs(&procs);
        port.drawingProcs = &procs;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    SetCurrentPort(&target.port);
    SetPsStreamError(0);
    ResetPsDrawingState(&target.port);
    // A placeable header is skipped, as the picture reader does.
    std::uint32_t magic = 0;
    if (size >= 22) std::memcpy(&magic, data, 4);
    const std::size_t skip = magic == 0x9AC6CDD7u ? 22 : 0;
    PlayMetafileRecords(data + skip, std::int32_t(size - skip), ShortRect{0, 0, 64, 64}, ShortRect{0, 0, 64, 64}, false);
    FinishPsOutput();
    return 0;
}
