#include "files/document/document_tables.h"

#include "model/memory_purge.h"

namespace {

template <typename Visit>
void WithField(DocumentRecord* d, DocumentTable table, Visit visit) {
    switch (table) {
    case kTableSavedBy: { Handle h = d->spareList; visit(h); d->spareList = h; break; }
    case kTablePlatformPrint: { Handle h = d->printHandle; visit(h); d->printHandle = h; break; }
    case kTablePrintSetup: { Handle h = d->printSettings; visit(h); d->printSettings = h; break; }
    case kTableSecondPrint: { Handle h = d->outputRecord; visit(h); d->outputRecord = h; break; }
    case kTableAuxDictionary: { Handle h = d->auxiliaryDictionary; visit(h); d->auxiliaryDictionary = h; break; }
    case kTableFontList1: { Handle h = d->fontNameTables[0]; visit(h); d->fontNameTables[0] = h; break; }
    case kTableFontList2: { Handle h = d->fontNameTables[1]; visit(h); d->fontNameTables[1] = h; break; }
    case kTableColours: { Handle h = d->fontNameTables[2]; visit(h); d->fontNameTables[2] = h; break; }
    case kTableParaStyles: { Handle h = d->paragraphStyles; visit(h); d->paragraphStyles = h; break; }
    case kTableCharStyles: { Handle h = d->characterStyles; visit(h); d->characterStyles = h; break; }
    case kTableHJs: { Handle h = d->hjList; visit(h); d->hjList = h; break; }
    case kTableDashes: { Handle h = d->dashStyles; visit(h); d->dashStyles = h; break; }
    case kTableLists: { Handle h = d->listStyles; visit(h); d->listStyles = h; break; }
    case kTableToolDefaults: { Handle h = d->toolDefaults; visit(h); d->toolDefaults = h; break; }
    case kTableCharFormats: { Handle h = d->charFormatPool; visit(h); d->charFormatPool = h; break; }
    case kTableSharedData: { Handle h = d->tabLists; visit(h); d->tabLists = h; break; }
    case kTableParaFormats: { Handle h = d->paraFormatPool; visit(h); d->paraFormatPool = h; break; }
    case kTableTaggedData: { Handle h = d->taggedData; visit(h); d->taggedData = h; break; }
    case kOwnExceptions: { Handle h = d->hyphenationExceptions; visit(h); d->hyphenationExceptions = h; break; }
    case kOwnKerningHeader:
    case kOwnTracking:
    case kOwnKerningTable:
    case kOwnFrameStyles:
    case kOwnFrameBitmaps: {
        // In the order of the document's lazily loaded tables, where the
        // memory purge and the kerning and frame tables find them.
        const int index = table == kOwnKerningHeader ? kLazyKerningSectionA
                        : table == kOwnTracking      ? kLazyKerningSectionB
                        : table == kOwnKerningTable  ? kLazyKerningTables
                        : table == kOwnFrameStyles   ? kLazyFrameSection
                                                     : kLazyFrameTables;
        Handle h = d->lazyTables[index];
        visit(h);
        d->lazyTables[index] = h;
        break;
    }
    default: break;
    }
}

}  // namespace

Handle GetDocumentTable(const DocumentRecord* document, DocumentTable table) {
    Handle out = kNoHandle;
    WithField(const_cast<DocumentRecord*>(document), table, [&](Handle& h) { out = h; });
    return out;
}

void SetDocumentTable(DocumentRecord* document, DocumentTable table, Handle handle) {
    WithField(document, table, [&](Handle& h) { h = handle; });
}
