// A plug-in module for the host's tests, built in several variants (see
// ../extra.cmake): each variant's compile definitions choose its identity,
// its versions and its answers. Every callback it hears goes into a log the
// tests read through the module's exported "test_module_log".
#include <cstdint>

#include "vennar_plugin.h"
#include "vennar_published_records.h"

#ifndef TM_CREATOR
#define TM_CREATOR 0x314C4154  // "TAL1"
#endif
#ifndef TM_INTERFACE
#define TM_INTERFACE 11
#endif
#ifndef TM_VERSION_WORD
#define TM_VERSION_WORD 0x80310000u  // stage 0x80, release 49, data version 0
#endif
#ifndef TM_ACTIVATE_ANSWER
#define TM_ACTIVATE_ANSWER 0
#endif
#ifndef TM_HOOKS_ANSWER
#define TM_HOOKS_ANSWER 0
#endif
#ifndef TM_SETUP_ANSWER
#define TM_SETUP_ANSWER 0
#endif
#ifndef TM_IDENTITY
#define TM_IDENTITY 1  // 0 none, 1 by value, 2 from the information resource
#endif

// The log: a count, then pairs of {callback id, detail}.
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_log[1 + 2 * 256];
std::int32_t test_module_log[1 + 2 * 256];
// What RegisterModuleIdentity answered (1 enabled), -1 before.
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_identity;
std::int32_t test_module_identity = -1;

#ifdef TM_REPAIRS_ITSELF
// Puts back the bytes a test spoiled in this file, once the library is
// loaded: {u64 file offset, bytes} from "<own path>.repair".
#include <dlfcn.h>

#include <cstdio>
#include <string>
#include <vector>

__attribute__((constructor)) static void RepairOwnFile() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&RepairOwnFile), &info) || !info.dli_fname) return;
    std::FILE* repair = std::fopen((std::string(info.dli_fname) + ".repair").c_str(), "rb");
    if (!repair) return;
    std::uint64_t offset = 0;
    std::vector<char> bytes(4096);
    std::size_t n = 0;
    if (std::fread(&offset, sizeof offset, 1, repair) == 1) n = std::fread(bytes.data(), 1, bytes.size(), repair);
    std::fclose(repair);
    if (std::FILE* file = std::fopen(info.dli_fname, "r+b")) {
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) std::fwrite(bytes.data(), 1, n, file);
        std::fclose(file);
    }
}
#endif

namespace {

void Log(std::int32_t id, std::int32_t detail) {
    std::int32_t& n = test_module_log[0];
    if (n >= 256) return;
    test_module_log[1 + 2 * n] = id;
    test_module_log[2 + 2 * n] = detail;
    ++n;
}

constexpr std::uint16_t kTakenCommand = 9101, kGivenCommand = 9102;
constexpr std::uint16_t kSwallowedMessage = 0x0100;  // a key press
constexpr std::uint16_t kSwallowedKey = 0x7B;        // F12
constexpr std::uint16_t kAnsweredMessage = 62;
constexpr std::int32_t kEnvironmentSeen = 9000;

std::uint32_t OnCallback(void* record) {
    auto* header = static_cast<CallbackHeader*>(record);
    const std::int32_t id = static_cast<std::int32_t>(header->callbackId);
    auto* bytes = static_cast<std::uint8_t*>(record);
    switch (id) {
        case kCallbackMenuCommand: {
            auto* command = static_cast<MenuCommandRecord*>(record);
            Log(id, command->command);
            if (command->command == kTakenCommand) command->command = kGivenCommand;
            break;
        }
        case kCallbackQueueEvent: {
            // The event record: window, message, modifiers, wParam, ...
            struct Event {
                std::uint32_t window;
                std::uint16_t message;
                std::uint16_t modifiers;
                std::uint32_t wParam;
            };
            Event* event = nullptr;
            __builtin_memcpy(&event, bytes + 8, sizeof event);
            if (event && event->message == kSwallowedMessage && event->wParam == kSwallowedKey) {
                Log(id, static_cast<std::int32_t>(event->wParam));
                event->message = 0;
            }
            break;
        }
        case kCallbackAlertMessage: {
            auto* alert = static_cast<AlertMessageRecord*>(record);
            Log(id, alert->message);
            if (alert->message == kAnsweredMessage) {
                alert->answer = 2;
                alert->handled = 1;
            }
            break;
        }
        case 138:
            // Shows a manager of its own.
            Log(id, 0);
            bytes[8] = 1;
            break;
        case kCallbackDisabledCommands: {
            auto* disabled = static_cast<DisabledCommandsRecord*>(record);
            Log(id, disabled->setting);
#ifdef TM_RAISES_COMMAND_FLAG
            disabled->cell[0] = 1;
            for (int i = 1; i < 5; ++i) disabled->cell[i] = 0xFFFFFFFFu;
#endif
            break;
        }
        case kCallbackDocumentWindowEvent: {
            std::uint16_t kind = 0;
            __builtin_memcpy(&kind, bytes + 8, 2);
            Log(id, kind);
            break;
        }
        default:
            Log(id, 0);
            break;
    }
    return 0;
}

#ifdef TM_RESOLVES_HOST_FUNCTIONS
// The host functions this module asks for, as the host resolved them, and
// what the host answered.
constexpr std::uint32_t kWantedFunctions[] = {0x4D4F4455, 128, 922, 923, 2915, 2916, 157};
constexpr std::int16_t kWantedCount = sizeof kWantedFunctions / sizeof kWantedFunctions[0];
extern "C" __attribute__((visibility("default"))) std::uintptr_t test_module_functions[kWantedCount];
std::uintptr_t test_module_functions[kWantedCount];
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_unresolved[2];
std::int32_t test_module_unresolved[2] = {-1, -1};
using GetHostFunctionsFunction = std::int32_t (*)(std::uint32_t, std::uint32_t*, const std::uint32_t*, std::int16_t);
using ResolveFunction = std::int32_t (*)(std::uint32_t, std::uintptr_t*, std::int32_t);

void ResolveWantedFunctions(const ModuleSetupRecord* setup) {
    std::uint32_t list = 0;
    test_module_unresolved[0] = reinterpret_cast<GetHostFunctionsFunction>(setup->getHostFunctions)(
        TM_CREATOR, &list, kWantedFunctions, kWantedCount);
    for (int i = 0; i < kWantedCount; i++) test_module_functions[i] = kWantedFunctions[i];
    test_module_unresolved[1] = reinterpret_cast<ResolveFunction>(setup->resolveHostFunctionNumbers)(
        TM_CREATOR, test_module_functions + 1, kWantedCount - 1);
}
#endif

#ifdef TM_USES_SERVICES
// Services this module resolves at setup and uses when the test asks:
// a guide, an item's name, a tool, a file type and a hyphenated word.
enum ServiceIndex { kAddGuide, kCountGuides, kSetItemName, kGetItemName, kRegisterTool, kRegisterFileType,
                    kHyphenateWord, kAllocateHandleClear, kDerefHandle, kAddStyleSheet, kApplyStyleSheet,
                    kMakeItemCopy, kReplaceItemFromCopy, kCreateItemFromCopy, kDisposeItemCopy, kServiceCount };
constexpr std::uint32_t kServiceNumbers[kServiceCount] = {894, 891, 223, 224, 2541, 550, 943, 2568,
                                                          2777, 1840, 1862, 2491, 2492, 221, 2489};
std::uintptr_t gServices[kServiceCount];
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_services_unresolved;
std::int32_t test_module_services_unresolved = -1;
// What the services answered: guide added, guide count, name set, name
// read back (its length), tool number, file type result, hyphenated, style
// sheet added, its index, applied; the item's copy replacing it, a new
// item made from the copy.
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_service_results[12];
std::int32_t test_module_service_results[12];
extern "C" __attribute__((visibility("default"))) char test_module_word[64];
char test_module_word[64] = "computer";

using ResolveFunction = std::int32_t (*)(std::uint32_t, std::uintptr_t*, std::int32_t);

// The host's value list dialog, which the module fills with three pairs.
enum DialogIndex { kOpenValueList, kSetValueLabel, kSetValueValue, kCloseValueList, kDialogCount };
std::uintptr_t gDialog[kDialogCount] = {460, 461, 462, 463};
extern "C" __attribute__((visibility("default"))) std::int32_t test_module_dialog_results[8];
std::int32_t test_module_dialog_results[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

void ResolveServices(const ModuleSetupRecord* setup) {
    for (int i = 0; i < kServiceCount; i++) gServices[i] = kServiceNumbers[i];
    auto resolve = reinterpret_cast<ResolveFunction>(setup->resolveHostFunctionNumbers);
    test_module_services_unresolved = resolve(TM_CREATOR, gServices, kServiceCount) +
                                      resolve(TM_CREATOR, gDialog, kDialogCount);
}

extern "C" __attribute__((visibility("default"))) void test_module_show_values() {
    using Open = std::uint32_t (*)(std::int32_t);
    using Set = std::uint32_t (*)(std::int32_t, const char*);
    static const char* const kPairs[3][2] = {{"Width:", "12 pt"}, {"Height:", "3.5 in"}, {"Angle:", "15 deg"}};
    test_module_dialog_results[0] = static_cast<std::int32_t>(reinterpret_cast<Open>(gDialog[kOpenValueList])(3));
    for (int k = 0; k < 3; k++) {
        test_module_dialog_results[1 + 2 * k] =
            static_cast<std::int32_t>(reinterpret_cast<Set>(gDialog[kSetValueLabel])(k + 1, kPairs[k][0]));
        test_module_dialog_results[2 + 2 * k] =
            static_cast<std::int32_t>(reinterpret_cast<Set>(gDialog[kSetValueValue])(k + 1, kPairs[k][1]));
    }
    // A pair the dialog does not have is refused.
    test_module_dialog_results[7] =
        static_cast<std::int32_t>(reinterpret_cast<Set>(gDialog[kSetValueLabel])(4, "Skew:"));
}

extern "C" __attribute__((visibility("default"))) void test_module_close_values() {
    reinterpret_cast<std::uint32_t (*)()>(gDialog[kCloseValueList])();
}

template <typename F>
F Service(ServiceIndex i) {
    return reinterpret_cast<F>(gServices[i]);
}

extern "C" __attribute__((visibility("default"))) void test_module_use_services(void* item) {
    const PublishedGuide guide{72 << 16, 3, 0, 0};
    test_module_service_results[0] =
        static_cast<std::int32_t>(Service<std::uint32_t (*)(std::int32_t, std::int32_t, const PublishedGuide*, std::int32_t)>(
            kAddGuide)(1, 1, &guide, 0));
    test_module_service_results[1] =
        Service<std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t)>(kCountGuides)(1, 1, 0);
    std::uint8_t name[32] = {5, 'T', 'i', 't', 'l', 'e'};
    test_module_service_results[2] = Service<std::int32_t (*)(void*, std::uint8_t*)>(kSetItemName)(item, name);
    std::uint8_t read[32] = {};
    test_module_service_results[3] =
        Service<std::int32_t (*)(void*, std::uint8_t*)>(kGetItemName)(item, read) == 0 ? read[0] : -1;
    test_module_service_results[4] = static_cast<std::int32_t>(
        Service<std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t)>(kRegisterTool)(
            0x54535643, 0, 0, 0));
    test_module_service_results[5] = Service<std::int32_t (*)(std::uint32_t, std::uint32_t, const char*)>(
        kRegisterFileType)(0x54535644, TM_CREATOR, "Service Files");
    test_module_service_results[6] =
        static_cast<std::int32_t>(Service<std::uint32_t (*)(char*, std::int32_t)>(kHyphenateWord)(test_module_word, -1));
    // A 244-byte paragraph style sheet named "Module Body" with its own
    // character attributes (character style number -2 at offset 84).
    const std::uint32_t style = Service<std::uint32_t (*)(std::int32_t)>(kAllocateHandleClear)(244);
    auto* bytes = static_cast<char*>(Service<void* (*)(std::uint32_t)>(kDerefHandle)(style));
    const char styleName[] = "Module Body";
    for (unsigned i = 0; i < sizeof styleName; i++) bytes[i] = styleName[i];
    const std::int16_t ownCharacters = -2;
    __builtin_memcpy(bytes + 84, &ownCharacters, 2);
    std::int16_t index = -1;
    test_module_service_results[7] = static_cast<std::int32_t>(
        Service<std::uint32_t (*)(std::int16_t*, std::uint32_t, std::uint32_t)>(kAddStyleSheet)(&index, style, 1));
    test_module_service_results[8] = index;
    test_module_service_results[9] = static_cast<std::int32_t>(
        Service<std::uint32_t (*)(std::int32_t, std::uint32_t, std::uint32_t)>(kApplyStyleSheet)(index, 1, 0));
    // The item's copy: turned by 20 degrees and moved 10 points down, then
    // put back in its place; a second item is made from the same copy.
    auto* copy = Service<std::uint8_t* (*)(std::uint8_t*, void*, std::uint32_t)>(kMakeItemCopy)(nullptr, item, 0);
    test_module_service_results[10] = -2;
    if (copy) {
        std::int32_t angle = 20 << 16;
        __builtin_memcpy(copy + 20, &angle, 4);
        for (int side = 116; side <= 124; side += 8) {
            std::int32_t v;
            __builtin_memcpy(&v, copy + side, 4);
            v += 10 << 16;
            __builtin_memcpy(copy + side, &v, 4);
        }
        test_module_service_results[10] =
            Service<std::int32_t (*)(std::uint8_t*, void*, std::uint32_t, std::uint32_t)>(kReplaceItemFromCopy)(
                copy, item, 0, 1);
        test_module_service_results[11] =
            Service<void* (*)(std::uint8_t*, std::int32_t, void*, std::uint32_t)>(kCreateItemFromCopy)(copy, 0, nullptr, 0)
                ? 1 : 0;
        Service<void (*)(std::uint8_t*, std::uint32_t)>(kDisposeItemCopy)(copy, 1);
    }
}
#endif

std::uint32_t OnSetup(void* record) {
    auto* setup = static_cast<ModuleSetupRecord*>(record);
    Log(kCallbackSetup, 0);
#ifdef TM_RESOLVES_HOST_FUNCTIONS
    ResolveWantedFunctions(setup);
#endif
#ifdef TM_USES_SERVICES
    ResolveServices(setup);
#endif
    auto registerCallback = reinterpret_cast<RegisterCallbackFunction>(setup->registerCallback);
    const std::int32_t ids[] = {kCallbackDisabledCommands, kCallbackMenus,     kCallbackMenuCommand,
                                kCallbackQueueEvent,       kCallbackAlertMessage, kCallbackDocumentWindowEvent,
                                kCallbackQuitFirst,        kCallbackQuitSecond};
    for (std::int32_t id : ids) registerCallback(id, OnCallback, kSubscriptionActive, 0, nullptr);
#ifdef TM_TAKES_MANAGER
    registerCallback(138, OnCallback, kSubscriptionActive, 0, nullptr);
#endif
    return TM_SETUP_ANSWER;
}

std::uint32_t OnHooks(void*) {
    Log(kCallbackAddHooks, 0);
    return TM_HOOKS_ANSWER;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) std::uint32_t vtactivate_cb(void* record) {
    auto* activation = static_cast<ModuleActivationRecord*>(record);
    Log(kCallbackActivate, activation->moduleCell[1]);
#ifdef TM_SPOILS_ENVIRONMENT
    // What this module saw of the environment, then a change the next
    // module must not see.
    Log(kEnvironmentSeen, static_cast<std::int32_t>(activation->environment->programVersion));
    activation->environment->programVersion = 0x5A5A5A5A;
#endif
#if TM_IDENTITY == 1
    auto identity = reinterpret_cast<RegisterModuleIdentityFunction>(activation->registerModuleIdentity);
    test_module_identity = identity(TM_CREATOR, 0, TM_INTERFACE, TM_VERSION_WORD, 0);
#elif TM_IDENTITY == 2
    auto identity =
        reinterpret_cast<RegisterModuleIdentityFromResourceFunction>(activation->registerModuleIdentityFromResource);
    test_module_identity = identity(activation->moduleCell[0], 0, TM_INTERFACE, TM_VERSION_WORD, 0);
#endif
    reinterpret_cast<RegisterStartupCallbackFunction>(activation->registerSetupCallback)(OnSetup, kSubscriptionActive,
                                                                                           0, nullptr);
    reinterpret_cast<RegisterStartupCallbackFunction>(activation->registerAddHooksCallback)(
        OnHooks, kSubscriptionActive, 0, nullptr);
    return TM_ACTIVATE_ANSWER;
}
