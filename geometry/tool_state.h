// The tool palette's state as every layer reads it: the current tool, the
// tool that item creation goes back to, the tool ids, and whether the caret
// of the text being edited shows. Changing the tool, with what that does to
// the displays, is editing/current_tool's.
#pragma once

#include <cstdint>

// The current tool (0 Item, 1 Content, 2 Rotation, 30 and 31 linking).
extern std::int16_t CurrentTool;
// The tool that item creation and several commands go back to afterwards
// (SetCurrentTool keeps it).
extern std::int16_t ReturnTool;

// Tool ids beside those of the selection (model/selection.h).
constexpr std::int16_t kToolZoom = 3;
constexpr std::int16_t kToolRectangleTextBox = 4;
constexpr std::int16_t kToolFirstUserBox = 5;
constexpr std::int16_t kToolLastUserBox = 14;
constexpr std::int16_t kToolFirstBoxTool = 15;
// The tools that draw over an offscreen copy of the window.
constexpr std::int16_t kToolPolygonPictureBox = 24;
constexpr std::int16_t kToolPolygonTextBox = 36;
constexpr std::int16_t kToolPolyline = 49;
constexpr std::int16_t kToolPolylineTextPath = 54;
// The Linking and Unlinking tools, whose outlines and arrows the drawing shows.
constexpr std::int16_t kToolLinking = 30;
constexpr std::int16_t kToolUnlinking = 31;

// The caret of the text being edited is shown.
extern bool TextCaretShown;

// Changing the tool moves the displays bound to it, which the tool palette
// code (editing/current_tool) does: it installs its SetCurrentTool here for
// the layers below it. Until then a change of tool leaves the tool as it is.
struct ToolChangeHooks {
    void (*setCurrentTool)(std::int32_t tool, std::int16_t linkMarkFlag) = nullptr;
};
ToolChangeHooks GetToolChangeHooks();
void SetToolChangeHooks(const ToolChangeHooks& hooks);
// SetCurrentTool through the hook.
void ChangeCurrentTool(std::int32_t tool, std::int16_t linkMarkFlag);
