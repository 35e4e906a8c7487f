// The default document data a claimed document record starts from.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "platform/memory.h"

// Fills a claimed record with the default document data: the default
// settings and view, empty tables, private copies of the default style
// sheets, H&J, dashes, lists and font tables, the default print settings
// and the auto-save times. 0, or -108 when memory is out.
std::int16_t LoadDocumentDefaults(DocumentRecord* record);

// What the layers above the model add to a new document: the default colour
// list, the tool defaults (loaded from the preferences, the old directory
// freed) and the H&J use flag. The shell's tool defaults code installs them
// as the program loads; without them a new document has no colour list and
// no tool defaults, and its H&J use flag is left as it is.
struct DocumentDefaultsHooks {
    Handle (*newColorList)() = nullptr;
    Handle (*loadToolDefaults)(bool fromPreferences) = nullptr;
    void (*freeToolDefaults)(Handle directory) = nullptr;
    void (*updateHjUseFlag)(DocumentRecord* record) = nullptr;
};
DocumentDefaultsHooks GetDocumentDefaultsHooks();
void SetDocumentDefaultsHooks(const DocumentDefaultsHooks& hooks);
