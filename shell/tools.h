// The tool numbers and what each stands for: its name (the name its default
// carries in the preferences file), the kind and shape of the item it makes,
// and the tools that make an item of a given kind and shape.
//
// Called by item creation, Item > Shape and the kind changes of the model,
// the tool defaults, the Tool pane and the tool palette.
#pragma once

#include <cstdint>

#include "editing/current_tool.h"
#include "model/selection.h"
#include "shell/spread_painting.h"

// The tool numbers other code tests (the selecting tools in
// model/selection.h, the Zoom, text-box and plug-in tools in
// editing/current_tool.h, the linking tools in shell/spread_painting.h).
constexpr std::int16_t kToolRectanglePictureBox = 21;
constexpr std::int16_t kToolCount = 57;  // 0 to 56
constexpr std::uint8_t kNoTool = 255;

// The shape code of the tool's item; 5 for numbers the table does not list.
std::uint8_t GetToolShape(std::int16_t tool);
// The kind of the tool's item; 2 for the Item and Content tools (their
// scratch item is a blank group), 0 for numbers the table does not list.
std::uint8_t GetToolItemKind(std::int16_t tool);
// The tool that makes an item of that kind and shape; 255 when none does.
std::uint8_t GetToolForItemShape(std::uint8_t kind, std::uint8_t shape);
// The name of the tool's default ("XXX" for tools without one).
const char* GetToolName(std::int16_t tool);

// Tools that make an item by a press in a document: all but the selecting,
// rotating, zooming and linking tools.
bool IsItemCreatingTool(std::int16_t tool);
// The freehand tools (38, 43, 48, 51, 56), which draw their item's outline.
bool IsFreehandTool(std::int16_t tool);
// The plug-in tools 5 to 14.
constexpr bool IsModuleTool(std::int16_t tool) { return tool >= kToolFirstUserBox && tool <= kToolLastUserBox; }
