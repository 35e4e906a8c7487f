// Drawing the feedback of an item drag again after the document window
// painted over it.
#pragma once

// Draws the feedback of an item drag again over a freshly painted spread,
// clipped to the drawable view and, for its ruler marks, to the rulers; only
// while a drag shows feedback.
void RedrawDragFeedback();
