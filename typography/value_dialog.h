// The one-value dialog ("Other"): asks for one measurement within a range.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr Fixed kNoDialogValue = static_cast<Fixed>(0x80000000u);

struct ValueDialogRequest {
    std::int32_t kind;       // style of the value field
    std::int16_t unit;       // unit code
    std::int32_t precision;
    std::int16_t templateId;  // 0 for 399
    Fixed minimum;
    Fixed maximum;
    Fixed value;              // in and out; kNoDialogValue none, and when cancelled
    const char* label;
    const char* suffix;
};

void RunValueDialog(ValueDialogRequest* request);
