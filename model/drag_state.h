// Whether a drag of items is under way, as the drawing code asks it: while
// one runs, the blends and pictures are drawn the quick way. The tracking
// loops of the item editing code set these.
#pragma once

#include <cstdint>

// 0 while no drag shows feedback; 1 or 2 while one does. The spread the
// feedback lies on and its image are editing/drag_feedback's.
extern std::int16_t DragFeedbackState;
// Set while a drag runs in Live Refresh mode (the real item moves at every
// step); the cursor lock is set and cleared with it.
extern std::uint8_t LiveDragFlag;
