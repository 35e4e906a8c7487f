// Attribute steps by key command.
#include "text/attribute_steps.h"

void StepCharAttributeByKey(TextBoxRecord*, std::int16_t) {}
void StepLeadingByKey(Handle, std::int16_t) {}
void GetPresetFontSizes(const Fixed** outSizes, std::int32_t* outCount) {
    static const Fixed kSizes[] = {7 << 16, 9 << 16, 10 << 16, 12 << 16, 14 << 16, 18 << 16, 24 << 16, 36 << 16,
                                   48 << 16, 60 << 16, 72 << 16};
    *outSizes = kSizes;
    *outCount = static_cast<std::int32_t>(sizeof kSizes / sizeof kSizes[0]);
}
