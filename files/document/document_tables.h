// The document's tables as the file stores them, by section, and the field
// of the document record each one lives in. A few have no named field in
// the record yet (the saved-by version list, the colour list): they use
// fields the record frees with the document, until their owners name one.
// The document's own kerning, tracking and frame tables are words of its
// lazily loaded tables, where the kerning tables and the frames look for
// them.
#pragma once

#include "model/document.h"

enum DocumentTable {
    kTableSavedBy,
    kTablePlatformPrint,
    kTablePrintSetup,
    kTableSecondPrint,
    kTableAuxDictionary,
    kTableFontList1,
    kTableFontList2,
    kTableColours,
    kTableParaStyles,
    kTableCharStyles,
    kTableHJs,
    kTableDashes,
    kTableLists,
    kTableToolDefaults,
    kTableCharFormats,
    kTableSharedData,  // the tab-list table, one stop list per entry
    kTableParaFormats,
    kTableTaggedData,
    kOwnKerningHeader,
    kOwnTracking,
    kOwnKerningTable,
    kOwnExceptions,
    kOwnFrameStyles,
    kOwnFrameBitmaps,
    kDocumentTableCount
};

Handle GetDocumentTable(const DocumentRecord* document, DocumentTable table);
// Stores the handle; the old one is not freed.
void SetDocumentTable(DocumentRecord* document, DocumentTable table, Handle handle);
