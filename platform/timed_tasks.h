// Timed tasks: procedures that run after a number of ticks.
//
// The caller owns each task record; while installed it is linked into one
// queue, newest first. The application timer calls RunTimedTasks once per
// tick. Everything runs on the user-interface thread. Offered unchanged to
// plug-in modules.
#pragma once

#include <cstdint>

constexpr std::int16_t kTimedTaskType = 1;

struct TimedTask {
    TimedTask* next;
    std::int16_t type;  // must be kTimedTaskType
    void (*procedure)();
    std::int16_t ticksRemaining;
    std::int16_t period;
};

// 0, or -2 for a null task or one of another type. Installing grows the
// remaining ticks by the period; a task already queued is not linked twice.
std::int16_t InstallTimedTask(TimedTask* task);
// 0; -1 when the task or the queue is missing or the task is not queued;
// -2 when its type is not kTimedTaskType.
std::int16_t RemoveTimedTask(TimedTask* task);
TimedTask* GetTimedTaskQueue();
// One tick: every task with ticks left counts one down and runs on reaching
// 0; afterwards the tasks left with 0 ticks are removed (one that installed
// itself again meanwhile has ticks left and stays).
void RunTimedTasks();
void RemoveAllTimedTasks();
