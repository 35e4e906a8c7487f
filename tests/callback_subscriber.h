// Tests hear the program's callbacks as a module does: through the callback
// registry, subscribed as the host (module slot 0), with a fresh registry
// for each test.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "callbacks/callback_registry.h"
#include "plugins/module_table.h"

namespace test_callbacks {

// A registry with the host's slot alone.
inline void StartHost() { CreateModuleTable(1); }
inline void StopHost() { DisposeModuleTable(); }

inline std::uint32_t Subscribe(std::int32_t id, CallbackFunction function, std::int16_t order = 0) {
    if (!CallbackRegistryExists()) StartHost();
    const std::int16_t saved = GetCurrentModuleIndex();
    SetCurrentModuleIndex(0);
    const std::uint32_t result = RegisterCallback(id, function, kSubscriptionActive, order, nullptr);
    SetCurrentModuleIndex(saved);
    return result;
}

inline void Subscribe(std::initializer_list<std::int32_t> ids, CallbackFunction function) {
    for (std::int32_t id : ids) Subscribe(id, function);
}

// The id the dispatcher wrote into the record's first word.
inline std::int32_t CallbackIdOf(const void* record) {
    return static_cast<std::int32_t>(static_cast<const CallbackHeader*>(record)->callbackId);
}

// The target of the dispatch whose subscriber is running.
inline std::int16_t RunningTarget() {
    const CallbackCallFrame* frame = GetRunningCallFrame();
    return frame ? frame->target : 0;
}

// A handler in the form (callback id, record), called for each of the ids
// in a fresh registry; a later Listen replaces it.
using Handler = void (*)(std::int16_t callback, void* record);
inline Handler& CurrentHandler() {
    static Handler handler = nullptr;
    return handler;
}
inline std::uint32_t CallHandler(void* record) {
    if (Handler handler = CurrentHandler()) handler(static_cast<std::int16_t>(CallbackIdOf(record)), record);
    return 0;
}
inline void Listen(std::initializer_list<std::int32_t> ids, Handler handler) {
    StartHost();
    CurrentHandler() = handler;
    for (std::int32_t id : ids) Subscribe(id, CallHandler);
}

// The same for handlers that tell whether they took the callback (the
// answer is not the dispatcher's business: a decision travels in the record).
using TakingHandler = bool (*)(std::int16_t callback, void* record);
inline TakingHandler& CurrentTakingHandler() {
    static TakingHandler handler = nullptr;
    return handler;
}
inline std::uint32_t CallTakingHandler(void* record) {
    if (TakingHandler handler = CurrentTakingHandler()) handler(static_cast<std::int16_t>(CallbackIdOf(record)), record);
    return 0;
}
inline void Listen(std::initializer_list<std::int32_t> ids, TakingHandler handler) {
    StartHost();
    CurrentTakingHandler() = handler;
    for (std::int32_t id : ids) Subscribe(id, CallTakingHandler);
}

}  // namespace test_callbacks
