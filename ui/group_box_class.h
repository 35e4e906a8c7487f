// The group box control class: group boxes of the system's button class
// carry no behaviour, but the dialog framework expects every control it
// meets to be claimed by a class. This class claims them as the framework
// offers them, and dialog code may bind it to any item explicitly.
//
// The framework starts and stops the class with its other control families
// (ui/framework_start.cpp).
#pragma once

#include <cstdint>

#include "system/window/window.h"
#include "ui/control_handlers.h"

// The class id given to the framework's registry: the event-group mask.
constexpr std::uint32_t kGroupBoxClassId = 0x188;

// The binding record, in the current window's data container; the user
// data of the control handler.
struct GroupBoxBinding {
    std::int32_t value;       // the caller's (0 in every use)
    std::int32_t secondItem;  // always -1
    std::int32_t item;
};
static_assert(sizeof(GroupBoxBinding) == 12);

std::uint32_t RegisterGroupBoxClass();
// Only clears the last-error pair: the registry goes with the framework.
std::uint32_t UnregisterGroupBoxClass();
// Answers the class query (195) with 1 and claims an offered child (288)
// that is a group box of the button class; the result is the last-error code.
std::uint32_t GroupBoxClassHandler(ControlEventRecord* event);
// Binds the class to an existing dialog item of the current window; the
// second item id is not used.
std::uint32_t SetupDialogItemPair(std::int32_t item, std::int32_t secondItem, std::int32_t value);
// The same for a new list control made in the rectangle (client coordinates).
std::uint32_t SetupDialogItemPairEx(std::int32_t item, std::int32_t secondItem, std::int32_t value,
                                    const sys::Rect& rect);
// The common work of the two: rect null binds the existing item.
std::uint32_t BindGroupBoxControl(std::int32_t item, std::int32_t secondItem, std::int32_t value, const sys::Rect* rect);
