// The text entries of the Style menu that set one attribute of the selected
// text: Size (7 pt to 72 pt), Type Style (Plain to Superior) and Alignment
// (Left to Forced). They act on a text box with the Content tool.
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandFirstSize = 2202;
constexpr std::uint16_t kCommandLastSize = 2212;
constexpr std::uint16_t kCommandPlain = 1001;
constexpr std::uint16_t kCommandSuperior = 1013;
constexpr std::uint16_t kCommandAlignLeft = 1101;
constexpr std::uint16_t kCommandAlignForced = 1105;

// The type style bit of Type Style entry 1001 (Plain, 0) to 1013 (Superior).
std::uint16_t TypeStyleBitOf(std::uint16_t command);

void RegisterStyleCommands();
