// The tool defaults: for every item-creating tool a default item that its
// new items start from, and the Zoom tool's three scale values. The
// application defaults are `TLDF` resources of the preferences file (the
// program's own `TLDF` resources are the factory set); each open document
// keeps its own copy, its tool-defaults directory. With a document open the
// current document's defaults are used, otherwise the application's.
//
// Called by item creation, the Zoom commands, the Tool pane, the kind
// changes of the model, new and closing documents and the conversion of
// older tool preferences.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/tool_defaults_directory.h"
#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

// The Zoom tool's record (`TLDF` 3): maximum, minimum and increment.
struct ZoomToolRecord {
    Fixed maximum;
    Fixed minimum;
    Fixed increment;
};
static_assert(sizeof(ZoomToolRecord) == 12);

// A stored default keeps the first 148 bytes of the item record and its
// bytes from 296 up to the stored length of its kind.
constexpr std::int32_t kToolDefaultHeadSize = 148;
std::int32_t StoredToolDefaultSize(std::int16_t tool, std::uint8_t kind);

// Where ReadToolDefaultItem and ObtainToolDefaultItem look.
constexpr std::int16_t kToolDefaultsFromDocument = 0;
constexpr std::int16_t kToolDefaultsFromPreferences = 1;
constexpr std::int16_t kToolDefaultsFactory = 2;


// With fromPreferences a self-contained copy of the application defaults,
// every entry's handle filled (a new document's directory); otherwise the
// factory set is copied into the preferences file and its directory is
// answered. The caller frees the answer (a copy with FreeToolDefaultsDirectory,
// the other with FreeHandle: its entries are the file's resources). 0 when
// the defaults cannot be read or memory is out.
Handle LoadToolDefaults(bool fromPreferences);

// Stores an item record (for tool 3 a Zoom record) as the tool's default at
// the current level; without a document the preferences file is written
// at once. Frees the block when asked. 0, or an error (nothing stored).
std::int16_t SaveToolDefaults(void* item, std::int16_t tool, bool freeItem);
// A new block (FreePointer) holding the tool's default: an item record of
// the full size of the tool's kind with bytes 148 to 295 zero, or 12 bytes
// for the Zoom tool; 0 when the source has none, or a damaged one.
void* ReadToolDefaultItem(std::int16_t tool, std::int16_t source);
// The same, building a default when the source has none (and storing it
// when the source is the current level).
void* ObtainToolDefaultItem(std::int16_t tool, std::int16_t source);
// The default at the current level.
void* GetToolDefaultsRecord(std::int16_t tool);

// A new handle: a 16-bit count, then the tool numbers in directory order.
Handle ListToolDefaultIds();

// Whether the current level is the current document's.
bool ToolDefaultsAtDocumentLevel();
