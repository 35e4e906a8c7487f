#include "files/document_entry_points.h"

std::uint16_t DocumentOpenFlags = 0;

namespace {
DocumentFileEntryPoints gEntryPoints;
}

void SetDocumentFileEntryPoints(const DocumentFileEntryPoints& entryPoints) { gEntryPoints = entryPoints; }
const DocumentFileEntryPoints& GetDocumentFileEntryPoints() { return gEntryPoints; }
