// Save, Save as and the writes of auto-save: the whole document goes into a
// file beside its destination, which replaces the destination only once it
// is complete and flushed. A failed or interrupted save leaves the old file
// byte for byte and the document open and savable; after a save the
// document reads its text pages and stored data from the new file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Writes the current document to the full path. targetReference: the
// document's own open reference of that path (it names the new file
// afterwards), else 0. beforeCommit runs once the new file is whole and
// may refuse the replacement with an error.
std::int16_t WriteDocumentFile(const std::string& path, std::int16_t targetReference,
                               const std::function<std::int16_t()>& beforeCommit = {});

// File > Save and File > Save as on the current document: 0 or a result
// code for the caller to report.
std::int16_t SaveDocument();
std::int16_t SaveDocumentAs();
// Save as to a chosen path (the dialog's end, also used by tests).
std::int16_t SaveDocumentToPath(const std::string& path);

// Installs the writer, the opener and the Open and Revert commands.
void InstallDocumentFileOperations();
