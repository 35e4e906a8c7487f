// Dash and stripe styles of items and text moving to another document: the
// destination's style of the same name, or a copy added under a new id.
#pragma once

#include <cstdint>

// The destination's id for the source document's style id; 0 (solid) for an
// id the source lacks, or when the copy cannot be added.
std::uint16_t MapDashStyleFromDocument(std::int16_t sourceSlot, std::int16_t destinationSlot, std::uint16_t id);
