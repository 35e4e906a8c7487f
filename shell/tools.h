// The tool numbers and what each stands for: its name (the name its default
// carries in the preferences file), the kind and shape of the item it makes,
// and the tools that make an item of a given kind and shape.
//
// Called by item creation, Item > Shape and the kind changes of the model,
// the tool defaults, the Tool pane and the tool palette.
#pragma once

#include <cstdint>

// Tools that other code tests by number.
constexpr std::int16_t kToolNumberItem = 0;
constexpr std::int16_t kToolNumberContent = 1;
constexpr std::int16_t kToolNumberRotation = 2;
constexpr std::int16_t kToolNumberZoom = 3;
constexpr std::int16_t kToolNumberTextBox = 4;
constexpr std::int16_t kToolNumberFirstModule = 5;
constexpr std::int16_t kToolNumberLastModule = 14;
constexpr std::int16_t kToolNumberPictureBox = 21;
constexpr std::int16_t kToolNumberLinking = 30;
constexpr std::int16_t kToolNumberUnlinking = 31;
constexpr std::int16_t kToolNumberCount = 57;  // 0 to 56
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
constexpr bool IsModuleTool(std::int16_t tool) {
    return tool >= kToolNumberFirstModule && tool <= kToolNumberLastModule;
}
