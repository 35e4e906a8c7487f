// Document files from anywhere: the reader must refuse what does not fit
// together without leaving a document, an item or a handle behind, and what
// it accepts must write back out and read again, then draw and print. The
// corpus holds files the program's own writer made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "colour/print_settings.h"
#include "document_mutator.h"
#include "files/document/document_file.h"
#include "fuzz_support.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/offscreen.h"
#include "print/page_output.h"
#include "print/print_job.h"
#include "print/print_records.h"
#include "shell/spread_painting.h"
#include "system/draw/draw.h"
#include "system/print/print.h"
#include "text/reflow.h"
#include "ui/alert_answers.h"

namespace {

// Every story composed again from its first line, so that the values the
// reader let through reach the composer that trusts them.
void ComposeEveryStory(DocumentRecord* d) {
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++)
        if (SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i])) MarkTextForRecompose(spread, 1);
    ReflowChangedText(0);
}

std::int16_t AnswerFirstButton(const AlertQuestion&) { return 1; }

// The document printed at once to the file printer, whose files land in a
// scratch folder emptied after each job; alerts take their first answer.
void PrintDocument(DocumentRecord* d) {
    static const std::string folder = [] {
        std::string path = fuzz::ScratchPath("printed");
        std::filesystem::remove(path);
        std::filesystem::create_directories(path);
        sys::SetFilePrinterFolder(path);
        SetAlertAnswerHook(&AnswerFirstButton);
        AllocatePrintRecords();
        InstallPageOutput();
        return path;
    }();
    // Empty pages print too, so that every page reaches the output.
    if (d->printSettings != kNoHandle && GetHandleSize(d->printSettings) >= kPrintSettingsBlockSize) {
        std::uint8_t* block = DerefHandleAs<std::uint8_t>(d->printSettings) + offsetof(PrintSettingsRecord, jobFlags);
        std::uint32_t flags;
        std::memcpy(&flags, block, 4);
        flags |= kJobIncludeBlankPages;
        std::memcpy(block, &flags, 4);
    }
    InitPrintState();
    RunPrintCommand(kPrintAtOnce, kNoHandle, nullptr);
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// Every spread drawn as the document window draws it, into an offscreen
// bitmap that is thrown away.
void DrawEverySpread(DocumentRecord* d) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    const std::int32_t spreads = GetHandleSize(d->spreadList) / 4;
    for (std::int16_t index = 1; index <= spreads; ++index) {
        if (!GetSpreadByIndex(index)) continue;
        constexpr PixelFormat kDirect32 = 0x1400 | kFormatDirect | 32;
        const Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(0, 0), PackPoint(600, 800), 0, &white);
        if (buffer == kNoHandle) return;
        SelectOffscreenBuffer(buffer);
        SetSpreadOrigin(index);
        NoteCurrentTextItem();
        const sys::DrawObject area = sys::NewRectRegion(-4000, -4000, 4000, 4000);
        DrawItemTree(GetSpreadByIndex(index), area);
        sys::DeleteDrawingObject(area);
        ResetViewOrigin();
        EndOffscreenPort();
        DisposeOffscreenBuffer(buffer);
    }
}

std::int32_t CountPages(DocumentRecord* d) {
    std::int32_t pages = 0;
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++)
        if (SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i])) pages += CountSpreadPages(spread);
    return pages;
}

void CloseDocument(std::int16_t slot) {
    DocumentRecord* d = GetDocumentRecord(slot);
    const std::int16_t file = static_cast<std::int16_t>(d->documentFileRef);
    DisposeDocument(d);
    if (file) CloseFileReference(file);
    ReleaseDocumentBlockState(slot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 18) return 0;
    fuzz::OpenProgramResources();
    static const bool scratch = CreateScratchFiles() == 0;
    (void)scratch;
    static const std::string input = fuzz::ScratchPath("document");
    static const std::string output = fuzz::ScratchPath("document-out");
    if (!fuzz::WriteFile(input, data, size)) return 0;
    InitDocumentTable();
    const std::int32_t items = CountLiveItems();
    const std::int16_t error = DocumentOpen(input.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
    if (error == 0) {
        const std::int16_t slot = CurrentDocumentSlot;
        ComposeEveryStory(GetDocumentRecord(slot));
        std::int16_t out = 0;
        DeleteFileByName(0, kRootDirectoryId, output.c_str());
        if (CreateEmptyFile(0, kRootDirectoryId, output.c_str(), 0, 0) == 0 &&
            OpenFileReference(0, kRootDirectoryId, output.c_str(), kPermissionReadWrite, &out) == 0) {
            if (WriteDocumentFile(slot, out) != 0) std::abort();
            CloseFileReference(out);
            // What the writer made, the reader takes.
            if (DocumentOpen(output.c_str(), 0, 0, MakeFourCharCode("ZVD\0")) != 0) std::abort();
            CloseDocument(CurrentDocumentSlot);
        }
        // Output of a small document: a large one would make each run slow.
        SetCurrentDocument(slot);
        if (CountPages(GetDocumentRecord(slot)) <= 20) {
            DrawEverySpread(GetDocumentRecord(slot));
            PrintDocument(GetDocumentRecord(slot));
        }
        CloseDocument(slot);
    } else if (CountLiveItems() != items) {
        std::abort();  // a refused file left items behind
    }
    ResetTextPageCache(false);
    ShutDownDocumentTable();
    return 0;
}

// libFuzzer's own byte changes mostly break the block links, and the reader
// refuses the file before anything behind it runs: three changes in four go
// to a field inside the records instead. The replay program has no libFuzzer
// and never calls this.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) __attribute__((weak));
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    if (seed % 4 != 0 || !LLVMFuzzerMutate) {
        document_mutator::FieldMutator fields(seed);
        if (fields.Mutate(data, size)) return size;
    }
    return LLVMFuzzerMutate ? LLVMFuzzerMutate(data, size, maxSize) : size;
}
