// What the document file tests share: every document they opened closed
// with its file, the scratch files and text page cache dropped, and their
// temporary folder removed.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/scratch_file.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"

inline void CloseTestDocumentsAndFolder(const std::string& folder) {
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        DocumentRecord* d = GetDocumentRecord(slot);
        if (!d || !d->self) continue;
        const std::int16_t file = static_cast<std::int16_t>(d->documentFileRef);
        DisposeDocument(d);
        if (file) CloseFileReference(file);
        ReleaseDocumentBlockState(slot);
    }
    ResetTextPageCache(false);
    CloseScratchFiles();
    ShutDownDocumentTable();
    std::filesystem::remove_all(folder);
}
