// The Edit menu's Cut, Copy, Paste, Clear and Delete commands, which a
// focused text field of a palette or dialog takes as its own edit messages.
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandCut = 203;
constexpr std::uint16_t kCommandCopy = 204;
constexpr std::uint16_t kCommandPaste = 205;
constexpr std::uint16_t kCommandClear = 206;
constexpr std::uint16_t kCommandDelete = 207;

// The message a focused text field takes for an Edit command (Cut, Copy,
// Paste, Delete), 0 for other commands.
std::uint32_t FieldEditMessage(std::uint32_t command);
