// Bringing colours from one colour list into another (appending, copying
// items, style sheets or chapters between documents), and finding or making
// the colour that stands for one ink of a process model.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"

// Flags of CopyColorToList.
constexpr std::uint32_t kCopyMayReplace = 0x2;
constexpr std::uint32_t kCopyRemoveInkUses = 0x4;
constexpr std::uint32_t kCopyInksMayReplace = 0x8;
constexpr std::uint32_t kCopyOtherKind = 0x10;
constexpr std::uint32_t kCopyGivenTarget = 0x20;
constexpr std::uint32_t kCopyNoComponents = 0x40;
constexpr std::uint32_t kCopyNoCreate = 0x80;
constexpr std::uint32_t kCopyKeepKind = 0x10000;

// Result codes.
constexpr std::int32_t kCopyExists = 1;
constexpr std::int32_t kCopyUsedAsInk = 2;
constexpr std::int32_t kCopyNotCreated = 3;
constexpr std::int32_t kCopyRefused = 4;
constexpr std::int32_t kCopyNoSource = 0x100;
constexpr std::int32_t kCopyCreated = 0x300;
constexpr std::int32_t kCopyReplaced = 0x500;
constexpr std::int32_t kCopyReplacedInk = 0xD00;

std::int32_t CopyColorToList(Handle source, ColorId id, Handle target, std::uint32_t flags, Handle idMap,
                             ColorId* targetId);
constexpr std::uint32_t kFindProcessInkCreate = 1;
ColorId FindProcessInkColor(Handle list, FourCharCode model, std::int32_t component, std::uint32_t flags);
