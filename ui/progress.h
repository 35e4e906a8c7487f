// Progress of long operations and the user interrupt.
//
// A long operation shows its progress with UpdateProgressBar and polls
// CheckUserInterrupt; Escape, Control+C (or a click, when allowed) stops it
// with -27, and every later check answers -27 too until the interrupt state
// is cleared before the next operation. The shell installs the routine that
// paints the bar over the document window's page field.
//
// Used by geometry's path operations, the readers and writers of files and
// pictures, printing and the editing commands.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int16_t kUserInterrupt = -27;

// The program-wide interrupt state: 0, or the result of the interrupted operation.
std::int16_t& UserInterruptState();
void ClearUserInterrupt();
// kInterruptOnClick: a left-button press also interrupts.
constexpr std::uint16_t kInterruptOnClick = 0x0001;
void SetUserInterruptFlags(std::uint16_t flags);

// done >= 0: progress so far of total, shown when at least 15 ticks passed
// since the last update; -1: no progress update. Answers 0 or -27.
std::int16_t CheckUserInterrupt(std::int32_t done, std::int32_t total);

// total <= 0: done is a percentage, and 100 ends the display; otherwise done
// of total within the innermost range. The bar is repainted at most once a
// second (and at once when it appears or goes).
std::uint32_t UpdateProgressBar(std::int32_t done, std::int32_t total);
// A nested range from/total to to/total of the current range.
void PushProgressRange(std::int32_t from, std::int32_t to, std::int32_t total);
// Ends the innermost range, showing it complete when asked.
void PopProgressRange(bool complete);
void ShowProgressMessage(const char* text);
bool IsProgressShown();
std::int32_t GetProgressPercent();
std::string GetProgressMessage();

struct ProgressDisplay {
    bool shown;
    std::int32_t percent;
    const char* message;
};
using ProgressPaintProc = void (*)(const ProgressDisplay& display);
// Answers the routine it replaces.
ProgressPaintProc SetProgressPaintProc(ProgressPaintProc procedure);

// Progress and cancellation of long path operations. InstallProgressHooks
// gives them the progress display's test and the interrupt check (done,
// total) -> 0 or -27, and the import stream its bar; the framework installs
// them when it starts and RemoveProgressHooks takes them away when it ends.
// Without them no progress is shown and nothing can be cancelled.
using ProgressShownProc = bool (*)();
using UserInterruptProc = std::int16_t (*)(std::int32_t done, std::int32_t total);
void SetGeometryProgressHooks(ProgressShownProc shown, UserInterruptProc check);
bool GeometryProgressShown();
std::int16_t GeometryCheckInterrupt(std::int32_t done, std::int32_t total);
constexpr std::int16_t kUserInterrupted = -27;
void InstallProgressHooks();
void RemoveProgressHooks();
