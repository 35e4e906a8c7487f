// Freeing what a document owns: its spreads with their items, groups and
// pages, and the handles of its record. Used when a document is closed and
// when a spread is removed.
#pragma once

#include "model/document.h"

// Frees the item's own data (content, tagged data, path) and its record.
void FreeItemAndData(ItemRecord* item);
// Frees a spread with its items, groups, page array, guides and name.
void DisposeSpreadRecord(SpreadRecord* spread);
void DisposeDocumentData(DocumentRecord* record);
