// The screen side of item invalidation: the model marks what an item
// covered, in view pixels relative to its spread's origin, and the current
// document's window repaints that area when the spread is in its view.
//
// Installed by the document window when it is created, together with the
// page operations' busy cursor and whole-view repaint.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

void InstallScreenInvalidationHooks();
// The hooks themselves: on the current document's window, false and nothing
// while it has none (hidden documents, the clipboard document).
bool IsSpreadInCurrentWindowView(std::int16_t spreadIndex);
void InvalidateSpreadAreaInWindow(std::int16_t spreadIndex, const ShortRect& area);
// The whole view of the current document's window (after page changes
// that move the chains the linking tools show).
void InvalidateCurrentDocumentView();
