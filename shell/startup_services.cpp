#include "shell/startup_services.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "colour/colour_models.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "ui/framework_errors.h"
#include "callbacks/callback_registry.h"

namespace {

std::uint8_t gHyphenationMap[100];
bool gHyphenationMapSet = false;
std::vector<RegisteredHyphenationMethod> gHyphenationMethods;
MethodNumberSets gMethodNumbers{};
Handle gMasterPageLists[2] = {};
std::int16_t gMasterPageListIndex = -1;
Handle gOpenBooks = kNoHandle;
constexpr char kOpenChapterMark[5] = "VZBO";

constexpr std::int16_t kCallbackColorStartup = 285;

// The callback records carry the two-word header the module dispatcher fills.
struct PlainCallbackRecord {
    std::uint32_t header[2];
};

}  // namespace

void SetHyphenationLanguageMap(const void* data, std::int32_t size) {
    for (int i = 0; i < 100; ++i) gHyphenationMap[i] = static_cast<std::uint8_t>(i);
    if (data != nullptr && size > 0) std::memcpy(gHyphenationMap, data, static_cast<std::size_t>(std::min(size, 100)));
    gHyphenationMapSet = true;
}

const std::uint8_t* GetHyphenationLanguageMap() {
    if (!gHyphenationMapSet) SetHyphenationLanguageMap(nullptr, 0);
    return gHyphenationMap;
}



// Callback 287 goes out as the registry is disposed of.
void ShutDownColorModels() { DisposeColorModelRegistry(); }

void InitTrapStore() {}
void CloseTrapStore() {}

void SendColorStartupCallbacks() {
    PlainCallbackRecord record{};
    DispatchModuleCallback(kTargetEveryone, kCallbackColorStartup, &record);
}

void ForgetModuleRegistrations() {
    gHyphenationMethods.clear();
    gMethodNumbers = MethodNumberSets{};
}

namespace {
// Byte and bit of a method number in the set: bits 64 to 127 come first.
void MethodBit(int number, int* byte, std::uint8_t* bit) {
    const int half = number >= 64 ? 0 : 8;
    const int inHalf = number % 64;
    *byte = half + inHalf / 8;
    *bit = static_cast<std::uint8_t>(1u << (inHalf % 8));
}
}  // namespace

bool HasMethodNumber(const RegisteredHyphenationMethod& method, int number) {
    if (number < 0 || number > 127) return false;
    int byte = 0;
    std::uint8_t bit = 0;
    MethodBit(number, &byte, &bit);
    return (method.methodNumbers[byte] & bit) != 0;
}

void SetMethodNumber(RegisteredHyphenationMethod* method, int number) {
    if (method == nullptr || number < 0 || number > 127) return;
    int byte = 0;
    std::uint8_t bit = 0;
    MethodBit(number, &byte, &bit);
    method->methodNumbers[byte] |= bit;
}

std::vector<RegisteredHyphenationMethod>& RegisteredHyphenationMethods() { return gHyphenationMethods; }
MethodNumberSets& ModuleMethodNumbers() { return gMethodNumbers; }

void InitMasterPageLists() {
    FreeMasterPageLists();
    for (Handle& list : gMasterPageLists) list = AllocateHandle(0);
    gMasterPageListIndex = -1;
}

Handle GetMasterPageList(int which) { return which == 0 || which == 1 ? gMasterPageLists[which] : kNoHandle; }
std::int16_t GetMasterPageListIndex() { return gMasterPageListIndex; }

void FreeMasterPageLists() {
    for (Handle& list : gMasterPageLists) DisposeHandleAndClear(&list);
    gMasterPageListIndex = -1;
}

void InitAttachmentList() {
    FreeAttachmentList();
    gOpenBooks = AllocateHandle(0);
}

Handle GetOpenBookList() { return gOpenBooks; }
const char* GetOpenChapterMark() { return kOpenChapterMark; }
void FreeAttachmentList() { DisposeHandleAndClear(&gOpenBooks); }



