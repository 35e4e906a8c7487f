#include "platform/message_parameters.h"

#include <cstring>

#include "system/locale/locale.h"

namespace {

Handle gSlots[kMessageParameterCount] = {};

bool ValidIndex(std::int16_t index) { return index >= 0 && index < kMessageParameterCount; }

void StoreSlot(int slot, const char* text) {
    if (!text) {
        DisposeHandleAndClear(&gSlots[slot]);
        return;
    }
    std::int32_t size = static_cast<std::int32_t>(std::strlen(text)) + 1;
    if (gSlots[slot] == kNoHandle) {
        gSlots[slot] = AllocateHandle(size);
        if (gSlots[slot] == kNoHandle) return;
    } else if (!ResizeHandle(gSlots[slot], size)) {
        return;  // out of memory: the slot keeps its old text
    }
    std::memcpy(DerefHandle(gSlots[slot]), text, static_cast<std::size_t>(size));
}

}  // namespace

void SetMessageParameters(const char* first, const char* second, const char* third, const char* fourth) {
    const char* texts[kMessageParameterCount] = {first, second, third, fourth};
    for (int i = 0; i < kMessageParameterCount; ++i) StoreSlot(i, texts[i]);
}

Handle GetMessageParameter(std::int16_t index) { return ValidIndex(index) ? gSlots[index] : kNoHandle; }

void SetMessageParameterSlot(std::int16_t index, Handle text) {
    if (!ValidIndex(index) || gSlots[index] == text) return;
    DisposeHandleAndClear(&gSlots[index]);
    gSlots[index] = text;
}

const char* GetMessageParameterText(std::int16_t index) {
    if (!ValidIndex(index) || gSlots[index] == kNoHandle) return "";
    const char* text = DerefHandleAs<const char>(gSlots[index]);
    std::int32_t size = GetHandleSize(gSlots[index]);
    return text && size > 0 && text[size - 1] == 0 ? text : "";
}

void FreeMessageParameters() {
    for (Handle& slot : gSlots) DisposeHandleAndClear(&slot);
}

std::uint32_t TicksToMilliseconds(std::uint32_t ticks) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) * 50 / 3);
}

std::uint32_t GetTickCount60() { return static_cast<std::uint32_t>(sys::MillisecondCounter() * 3 / 50); }

void DelayTicks(std::uint32_t ticks, std::uint32_t* tickCount) {
    std::uint64_t until = sys::MillisecondCounter() + TicksToMilliseconds(ticks);
    while (sys::MillisecondCounter() < until) {
    }
    if (tickCount) *tickCount = GetTickCount60();
}
