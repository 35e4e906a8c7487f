// The item-editing services that the document model needs. The kept copies
// of the current item in the clipboard document's spreads are
// editing/clipboard_document's; the scaling of a box's content with the box
// is editing/content_scaling's.
#pragma once

#include <cstdint>

#include "editing/clipboard_document.h"
#include "model/item.h"
