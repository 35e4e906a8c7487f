// Save, Save as and the writes of auto-save: the whole document goes into a
// file beside its destination, which replaces the destination only once it
// is complete and flushed. A failed or interrupted save leaves the old file
// byte for byte and the document open and savable; after a save the
// document reads its text pages and stored data from the new file.
#pragma once

#include <cstdint>
#include <string>

// How a document is written into an open file: the document writer unless
// replaced (tests put failing or slow writers here; null puts it back).
using DocumentFileWriter = std::int16_t (*)(std::int16_t documentSlot, std::int16_t fileRef);
void SetDocumentFileWriter(DocumentFileWriter writer);

// Writes the document of the slot to the full path, replacing the file
// there only once the new one is whole. With adopt, the document reads its
// pages and stored data from the new file afterwards. withBackup backs the
// old file up first (auto backup), between the write and the replacement.
std::int16_t WriteDocumentToPath(std::int16_t slot, const std::string& path, bool adopt, bool withBackup);

// Modules (and the program's books) hear each Save and Save as of a
// document: callback 55 before it, with the folder the document is saved
// into at offset 8, and 56 after it, with the save's result there. The
// saved document is current while they do.
constexpr std::int32_t kCallbackBeforeDocumentSave = 55;
constexpr std::int32_t kCallbackAfterDocumentSave = 56;
struct DocumentSaveCallbackRecord {
    std::int32_t callback;
    std::int32_t result;
    std::int16_t value;  // 8: the folder (55) or the save's result (56)
    std::int16_t reserved;
};
static_assert(sizeof(DocumentSaveCallbackRecord) == 12);

// File > Save and File > Save as on the current document: 0 or a result
// code for the caller to report.
std::int16_t SaveDocument();
std::int16_t SaveDocumentAs();
// Save as to a chosen path (the dialog's end, also used by tests).
std::int16_t SaveDocumentToPath(const std::string& path);

// Installs the writer, the opener and the Open and Revert commands.
void InstallDocumentFileOperations();
