// Vertical alignment of a finished text box: each column's lines placed by
// the box's setting (Top, Centred, Bottom, Justified) or by the per-line
// offsets a plug-in module supplies, and the marks of lines that overlap a
// paragraph rule. Called when a box's composition is final (composed_lines).
#pragma once

#include <cstdint>

#include "model/item.h"
#include "plugins/include/vennar_plugin.h"

constexpr std::int16_t kCallbackVerticalOffsets = 23;

// Callback 23: a module may answer with a handle of one Fixed offset per
// line record of the box.
struct VerticalOffsetsCallbackRecord {
    CallbackHeader header;
    ItemRecord* box;
    Handle offsets;
};

void AlignBoxVertically(TextBoxRecord* box);
