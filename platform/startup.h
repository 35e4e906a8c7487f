// Platform start-up and shut-down: the fixed order in which the platform
// layer's services come up and go down, the platform flags other services
// test, and three small input operations. The program's entry routine calls
// PlatformStartup before anything else and PlatformShutdown after
// everything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Platform flags.
constexpr std::uint32_t kPlatformVersion4 = 1;        // the system's major version is 4 or later
constexpr std::uint32_t kPlatformNt = 2;              // a Windows NT platform
constexpr std::uint32_t kPlatformOwnDibScaling = 4;   // bit 0 of the class setting
constexpr std::uint32_t kPlatformPaletteScreen = 8;   // set by the graphics devices

constexpr const char* kHiddenWindowClass = "Zovak Hidden";

std::uint32_t GetPlatformFlags();
void SetPlatformFlag(std::uint32_t flag, bool on);
std::uint32_t GetProgramInstance();

bool PlatformStartup(std::uint32_t instance, std::int32_t heapSetting, std::uint32_t classSetting);
bool PlatformShutdown();
// The steps the last start-up or shut-down ran, in order.
const std::vector<std::string>& GetPlatformSteps();

std::uint8_t SetCursorHidden(bool hidden);  // the new flag
bool IsMouseButtonStillDown();
std::uint32_t GetMouseScreenPoint();  // h in the low half, v in the high half
