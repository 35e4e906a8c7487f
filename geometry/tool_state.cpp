#include "geometry/tool_state.h"

std::int16_t CurrentTool = 0;
std::int16_t ReturnTool = 0;
bool TextCaretShown = false;

namespace {

ToolChangeHooks Hooks;

}  // namespace

ToolChangeHooks GetToolChangeHooks() { return Hooks; }
void SetToolChangeHooks(const ToolChangeHooks& hooks) { Hooks = hooks; }

void ChangeCurrentTool(std::int32_t tool, std::int16_t linkMarkFlag) {
    if (Hooks.setCurrentTool) Hooks.setCurrentTool(tool, linkMarkFlag);
}
