// The default document data a claimed document record starts from.
#pragma once

#include <cstdint>

#include "model/document.h"

// Fills a claimed record with the default document data: the default
// settings and view, empty tables, private copies of the default style
// sheets, H&J, dashes, lists and font tables, the default print settings
// and the auto-save times. 0, or -108 when memory is out.
std::int16_t LoadDocumentDefaults(DocumentRecord* record);
