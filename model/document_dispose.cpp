#include "model/embedded_objects.h"
#include "model/document_dispose.h"

#include <cstring>
#include <vector>

#include "model/geometry_snapshot.h"
#include "model/item_caches.h"
#include "model/memory_purge.h"
#include "model/picture_content_hooks.h"
#include "model/published_text_records.h"
#include "model/spread.h"
#include "model/tool_defaults_directory.h"
#include "text/text_chain.h"

void FreeItemAndData(ItemRecord* item) {
    if (!item) return;
    ForgetItemGeometryForUndo(item);
    // What was worked out from the item's geometry goes with it.
    FreeItemShapeCaches(item);
    FreeRunaroundCache(item);
    FreePictureRenderCache(item);
    if (TextBoxRecord* box = AsTextBox(item)) {
        DisposeHandleAndClear(&box->wrapAreaPath);
        DisposeHandleAndClear(&box->cachedTextPath);
        // Its composed lines, and the copy kept while a change recomposes.
        DisposeHandleAndClear(&box->lineTable);
        DisposeHandleAndClear(&box->savedLines);
    }
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) DisposeItemPath(item);
    DisposeHandleAndClear(&item->taggedData);
    DisposeEmbeddedObject(item);
    DisposeHandleAndClear(&item->runaroundPath);
    switch (item->kind) {
        case kItemTextBox: ReleaseBoxStory(AsTextBox(item)); break;
        case kItemPictureBox: {
            // Also takes the box off the picture purge list.
            if (const auto dispose = GetPictureContentHooks().disposePictureContent) dispose(AsPictureBox(item));
            break;
        }
        case kItemGroup:
        case kItemModule: DisposeHandleAndClear(&item->content); break;
        default: break;
    }
    FreeItemRecord(item);
}

void DisposeSpreadRecord(SpreadRecord* spread) {
    if (!spread) return;
    std::vector<ItemRecord*> items;
    for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) items.push_back(cursor);
    for (ItemRecord* cursor = ItemAt(spread->firstGroup); cursor; cursor = ItemAt(cursor->next)) items.push_back(cursor);
    for (ItemRecord* item : items) FreeItemAndData(item);
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
        PageEntry* page = GetPageEntry(spread, i);
        DisposeHandleAndClear(&page->guides);
        DisposeHandleAndClear(&page->taggedData);
    }
    DisposeHandleAndClear(&spread->pageArray);
    DisposeHandleAndClear(&spread->spreadGuides);
    DisposeHandleAndClear(&spread->content);
    DisposeHandleAndClear(&spread->taggedData);
    FreeItemRecord(spread);
}

void DisposeDocumentData(DocumentRecord* record) {
    if (!record) return;
    DocumentRecord* saved = CurrentDocument;
    CurrentDocument = record;
    const std::int32_t count = CountSpreadListEntries();
    std::vector<SpreadRecord*> spreads;
    for (std::int32_t i = 0; i < count; i++) spreads.push_back(GetSpreadListEntry(i));
    // The file is being given up (or read again): its chains stay as written.
    const bool kept = KeepDocumentFileCopies(true);
    for (SpreadRecord* spread : spreads) DisposeSpreadRecord(spread);
    // A document closed in master view still holds the copy of the master
    // taken when the view began, outside the spread list.
    if (SpreadRecord* snapshot = SpreadAt(record->masterViewState)) DisposeSpreadRecord(snapshot);
    record->masterViewState = 0;
    KeepDocumentFileCopies(kept);
    // The tables the document carries, with each entry's table and scratch copy.
    PurgeDocumentCaches(true, 0);
    CurrentDocument = saved;
    // The record is packed, so its handle fields are read and cleared by value.
    auto release = [](Handle handle) {
        if (handle != kNoHandle) FreeHandle(handle);
    };
    release(record->textPageMap);
    release(record->printHandle);
    release(record->auxiliaryDictionary);
    release(record->hyphenationExceptions);
    release(record->hyphenationMethods);
    release(record->outputRecord);
    release(record->printSettings);
    release(record->spareList);
    release(record->spreadList);
    release(record->masterTextBoxes);
    // Each paragraph style sheet owns its tab list.
    for (std::int32_t i = 0; i < GetHandleSize(record->paragraphStyles) / kParaStyleRecordSize; i++) {
        Handle tabs = kNoHandle;
        std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(record->paragraphStyles) + i * kParaStyleRecordSize + kStyleTabList,
                    sizeof tabs);
        release(tabs);
    }
    release(record->paragraphStyles);
    release(record->characterStyles);
    release(record->hjList);
    release(record->colorList);
    release(record->dashStyles);
    release(record->listStyles);
    // Each entry of the tool defaults owns its default.
    FreeToolDefaultsDirectory(record->toolDefaults);
    release(record->charFormatPool);
    release(record->tabLists);
    release(record->paraFormatPool);
    release(record->taggedData);
    release(record->textHandle);
    for (Handle handle : record->fontNameTables) release(handle);
    for (Handle handle : record->printLibraryHandles) release(handle);
    for (Handle handle : record->lazyTables) release(handle);
    record->textPageMap = record->printHandle = record->auxiliaryDictionary = kNoHandle;
    record->hyphenationExceptions = record->outputRecord = record->printSettings = kNoHandle;
    record->hyphenationMethods = kNoHandle;
    record->spareList = record->spreadList = record->masterTextBoxes = kNoHandle;
    record->paragraphStyles = record->characterStyles = record->hjList = record->colorList = kNoHandle;
    record->dashStyles = record->listStyles = record->toolDefaults = kNoHandle;
    record->charFormatPool = record->tabLists = record->paraFormatPool = kNoHandle;
    record->taggedData = record->textHandle = kNoHandle;
    for (int i = 0; i < 3; i++) record->fontNameTables[i] = kNoHandle;
    for (int i = 0; i < 2; i++) record->printLibraryHandles[i] = kNoHandle;
    for (int i = 0; i < 7; i++) record->lazyTables[i] = kNoHandle;
    record->currentItem = kNoItem;
    record->editItem = kNoItem;
}
