// The least of the colour-model registry that the built-in models, the
// conversions and pixel jobs need until the registry itself is built: models
// served by handler functions, their data blocks, requests and the operation
// wrappers these callers use. The registry replaces this file in place.
#pragma once

#include <cstdint>

#include "platform/four_char_code.h"


// A request to a model. Arguments that carry addresses are at native width.
struct ColorModelRequest {
    std::uint32_t callbackId;
    std::uint32_t reserved;
    std::uint32_t handler;
    std::uint32_t handled;
    std::int32_t result;
    std::uint32_t operation;
    std::uint32_t model;
    std::uint32_t pad;
    std::uintptr_t arguments[6];  // the first is the value string where an operation takes one
};

using ColorModelHandler = std::int32_t (*)(ColorModelRequest* request);

std::uint16_t GetColorModelError();
std::uint16_t SetColorModelError(std::uint16_t code);

bool RegisterColorModelHandler(FourCharCode model, ColorModelHandler handler);
bool IsColorModelRegistered(FourCharCode model);
FourCharCode GetFirstColorModel();
FourCharCode GetNextColorModel(FourCharCode model);
std::int32_t SetColorModelData(FourCharCode model, std::int32_t size, const void* data);
std::int32_t GetColorModelData(FourCharCode model, std::int32_t size, void* buffer);
// Forgets every model (start-up registers them again).
void ResetColorModelRegistry();

// Sends one operation to a model: its result, or `fallback` when the model
// is unknown (or, with answeredOnly, when no handler marked it handled).
std::int32_t SendColorModelOperation(FourCharCode model, std::uint32_t operation, std::uintptr_t a0 = 0,
                                     std::uintptr_t a1 = 0, std::uintptr_t a2 = 0, std::uintptr_t a3 = 0, std::uintptr_t a4 = 0,
                                     std::int32_t fallback = 0, bool answeredOnly = false);

std::int32_t GetModelComponentCount(FourCharCode model);
// Writes the model code and the components; 1 on success.
std::int32_t EncodeColorValues(FourCharCode model, const std::uint16_t* components, char* valueString);
std::int32_t DecodeColorValues(FourCharCode model, const char* valueString, std::uint16_t* components);
