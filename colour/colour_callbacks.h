// The record by which colour operations let plug-in modules answer first:
// an operation fills it with its callback id, list, colour id and arguments
// and offers it to the subscribed modules; a module that sets the handled
// byte supplies the result and the operation does nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "colour/colour_list.h"

#pragma pack(push, 1)
struct ColorCallbackRecord {
    std::uint32_t callbackId;  // 0
    std::uint32_t spare;       // 4
    std::uint32_t list;        // 8
    std::uint16_t colorId;     // 12: 0xFFFC when the operation has none
    std::uint8_t handled;      // 14
    std::uint8_t spare2;       // 15
    std::uint32_t result;      // 16: preset to the operation's default
    std::uint32_t args[8];     // 20
};
#pragma pack(pop)
static_assert(sizeof(ColorCallbackRecord) == 52);
static_assert(offsetof(ColorCallbackRecord, result) == 16);

void InitColorCallbackRecord(ColorCallbackRecord* record, std::int16_t callbackId, Handle list, ColorId id,
                             std::uint32_t defaultResult);
// True when a subscribed module handled the record (its result then holds).
bool DispatchColorCallback(ColorCallbackRecord* record);

// The usual first step: when a module subscribed to the callback handles the
// call, *result receives its answer and the caller returns it at once.
// Pointer arguments travel as their low 32 bits, as handles and ids do.
bool OfferColorCallback(std::int16_t callbackId, Handle list, ColorId id, std::uint32_t defaultResult,
                        std::uint32_t* result, std::initializer_list<std::uint32_t> args = {});
