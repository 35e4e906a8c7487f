// Document files from anywhere: the reader must refuse what does not fit
// together without leaving a document, an item or a handle behind, and what
// it accepts must write back out and read again. The corpus holds files the
// program's own writer made.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/document/document_file.h"
#include "fuzz_support.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "model/item.h"
#include "platform/file_manager.h"
#include "text/reflow.h"

namespace {

// Every story composed again from its first line, so that the values the
// reader let through reach the composer that trusts them.
void ComposeEveryStory(DocumentRecord* d) {
    for (std::int32_t i = 0; i < GetHandleSize(d->spreadList) / 4; i++)
        if (SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[i])) MarkTextForRecompose(spread, 1);
    ReflowChangedText(0);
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
        CloseDocument(slot);
    } else if (CountLiveItems() != items) {
        std::abort();  // a refused file left items behind
    }
    ResetTextPageCache(false);
    ShutDownDocumentTable();
    return 0;
}
