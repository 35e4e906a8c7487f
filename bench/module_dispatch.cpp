// Module callbacks on the hot path: callback 10 (sent for every message the
// loop takes) dispatched to one subscriber, and the subscription test made
// before building a record, beside the message loop's own handling of one
// message (a plain key looked up in the loop's tables and handed to its
// window). Targets: the dispatch at most 0.1 times the message's handling,
// the test with no subscriber at most 0.01 times. The same callback through
// the older-interface bridge to one older module that hears it (mask 0x80),
// in the same run: at most 3 times the dispatch to one subscriber. Beside
// them, the part of the bridge's work that its meaning fixes: the 26
// procedure slots saved before the module runs and compared after it.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "callbacks/host_options.h"
#include "plugins/host_callback_record.h"
#include "plugins/older_interface_thunks.h"
#include "system/module/module.h"
#include "plugins/module_table.h"
#include "shell/message_loop.h"
#include "system/display/display.h"
#include "system/menu/accelerator.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace {

sys::LResult Procedure(sys::WindowHandle window, std::uint32_t message, sys::WParam w, sys::LParam l) {
    return sys::DefaultWindowProcedure(window, message, w, l);
}

sys::WindowHandle Window() {
    static sys::WindowHandle window = [] {
        sys::SelectDisplay("headless");
        sys::ResetWindowSystem();
        sys::WindowClass windowClass;
        windowClass.name = "Dispatch Bench";
        windowClass.procedure = Procedure;
        sys::RegisterWindowClass(windowClass);
        const sys::WindowHandle frame = sys::CreateWindowWithClass(0, "Dispatch Bench", "frame", sys::kStyleOverlapped,
                                                                   0, 0, 200, 100, 0, 0, 0, nullptr);
        // The loop looks a key up in its tables before it hands it on.
        auto table = [](std::uint16_t key, std::uint16_t flags, std::uint16_t command) {
            return sys::NewAcceleratorTable({sys::AcceleratorEntry{
                static_cast<std::uint16_t>(flags | sys::kAcceleratorVirtualKey | sys::kAcceleratorLast), key, command, 0}});
        };
        MessageLoopTables tables;
        tables.frame = frame;
        tables.main = table('B', sys::kAcceleratorControl, 100);
        tables.style = table('B', sys::kAcceleratorControl | sys::kAcceleratorShift, 300);
        tables.functionKeys = table(0x74, 0, 500);
        SetMessageLoopTables(tables);
        return frame;
    }();
    return window;
}

std::uint32_t Listener(void* record) {
    benchmark::DoNotOptimize(record);
    return 0;
}

void BM_MessageLoopHandlesOneMessage(benchmark::State& state) {
    CreateModuleTable(1);
    sys::QueuedMessage message;
    message.window = Window();
    message.message = sys::kMessageKeyDown;  // a plain key, in none of the tables
    message.wParam = 'Q';
    for (auto _ : state) {
        benchmark::DoNotOptimize(RouteQueuedMessage(message));
        sys::DispatchWindowMessage(message);
    }
    DisposeModuleTable();
}
BENCHMARK(BM_MessageLoopHandlesOneMessage);

void BM_EventCallbackToOneSubscriber(benchmark::State& state) {
    CreateModuleTable(1);
    SetCurrentModuleIndex(0);
    RegisterCallback(kCallbackQueueEvent, Listener, kSubscriptionActive, 0, nullptr);
    std::uint32_t record[4] = {};
    for (auto _ : state) benchmark::DoNotOptimize(DispatchModuleCallback(kTargetEveryone, kCallbackQueueEvent, record));
    DisposeModuleTable();
}
BENCHMARK(BM_EventCallbackToOneSubscriber);

void BM_SubscriptionTestWithoutSubscriber(benchmark::State& state) {
    CreateModuleTable(1);
    for (auto _ : state) benchmark::DoNotOptimize(IsCallbackSubscribed(kCallbackQueueEvent));
    DisposeModuleTable();
}
BENCHMARK(BM_SubscriptionTestWithoutSubscriber);

// One older module in the modules folder beside the benchmark, loaded as at
// start-up, with the given mask: 0x80 hears callback 10, 0 does not (the
// bridge then calls nothing and neither saves nor compares the procedure
// slots).
void DispatchThroughTheBridge(benchmark::State& state, std::uint32_t mask) {
    namespace fs = std::filesystem;
    if (GetProgramResourceFile() == 0) InitResourceManager(sys::GetProgramModulePath().c_str());
    const fs::path folder = fs::path(sys::GetProgramFolder()) / "Vennmod";
    std::error_code error;
    fs::create_directories(folder, error);
    fs::copy_file(VENNAR_OLDER_MODULE, folder / "OlderFirst.VNT", fs::copy_options::overwrite_existing, error);
    const Handle list = ListModuleFiles();
    LoadModules(list, false);
    FreeHandle(list);
    ModuleRecord* module = GetModuleCount() > 1 ? GetModuleRecord(1) : nullptr;
    if (!module || !GetHostCallbackRecord() || module->kind != kModuleKindOlder) {
        state.SkipWithError("the older test module did not load");
        ShutDownModules();
        return;
    }
    module->messageMask = mask;
    std::uint32_t record[4] = {};
    for (auto _ : state) benchmark::DoNotOptimize(DispatchModuleCallback(kTargetEveryone, kCallbackQueueEvent, record));
    ShutDownModules();
    fs::remove_all(folder, error);
}

void BM_EventCallbackThroughTheBridgeToOneOlderModule(benchmark::State& state) { DispatchThroughTheBridge(state, 0x80); }
BENCHMARK(BM_EventCallbackThroughTheBridgeToOneOlderModule);

void BM_EventCallbackThroughTheBridgeToADeafOlderModule(benchmark::State& state) { DispatchThroughTheBridge(state, 0); }
BENCHMARK(BM_EventCallbackThroughTheBridgeToADeafOlderModule);

// What every dispatch that a module hears does with the procedure slots and
// nothing else: saved as they stand before the module runs, compared after
// it (the clobber stands for the module's call, after which every word is
// read afresh).
void BM_ProcedureSlotsSavedAndCompared(benchmark::State& state) {
    const bool ownOptions = GetHostOptionRecord() == nullptr;
    HostCallbackRecord* record = CreateHostCallbackRecord();
    if (!record) {
        state.SkipWithError("no host callback record");
        if (ownOptions) DisposeHostOptionRecord();
        return;
    }
    ProcedureSlotWords saved;
    for (auto _ : state) {
        SaveProcedureSlots(record, &saved);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(ProcedureSlotsChanged(saved, record));
    }
    DisposeHostCallbackRecord();
    if (ownOptions) DisposeHostOptionRecord();
}
BENCHMARK(BM_ProcedureSlotsSavedAndCompared);

}  // namespace
