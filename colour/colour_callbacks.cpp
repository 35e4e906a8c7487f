#include "colour/colour_callbacks.h"

#include <cstring>

#include "callbacks/callback_registry.h"
#include "ui/framework_errors.h"

void InitColorCallbackRecord(ColorCallbackRecord* record, std::int16_t callbackId, Handle list, ColorId id,
                             std::uint32_t defaultResult) {
    std::memset(record, 0, sizeof *record);
    record->callbackId = static_cast<std::uint16_t>(callbackId);
    record->list = list;
    record->colorId = id;
    record->result = defaultResult;
}

bool DispatchColorCallback(ColorCallbackRecord* record) {
    DispatchModuleCallback(kTargetEveryone, static_cast<std::int16_t>(record->callbackId), record);
    return record->handled != 0;
}

bool OfferColorCallback(std::int16_t callbackId, Handle list, ColorId id, std::uint32_t defaultResult,
                        std::uint32_t* result, std::initializer_list<std::uint32_t> args) {
    if (IsCallbackSubscribed(callbackId) <= 0) return false;
    ColorCallbackRecord record;
    InitColorCallbackRecord(&record, callbackId, list, id, defaultResult);
    std::size_t i = 0;
    for (std::uint32_t arg : args)
        if (i < 8) record.args[i++] = arg;
    if (!DispatchColorCallback(&record)) return false;
    if (result) *result = record.result;
    return true;
}
