// The timed task queue: a singly linked list of caller-owned records.
#include "platform/timed_tasks.h"

#include <vector>

namespace {

TimedTask* gQueue = nullptr;

bool IsQueued(const TimedTask* task) {
    for (TimedTask* t = gQueue; t; t = t->next)
        if (t == task) return true;
    return false;
}

}  // namespace

std::int16_t InstallTimedTask(TimedTask* task) {
    if (!task || task->type != kTimedTaskType) return -2;
    task->ticksRemaining = static_cast<std::int16_t>(task->ticksRemaining + task->period);
    if (IsQueued(task)) return 0;  // linking it twice would make the list a loop
    task->next = gQueue;
    gQueue = task;
    return 0;
}

std::int16_t RemoveTimedTask(TimedTask* task) {
    if (!task || !gQueue) return -1;
    if (task->type != kTimedTaskType) return -2;
    for (TimedTask** link = &gQueue; *link; link = &(*link)->next) {
        if (*link == task) {
            *link = task->next;
            task->next = nullptr;
            return 0;
        }
    }
    return -1;
}

TimedTask* GetTimedTaskQueue() { return gQueue; }

void RunTimedTasks() {
    // A procedure may install or remove tasks, so the tick walks a copy of
    // the queue and skips tasks that left it meanwhile.
    std::vector<TimedTask*> tasks;
    for (TimedTask* t = gQueue; t; t = t->next) tasks.push_back(t);
    for (TimedTask* task : tasks) {
        if (!IsQueued(task) || task->ticksRemaining <= 0) continue;
        task->ticksRemaining = static_cast<std::int16_t>(task->ticksRemaining - 1);
        if (task->ticksRemaining == 0 && task->procedure) task->procedure();
    }
    for (TimedTask** link = &gQueue; *link;) {
        TimedTask* task = *link;
        if (task->ticksRemaining == 0) {
            *link = task->next;
            task->next = nullptr;
        } else {
            link = &task->next;
        }
    }
}

void RemoveAllTimedTasks() {
    while (gQueue) {
        TimedTask* next = gQueue->next;
        gQueue->next = nullptr;
        gQueue = next;
    }
}
