#include "model/drag_state.h"

std::int16_t DragFeedbackState = 0;
std::uint8_t LiveDragFlag = 0;
