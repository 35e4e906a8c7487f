#include "geometry/tool_state.h"

std::int16_t CurrentTool = 0;
std::int16_t ReturnTool = 0;
bool TextCaretShown = false;
