#include "colour/colour_models.h"

#include "colour/builtin_models.h"
#include "colour/colour_libraries.h"

#include <array>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "platform/record_pool.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::int32_t kBucketCount = 64;
constexpr FourCharCode kModelDataTag = MakeFourCharCode("lgcc");
constexpr std::uint16_t kModelDataType = 2;
constexpr std::int16_t kCallbackModelsAnnounce = 285;
constexpr std::int16_t kCallbackModelsRegistered = 286;
constexpr std::int16_t kCallbackModelsQuit = 287;
constexpr std::int32_t kBindOrder = 200;

#pragma pack(push, 1)
struct RegistryHeader {
    std::uint32_t count;
    Handle dataPool;
    std::int32_t buckets[kBucketCount];
};
struct ModelEntry {
    FourCharCode model;
    std::uint16_t dataId;
    std::uint32_t callbackId;
    std::uint32_t handler;  // handler index + 1
    std::int32_t next;
};
#pragma pack(pop)

Handle gRegistry = kNoHandle;
std::uint16_t gModelError = 0;
// Handlers are kept here and named by index in the registry's 32-bit fields.
std::vector<ColorModelHandler> gHandlers;
CallbackIdAllocator gAllocateIds = nullptr;
CallbackHandlerRegistrar gSubscribe = nullptr;

std::array<const void*, 256> gTokens{};
std::uint32_t gNextToken = 0;

RegistryHeader* Header() { return gRegistry ? DerefHandleAs<RegistryHeader>(gRegistry) : nullptr; }
ModelEntry* Entries() {
    return reinterpret_cast<ModelEntry*>(static_cast<std::uint8_t*>(DerefHandle(gRegistry)) + sizeof(RegistryHeader));
}

std::int32_t BucketOf(FourCharCode model) {
    return static_cast<std::int32_t>(((model & 0xFF) + ((model >> 8) & 0xFF) + ((model >> 16) & 0xFF) + (model >> 24)) %
                                     kBucketCount);
}

std::int32_t FindEntry(FourCharCode model) {
    RegistryHeader* header = Header();
    if (!header) return -1;
    std::int32_t index = header->buckets[BucketOf(model)];
    for (std::uint32_t steps = 0; index >= 0 && static_cast<std::uint32_t>(index) < header->count && steps <= header->count;
         ++steps) {
        if (Entries()[index].model == model) return index;
        index = Entries()[index].next;
    }
    return -1;
}

std::int32_t Register(FourCharCode model, std::uint32_t callbackId, std::uint32_t handler) {
    ClearColorModelError();
    if (!gRegistry) return SetColorModelError(kModelErrNoRegistry), 0;
    if (FindEntry(model) >= 0) return SetColorModelError(kModelErrAlreadyRegistered), 0;
    std::uint32_t count = Header()->count;
    if (!ResizeHandle(gRegistry, static_cast<std::int32_t>(sizeof(RegistryHeader) + (count + 1) * sizeof(ModelEntry))))
        return SetColorModelError(kModelErrMemory), 0;
    RegistryHeader* header = Header();
    ModelEntry& entry = Entries()[count];
    std::int32_t bucket = BucketOf(model);
    entry.model = model;
    entry.dataId = 0;
    entry.callbackId = callbackId;
    entry.handler = handler;
    entry.next = header->buckets[bucket];
    header->buckets[bucket] = static_cast<std::int32_t>(count);
    header->count = count + 1;
    return 1;
}

}  // namespace

std::uint16_t GetColorModelError() { return gModelError; }
std::uint16_t SetColorModelError(std::uint16_t code) {
    std::uint16_t previous = gModelError;
    gModelError = code;
    return previous;
}
std::uint16_t ClearColorModelError() { return SetColorModelError(0); }

std::uint32_t ColorRequestPointer(const void* pointer) {
    if (!pointer) return 0;
    std::uint32_t slot = gNextToken++ % gTokens.size();
    gTokens[slot] = pointer;
    return 0x5A000000u | (slot + 1);
}

void* ColorRequestAddress(std::uint32_t token) {
    if ((token & 0xFF000000u) != 0x5A000000u) return nullptr;
    std::uint32_t slot = (token & 0xFFFFFFu) - 1;
    return slot < gTokens.size() ? const_cast<void*>(gTokens[slot]) : nullptr;
}

bool ColorModelRegistryExists() { return gRegistry != kNoHandle; }

std::int32_t InitColorModelRegistry() {
    ClearColorModelError();
    if (gRegistry) return 1;
    Handle registry = AllocateHandleClear(sizeof(RegistryHeader));
    Handle pool = registry ? PoolCreate(kModelDataTag) : kNoHandle;
    if (!registry || !pool) {
        if (registry) FreeHandle(registry);
        SetColorModelError(kModelErrMemory);
        return 0;
    }
    gRegistry = registry;
    RegistryHeader* header = Header();
    header->count = 0;
    header->dataPool = pool;
    for (std::int32_t& head : header->buckets) head = -1;
    return RegisterColorModels() ? 1 : 0;
}

void DisposeColorModelRegistry() {
    if (!gRegistry) return;
    std::uint32_t record[8] = {};
    DispatchModuleCallback(kTargetEveryone, kCallbackModelsQuit, record);
    ShutDownColorLibraries();
    PoolDispose(Header()->dataPool);
    FreeHandle(gRegistry);
    gRegistry = kNoHandle;
    gHandlers.clear();
}

std::int32_t RegisterColorModelCallback(FourCharCode model, std::uint32_t callbackId) {
    return Register(model, callbackId, 0);
}

std::int32_t RegisterColorModelHandler(FourCharCode model, ColorModelHandler handler) {
    if (!handler) return Register(model, 0, 0);
    std::uint32_t index = 0;
    while (index < gHandlers.size() && gHandlers[index] != handler) ++index;
    if (index == gHandlers.size()) gHandlers.push_back(handler);
    std::int32_t result = Register(model, 0, index + 1);
    return result;
}

bool IsColorModelRegistered(FourCharCode model) { return FindEntry(model) >= 0; }

std::int32_t CountColorModels() {
    RegistryHeader* header = Header();
    return header ? static_cast<std::int32_t>(header->count) : 0;
}

FourCharCode GetFirstColorModel() { return CountColorModels() > 0 ? Entries()[0].model : 0; }

FourCharCode GetNextColorModel(FourCharCode model) {
    ClearColorModelError();
    std::int32_t index = FindEntry(model);
    if (index < 0) return SetColorModelError(kModelErrUnknownModel), 0;
    return index + 1 < CountColorModels() ? Entries()[index + 1].model : 0;
}

std::int32_t GetColorModelCallback(FourCharCode model, void* out32) {
    ClearColorModelError();
    if (!out32) return SetColorModelError(kModelErrNullRequest), 0;
    std::memset(out32, 0, 32);
    if (!gRegistry) return SetColorModelError(kModelErrNoRegistry), 0;
    std::int32_t index = FindEntry(model);
    if (index < 0) return SetColorModelError(kModelErrUnknownModel), 0;
    std::uint32_t id = Entries()[index].callbackId;
    std::memcpy(out32, &id, 4);
    return 1;
}

std::int32_t SetColorModelData(FourCharCode model, std::int32_t size, const void* data) {
    ClearColorModelError();
    if (!gRegistry || !Header()->dataPool) return SetColorModelError(kModelErrNoRegistry), 0;
    std::int32_t index = FindEntry(model);
    if (index < 0) return SetColorModelError(kModelErrUnknownModel), 0;
    if (size < 0) return 0;
    Handle pool = Header()->dataPool;
    std::uint16_t id = Entries()[index].dataId;
    std::int32_t offset = 0;
    if (id == 0 || PoolGetTypedRecordSize(pool, id, kModelDataType, &offset) < 0) {
        id = PoolAddTypedRecord(pool, size, kModelDataType, &offset);
        if (id == 0) return SetColorModelError(kModelErrMemory), 0;
        Entries()[index].dataId = id;
    } else {
        offset = PoolResizeRecordData(pool, id, 0, size);
        if (offset == 0) return SetColorModelError(kModelErrMemory), 0;
    }
    if (data && size > 0) std::memcpy(static_cast<std::uint8_t*>(DerefHandle(pool)) + offset, data, size);
    return size;
}

std::int32_t GetColorModelData(FourCharCode model, std::int32_t bufferSize, void* buffer) {
    ClearColorModelError();
    if (!gRegistry || !Header()->dataPool) return SetColorModelError(kModelErrNoRegistry), 0;
    std::int32_t index = FindEntry(model);
    if (index < 0) return SetColorModelError(kModelErrUnknownModel), 0;
    Handle pool = Header()->dataPool;
    std::int32_t offset = 0;
    std::int32_t size = Entries()[index].dataId ? PoolGetTypedRecordSize(pool, Entries()[index].dataId, kModelDataType, &offset) : -1;
    if (size < 0) return SetColorModelError(kModelErrNoData), 0;
    if (!buffer) return size;
    std::int32_t copied = size < bufferSize ? size : (bufferSize > 0 ? bufferSize : 0);
    std::memcpy(buffer, static_cast<std::uint8_t*>(DerefHandle(pool)) + offset, copied);
    return copied;
}

std::int32_t InitColorModelRequest(ColorModelRequest* request, std::uint32_t operation, FourCharCode model,
                                   std::uint32_t firstArgument) {
    ClearColorModelError();
    if (!request) return SetColorModelError(kModelErrNullRequest), 0;
    std::memset(request, 0, sizeof *request);
    if (!gRegistry) return SetColorModelError(kModelErrNoRegistry), 0;
    std::int32_t index = FindEntry(model);
    if (index < 0) return SetColorModelError(kModelErrUnknownModel), 0;
    request->callbackId = Entries()[index].callbackId;
    request->handler = Entries()[index].handler;
    request->operation = operation;
    request->model = model;
    request->arg0 = firstArgument;
    return 1;
}

std::int32_t SendColorModelRequest(ColorModelRequest* request) {
    if (!request) return SetColorModelError(kModelErrNullRequest), 0;
    if (request->callbackId != 0) {
        DispatchModuleCallback(kTargetEveryone, static_cast<std::int32_t>(request->callbackId), request);
        return request->handled != 0 ? 1 : 0;
    }
    if (request->handler != 0 && request->handler <= gHandlers.size()) return gHandlers[request->handler - 1](request);
    return 0;
}

void AnnounceColorModels() {
    std::uint32_t record[8] = {};
    DispatchModuleCallback(kTargetEveryone, kCallbackModelsAnnounce, record);
    if (RegisterColorLibraries()) DispatchModuleCallback(kTargetEveryone, kCallbackModelsRegistered, record);
}

void SetColorModelCallbackHost(CallbackIdAllocator allocate, CallbackHandlerRegistrar subscribe) {
    gAllocateIds = allocate;
    gSubscribe = subscribe;
}

std::int32_t BindColorModelCallbacks() {
    ClearColorModelError();
    if (!gRegistry) return SetColorModelError(kModelErrNoRegistry), 0;
    if (!gAllocateIds || !gSubscribe) return 1;
    std::int32_t served = 0;
    for (std::int32_t i = 0; i < CountColorModels(); ++i)
        if (Entries()[i].handler != 0) ++served;
    if (served == 0) return 1;
    std::uint32_t first = gAllocateIds(served);
    if (first == 0) return SetColorModelError(kModelErrCallbackIds), 0;
    for (std::int32_t i = 0; i < CountColorModels(); ++i) {
        ModelEntry& entry = Entries()[i];
        if (entry.handler == 0 || entry.callbackId != 0) continue;
        entry.callbackId = first++;
        gSubscribe(entry.callbackId, gHandlers[entry.handler - 1], kBindOrder);
    }
    return 1;
}

void UnbindColorModelCallbacks() {
    if (!gRegistry) return;
    for (std::int32_t i = 0; i < CountColorModels(); ++i)
        if (Entries()[i].handler != 0) Entries()[i].callbackId = 0;
}

std::int32_t SendModelOperation(FourCharCode model, std::uint32_t operation, std::int32_t defaultResult,
                                std::uint32_t first, std::initializer_list<std::uint32_t> further) {
    if (!IsColorModelRegistered(model)) return defaultResult;
    ColorModelRequest request;
    if (!InitColorModelRequest(&request, operation, model, first)) return defaultResult;
    request.result = defaultResult;
    std::size_t i = 0;
    for (std::uint32_t value : further)
        if (i < 8) request.args[i++] = value;
    SendColorModelRequest(&request);
    // These counts and tests stand only when a model answered them.
    if ((operation == 309 || operation == 310 || operation == 311) && request.handled == 0) return defaultResult;
    return request.result;
}

static std::uint32_t T(const void* pointer) { return ColorRequestPointer(pointer); }

std::int32_t GetModelComponentCount(FourCharCode model) { return SendModelOperation(model, 304, 0, 0); }
bool IsNumericModel(FourCharCode model) { return SendModelOperation(model, 300, 0, 0) != 0; }
bool ModelHasProcessInks(FourCharCode model) { return SendModelOperation(model, 400, 0, 0) != 0; }
bool ModelValuesEqual(FourCharCode model, const char* a, const char* b) {
    return SendModelOperation(model, 8, 0, T(a), {T(b)}) != 0;
}
bool EncodeModelValueString(FourCharCode model, const std::uint16_t* components, char* out) {
    if (out) out[0] = 0;
    return SendModelOperation(model, 301, 0, 0, {T(components), T(out)}) != 0 || (out && out[0]);
}
bool DecodeModelValueString(FourCharCode model, const char* value, std::uint16_t* components) {
    return SendModelOperation(model, 302, 0, T(value), {T(components)}) != 0;
}
bool ModelMeasuredValue(FourCharCode model, const char* value, std::uint16_t* measured4) {
    return SendModelOperation(model, 9, 0, T(value), {T(measured4)}) != 0;
}
std::int32_t ModelTrapDarkness(FourCharCode model, const char* value) {
    return SendModelOperation(model, 13, -1, T(value));
}
std::int32_t GetProcessComponentIndex(FourCharCode model, const char* value) {
    return SendModelOperation(model, 402, -1, T(value));
}
bool ModelSingleInkValue(FourCharCode model, std::int32_t component, char* out) {
    if (out) out[0] = 0;
    SendModelOperation(model, 401, 0, 0, {static_cast<std::uint32_t>(component), T(out)});
    return out && out[0];
}
std::int32_t ModelInkScreen(FourCharCode model, std::int32_t component) {
    return SendModelOperation(model, 404, -1, 0, {static_cast<std::uint32_t>(component)});
}
std::int32_t ModelComponentName(FourCharCode model, std::int32_t component, std::int32_t form, std::int32_t bufferSize,
                                char* buffer) {
    if (buffer && bufferSize > 0) buffer[0] = 0;
    return SendModelOperation(model, 305, 0, 0,
                              {static_cast<std::uint32_t>(component), static_cast<std::uint32_t>(form), T(buffer),
                               static_cast<std::uint32_t>(bufferSize)});
}
std::int32_t ModelValueText(FourCharCode model, const char* value, std::int32_t form, std::int32_t bufferSize,
                            char* buffer) {
    if (buffer && bufferSize > 0) buffer[0] = 0;
    return SendModelOperation(model, 11, 0, T(value),
                              {static_cast<std::uint32_t>(form), static_cast<std::uint32_t>(bufferSize), T(buffer)});
}

// Callback 287 goes out as the registry is disposed of.
void ShutDownColorModels() { DisposeColorModelRegistry(); }

// Not built: the trap store that trapping preferences and items read.
namespace {
Handle gTrapStore = kNoHandle;
}  // namespace

std::int16_t InitTrapStore() {
    if (gTrapStore != kNoHandle) {
        std::memset(DerefHandle(gTrapStore), 0, kTrapStoreSize);
        return 0;
    }
    gTrapStore = AllocateHandleClear(kTrapStoreSize);
    return gTrapStore != kNoHandle ? 1 : -1;
}

void CloseTrapStore() {
    if (gTrapStore != kNoHandle) FreeHandle(gTrapStore);
    gTrapStore = kNoHandle;
}

Handle GetTrapStore() { return gTrapStore; }
