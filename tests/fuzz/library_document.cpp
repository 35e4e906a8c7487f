// Library files from anywhere, read as the Open command reads them (the
// quiet reader, library type): a refused file leaves no item behind; an
// accepted one has entry records whose previews either pass the check or
// are not drawn, a cell size within its bounds, and writes back out to a
// library that reads again with the same entries and label words. The
// corpus holds libraries the program's own writer made.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/document/document_file.h"
#include "files/file_kinds.h"
#include "files/library/library_file.h"
#include "fuzz_support.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/file_manager.h"

namespace {

struct Entry {
    std::uint16_t labelWord = 0;
    std::int32_t previewSize = -1;
    std::string label;
};

// The entries of the current library, each preview read end to end when
// it passes the check.
std::vector<Entry> ReadEntries() {
    std::vector<Entry> entries;
    for (std::int16_t n = 1; n <= CountLibraryEntries(); n++) {
        Entry e;
        if (const LibraryEntryRecord* record = GetLibraryEntryRecord(n)) {
            e.labelWord = record->labelWord;
            if (record->preview) {
                e.previewSize = GetHandleSize(record->preview);
                LibraryPreview preview;
                if (ReadLibraryPreview(record->preview, &preview)) {
                    const auto* data = DerefHandleAs<std::uint8_t>(record->preview);
                    unsigned sum = 0;
                    for (std::int32_t i = 0; i < preview.colourCount * 4; i++) sum += data[preview.colourOffset + i];
                    const std::int32_t last = preview.rowsOffset + preview.height * preview.rowBytes;
                    if (preview.height > 0 && last > 0) sum += data[last - 1];
                    (void)sum;
                }
            }
            // A label block need not end in a zero: the palette reads it
            // within its size.
            if (record->label) {
                const char* text = DerefHandleAs<char>(record->label);
                e.label.assign(text, strnlen(text, static_cast<std::size_t>(GetHandleSize(record->label))));
            }
        }
        GetLibraryEntryItem(n);
        entries.push_back(e);
    }
    const std::int16_t cell = LibraryCellSize(1024);
    if (cell < 1 || cell > 1024) std::abort();
    return entries;
}

void CloseLibraryDocument(std::int16_t slot) {
    SetCurrentDocument(slot);
    for (std::int16_t entry = 1; entry <= CountLibraryEntries(); entry++) {
        SpreadRecord* spread = GetLibraryEntrySpread(entry);
        FreeLibraryEntryRecord(static_cast<Handle>(spread->spareWord));
        spread->spareWord = 0;
    }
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
    static const std::string input = fuzz::ScratchPath("library");
    static const std::string output = fuzz::ScratchPath("library-out");
    if (!fuzz::WriteFile(input, data, size)) return 0;
    InitDocumentTable();
    const std::int32_t items = CountLiveItems();
    QuietDocumentRead = true;
    const std::int16_t error = DocumentOpen(input.c_str(), 0, 0, kKindLibrary);
    if (error == 0) {
        const std::int16_t slot = CurrentDocumentSlot;
        const std::vector<Entry> entries = ReadEntries();
        std::int16_t out = 0;
        DeleteFileByName(0, kRootDirectoryId, output.c_str());
        if (CreateEmptyFile(0, kRootDirectoryId, output.c_str(), 0, 0) == 0 &&
            OpenFileReference(0, kRootDirectoryId, output.c_str(), kPermissionReadWrite, &out) == 0) {
            if (WriteDocumentFile(slot, out) != 0) std::abort();
            CloseFileReference(out);
            // What the writer made, the reader takes, entry for entry.
            if (DocumentOpen(output.c_str(), 0, 0, kKindLibrary) != 0) std::abort();
            const std::int16_t again = CurrentDocumentSlot;
            const std::vector<Entry> reread = ReadEntries();
            if (reread.size() != entries.size()) std::abort();
            for (std::size_t i = 0; i < entries.size(); i++)
                if (reread[i].labelWord != entries[i].labelWord || reread[i].label != entries[i].label)
                    std::abort();
            CloseLibraryDocument(again);
        }
        CloseLibraryDocument(slot);
    } else if (CountLiveItems() != items) {
        std::abort();  // a refused file left items behind
    }
    QuietDocumentRead = false;
    ShutDownDocumentTable();
    return 0;
}
