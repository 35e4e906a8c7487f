// The least of the item-editing services that the document model needs
// until the editing subsystem provides them: the scaling of a box's content
// with the box. The kept copies of the current item in the clipboard
// document's spreads are editing/clipboard_document's.
#pragma once

#include <cstdint>

#include "editing/clipboard_document.h"
#include "model/item.h"

// Scaling a box with its content: a copy of the content's settings (the
// sizes of a text box's text; kNoHandle for an item without content to
// scale), taken before the box changes, and the content scaled from that
// copy by numerator / denominator (text sizes kept within 2 to 720 pt).
Handle CopyItemContentSettings(ItemRecord* item);
void ScaleItemContentSettings(ItemRecord* item, Handle copy, Fixed numerator, Fixed denominator);
void DisposeItemContentSettings(Handle copy);
