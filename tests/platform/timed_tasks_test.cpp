#include "platform/timed_tasks.h"

#include <gtest/gtest.h>

namespace {

int gRuns = 0;
TimedTask* gReinstall = nullptr;
TimedTask* gRemoveOther = nullptr;

void CountRun() { ++gRuns; }
void RunAndReinstall() {
    ++gRuns;
    InstallTimedTask(gReinstall);
}
void RunAndRemoveOther() {
    ++gRuns;
    RemoveTimedTask(gRemoveOther);
}

TimedTask Task(std::int16_t period, void (*procedure)() = CountRun) {
    return TimedTask{nullptr, kTimedTaskType, procedure, 0, period};
}

class TimedTasks : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveAllTimedTasks();
        gRuns = 0;
    }
    void TearDown() override { RemoveAllTimedTasks(); }
};

TEST_F(TimedTasks, PeriodThreeRunsOnTheThirdTickAndIsRemoved) {
    TimedTask task = Task(3);
    ASSERT_EQ(InstallTimedTask(&task), 0);
    EXPECT_EQ(GetTimedTaskQueue(), &task);
    RunTimedTasks();
    RunTimedTasks();
    EXPECT_EQ(gRuns, 0);
    RunTimedTasks();
    EXPECT_EQ(gRuns, 1);
    EXPECT_EQ(GetTimedTaskQueue(), nullptr);
    RunTimedTasks();
    EXPECT_EQ(gRuns, 1);
}

TEST_F(TimedTasks, BadTasksAreRefused) {
    TimedTask wrong = Task(1);
    wrong.type = 0;
    EXPECT_EQ(InstallTimedTask(&wrong), -2);
    EXPECT_EQ(InstallTimedTask(nullptr), -2);
    EXPECT_EQ(GetTimedTaskQueue(), nullptr);
    TimedTask task = Task(1);
    EXPECT_EQ(RemoveTimedTask(&task), -1) << "empty queue";
    TimedTask other = Task(1);
    InstallTimedTask(&other);
    EXPECT_EQ(RemoveTimedTask(&task), -1) << "not queued";
    EXPECT_EQ(RemoveTimedTask(&wrong), -2);
    EXPECT_EQ(RemoveTimedTask(&other), 0);
    EXPECT_EQ(GetTimedTaskQueue(), nullptr);
}

TEST_F(TimedTasks, NewestFirstAndReinstallingKeepsOneLink) {
    TimedTask a = Task(5), b = Task(5);
    InstallTimedTask(&a);
    InstallTimedTask(&b);
    EXPECT_EQ(GetTimedTaskQueue(), &b);
    EXPECT_EQ(b.next, &a);
    InstallTimedTask(&a);  // already queued: only the ticks grow
    EXPECT_EQ(a.ticksRemaining, 10);
    EXPECT_EQ(GetTimedTaskQueue(), &b);
    EXPECT_EQ(a.next, nullptr);
}

TEST_F(TimedTasks, ProcedureThatReinstallsItsTaskRepeats) {
    TimedTask task = Task(2, RunAndReinstall);
    gReinstall = &task;
    InstallTimedTask(&task);
    for (int i = 0; i < 6; ++i) RunTimedTasks();
    EXPECT_EQ(gRuns, 3);
    EXPECT_EQ(GetTimedTaskQueue(), &task);
    EXPECT_EQ(task.next, nullptr);
}

TEST_F(TimedTasks, ProcedureMayRemoveAnotherTask) {
    TimedTask victim = Task(1), killer = Task(1, RunAndRemoveOther);
    gRemoveOther = &victim;
    InstallTimedTask(&victim);
    InstallTimedTask(&killer);  // runs first, being newest
    RunTimedTasks();
    EXPECT_EQ(gRuns, 1) << "the removed task does not run";
    EXPECT_EQ(GetTimedTaskQueue(), nullptr);
}

}  // namespace
