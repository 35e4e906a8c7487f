// The colour-model registry: every model code (the built-in models, the
// colour-matching-system libraries and the models of plug-in modules) mapped
// to the handler or callback id that serves it, with one data block per model.
// Everything known about a model's values is asked by sending it a
// ColorModelRequest with an operation code. Created once at start-up before
// the preferences and documents are read; used only on the interface thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/four_char_code.h"
#include "platform/memory.h"

#pragma pack(push, 1)
struct ColorModelRequest {
    std::uint32_t callbackId;  // 0: 0 when served by a handler
    std::uint32_t zero;        // 4
    std::uint32_t handler;     // 8: handler index + 1, 0 when served through a callback id
    std::uint32_t handled;     // 12
    std::int32_t result;       // 16
    std::uint32_t operation;   // 20
    FourCharCode model;        // 24
    std::uint32_t arg0;        // 28: first argument
    std::uint32_t args[8];     // 32: further arguments
};
#pragma pack(pop)
static_assert(sizeof(ColorModelRequest) == 64);
static_assert(offsetof(ColorModelRequest, arg0) == 28);

// A model's handler: answers the request (setting handled) or leaves it.
using ColorModelHandler = std::int32_t (*)(ColorModelRequest* request);

enum ColorModelErrorCode : std::uint16_t {
    kModelErrMemory = 1,
    kModelErrNullRequest = 2,
    kModelErrNoRegistry = 4,
    kModelErrCallbackIds = 6,
    kModelErrNoData = 8,
    kModelErrUnknownModel = 9,
    kModelErrBadValue = 10,
    kModelErrAlreadyRegistered = 11,
};
std::uint16_t GetColorModelError();
std::uint16_t SetColorModelError(std::uint16_t code);
std::uint16_t ClearColorModelError();

// Creates the registry and registers the built-in models; 1, or 0 when
// memory fails. A second call returns 1 at once.
std::int32_t InitColorModelRegistry();
void DisposeColorModelRegistry();
bool ColorModelRegistryExists();

std::int32_t RegisterColorModelCallback(FourCharCode model, std::uint32_t callbackId);
std::int32_t RegisterColorModelHandler(FourCharCode model, ColorModelHandler handler);
bool IsColorModelRegistered(FourCharCode model);
std::int32_t CountColorModels();
FourCharCode GetFirstColorModel();
FourCharCode GetNextColorModel(FourCharCode model);
std::int32_t GetColorModelCallback(FourCharCode model, void* out32);
std::int32_t SetColorModelData(FourCharCode model, std::int32_t size, const void* data);
std::int32_t GetColorModelData(FourCharCode model, std::int32_t bufferSize, void* buffer);
std::int32_t InitColorModelRequest(ColorModelRequest* request, std::uint32_t operation, FourCharCode model,
                                   std::uint32_t firstArgument);
std::int32_t SendColorModelRequest(ColorModelRequest* request);

// Start-up and quit around the plug-in modules: 285 lets modules register
// models, 286 says they are all in; 287 at quit.
void AnnounceColorModels();
// Moves every handler-served model to a callback id of its own once the
// plug-in host can reserve ids; until then the handlers are called directly.
using CallbackIdAllocator = std::uint32_t (*)(std::int32_t count);  // first id, 0 on failure
using CallbackHandlerRegistrar = bool (*)(std::uint32_t callbackId, ColorModelHandler handler, std::int32_t order);
void SetColorModelCallbackHost(CallbackIdAllocator allocate, CallbackHandlerRegistrar subscribe);
std::int32_t BindColorModelCallbacks();
// The plug-in host is going: the handler-served models are called directly again.
void UnbindColorModelCallbacks();

// Pointer arguments travel in the request's 32-bit fields; the registry
// keeps the pointers of one request chain and hands them back by token.
std::uint32_t ColorRequestPointer(const void* pointer);
void* ColorRequestAddress(std::uint32_t token);

// Operation wrappers: each fills a request, sends it and answers its result,
// or the default when the model is not registered.
std::int32_t SendModelOperation(FourCharCode model, std::uint32_t operation, std::int32_t defaultResult,
                                std::uint32_t first, std::initializer_list<std::uint32_t> further = {});
std::int32_t GetModelComponentCount(FourCharCode model);            // 304
bool IsNumericModel(FourCharCode model);                            // 300
bool ModelHasProcessInks(FourCharCode model);                       // 400
bool ModelValuesEqual(FourCharCode model, const char* a, const char* b);  // 8
bool EncodeModelValueString(FourCharCode model, const std::uint16_t* components, char* out);  // 301
bool DecodeModelValueString(FourCharCode model, const char* value, std::uint16_t* components);  // 302
bool ModelMeasuredValue(FourCharCode model, const char* value, std::uint16_t* measured4);  // 9
std::int32_t ModelTrapDarkness(FourCharCode model, const char* value);  // 13, default -1
std::int32_t GetProcessComponentIndex(FourCharCode model, const char* value);  // 402, default -1
bool ModelSingleInkValue(FourCharCode model, std::int32_t component, char* out);  // 401
std::int32_t ModelInkScreen(FourCharCode model, std::int32_t component);  // 404, default -1
std::int32_t ModelComponentName(FourCharCode model, std::int32_t component, std::int32_t form,
                                std::int32_t bufferSize, char* buffer);  // 305
std::int32_t ModelValueText(FourCharCode model, const char* value, std::int32_t form, std::int32_t bufferSize,
                            char* buffer);  // 11

// Start-up and quit of the colour models and the trap store.
void ShutDownColorModels();  // callback 287
// The trap store: 112 bytes that the trapping keeps for the program's run.
// InitTrapStore makes it (1) or clears the one there (0; -1 when memory is
// out); CloseTrapStore frees it.
constexpr std::int32_t kTrapStoreSize = 112;
std::int16_t InitTrapStore();
void CloseTrapStore();
Handle GetTrapStore();  // kNoHandle outside the run
