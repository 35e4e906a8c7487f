// The splash window shown while the program starts and the About box: the
// program's picture with an overlay, the owner text of the copy and (splash
// only) a status line that start-up updates through the window text. Main
// initialisation opens the splash in modeless window slot 0 and the entry
// routine closes it; the About command runs the About box.
#pragma once

#include <cstdint>

#include "system/draw/draw.h"
#include "system/window/window.h"

constexpr std::int16_t kSplashTemplate = 149;
constexpr std::int16_t kAboutTemplate = 132;
constexpr std::uint32_t kMessageCloseSplash = 0x7EC;  // to the frame

// The splash picture for a screen depth: 149, or 150 on one bit, 151 on four.
std::int16_t SplashPictureId(int screenBitsPerPixel);
void SetSplashScreenDepth(int bitsPerPixel);  // measured at start-up

// Opens the splash in slot 0; false when it cannot be made.
bool OpenSplashWindow();
void CloseSplashWindow();
sys::WindowHandle GetSplashWindow();  // 0 when not open
// Shows a status text in the splash's status line (nothing when it is closed).
void SetSplashStatus(const char* text);
// Runs the About box over the owner; its answer (1) or -1.
std::intptr_t RunAboutBox(sys::WindowHandle owner);

// Draws a bitmap resource at its own size, looking in the interface language
// module first, then in the program; 0 when neither has it.
int DrawBitmapResource(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int16_t id,
                       std::uint32_t colorUse, std::uint32_t rop);
// The off-screen picture of an open splash or About window (for tests: what
// the window paints from); 0 when none.
sys::DrawObject GetSplashPicture(sys::WindowHandle window);
