// Feeds arbitrary bytes to the output of an EPS picture printed from its
// file: the header read for printing, the plate a DCS file chooses (its
// plate file beside the picture holds the input's second part), the OPI
// setting and the filters its text goes through. Whatever the bytes, the
// output is written without a fault and every save it opens is closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "colour/colour_helpers.h"
#include "colour/print_settings.h"
#include "fuzz_support.h"
#include "model/item.h"
#include "model/item_operations.h"
#include "model/picture_fields.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "print/picture_output.h"
#include "print/postscript_stream.h"
#include "print/postscript_vocabulary.h"
#include "print/print_records.h"

namespace {

std::string gOut;
void Capture(std::int16_t, std::int16_t size, Handle data) {
    gOut.append(DerefHandleAs<const char>(data), std::size_t(size));
}

struct Target {
    std::string folder;
    Target() {
        fuzz::OpenProgramResources();
        if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
        if (GetPrintSettingsRecord() == kNoHandle) AllocatePrintRecords();
        AllocatePsBuffer();
        SavedStandardProcs().comment = Capture;
        folder = fuzz::ScratchPath("eps-embedding");
        std::error_code ignored;
        std::filesystem::remove(folder, ignored);
        std::filesystem::create_directories(folder, ignored);
    }
};

// A comment counts where a line starts with it, as readers of the
// structure take it.
long Lines(const std::string& text, const std::string& word) {
    long n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        if (at == 0 || text[at - 1] == '\r' || text[at - 1] == '\n') ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Target target;
    if (size < 3 || size > 1 << 16) return 0;
    // Byte 0: the plate and whether the job separates; byte 1: the OPI
    // setting; byte 2: where the plate file's bytes begin.
    static const std::int16_t kPlates[] = {-1, 1, 5, 6, 7, 40};
    const bool separations = data[0] & 0x80;
    GetColorPrintState().plate = separations ? kPlates[data[0] % 6] : -1;
    GetColorPrintState().printFlags = separations ? 4 : 0;
    std::uint32_t flags = (1u << 31) | (1u << 22) | (std::uint32_t(data[1] & 3) << kJobOpiShift);
    if (separations) flags |= kJobSeparations;
    std::memcpy(DerefHandleAs<std::uint8_t>(GetPrintSettingsRecord()) + kPsOutputFlagsOffset, &flags, 4);
    const std::size_t split = 3 + std::size_t(data[2]) * (size - 3) / 255;
    const std::string eps = target.folder + "/p.eps";
    fuzz::WriteFile(eps, data + 3, split - 3);
    for (const char* plate : {"/p.c", "/p.m", "/p.y", "/p.k"})
        fuzz::WriteFile(target.folder + plate, data + split, size - split);

    auto* box = static_cast<PictureBoxRecord*>(AllocItemRecord(kItemPictureBox, true));
    if (!box) return 0;
    box->kind = kItemPictureBox;
    box->shape = kShapeRectangle;
    box->geometry.box = {IntToFixed(10), IntToFixed(10), IntToFixed(110), IntToFixed(110)};
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeEpsf;
    head.boundsBottom = head.boundsRight = IntToFixed(100);
    box->pictureRecord = NewPictureFileRecord(head, eps.c_str());
    SetPictureFrameField(box, ShortRect{0, 0, 100, 100});
    SetPsStreamError(0);
    gOut.clear();
    const std::int16_t result = EmbedEpsWithDsc(box);
    FinishPsOutput();
    // The markers counted are the program's own only where the files' text
    // (the picture's and its plates') holds none of them: that text passes
    // through, our own procedure sets taken out. Such inputs are checked.
    const std::string files(reinterpret_cast<const char*>(data + 3), size - 3);
    bool clean = true;
    for (const char* word : {"epS", "epR", "%%BeginDocument", "%%EndDocument"})
        clean = clean && files.find(word) == std::string::npos;
    if (clean) {
        // The picture's save (epS) is always ended (epR); nothing is written
        // when the preview is to print instead.
        if (Lines(gOut, "epS\r\n") != Lines(gOut, "epR\r\n")) std::abort();
        if (result != 0 && result != 2 && Lines(gOut, "epS\r\n") == 0 && !gOut.empty() && GetPsStreamError() == 0)
            std::abort();
        // Every document the output opens is closed.
        if (Lines(gOut, "%%BeginDocument:") != Lines(gOut, "%%EndDocument")) std::abort();
    }
    DisposeItem(box, false);
    return 0;
}
