// The contrast dialog (Style > Contrast... over a
// picture box) and its curve graph, the `graycontrast` control: the tools
// and ready-made curves along the top, the graph of the working curves,
// the negative, model and channel choices, and OK, Cancel and Apply. The
// curves and what the buttons do to the box are pictures/contrast_curves'.
#pragma once

#include <cstdint>

#include "system/controls/dialog.h"

constexpr std::int16_t kContrastDialogTemplate = 162;
constexpr std::uint16_t kCommandContrast = 405;

// The graph's messages.
constexpr std::uint32_t kGraphSetCurve = 0x401;  // wParam 256, lParam the curve
constexpr std::uint32_t kGraphSetTool = 0x402;   // wParam the tool
constexpr std::uint32_t kGraphRebuild = 0x403;   // the colour bars after a model or channel change

intptr_t ContrastDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
sys::LResult ContrastGraphProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
// The graph's procedure for the `graycontrast` class.
void InstallContrastGraph();
// Runs the dialog on the current picture box; false when there is none or
// it has no picture data (nothing changed).
bool RunContrastDialog();
